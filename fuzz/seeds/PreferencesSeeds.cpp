// preferences seed maker <folder>: preferences files written by the main
// root widget, with its settings at their defaults and changed, whole and
// cut short, as seeds for fuzz_Preferences.
#include <cstdio>
#include <string>

#include "../PreferencesHarness.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/TabletIO/PressureCurve.h"

namespace {

bool WriteSeed(const std::string& path, vCMemFile& memory, i64 cut)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // The cut counts bytes dropped from the end, so it must not exceed the stream's length. A
    // 100-byte stream with a cut of 3 writes 97 bytes.
    i64 bytes = memory.GetLength() - cut;
    bool written = fwrite(memory.block->data, 1, size_t(bytes), file) == size_t(bytes);
    // The close comes first in the test, so the file is closed even after a short write, and a
    // buffered write that fails only at the close still counts as a failure.
    return fclose(file) == 0 && written;
}

bool Seeds(fuzzing::PreferenceWorld& world, const std::string& folder, const char* name)
{
    vCMemFile memory;
    if (world.backdrop.WritePreferences(&memory) != eSuccess)
        return false;
    std::string base = folder + "/" + name;
    return WriteSeed(base + ".prs", memory, 0) && WriteSeed(base + "-cut.prs", memory, 3)
        && WriteSeed(base + "-half.prs", memory, memory.GetLength() / 2);
}

}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string folder = argv[1];
    fuzzing::PreferenceWorld world;
    // The defaults must be saved before the changes below, because both sets of seeds come from
    // this one world. If this set fails, the second is not attempted.
    bool made = Seeds(world, folder, "defaults");
    CDVXBackdrop& root = world.backdrop;
    root.soundsOn = 0;
    root.transitionsOn = 0;
    world.controller.current = 4911;
    world.controller.option = 1;
    fuzzing::ColourMode() = 4;
    root.cursorManager.SetPointerMode(1);
    SetPressureBias(0.2f);
    fuzzing::PaneOpen(2) = 1;
    fuzzing::PaneRoot(2)->SetX(17, 0);
    fuzzing::PaneRoot(4)->SetY(411, 0);
    made = made && Seeds(world, folder, "changed");
    return made ? 0 : 1;
}
