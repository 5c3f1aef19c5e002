#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Vorlik/App/CSound.h"
#include "Vorlik/App/CSoundPlayer.h"
#include "Vorlik/App/CSoundVoice.h"
#include "Vorlik/Platform/Backends/vAudioOutputSdl.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "support/FakeAppServices.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/SdlDiskAudio.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

void MakeSound(CSound& sound, u32 bits, u32 channels, u32 rate, u32 frames, u32 seed)
{
    sound.SetFormat(bits, channels == 2, rate, 0);
    ASSERT_EQ(sound.SetLengthFrames(frames), eSuccess);
    u32 state = seed;
    for (i32 i = 0; i < sound.samples.count; ++i) {
        state = state * 1103515245u + 12345u;
        sound.samples.data[i] = char(state >> 16);
    }
}

// Everything a fresh voice refills, one buffer after another.
std::vector<u8> AllRefills(CSound& sound, i32 semitones, i32 plays)
{
    std::unique_ptr<CSoundVoice> voice(new CSoundVoice);
    voice->sound = &sound;
    voice->pitchStep = SemitoneRatio(semitones);
    voice->playsLeft = plays;
    std::vector<u8> bytes;
    std::vector<u8> buffer(CSoundVoice::kBufferBytes);
    while (u32 n = voice->FillBuffer(buffer.data()))
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
    return bytes;
}

bool WaitUntilSilent(CSoundPlayer& player, i32 id, double seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (player.IsVoicePlaying(id)) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The threads SDL runs for open audio devices in this process, by the
// names a thread gives itself once it runs.
int AudioDeviceThreads()
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        count += name.rfind("SDLAudio", 0) == 0 ? 1 : 0;
    }
    return count;
}

bool AudioDeviceThreadsBecome(int count, double seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (AudioDeviceThreads() != count) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::vector<i16> AsSamples(const std::vector<u8>& bytes, size_t count)
{
    std::vector<i16> samples(count);
    for (size_t i = 0; i < count && 2 * i + 1 < bytes.size(); ++i)
        samples[i] = i16(u16(bytes[2 * i]) | (u16(bytes[2 * i + 1]) << 8));
    return samples;
}

class PlayerOnDisk : public ::testing::Test {
protected:
    void TearDown() override
    {
        player.DisposeAll();
        output.Close();
    }
    // The capture from the first sound on: a device writes silence while it
    // waits for its first source. `frameBytes` keeps the cut on a frame.
    std::vector<u8> Finish(const std::vector<i32>& ids, size_t frameBytes)
    {
        for (i32 id : ids)
            EXPECT_TRUE(WaitUntilSilent(player, id, 20.0));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        player.Idle();
        output.Close();
        std::vector<u8> bytes = ReadFileBytes(capture);
        size_t first = 0;
        while (first < bytes.size() && bytes[first] == 0)
            ++first;
        first -= first % frameBytes;
        return std::vector<u8>(bytes.begin() + long(first), bytes.end());
    }

    FakeAppServices app;
    TempFolder folder;
    std::string capture { folder.Path("capture.raw") };
    SdlDiskAudio disk { capture };
    vAudioOutputSdl output;
    CSoundPlayer player { &output };
};

}

TEST_F(PlayerOnDisk, OneVoiceInTheSoundsOwnFormatIsCapturedExactly)
{
    CSound sound;
    MakeSound(sound, 16, 2, 22050, 30000, 3);
    std::vector<u8> expected = AllRefills(sound, 5, 2);
    vAudioFormat own;
    own.rate = 22050;
    own.channels = 2;
    ASSERT_TRUE(output.Open(own));
    i32 id = player.PlayWithLoops(&sound, 2, 5);
    ASSERT_GE(id, 0);
    // The cut at the first sound holds when the voice's first byte is not 0.
    ASSERT_NE(expected.at(0), 0);
    std::vector<u8> captured = Finish({ id }, 4);
    ASSERT_GE(captured.size(), expected.size());
    auto mismatch = std::mismatch(expected.begin(), expected.end(), captured.begin());
    EXPECT_TRUE(mismatch.first == expected.end())
        << "first difference at byte " << (mismatch.first - expected.begin()) << " of " << expected.size();
}

TEST_F(PlayerOnDisk, TwoVoicesAreTheirSaturatingSum)
{
    CSound loud;
    CSound other;
    MakeSound(loud, 16, 1, 22050, 9000, 5);
    MakeSound(other, 16, 1, 22050, 7000, 8);
    std::vector<u8> a = AllRefills(loud, 0, 1);
    std::vector<u8> b = AllRefills(other, -3, 1);
    vAudioFormat own;
    own.rate = 22050;
    own.channels = 1;
    ASSERT_TRUE(output.Open(own));
    std::vector<i32> ids;
    {
        // Both start in the same callback.
        vAudioLock lock(output);
        ids.push_back(player.Play(&loud, 0));
        ids.push_back(player.Play(&other, -3));
    }
    std::vector<u8> captured = Finish(ids, 2);
    ASSERT_NE(long(AsSamples(a, 1)[0]) + long(AsSamples(b, 1)[0]), 0);
    size_t count = std::max(a.size(), b.size()) / 2;
    ASSERT_GE(captured.size(), count * 2);
    std::vector<i16> left = AsSamples(a, a.size() / 2);
    std::vector<i16> right = AsSamples(b, b.size() / 2);
    std::vector<i16> got = AsSamples(captured, count);
    for (size_t i = 0; i < count; ++i) {
        long sum = (i < left.size() ? long(left[i]) : 0) + (i < right.size() ? long(right[i]) : 0);
        long clamped = sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum;
        ASSERT_EQ(got[i], clamped) << "sample " << i;
    }
}

// Without a sound card, whatever SDL chooses fails: the player still plays
// in real time into silence, and says nothing.
class PlayerWithoutCard : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override
    {
        player.DisposeAll();
        output.Close();
        driver.Restore();
        vPlatform::Install(nullptr);
    }
    ScopedEnvironmentVariable driver { "SDL_AUDIODRIVER" };
    FakeAppServices app;
    vPlatformHeadless platform;
    vAudioOutputSdl output;
    CSoundPlayer player { &output };
};

TEST_P(PlayerWithoutCard, VoicesPlayTheirLengthWithoutAnAlert)
{
    vPlatform::Install(&platform);
    driver.Set(GetParam()[0] ? GetParam() : nullptr);
    CSound sound;
    MakeSound(sound, 16, 1, 22050, 22050 * 4 / 10, 1);
    // The device is found first (SDL tries its drivers, which on a busy
    // machine may take seconds): only the voice's own length is timed.
    ASSERT_TRUE(output.Open(vAudioFormat()));
    auto started = std::chrono::steady_clock::now();
    i32 id = player.Play(&sound, 0);
    ASSERT_GE(id, 0);
    EXPECT_EQ(player.IsVoicePlaying(id), 1u);
    ASSERT_TRUE(WaitUntilSilent(player, id, 10.0));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (output.IsSilent()) {
        EXPECT_GT(seconds, 0.3);
    }
    EXPECT_LT(seconds, 3.0);
    EXPECT_TRUE(platform.GetAlerts().empty());
}

INSTANTIATE_TEST_SUITE_P(Drivers, PlayerWithoutCard, ::testing::Values("alsa", ""));

// A device's thread runs while it is open, paused or not, waking for every
// period: once the last voice has been idled away the device is closed and
// its thread gone, and the next sound opens it again and plays its length.
class PlayerAtRest : public PlayerWithoutCard { };

TEST_F(PlayerAtRest, TheOutputsThreadEndsOnceNoVoiceIsLeft)
{
    vPlatform::Install(&platform);
    driver.Set("dummy");
    CSound sound;
    MakeSound(sound, 16, 1, 22050, 22050 / 5, 1);
    EXPECT_EQ(AudioDeviceThreads(), 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto started = std::chrono::steady_clock::now();
        i32 id = player.Play(&sound, 0);
        ASSERT_GE(id, 0);
        EXPECT_TRUE(AudioDeviceThreadsBecome(1, 10.0));
        ASSERT_TRUE(WaitUntilSilent(player, id, 10.0));
        EXPECT_GT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 0.15);
        EXPECT_EQ(AudioDeviceThreads(), 1) << "the voice is still listed";
        player.Idle();
        EXPECT_EQ(AudioDeviceThreads(), 0);
        EXPECT_FALSE(output.IsOpen());
    }
    EXPECT_TRUE(platform.GetAlerts().empty());
}
