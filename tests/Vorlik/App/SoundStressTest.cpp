#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Vorlik/App/CSound.h"
#include "Vorlik/App/CSoundPlayer.h"
#include "Vorlik/App/CSoundVoice.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Platform/Backends/vAudioOutputSdl.h"
#include "support/FakeAppServices.h"
#include "support/SdlDiskAudio.h"

// The main thread plays, stops, deletes and idles as fast as it can while
// SDL's disk driver, without its delay, runs the mixing callback as fast as
// it can on its own thread. Run under the sanitizers (and once under
// ThreadSanitizer), it shows whether a voice or a sound is ever touched
// after it is gone or without the lock.

namespace {

u32 Next(u32& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

CSound* NewSound(u32& state)
{
    auto* sound = new CSound;
    sound->SetFormat(Next(state) % 2 ? 16 : 8, Next(state) % 2, 8000 + Next(state) % 40000, 0);
    if (sound->SetLengthFrames(3 + Next(state) % 20000) != eSuccess) {
        delete sound;
        return nullptr;
    }
    for (i32 i = 0; i < sound->samples.count; ++i)
        sound->samples.data[i] = char(Next(state));
    return sound;
}

bool Refers(const CSoundPlayer& player, const CSound* sound)
{
    for (const CSoundVoice* voice : player.voices) {
        if (voice->sound == sound)
            return true;
    }
    return false;
}

}

TEST(SoundStress, PlayStopDeleteAndIdleAgainstAFastCallback)
{
    SdlDiskAudio disk("/dev/null");
    FakeAppServices app;
    vAudioOutputSdl output;
    ASSERT_TRUE(output.Open(vAudioFormat()));
    CSoundPlayer player(&output);
    SetAppSoundPlayer(&player);

    std::vector<CSound*> sounds;
    std::vector<i32> ids;
    u32 state = 12345;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int rounds = 0;
    // A callback without a delay holds the lock most of the time, so the
    // rounds are few under the slower sanitizers; they must not stall.
    while (std::chrono::steady_clock::now() < until && rounds < 5000) {
        ++rounds;
        switch (Next(state) % 8) {
        case 0:
        case 1:
            if (CSound* sound = NewSound(state))
                sounds.push_back(sound);
            break;
        case 2:
        case 3:
            if (!sounds.empty()) {
                CSound* sound = sounds[Next(state) % sounds.size()];
                i32 plays = i32(Next(state) % 4) - 1;
                ids.push_back(PlaySoundResourceWithLoops(sound, plays, i32(Next(state) % 25) - 12));
            }
            break;
        case 4:
            if (!ids.empty()) {
                i32 id = ids[Next(state) % ids.size()];
                player.StopVoice(id);
                ASSERT_EQ(player.IsVoicePlaying(id), 0u);
            }
            break;
        case 5:
            if (!sounds.empty()) {
                size_t index = Next(state) % sounds.size();
                CSound* sound = sounds[index];
                // Changing the samples, or deleting the sound, stops its voices.
                if (Next(state) % 2) {
                    sound->SetLengthFrames(3 + Next(state) % 5000);
                } else {
                    delete sound;
                    sounds.erase(sounds.begin() + long(index));
                }
                ASSERT_FALSE(Refers(player, sound));
            }
            break;
        case 6: {
            // The callback sets a voice's done flag at any time; the voices
            // seen finished before Idle must be gone after it.
            std::vector<const CSoundVoice*> finished;
            {
                vAudioLock lock(output);
                for (const CSoundVoice* voice : player.voices) {
                    if (voice->done)
                        finished.push_back(voice);
                }
            }
            player.Idle();
            for (const CSoundVoice* voice : player.voices)
                EXPECT_EQ(std::count(finished.begin(), finished.end(), voice), 0) << "a finished voice survived Idle";
            break;
        }
        default:
            for (i32 id : ids)
                player.IsVoicePlaying(id);
            break;
        }
        // Endless voices pile up otherwise.
        if (player.voices.count > 32)
            player.StopVoice(player.voices[0]->id);
    }
    EXPECT_GT(rounds, 100);
    for (CSound* sound : sounds)
        delete sound;
    EXPECT_EQ(player.voices.count, 0);
    player.DisposeAll();
    output.Close();
    SetAppSoundPlayer(nullptr);
}
