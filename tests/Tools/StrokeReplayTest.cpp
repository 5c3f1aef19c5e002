// The recorded stroke files: each one reads and replays, replays repeat
// cell for cell, and dabs follow the recorded line and circle.
#include <gtest/gtest.h>

#include <cmath>

#include "support/ProbeTool.h"
#include "support/StrokePlayer.h"

TEST(StrokeReplay, EveryFileReplaysTheSameCellsTwice)
{
    for (const char* name : kStrokeFiles) {
        StrokePlayer player;
        ASSERT_TRUE(player.Load(name)) << name << ": " << player.error;
        std::vector<u8> first;
        for (int run = 0; run < 2; ++run) {
            ManualClock clock;
            auto rig = player.MakeRig();
            ProbeTool tool;
            tool.recordCells = run == 0;
            ASSERT_EQ(player.Play(tool, *rig, clock), 0u) << name;
            EXPECT_EQ(tool.GetStrokeCount(), player.recording.strokeCount) << name;
            EXPECT_GT(tool.paintedCells, 0) << name;
            std::vector<u8> cells = rig->CellBytes();
            if (run == 0)
                first = cells;
            else
                EXPECT_TRUE(cells == first) << name;
            if (run == 0 && player.recording.grainDepth != 0) {
                // The paper reaches the cells: the grain varies under a stroke.
                i32 low = 1 << 30, high = -(1 << 30);
                for (const auto& c : tool.cellCalls) {
                    low = std::min(low, c.grain);
                    high = std::max(high, c.grain);
                }
                EXPECT_LT(low, high) << name;
            }
        }
    }
}

TEST(StrokeReplay, ProbeDabsFollowTheLineAndTheCircle)
{
    struct Case {
        const char* name;
        f32 tolerance;
    };
    for (const Case& c : { Case { "line", 0.01f }, Case { "circle", 0.05f } }) {
        StrokePlayer player;
        ASSERT_TRUE(player.Load(c.name)) << player.error;
        ManualClock clock;
        auto rig = player.MakeRig();
        ProbeTool tool;
        tool.spacing = 2.0f;
        // Count only the dabs painted while the pen moves: the drained end
        // walks a path whose last sample is doubled.
        size_t moving = 0;
        player.beforeLift = [&] { moving = tool.dabs.size(); };
        ASSERT_EQ(player.Play(tool, *rig, clock), 0u);
        ASSERT_GT(moving, 30u);
        for (size_t i = 9; i + 4 < moving; ++i) {
            CFloatPoint p = tool.dabs[i].position;
            f32 off = std::string(c.name) == "line" ? std::fabs(p.y - 64.0f)
                                                    : std::fabs(std::hypot(p.x - 128.0f, p.y - 128.0f) - 60.0f);
            ASSERT_LT(off, 0.1f) << c.name << " dab " << i;
            f32 gap = std::hypot(p.x - tool.dabs[i - 1].position.x, p.y - tool.dabs[i - 1].position.y);
            ASSERT_NEAR(gap, 2.0f, 2.0f * c.tolerance) << c.name << " dab " << i;
        }
    }
}

// The window's recordings share the file form but not the space: the tools'
// player refuses them rather than read pixels as cells.
TEST(StrokeReplay, WindowRecordingsAreRefused)
{
    StrokePlayer player;
    EXPECT_FALSE(player.Load("window/pen_swell"));
    EXPECT_EQ(player.error, "not in canvas cells");
    EXPECT_TRUE(player.Load("line")) << player.error;
}
