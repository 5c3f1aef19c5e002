// Feeds arbitrary bytes to the main root widget as its preferences file.
// The reading must end within the data, and leave every setting it keeps
// in its range: flags 0 or 1, a tool that is made, a colour mode of 0 to 5,
// pointer mode and shape 0 or 1, a finite pressure bias in 0..1, and every
// pane's root inside the backdrop. What it read must write and read again
// to the same settings.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "PreferencesHarness.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/TabletIO/PressureCurve.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        abort();
}

struct Settings {
    u32 sounds;
    u32 transitions;
    u32 tool;
    u32 mode;
    u32 pointerMode;
    u32 pointerShape;
    f32 bias;
    u32 colour;
    u32 option;
    CIntRect roots[kPreferencePaneCount];

    bool operator==(const Settings&) const = default;
};

Settings Take(fuzzing::PreferenceWorld& world)
{
    CDVXBackdrop& root = world.backdrop;
    Settings s { root.soundsOn, root.transitionsOn, root.startTool, fuzzing::ColourMode(),
        root.cursorManager.pointerMode, root.cursorManager.pointerShape, PressureBias, world.controller.colour,
        world.controller.option, {} };
    for (size_t i = 0; i < kPreferencePaneCount; ++i)
        s.roots[i] = fuzzing::PaneRoot(i)->rect;
    return s;
}

void CheckRanges(const Settings& s)
{
    Check(s.sounds <= 1 && s.transitions <= 1 && s.option <= 1);
    Check(s.tool >= 4900 && s.tool <= 4915 && s.tool != 4907);
    Check(s.mode <= 5 && s.pointerMode <= 1 && s.pointerShape <= 1);
    Check(std::isfinite(s.bias) && s.bias >= 0.0f && s.bias <= 1.0f);
    for (const CIntRect& r : s.roots)
        Check(r.left >= 0 && r.top >= 0 && r.right <= 1024 && r.bottom <= 768);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    static fuzzing::PreferenceWorld world;
    CMemBlock block { i32(size) };
    if (size > 0 && !block.data)
        return 0;
    for (size_t i = 0; i < size; ++i)
        block.data[i] = data[i];
    vCMemFile in(&block);
    world.backdrop.ReadPreferences(&in);
    Check(in.GetPosition() >= 0 && in.GetPosition() <= i64(size));
    Settings read = Take(world);
    CheckRanges(read);

    vCMemFile out;
    world.controller.current = i32(world.backdrop.startTool);
    Check(world.backdrop.WritePreferences(&out) == eSuccess);
    out.SeekToStart();
    world.backdrop.ReadPreferences(&out);
    Check(Take(world) == read);
    return 0;
}
