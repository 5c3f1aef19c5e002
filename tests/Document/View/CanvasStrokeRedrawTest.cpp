#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Document/View/ViewFixture.h"
#include "support/PaintedCanvas.h"
#include "support/widgets/TestRootWidget.h"
#include "Vorlik/Imaging/Images/CImage.h"

// A stroke reaches the window one step at a time: each step renders the
// cells it painted into the display image and redraws the view over them
// alone. However the view is zoomed, turned or mirrored, the window must
// then show what a whole redraw of the same view shows: every view pixel
// whose block of cells, or whose neighbours mixed in, takes in a painted
// cell is redrawn. A pixel left out keeps the paint of an earlier step, a
// light seam across the stroke.

namespace {

// One way the painting is shown.
struct StrokeView {
    f32 zoom;
    f32 turns;
    bool mirrored;
};

// A straight stroke from (x0, y0) to (x1, y1) of dabs `spacing` cells apart.
struct StrokePath {
    i32 x0, y0, x1, y1, radius, spacing;
    CPixel colour;
};

class StrokeRedraw : public ::testing::Test {
protected:
    static constexpr i32 kWide = 1300;
    static constexpr i32 kHigh = 1000;

    void SetUp() override
    {
        // The display widget sits off the root's origin, in a parent it fills.
        CWidget* parent = PlaceWidget(&root, 40, 30, 800, 600);
        view = PlaceWidget(parent, 0, 0, 800, 600);
        painted.GivePaper(0, 1.0f, 0.6f, 1.0f, 5);
        CCanvas& canvas = painted.canvas;
        ASSERT_EQ(canvas.Render(canvas.displayImage, true, -1), eSuccess);
        canvas.viewWidget = view;
        view->SetRenderProc(&CCanvas::ViewRenderProc, &painted.canvas);
        view->SetOpaqueThreshold(1);
        // The painting's middle at the widget's, where each zoom keeps it.
        canvas.viewRect = CIntRect(400 - kWide / 2, 300 - kHigh / 2, 400 + kWide / 2, 300 + kHigh / 2);
    }

    // The view set as the zoom and turn commands set it, drawn whole.
    void ShowAs(const StrokeView& shown)
    {
        CCanvas& canvas = painted.canvas;
        canvas.flipHorizontal = shown.mirrored;
        canvas.SetZoom(shown.zoom, false);
        canvas.SetRotation(shown.turns, false);
        view->Invalidate(0);
        root.Blit();
    }

    // The stroke painted as a tool paints it: two dabs a step, each marked
    // dirty with the margin its lighting reaches, and the step's cells
    // rendered and shown before the next.
    void Paint(const StrokePath& path)
    {
        CCanvas& canvas = painted.canvas;
        f32 length = std::hypot(f32(path.x1 - path.x0), f32(path.y1 - path.y0));
        i32 dabs = std::max(i32(length / f32(path.spacing)), 1);
        // The step's cells, inclusive, as the tools pass them.
        CIntRect step;
        for (i32 i = 0; i <= dabs; ++i) {
            i32 x = path.x0 + (path.x1 - path.x0) * i / dabs, y = path.y0 + (path.y1 - path.y0) * i / dabs;
            CIntRect touched = painted.Dab(0, x, y, path.radius, path.colour, 1800, 120);
            painted.MarkDirty(touched);
            CIntRect marked(std::max(touched.left - 1, 0), std::max(touched.top - 1, 0),
                std::min(touched.right, kWide - 1), std::min(touched.bottom, kHigh - 1));
            step = i % 2 == 0 ? marked : (step | marked);
            if (i % 2 == 1 || i == dabs) {
                ASSERT_EQ(canvas.RenderRect(&step, 1), eSuccess);
                canvas.ResetDirtySpans();
            }
        }
    }

    // Where the window differs from the whole tree drawn afresh (its kept
    // block sums taken again too), or "" when nowhere.
    std::string Stale()
    {
        painted.canvas.viewLevel.MarkAllChanged();
        return WindowDifference(root);
    }

    TestRootWidget root { 1000, 800 };
    CWidget* view { nullptr };
    canvas_fixtures::PaintedCanvas painted { kWide, kHigh, 1 };
};

}

// Small zooms, from those whose blocks stand on the kept 4 × 4 sums (a
// quarter, an eighth) to those whose blocks straddle cells (0.13, a fifth,
// a third), mirrored views, turned views, which sample their own way, and
// larger zooms, which mix neighbouring cells.
const StrokeView kStrokeViews[] = { { 0.13f, 0.0f, false }, { 0.2f, 0.0f, false }, { 0.25f, 0.0f, false },
    { 0.33f, 0.0f, false }, { 0.5f, 0.0f, false }, { 0.125f, 0.0f, true }, { 0.13f, 0.0f, true },
    { 0.13f, 0.08f, false }, { 0.33f, 0.6f, true }, { 0.75f, 0.0f, false }, { 2.0f, 0.0f, true },
    { 1.0f, 0.0f, true }, { 3.0f, 0.0f, false }, { 3.0f, 0.3f, false } };

testing::Message Described(const StrokeView& shown)
{
    return testing::Message() << "zoom " << shown.zoom << ", turns " << shown.turns
                              << (shown.mirrored ? ", mirrored" : "");
}

// Strokes across, up and aslant, wide and narrow, through the painting's
// middle where every view shows them. A step's paint is last changed at the
// edge its stroke leaves behind, so the strokes go each way.
TEST_F(StrokeRedraw, StrokesPaintedStepByStepShowAsAWholeRedraw)
{
    const StrokePath strokes[] = { { 80, 430, 1220, 430, 60, 9, 0xFF5A5AF0 }, { 1100, 560, 200, 560, 23, 7, 0xFFC03020 },
        { 660, 940, 660, 60, 41, 11, 0xFF208040 }, { 300, 200, 1000, 800, 17, 5, 0xFFF0E040 } };
    for (const StrokeView& shown : kStrokeViews) {
        SCOPED_TRACE(Described(shown));
        ShowAs(shown);
        ASSERT_EQ(Stale(), "") << "before the strokes";
        for (size_t k = 0; k < std::size(strokes); ++k) {
            Paint(strokes[k]);
            EXPECT_EQ(Stale(), "") << "stroke " << k;
        }
    }
}

// One cell turned to its opposite colour, the starkest change a pixel that
// mixes it in can show: at the painting's corners, which the small zooms
// show, and at places of every phase against the blocks and steps around
// the middle.
TEST_F(StrokeRedraw, AChangedCellRedrawsEveryPixelThatReadsIt)
{
    std::vector<CIntPoint> cells = { { 0, 0 }, { kWide - 1, 0 }, { 0, kHigh - 1 }, { kWide - 1, kHigh - 1 } };
    for (i32 k = 0; k < 9; ++k)
        cells.push_back({ kWide / 2 - 20 + 5 * k, kHigh / 2 - 16 + 4 * k });
    CImage* image = painted.canvas.displayImage;
    for (const StrokeView& shown : kStrokeViews) {
        SCOPED_TRACE(Described(shown));
        ShowAs(shown);
        for (const CIntPoint& cell : cells) {
            image->PixelRow(cell.y)[cell.x] ^= 0x00FFFFFFu;
            CIntRect changed(cell.x, cell.y, cell.x, cell.y);
            painted.canvas.DisplayImageChanged(CIntRect(cell.x, cell.y, cell.x + 1, cell.y + 1));
            ASSERT_EQ(painted.canvas.RenderRect(&changed, 1), eSuccess);
            EXPECT_EQ(Stale(), "") << "cell " << cell.x << "," << cell.y;
        }
    }
}
