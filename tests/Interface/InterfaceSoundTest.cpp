/*
 * Sends the play message and reads the player's list of voices to see which sound, if any, was
 * started. The first test goes through the rig's backdrop, varying the switch and the index. The
 * second loads the slots from a small resource file compiled on the spot and calls the handler
 * directly. Both rely on a new voice going to the end of the list.
 */
#include <gtest/gtest.h>

#include "Interface/CDVXSound.h"
#include "Interface/InterfaceMessages.h"
#include "Vorlik/App/CSoundPlayer.h"
#include "Vorlik/App/CSoundVoice.h"
#include "Vorlik/FileIO/vCFile.h"
#include "support/FakeAppServices.h"
#include "support/InterfaceRig.h"
#include "support/ResourceFiles.h"
#include "support/SoundFiles.h"

// The interface sounds: five slots, played on request while sounds are on.

namespace {

// Registers a player as the application's for one scope and puts null back on exit. Copying is
// deleted because a copy's destructor would clear the registration early.
class PlayerScope {
public:
    explicit PlayerScope(CSoundPlayer* player) { SetAppSoundPlayer(player); }
    ~PlayerScope() { SetAppSoundPlayer(nullptr); }
    PlayerScope(const PlayerScope&) = delete;
    PlayerScope& operator=(const PlayerScope&) = delete;
};

// The sounds the player was last asked for, oldest first.
std::vector<CSound*> Played(CSoundPlayer& player)
{
    std::vector<CSound*> sounds;
    for (CSoundVoice* voice : player.voices)
        sounds.push_back(voice->sound);
    return sounds;
}

}

using InterfaceSounds = InterfaceRig;

TEST_F(InterfaceSounds, PlayMessageFollowsTheSwitchAndTheIndex)
{
    CDVXSound& sounds = Backdrop().sounds;
    ASSERT_EQ(sounds.sounds.count, 5);
    struct Case {
        u32 soundsOn;
        i64 index;
        bool audible;
    };
    // The two rows built on 1 << 32 catch an index cut to 32 bits too soon: they would turn into 0
    // and 2, both valid slots.
    const Case cases[] = {
        { 0, 0, false },
        { 1, -1, false },
        { 1, 5, false },
        { 1, i64(1) << 32, false },
        { 1, (i64(1) << 32) + 2, false },
        { 1, 0, true },
        { 1, 4, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.soundsOn) + " " + std::to_string(c.index));
        Backdrop().soundsOn = c.soundsOn;
        // Voices from earlier cases may still be listed, so each case is measured against the
        // count just before it.
        size_t before = app->soundPlayer.voices.count;
        EXPECT_EQ(Send(kPlaySoundMessage, c.index), 0u);
        ASSERT_EQ(app->soundPlayer.voices.count, before + (c.audible ? 1 : 0));
        if (c.audible) {
            EXPECT_EQ(Played(app->soundPlayer).back(), sounds.sounds[i32(c.index)]);
        }
    }
}

// A sound missing from the resource file leaves its slot empty; the others
// keep their indexes.
TEST(InterfaceSoundSlots, MissingResourceIsSilentAndKeepsTheOthersInPlace)
{
    TempFolder folder;
    sound_files::WavFile wav = sound_files::MakeWav(folder, "tone.wav", { "data=400", "silence=2" });
    ASSERT_FALSE(wav.bytes.empty());
    std::string source;
    // 90002 is left out. Slot i holds resource 90000 + i, so slot 2 stays null while 90003 still
    // lands in slot 3.
    for (int id : { 90000, 90001, 90003, 90004 })
        source += "audi " + std::to_string(id) + " Sound" + std::to_string(id) + " \"" + wav.path + "\"\n";
    std::string errors;
    ASSERT_TRUE(resource_files::CompileResources(folder.Path(), source, errors)) << errors;

    FakeAppServices app;
    vCFile file;
    ASSERT_EQ(resource_files::OpenFile(file, folder.Path("test.vrf")), eSuccess);
    app.resourceFile = &file;
    RecordingOutput output;
    CSoundPlayer player(&output);
    // The application's player while the slots live, so their voices stop
    // with them.
    PlayerScope scope(&player);
    u32 on = 1;
    // Declared last so that it is destroyed first, while the player is still registered.
    CDVXSound sounds(&on);
    EXPECT_EQ(sounds.LoadSounds(), eSuccess);
    ASSERT_EQ(sounds.sounds.count, 5);
    EXPECT_EQ(sounds.sounds[2], nullptr);
    EXPECT_EQ(sounds.sounds[3]->resourceID, 90003u);
    EXPECT_EQ(sounds.HandleMessage(kPlaySoundMessage, nullptr, 2, 1), 0u);
    EXPECT_TRUE(Played(player).empty());
    EXPECT_EQ(sounds.HandleMessage(kPlaySoundMessage, nullptr, 3, 1), 0u);
    ASSERT_EQ(Played(player).size(), 1u);
    EXPECT_EQ(Played(player)[0], sounds.sounds[3]);
    EXPECT_EQ(sounds.HandleMessage(0xFF000022, nullptr, 3, 1), 0u) << "only the play message plays";
    EXPECT_EQ(Played(player).size(), 1u);
    // Cleared before the close, so that the services don't keep pointing at a closed file.
    app.resourceFile = nullptr;
    file.Close();
}
