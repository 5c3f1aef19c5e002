// The clean brush in a real window under the X server, with the real
// controller's oil paint, which holds dirty paint once it no longer
// reloads on a colour change: the brush rises at the window's lower edge,
// and a click on it cleans the tool and tints the brush with the paint
// colour. The window shows exactly the root's picture before and after.
#include <gtest/gtest.h>

#include "Interface/Panes/Colour/CCleanBrush.h"
#include "support/Oracles.h"
#include "support/PaneWindowRig.h"

namespace {

constexpr vMessageID kReloadOnColour = 0xFF000012;
constexpr vMessageID kSetColour = 0xF1000002;
constexpr vMessageID kGetColour = 0xFF000014;

using CleanBrushWindow = PaneWindowRig;

}

TEST_F(CleanBrushWindow, AClickOnTheRisenBrushCleansAndTintsIt)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    CCleanBrush* brush = Root().cleanBrush;
    ASSERT_NE(brush, nullptr);
    const i32 height = Root().GetHeight();
    // Over the window, away from the brush: the brush moves only then.
    MoveTo(CIntPoint(Root().GetWidth() / 2, height / 3));
    u32 reloads = 0;
    backbone.HandleMessage(kReloadOnColour, nullptr, i64(reinterpret_cast<intptr_t>(&reloads)), 1);
    ASSERT_TRUE(PumpUntil([&] { return height - brush->root->rect.bottom == 5; }, 30000)) << "the brush rises";
    // Outside the window, where the canvas draws no brush ring whose slant
    // follows the pointer's last move; the brush stays where it is.
    const CIntPoint outside(Root().GetWidth() + 100, height + 100);
    MoveTo(outside);
    Pump(300);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    const std::string before = Shot("before");

    backbone.HandleMessage(kSetColour, nullptr, i64(0xFFD02020u), 1);
    const CPixel tint = brush->lastTint;
    ClickAt(Middle(brush->root));
    ASSERT_TRUE(PumpUntil([&] { return brush->lastTint != tint; }, 30000)) << "the click reached the brush";
    CPixel colour = 0;
    backbone.HandleMessage(kGetColour, nullptr, i64(reinterpret_cast<intptr_t>(&colour)), 0);
    EXPECT_EQ(colour, 0xFFD02020u);
    EXPECT_GT(PixelRed(brush->lastTint), PixelRed(tint)) << "a step towards red";
    MoveTo(outside);
    Pump(300);
    EXPECT_EQ(height - brush->root->rect.bottom, 5);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_GT(ShotsDiffer(before, Shot("after")), 50) << "the brush shows its new tint";
}
