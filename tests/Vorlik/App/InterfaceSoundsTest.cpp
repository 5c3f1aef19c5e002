/*
 * Loads sounds 90000 to 90004 from the built resource file and tests each along two paths. One
 * saves it as a WAV for the sox tools to measure; the other plays it into an output that records
 * the bytes. All rounds share one player and output, so each must leave no source behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "Vorlik/App/CSound.h"
#include "Vorlik/App/CSoundPlayer.h"
#include "Vorlik/FileIO/vCFile.h"
#include "support/FakeAppServices.h"
#include "support/RecordingOutput.h"
#include "support/ResourceFiles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"

// The five interface sounds as the build compiled them into system.vrf,
// measured by sox after they are written back out.

namespace {

// Takes the number after the first colon in the matching line of sox's statistics, which go to
// stderr, hence the redirect. Without a colon it returns -1.0, which fails the minimum, RMS and
// silence checks.
double SoxValue(const std::string& path, const std::string& line)
{
    std::string answer = RunCommand("sox " + Quote(path) + " -n stat 2>&1 | grep " + Quote(line));
    size_t colon = answer.find(':');
    return colon == std::string::npos ? -1.0 : std::stod(answer.substr(colon + 1));
}

}

TEST(InterfaceSounds, EachLoadsFromTheBuiltResourceFileAndPlays)
{
    FakeAppServices app;
    vCFile file;
    ASSERT_EQ(resource_files::OpenFile(file, resource_files::BuiltResourcesFolder() / "system.vrf"), eSuccess);
    app.resourceFile = &file;
    RecordingOutput output;
    CSoundPlayer player(&output);
    SetAppSoundPlayer(&player);
    TempFolder folder;
    for (u32 id = 90000; id <= 90004; ++id) {
        SCOPED_TRACE(id);
        CSound* sound = CSound::CreateFromRes(id);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->sampleRate, 22050u);
        EXPECT_EQ(sound->sixteenBit, 1u);
        EXPECT_EQ(sound->stereo, 0u);

        std::string path = folder.Path(std::to_string(id) + ".wav");
        {
            vCFile out;
            ASSERT_EQ(resource_files::OpenFile(out, path, 2), eSuccess);
            ASSERT_EQ(SaveWav(&out, sound), eSuccess);
            ASSERT_EQ(out.Close(), eSuccess);
        }
        double seconds = std::stod(RunCommand("soxi -D " + Quote(path)));
        EXPECT_GE(seconds, 0.040);
        EXPECT_LE(seconds, 0.250);
        // -6 dBFS.
        EXPECT_LE(SoxValue(path, "Maximum amplitude"), 0.50119);
        EXPECT_GE(SoxValue(path, "Minimum amplitude"), -0.50119);
        EXPECT_GT(SoxValue(path, "RMS     amplitude"), 0.02);
        // At least 10 ms of silence at the end.
        std::string tail = folder.Path("tail.wav");
        // Reversing puts the end first, so the trim keeps the last 10 ms, about 220 frames at
        // 22050 Hz.
        RunCommand("sox " + Quote(path) + " " + Quote(tail) + " reverse trim 0 0.010");
        EXPECT_EQ(SoxValue(tail, "Maximum amplitude"), 0.0);
        EXPECT_EQ(SoxValue(tail, "Minimum amplitude"), 0.0);

        i32 voice = PlaySoundResource(sound, 0);
        ASSERT_GE(voice, 0);
        ASSERT_EQ(output.sources.size(), 1u);
        std::vector<u8> played = output.Drain(output.sources[0].source);
        EXPECT_EQ(played.size(), sound->dataLength - 2 * sound->bytesPerFrame);
        EXPECT_EQ(IsSoundVoicePlaying(voice), 0u);
        // Deleting the sound must also drop its source from the output, or the next round would
        // count two.
        delete sound;
        EXPECT_TRUE(output.sources.empty());
    }
    // The player is a local, so the global pointer is cleared before it goes.
    SetAppSoundPlayer(nullptr);
}
