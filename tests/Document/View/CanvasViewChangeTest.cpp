#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "Document/View/ViewFixture.h"

// After any change of the view (a turn, a zoom, a pan, a flip), made the way
// the view tools and commands make it, what the window shows equals the
// whole tree drawn afresh: every row and column, the last ones included.

namespace {

class CanvasViewChange : public ViewFixture {
protected:
    // Where the window differs from a fresh drawing (the first pixel, the
    // count and their bounds, the two colours of the first), or "" when it
    // does not.
    std::string FirstDifference() { return WindowDifference(root); }

    void Turn(f32 turns)
    {
        canvas.UpdateViewArea(false);
        canvas.SetRotation(turns, true);
    }
    void Zoom(f32 zoom)
    {
        canvas.UpdateViewArea(false);
        canvas.SetZoom(zoom, false);
        root.Blit();
    }
    void Pan(i32 dx, i32 dy)
    {
        canvas.ScrollViewTo(CIntPoint(canvas.viewRect.left + dx, canvas.viewRect.top + dy));
    }
    void Flip(bool horizontal)
    {
        u32& flag = horizontal ? canvas.flipHorizontal : canvas.flipVertical;
        flag = flag ? 0 : 1;
        canvas.Refresh(true);
    }
};

}

// A half turn of a painting that fills the view: the last row and column
// of the view come back to the ground colour (the window's bottom row kept
// the paper's colour over the grey).
TEST_F(CanvasViewChange, AHalfTurnRedrawsTheLastRowAndColumn)
{
    Show(800, 600, 0, 0);
    PaintNoise(5);
    canvas.backColour = 0xFF808080;
    canvas.UpdateViewArea(false);
    view->Invalidate(0);
    root.Blit();
    ASSERT_EQ(FirstDifference(), "");
    for (f32 turns : { 0.05f, 0.25f, 0.5f, 0.62f })
        Turn(turns);
    EXPECT_EQ(FirstDifference(), "");
}

TEST_F(CanvasViewChange, RandomTurnsZoomsPansAndFlipsLeaveNothingStale)
{
    Show(520, 390, 140, 105);
    PaintNoise(9);
    canvas.backColour = 0xFF808080;
    canvas.UpdateViewArea(false);
    view->Invalidate(0);
    root.Blit();
    std::mt19937 random(41);
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE(step);
        std::string what;
        switch (random() % 5) {
        case 0:
            what = "turn";
            Turn(f32(random() % 1000) / 1000.0f);
            break;
        case 1:
            what = "zoom";
            Zoom(0.2f + f32(random() % 280) / 100.0f);
            break;
        case 2:
            what = "pan";
            Pan(i32(random() % 401) - 200, i32(random() % 301) - 150);
            break;
        case 3:
            what = "flip";
            Flip(random() % 2 == 0);
            break;
        default:
            what = "half turn";
            Turn(canvas.rotation + 0.5f >= 1.0f ? canvas.rotation - 0.5f : canvas.rotation + 0.5f);
            break;
        }
        ASSERT_EQ(FirstDifference(), "") << what << " to rotation " << canvas.rotation << ", zoom " << canvas.zoom
                                         << ", view " << canvas.viewRect.left << "," << canvas.viewRect.top;
    }
}
