// Every paint tool replays every recorded stroke file into a real cell map
// twice with the same cells, and paints something on the line.
#include <gtest/gtest.h>

#include "PaintTestSupport.h"
#include "Tools/Base/ToolHooks.h"
#include "support/document/RecordingBackbone.h"

namespace {
// Lays thick, wet, opaque paint everywhere, so that erasing shows too.
void Fill(StrokeRig& rig)
{
    rig.Fill([](i32, i32) {
        CPaintCell v {};
        v.colour = 0xFF80C040u;
        v.thickness = 300;
        v.wetness = 30000;
        v.gloss = 100;
        v.valueLevel = 100;
        return v;
    });
}

void ExpectEveryToolRepeats(bool sample)
{
    RegisterTools();
    RecordingBackbone backbone;
    backbone.colour = 0xFF3366AAu;
    backbone.colourValue = 0.4f;
    SetToolBackbone(&backbone);
    paint_test::ExpectEveryReplayRepeats({ kToolOil, kToolPencil, kToolEraser, kToolCrayon, kToolChalk, kToolTube,
                                             kToolRoller, kToolGlitter, kToolAirbrush },
        Fill, sample);
    SetToolBackbone(nullptr);
}
}

// The sanitizer build plays each tool over a third of the files; the
// optimised build plays them all.
TEST(PaintReplay, EveryToolReplaysEveryFileTheSameTwice)
{
    ExpectEveryToolRepeats(true);
}

TEST(PaintReplayExhaustive, EveryToolReplaysEveryFileTheSameTwice)
{
    ExpectEveryToolRepeats(false);
}
