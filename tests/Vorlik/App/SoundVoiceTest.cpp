/*
 * Checks the bytes a CSoundVoice produces from a sound, and how CSoundPlayer lists, stops and
 * removes voices. The buffer tests set up a voice by hand, call FillBuffer directly and compare
 * the result with a Python script's answer or with the sound's own bytes. The later tests go
 * through Start or the player, with a RecordingOutput in place of an audio device, and drain it to
 * make a voice run to its end. Sounds can be sized here because the fixture keeps a
 * FakeAppServices alive.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Vorlik/App/CSound.h"
#include "Vorlik/App/CSoundPlayer.h"
#include "Vorlik/App/CSoundVoice.h"
#include "Vorlik/Core/vCMemFile.h"
#include "support/FakeAppServices.h"
#include "support/RecordingOutput.h"
#include "support/ShellCommands.h"
#include "support/SoundFiles.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

// Bytes after the buffer proper that VoiceRefills fills with a pattern and checks after each
// refill. An overrun that skips past these 64 bytes would not be noticed.
constexpr u32 kGuard = 64;

// Samples that change at every frame and channel, so that a mixed-up
// channel, frame or weight shows.
void MakeSound(CSound& sound, u32 bits, u32 channels, u32 frames, u32 seed = 1)
{
    // The format has to be set before the length, because the byte count follows from it: 1000
    // frames of 16-bit mono take 2000 bytes.
    sound.SetFormat(bits, channels == 2, 22050, 0);
    // A failed ASSERT returns from this helper only; the calling test carries on with the failure
    // recorded.
    ASSERT_EQ(sound.SetLengthFrames(frames), eSuccess);
    u32 state = seed;
    for (i32 i = 0; i < sound.samples.count; ++i) {
        // The low bits of such a generator repeat after short periods, so the sample byte is taken
        // from bits 16 to 23.
        state = state * 1103515245u + 12345u;
        sound.samples.data[i] = char(state >> 16);
    }
}

// One length per FillBuffer call, zeros included, while the bytes of those calls are joined
// without gaps.
struct Refills {
    std::vector<u32> lengths;
    std::vector<u8> bytes;
};

// What the formula gives, from the NumPy oracle.
Refills OracleRefills(const TempFolder& folder, const CSound& sound, i32 semitones, i32 plays, int calls)
{
    std::string raw = folder.Path("in.raw");
    std::string out = folder.Path("out.raw");
    WriteFileBytes(raw, sound.samples.data, size_t(sound.samples.count));
    // The raw file has no header, so the script is told the bits and channels. It prints one
    // length per call and writes the joined bytes to the last path.
    std::string lengths = RunPythonScript(VELMORA_SOURCE_DIR "/tests/Vorlik/App/support/fill_buffer.py",
        { raw, sound.sixteenBit ? "16" : "8", sound.stereo ? "2" : "1", std::to_string(semitones),
            std::to_string(plays), std::to_string(calls), out });
    Refills refills;
    std::istringstream parse(lengths);
    for (u32 n; parse >> n;)
        refills.lengths.push_back(n);
    refills.bytes = ReadFileBytes(out);
    return refills;
}

// Sets the playback fields directly instead of calling Start, so no output is involved. The voice
// keeps a plain pointer to the sound, which must outlive it. The order here is semitones, then
// plays, the reverse of Start.
std::unique_ptr<CSoundVoice> VoiceFor(CSound& sound, i32 semitones, i32 plays)
{
    std::unique_ptr<CSoundVoice> voice(new CSoundVoice);
    voice->sound = &sound;
    voice->pitchStep = SemitoneRatio(semitones);
    voice->position = 0.0f;
    voice->playsLeft = plays;
    return voice;
}

// Refills from the voice, each into a buffer with a guard band after it.
Refills VoiceRefills(CSoundVoice& voice, int calls)
{
    Refills refills;
    std::vector<u8> buffer(CSoundVoice::kBufferBytes + kGuard);
    for (int call = 0; call < calls; ++call) {
        // Refilling the whole buffer before each call keeps bytes of an earlier refill from
        // passing for new ones, and renews the guard band.
        std::memset(buffer.data(), 0xA5, buffer.size());
        u32 n = voice.FillBuffer(buffer.data());
        refills.lengths.push_back(n);
        refills.bytes.insert(refills.bytes.end(), buffer.begin(), buffer.begin() + n);
        for (u32 i = CSoundVoice::kBufferBytes; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], 0xA5) << "written past the buffer";
    }
    return refills;
}

class SoundVoice : public ::testing::Test {
protected:
    FakeAppServices app;
    TempFolder folder;
};

}

TEST_F(SoundVoice, RefillsFollowTheFormulaBitForBit)
{
    struct Case {
        u32 bits;
        u32 channels;
        u32 frames;
        i32 semitones;
        i32 plays;
        int calls;
    };
    // The calls run past the end of the short sounds: the first row gives 1996 bytes and then two
    // refills of 0, so a finished voice must also stay finished. The three-frame sound has just
    // one frame more than the two a play leaves out, and -1 plays never end.
    const Case cases[] = {
        { 16, 1, 1000, 0, 1, 3 },
        { 16, 1, 1000, 12, 1, 3 },
        { 16, 1, 1000, -12, 1, 3 },
        { 16, 1, 1000, 0, 3, 3 },
        { 16, 2, 20000, 5, 1, 12 },
        { 16, 2, 3000, -7, 2, 6 },
        { 8, 2, 7000, -7, 1, 8 },
        { 8, 1, 5000, 3, 3, 6 },
        { 8, 1, 3, 1, 2, 2 },
        { 16, 1, 40000, 0, 1, 7 },
        { 16, 1, 700, 1, -1, 5 },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(::testing::Message() << item.bits << " bits, " << item.channels << " channels, " << item.frames
                                          << " frames, " << item.semitones << " semitones, " << item.plays << " plays");
        CSound sound;
        MakeSound(sound, item.bits, item.channels, item.frames);
        Refills expected = OracleRefills(folder, sound, item.semitones, item.plays, item.calls);
        // Stops here if the script printed too little, so that a broken oracle is not mistaken for
        // a wrong voice.
        ASSERT_EQ(expected.lengths.size(), size_t(item.calls));
        auto voice = VoiceFor(sound, item.semitones, item.plays);
        Refills got = VoiceRefills(*voice, item.calls);
        EXPECT_EQ(got.lengths, expected.lengths);
        EXPECT_TRUE(got.bytes == expected.bytes);
    }
}

TEST_F(SoundVoice, OnePlayAtItsOwnPitchLeavesOutTheLastTwoFrames)
{
    CSound sound;
    MakeSound(sound, 16, 1, 1000);
    auto voice = VoiceFor(sound, 0, 1);
    Refills got = VoiceRefills(*voice, 2);
    // Frames 0 to 997 come out, 998 frames of 2 bytes, and the next refill is empty.
    EXPECT_EQ(got.lengths, (std::vector<u32> { 998 * 2, 0 }));
    std::vector<u8> first(reinterpret_cast<u8*>(sound.samples.data), reinterpret_cast<u8*>(sound.samples.data) + 998 * 2);
    EXPECT_EQ(got.bytes, first);
}

TEST_F(SoundVoice, OctavesHalveAndDoubleTheOutput)
{
    CSound sound;
    MakeSound(sound, 16, 1, 1000);
    EXPECT_EQ(SemitoneRatio(12), 2.0f);
    EXPECT_EQ(SemitoneRatio(-12), 0.5f);
    auto up = VoiceFor(sound, 12, 1);
    // At a step of 2 the 998 playable frames give 499, and at a step of 0.5 below they give 1996.
    EXPECT_EQ(VoiceRefills(*up, 1).lengths[0], 499u * 2);
    auto down = VoiceFor(sound, -12, 1);
    EXPECT_EQ(VoiceRefills(*down, 1).lengths[0], 1996u * 2);
}

TEST_F(SoundVoice, ThreePlaysRepeatFromFrameZeroInOneBuffer)
{
    CSound sound;
    MakeSound(sound, 16, 1, 1000);
    auto voice = VoiceFor(sound, 0, 3);
    Refills got = VoiceRefills(*voice, 2);
    std::vector<u8> once(reinterpret_cast<u8*>(sound.samples.data), reinterpret_cast<u8*>(sound.samples.data) + 998 * 2);
    std::vector<u8> thrice;
    for (int i = 0; i < 3; ++i)
        thrice.insert(thrice.end(), once.begin(), once.end());
    // The voice starts over inside a refill. Each play drops its own last two frames, so the total
    // is 5988 bytes and not 5996.
    EXPECT_EQ(got.lengths, (std::vector<u32> { 3 * 998 * 2, 0 }));
    EXPECT_EQ(got.bytes, thrice);
}

TEST_F(SoundVoice, EndlessPlayNeverRunsDryAndTinySoundsPlayNothing)
{
    CSound sound;
    MakeSound(sound, 8, 1, 300);
    auto endless = VoiceFor(sound, 0, -1);
    // At one byte per frame the sound has 298 playable bytes, so 50 refills of at least 256 are
    // possible only by starting over many times.
    for (u32 n : VoiceRefills(*endless, 50).lengths)
        EXPECT_GE(n, 256u);
    CSound tiny;
    // Two frames are exactly what a play leaves out, so nothing remains to be heard.
    MakeSound(tiny, 16, 2, 2);
    auto voice = VoiceFor(tiny, 0, 1);
    EXPECT_EQ(VoiceRefills(*voice, 1).lengths[0], 0u);
    // With no plays left the voice gives nothing, although this sound has enough frames.
    auto none = VoiceFor(sound, 0, 0);
    EXPECT_EQ(VoiceRefills(*none, 1).lengths[0], 0u);
}

TEST_F(SoundVoice, PitchTooLowToMoveEndsInsteadOfLooping)
{
    CSound sound;
    MakeSound(sound, 16, 1, 100000);
    // A step of 2^(-400/12), about 9e-11, is lost when added to 0.5 in a float. The other two
    // ratios lie below the smallest and above the largest float. With endless plays, a position
    // that never advances would never reach an end.
    for (i32 semitones : { -400, -2000, 2000 }) {
        auto voice = VoiceFor(sound, semitones, -1);
        // Starting from 0 would hide the case, since even a tiny step added to zero moves the
        // position.
        voice->position = 0.5f;
        EXPECT_EQ(VoiceRefills(*voice, 1).lengths[0], 0u) << semitones;
    }
}

TEST_F(SoundVoice, StartQueuesTwoBuffersAndTheOutputGetsTheFormulasBytes)
{
    CSound sound;
    MakeSound(sound, 16, 2, 12000, 7);
    // Drain below returns the whole play, so the ten calls must be enough to reach the end of the
    // sound; a longer sound needs more.
    Refills expected = OracleRefills(folder, sound, 4, 1, 10);
    RecordingOutput output;
    auto voice = std::unique_ptr<CSoundVoice>(new CSoundVoice);
    // Start takes the plays before the semitones: one play, four semitones up.
    ASSERT_EQ(voice->Start(&sound, 1, 4, &output), eSuccess);
    EXPECT_GE(voice->id, 0);
    ASSERT_EQ(output.sources.size(), 1u);
    EXPECT_EQ(output.sources[0].format.rate, 22050);
    EXPECT_EQ(output.sources[0].format.channels, 2);
    EXPECT_EQ(output.sources[0].format.bits, 16);
    EXPECT_EQ(output.locksWhileChanging, std::vector<int> { 1 });
    EXPECT_EQ(voice->done, 0u);
    EXPECT_TRUE(output.Drain(voice.get()) == expected.bytes);
    EXPECT_EQ(voice->done, 1u);
}

TEST_F(SoundVoice, AttachedSoundPlaysOnlyAtItsOwnPitch)
{
    sound_files::WavFile wav = sound_files::MakeWav(folder, "attached.wav", { "bits=16", "channels=1", "data=6000" });
    vCMemFile stream;
    sound_files::Fill(stream, wav.bytes);
    CSound sound;
    ASSERT_EQ(sound.AttachWavStream(&stream), eSuccess);
    // An odd position away from both the start and the samples, so that a stream left elsewhere
    // shows.
    ASSERT_EQ(stream.Seek(5), eSuccess);
    RecordingOutput output;
    CSoundVoice own;
    ASSERT_EQ(own.Start(&sound, 1, 0, &output), eSuccess);
    // Read on this thread, and the stream left where it was.
    EXPECT_EQ(stream.GetPosition(), 5);
    std::vector<u8> played = output.Drain(&own);
    // The 4 bytes missing at the end are the two 16-bit mono frames that a play leaves out.
    std::vector<u8> expected(wav.bytes.begin() + long(wav.offset), wav.bytes.begin() + long(wav.offset + 6000 - 4));
    EXPECT_EQ(played, expected);
    CSoundVoice shifted;
    // Start still succeeds for a shifted pitch; the voice just yields no bytes and ends as done.
    ASSERT_EQ(shifted.Start(&sound, 1, 2, &output), eSuccess);
    EXPECT_TRUE(output.Drain(&shifted).empty());
    EXPECT_EQ(shifted.done, 1u);
    own.Stop();
    shifted.Stop();
}

TEST_F(SoundVoice, PlayerListsVoicesUntilIdleAndStopsThemUnderTheLock)
{
    RecordingOutput output;
    CSoundPlayer player(&output);
    SetAppSoundPlayer(&player);
    CSound a;
    CSound b;
    MakeSound(a, 16, 1, 30000);
    MakeSound(b, 8, 2, 30000);
    i32 first = player.Play(&a, 0);
    i32 second = player.PlayWithLoops(&b, -1, 3);
    i32 third = player.Play(&a, -5);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_EQ(player.voices.count, 3);
    EXPECT_EQ(output.sources.size(), 3u);
    EXPECT_EQ(player.IsVoicePlaying(first), 1u);

    // Draining ends the first voice, but it stays listed until Idle removes it.
    output.Drain(output.sources[0].source);
    EXPECT_EQ(player.IsVoicePlaying(first), 0u);
    EXPECT_EQ(player.voices.count, 3);
    player.Idle();
    EXPECT_EQ(player.voices.count, 2);

    // Anything that changes a sound's samples stops its voices first.
    a.GetLengthMs();
    // The call on a ended the third voice and took it off the list without Idle, while the second,
    // which plays b, goes on.
    EXPECT_EQ(player.IsVoicePlaying(third), 0u);
    EXPECT_EQ(player.voices.count, 1);
    EXPECT_EQ(player.IsVoicePlaying(second), 1u);
    EXPECT_EQ(PlaySoundResourceWithLoops(&b, 2, 0) > second, true);
    player.StopVoice(second);
    EXPECT_EQ(player.IsVoicePlaying(second), 0u);
    // What is left is the voice started two steps earlier on b; StopVoice took away the second
    // one's source at once.
    EXPECT_EQ(output.sources.size(), 1u);
    for (int locks : output.locksWhileChanging)
        EXPECT_EQ(locks, 1);
    // The application holds a plain pointer to the local player, so it is cleared before the
    // player is destroyed.
    SetAppSoundPlayer(nullptr);
}

TEST_F(SoundVoice, DeletingASoundStopsItsVoices)
{
    RecordingOutput output;
    CSoundPlayer player(&output);
    SetAppSoundPlayer(&player);
    auto* sound = new CSound;
    MakeSound(*sound, 16, 2, 22000);
    // Endless plays rule out that the voice ended by itself before the delete.
    i32 id = PlaySoundResourceWithLoops(sound, -1, 0);
    EXPECT_EQ(IsSoundVoicePlaying(id), 1u);
    delete sound;
    EXPECT_EQ(IsSoundVoicePlaying(id), 0u);
    EXPECT_EQ(player.voices.count, 0);
    EXPECT_TRUE(output.sources.empty());
    SetAppSoundPlayer(nullptr);
}

TEST_F(SoundVoice, WithoutAnOutputTheVoiceFinishesAtOnce)
{
    RecordingOutput output;
    output.refuseOpen = true;
    CSoundPlayer player(&output);
    CSound sound;
    MakeSound(sound, 16, 1, 1000);
    // A failed start returns -1, yet the voice is listed, already done, until Idle removes it.
    EXPECT_EQ(player.Play(&sound, 0), -1);
    EXPECT_EQ(player.voices.count, 1);
    EXPECT_EQ(player.voices[0]->done, 1u);
    player.Idle();
    EXPECT_EQ(player.voices.count, 0);
    // Now the output opens but takes no source. The answer is -1 again, and this time DisposeAll
    // empties the list instead of Idle.
    output.refuseOpen = false;
    output.refuseSources = true;
    EXPECT_EQ(player.Play(&sound, 0), -1);
    player.DisposeAll();
    EXPECT_EQ(player.voices.count, 0);
}
