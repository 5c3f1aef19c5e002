// The ink pen, the palette knife and the smudge tool replay every recorded
// stroke file into a real cell map twice with the same cells, over a field
// of wet and dry paint that each of them changes.
#include <gtest/gtest.h>

#include "PaintTestSupport.h"
#include "Tools/Base/ToolHooks.h"
#include "support/document/RecordingBackbone.h"

namespace {
// Stripes of thick wet paint between thin dry paint, so that the knife has
// something to drag and the pen something to flatten.
void Fill(StrokeRig& rig)
{
    rig.Fill([](i32 x, i32) {
        bool wet = (x / 20) % 2 == 0;
        CPaintCell v {};
        v.colour = wet ? 0xFFC04020u : 0xFF80C040u;
        v.thickness = u16(wet ? 2000 : 120);
        v.wetness = u16(wet ? 65535 : 0);
        v.gloss = 100;
        v.valueLevel = 100;
        return v;
    });
}
}

TEST(PenKnifeReplay, EveryFileReplaysTheSameTwice)
{
    RegisterTools();
    RecordingBackbone backbone;
    backbone.colour = 0xFF203A70u;
    backbone.colourValue = 0.4f;
    SetToolBackbone(&backbone);
    paint_test::ExpectEveryReplayRepeats({ kToolPen, kToolPaletteKnife, kToolSmudge }, Fill);
    SetToolBackbone(nullptr);
}
