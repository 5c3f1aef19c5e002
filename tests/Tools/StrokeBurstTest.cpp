// The real stroke engine behind the canvas's stroke loop, fed by the input
// router as the real application feeds it, with the clock standing still:
// a burst's samples all come within the engine's thinning interval.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Document/Layers/CLayer.h"
#include "Document/View/ViewFixture.h"
#include "support/ManualClock.h"
#include "support/ProbeTool.h"
#include "support/document/RoutedPointer.h"

namespace {

class StrokeBurst : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        Show(300, 200, 5, 5);
        ASSERT_EQ(canvas.InsertLayer(0), eSuccess);
        tool.spacing = 2.0f;
        canvas.currentTool = &tool;
        SetPressureBias(0.5f);
    }

    // A root point in the painting's cells.
    CFloatPoint CellAt(f64 rootX, f64 rootY) const
    {
        CFloatPoint p { f32(rootX - kParentX), f32(rootY - kParentY) };
        canvas.ViewToCanvas(p);
        return p;
    }

    ManualClock clock;
    ProbeTool tool;
};

}

// A mouse flick whose motions and release were all queued before the press
// reached the window paints the whole way, in even steps, from the press to
// the release point; before, the stroke stopped at a dab where it began.
TEST_F(StrokeBurst, AMouseFlickPaintsToItsRelease)
{
    RoutedPointer routed;
    PressSink sink;
    routed.sink = &sink;
    eResult stroke = eBadParameter;
    StartStrokeOnPress(sink, routed, canvas, view, CIntPoint(kParentX, kParentY), stroke);
    // On one line, so that the engine's smoothing keeps the path on it.
    const f64 y = 120;
    const std::vector<f64> xs { 100, 140, 180, 220, 260 };
    vInputRouter& router = vInputRouter::Get();
    router.BeginPump();
    router.Post(&sink, PointerEvent(eInputKind::kButtonDown, xs.front(), y));
    for (size_t i = 1; i < xs.size(); ++i)
        router.Post(&sink, PointerEvent(eInputKind::kMotion, xs[i], y));
    router.Post(&sink, PointerEvent(eInputKind::kButtonUp, xs.back(), y));
    router.EndPump();
    router.DeliverQueued();
    ASSERT_EQ(stroke, eSuccess);

    ASSERT_GE(tool.dabs.size(), 10u);
    CFloatPoint from = CellAt(xs.front(), y), to = CellAt(xs.back(), y);
    f32 reached = from.x;
    for (size_t i = 0; i < tool.dabs.size(); ++i) {
        const ProbeTool::Dab& dab = tool.dabs[i];
        EXPECT_NEAR(dab.position.y, from.y, 0.5f) << i;
        EXPECT_GE(dab.position.x, from.x - 0.5f) << i;
        EXPECT_LE(dab.position.x, to.x + 0.5f) << i;
        if (i > 0) {
            EXPECT_LE(std::fabs(dab.position.x - tool.dabs[i - 1].position.x), 3.0f * tool.spacing) << i;
        }
        reached = std::max(reached, dab.position.x);
    }
    EXPECT_NEAR(reached, to.x, 1.0f);
    // The cells under the path are painted, from one end to the other.
    CPaintCellNav nav(canvas.GetLayer(0)->GetCellMap());
    for (f64 x = xs.front(); x <= xs.back(); x += 10.0) {
        CFloatPoint c = CellAt(x, y);
        nav.MoveTo(i32(c.x), i32(c.y));
        const CPaintCell* cell = nav.CurrentCell(true);
        EXPECT_TRUE(cell && cell->colour != 0) << x;
    }
}
