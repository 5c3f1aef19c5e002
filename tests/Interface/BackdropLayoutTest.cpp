#include <gtest/gtest.h>

#include "support/InterfaceRig.h"

// The window size toggle and the resize that keeps the canvas view where it
// was.
using BackdropLayout = InterfaceRig;

namespace {

struct ToggleCase {
    i32 width;
    i32 height;
    i32 restoredWidth;
    i32 restoredHeight;
};

}

// A maximised window goes back to 1024 × 768 when it is wider than that,
// else to 90 % of its size but never under 640 × 480.
TEST_F(BackdropLayout, ToggleRestoresAMaximisedWindow)
{
    const ToggleCase cases[] = {
        { 800, 600, 720, 540 },
        { 700, 500, 640, 480 },
        { 1280, 1000, 1024, 768 },
        { 1024, 700, 922, 630 },
    };
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ASSERT_EQ(Backdrop().SetSize(c.width, c.height, 0), eSuccess);
        Window().fillsScreen = 1;
        EXPECT_EQ(Backdrop().ToggleWindowSize(), eSuccess);
        EXPECT_EQ(Window().fillsScreen, 0u);
        EXPECT_EQ(Window().contentWidth, c.restoredWidth);
        EXPECT_EQ(Window().contentHeight, c.restoredHeight);
        EXPECT_EQ(Backdrop().GetWidth(), c.restoredWidth) << "the root follows the window";
        EXPECT_EQ(Backdrop().GetHeight(), c.restoredHeight);
    }
}

TEST_F(BackdropLayout, ToggleMaximisesAWindowThatIsNot)
{
    Window().fillsScreen = 0;
    EXPECT_EQ(Backdrop().ToggleWindowSize(), eSuccess);
    EXPECT_EQ(Window().fillsScreen, 1u);
    EXPECT_GT(Window().contentWidth, 1024);
    EXPECT_EQ(Backdrop().GetWidth(), Window().contentWidth);
    EXPECT_EQ(Backdrop().GetHeight(), Window().contentHeight);
    EXPECT_EQ(Backdrop().ToggleWindowSize(), eSuccess) << "and back";
    EXPECT_EQ(Window().contentWidth, 1024);
    EXPECT_EQ(Window().contentHeight, 768);
}

// The painting point in the middle of the canvas area stays there: the
// view's pan moves by the move of the middle.
TEST_F(BackdropLayout, ResizeKeepsTheCanvasCentreAndAThirtyPixelFloor)
{
    struct ResizeCase {
        i32 width;
        i32 height;
        i32 expectedWidth;
        i32 expectedHeight;
    };
    const ResizeCase cases[] = {
        { 10, 10, 30, 30 },
        { 801, 333, 801, 333 },
        { -5, 2000, 30, 2000 },
        { 1024, 768, 1024, 768 },
    };
    controller.pan = CIntPoint(137, -42);
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        CIntRect before = Backdrop().rect;
        CIntPoint middleBefore((before.left + before.right) >> 1, (before.top + before.bottom) >> 1);
        CIntPoint pointBefore = middleBefore - controller.pan;
        size_t sets = controller.CallsOf(0xFF003024).size();
        ASSERT_EQ(Backdrop().SetSize(c.width, c.height, 1), eSuccess);
        EXPECT_EQ(Backdrop().GetWidth(), c.expectedWidth);
        EXPECT_EQ(Backdrop().GetHeight(), c.expectedHeight);
        EXPECT_EQ(Backdrop().canvasWidget->rect, CIntRect(0, 0, c.expectedWidth, c.expectedHeight));
        EXPECT_EQ(controller.CallsOf(0xFF003024).size(), sets + 2) << "one query, one set";
        CIntPoint middleAfter(c.expectedWidth >> 1, c.expectedHeight >> 1);
        EXPECT_EQ(middleAfter - controller.pan, pointBefore);
    }
}

// The window's own resize reaches the same operation.
TEST_F(BackdropLayout, WindowResizeGoesThroughTheRootsResize)
{
    controller.pan = CIntPoint(0, 0);
    Window().OnResize(600, 400);
    EXPECT_EQ(Backdrop().GetWidth(), 600);
    EXPECT_EQ(controller.pan, CIntPoint(300 - 512, 200 - 384));
}
