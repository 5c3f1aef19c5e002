// Every paint tool replays every recorded stroke file into a real cell map
// twice with the same cells, and paints something on the line.
#include <gtest/gtest.h>

#include <memory>

#include "Tools/Base/ToolHooks.h"
#include "Tools/ToolRegistry.h"
#include "support/StrokePlayer.h"
#include "support/document/RecordingBackbone.h"

namespace {
const char* const kFiles[] = { "line", "scurve", "reversal", "circle", "spiral", "tap", "still", "fast", "mouse",
    "ramp", "tilt" };
const i32 kPaintTools[] = { kToolOil, kToolPencil, kToolEraser, kToolCrayon, kToolChalk,
    kToolTube, kToolRoller, kToolGlitter, kToolAirbrush };

// Lays thick, wet, opaque paint everywhere, so that erasing shows too.
void Fill(StrokeRig& rig)
{
    for (i32 y = 0; y < rig.map.rect.bottom; ++y) {
        rig.cells.MoveTo(0, y);
        for (i32 x = 0; x < rig.map.rect.right; ++x) {
            CPaintCell* c = rig.cells.NextCell(false);
            if (!c)
                continue;
            CPaintCell v {};
            v.colour = 0xFF80C040u;
            v.thickness = 300;
            v.wetness = 30000;
            v.gloss = 100;
            v.valueLevel = 100;
            *c = v;
        }
    }
}

std::vector<u8> Cells(StrokeRig& rig)
{
    std::vector<u8> bytes;
    for (i32 y = 0; y < rig.map.rect.bottom; ++y)
        for (i32 x = 0; x < rig.map.rect.right; ++x) {
            CPaintCell c = rig.CellAt(x, y);
            const u8* b = reinterpret_cast<const u8*>(&c);
            bytes.insert(bytes.end(), b, b + sizeof c);
        }
    return bytes;
}
}

TEST(PaintReplay, EveryToolReplaysEveryFileTheSameTwice)
{
    RegisterTools();
    RecordingBackbone backbone;
    backbone.colour = 0xFF3366AAu;
    backbone.colourValue = 0.4f;
    SetToolBackbone(&backbone);
    for (i32 id : kPaintTools)
        for (const char* name : kFiles) {
            StrokePlayer player;
            ASSERT_TRUE(player.Load(name)) << name << ": " << player.error;
            std::vector<u8> first;
            for (int run = 0; run < 2; ++run) {
                ManualClock clock;
                auto rig = player.MakeRig();
                Fill(*rig);
                std::unique_ptr<CToolBase> tool(static_cast<CToolBase*>(MakeTool(id)));
                ASSERT_TRUE(tool) << id;
                ASSERT_EQ(player.Play(*tool, *rig, clock), 0u) << id << " " << name;
                std::vector<u8> cells = Cells(*rig);
                if (run == 0) {
                    first = cells;
                    StrokeRig blank(rig->map.rect.right, rig->map.rect.bottom);
                    Fill(blank);
                    EXPECT_FALSE(cells == Cells(blank)) << id << " " << name;
                } else {
                    EXPECT_TRUE(cells == first) << id << " " << name;
                }
            }
        }
    SetToolBackbone(nullptr);
}
