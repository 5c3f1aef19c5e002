#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Document/View/ViewFixture.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/CRegion.h"

namespace {

using CanvasViewGeometry = ViewFixture;

std::vector<long long> Numbers(const std::string& text)
{
    std::vector<long long> out;
    std::istringstream in(text);
    long long v;
    while (in >> v)
        out.push_back(v);
    return out;
}

}

// A point of the painting shown at some root position is found again by
// converting that root position into the display widget once and then into
// the painting, with the widget off the root's origin.
TEST_F(CanvasViewGeometry, CanvasToViewAndBackReturnThePoint)
{
    Show(300, 200, 90, 70);
    struct Case {
        f32 zoom, rotation;
        u32 flipH, flipV;
    };
    const Case cases[] = { { 0.25f, 0, 0, 0 }, { 1, 0, 0, 0 }, { 3, 0, 0, 0 }, { 1, 0.25f, 0, 0 },
        { 0.25f, 0.3f, 1, 0 }, { 3, 0.3f, 0, 1 }, { 1, 0.25f, 1, 1 }, { 3, 0, 1, 1 } };
    const CFloatPoint points[] = { { 0, 0 }, { 299.5f, 0.25f }, { 150, 100 }, { 17.75f, 181 } };
    for (const Case& c : cases) {
        canvas.zoom = c.zoom;
        canvas.rotation = c.rotation;
        canvas.flipHorizontal = c.flipH;
        canvas.flipVertical = c.flipV;
        canvas.viewRect = CIntRect(90, 70, 90 + i32(std::lround(300 * c.zoom)), 70 + i32(std::lround(200 * c.zoom)));
        for (CFloatPoint p : points) {
            CFloatPoint v = p;
            canvas.CanvasToView(v);
            CIntPoint onRoot(i32(std::lround(v.x)), i32(std::lround(v.y)));
            view->LocalToRoot(onRoot);
            EXPECT_EQ(onRoot.x, std::lround(v.x) + kParentX);
            view->RootToLocal(onRoot);
            CFloatPoint back(f32(onRoot.x) + (v.x - std::round(v.x)), f32(onRoot.y) + (v.y - std::round(v.y)));
            canvas.ViewToCanvas(back);
            EXPECT_NEAR(back.x, p.x, 2e-3 * (1 + 300 * c.zoom)) << c.zoom << " " << c.rotation;
            EXPECT_NEAR(back.y, p.y, 2e-3 * (1 + 300 * c.zoom)) << c.zoom << " " << c.rotation;
        }
    }
}

// The directions on screen: a quarter turn brings the point right of the
// centre below it; a mirrored painting shows x = 0 at its right edge.
TEST_F(CanvasViewGeometry, TurnsAndMirrorsGoTheScreenWay)
{
    Show(200, 100, 50, 60);
    CFloatPoint right(200, 50);
    canvas.rotation = 0.25f;
    canvas.CanvasToView(right);
    EXPECT_NEAR(right.x, 50 + 100, 1e-3);
    EXPECT_NEAR(right.y, 60 + 50 + 100, 1e-3);
    canvas.rotation = 0;
    canvas.flipHorizontal = 1;
    CFloatPoint origin(0, 0);
    canvas.CanvasToView(origin);
    EXPECT_FLOAT_EQ(origin.x, 250);
    EXPECT_FLOAT_EQ(origin.y, 60);
}

// In an 800 × 600 parent, at least half of each side stays covered: a small
// painting stops with its right edge at 100 or its left edge at 700, a
// large one with either edge at 400.
TEST_F(CanvasViewGeometry, DragsStopWhereHalfTheParentStaysCovered)
{
    struct Case {
        i32 size, towards, right, left;
    };
    for (Case c : { Case { 100, 0, 100, 700 }, Case { 2000, 0, 400, 400 } }) {
        Show(c.size, c.size, 10, 10);
        canvas.ScrollViewTo(CIntPoint(-5000, 0));
        EXPECT_EQ(canvas.viewRect.right, c.right) << c.size;
        canvas.ScrollViewTo(CIntPoint(5000, 0));
        EXPECT_EQ(canvas.viewRect.left, c.left) << c.size;
        canvas.SetViewPosition(-9000, 3, false);
        canvas.ClampViewPosition(false);
        EXPECT_EQ(canvas.viewRect.right, c.right) << c.size;
        EXPECT_EQ(canvas.viewRect.Width(), c.size);
    }
}

// The shadow tables against the Gaussian computed by Python's math module:
// the margin, the offset, the rising entries and the flat middle.
TEST_F(CanvasViewGeometry, ShadowTablesFollowTheGaussian)
{
    SKIP_IF_MISSING(MissingPython());
    for (i32 side : { 300, 21, 1 }) {
        Show(side, 40, 100, 100);
        canvas.shadowTablesDirty = 1;
        canvas.UpdateViewArea(false);
        const CIntRect& s = canvas.shadowRect;
        EXPECT_EQ(s, CIntRect(100 + 2 - 9, 100 + 2 - 9, 100 + side + 2 + 9, 140 + 2 + 9));
        ASSERT_EQ(canvas.shadowTablesDirty, 0u);
        std::string code = R"(
import math, sys
w, full = int(sys.argv[1]), int(sys.argv[2])
s = 3.5 * 4.0
step = 3.5 / s
n = min(int(math.floor(s + 0.5)), (w + 1) // 2)
t = [full] * w
for i in range(n):
    v = int(math.floor(math.exp(-(i * step) ** 2 / 2) * full + 0.5))
    t[n - 1 - i] = v
    t[w - n + i] = v
print(' '.join(map(str, t)))
)";
        std::vector<long long> columns = Numbers(RunPythonCode(code, { std::to_string(s.Width()), "65536" }));
        std::vector<long long> rows = Numbers(RunPythonCode(code, { std::to_string(s.Height()), std::to_string(0x60 * 257) }));
        ASSERT_EQ(i32(columns.size()), canvas.shadowColumnFalloff.count);
        ASSERT_EQ(i32(rows.size()), canvas.shadowRowFalloff.count);
        for (i32 i = 0; i < canvas.shadowColumnFalloff.count; ++i)
            EXPECT_EQ(canvas.shadowColumnFalloff.data[i], u32(columns[i])) << side << " column " << i;
        for (i32 i = 0; i < canvas.shadowRowFalloff.count; ++i)
            EXPECT_EQ(canvas.shadowRowFalloff.data[i], u32(rows[i])) << side << " row " << i;
    }
}

// The strips of a turned rectangle against cairo's fill of the same
// quadrilateral (pixel centres, no antialiasing): covering strips hold
// every filled pixel, inner strips only filled ones.
TEST_F(CanvasViewGeometry, ViewRegionStripsCoverOrLieInsideTheTurnedRectangle)
{
    SKIP_IF_MISSING(MissingPython({ "cairo" }));
    Show(300, 200, 250, 200);
    for (f32 turns : { 0.05f, 0.3f, 0.625f }) {
        canvas.rotation = turns;
        const CIntRect r = canvas.viewRect;
        std::string mask = RunPythonCode(R"(
import cairo, math, sys
l, t, r, b, turns = map(float, sys.argv[1:6])
W, H = 800, 600
surf = cairo.ImageSurface(cairo.FORMAT_A8, W, H)
cr = cairo.Context(surf)
cr.set_antialias(cairo.ANTIALIAS_NONE)
cx, cy = (int(l) + int(r)) >> 1, (int(t) + int(b)) >> 1
cr.translate(cx, cy)
cr.rotate(2 * math.pi * turns)
cr.rectangle(l - cx, t - cy, r - l, b - t)
cr.fill()
surf.flush()
d = surf.get_data(); st = surf.get_stride()
print(''.join('1' if d[y * st + x] else '0' for y in range(H) for x in range(W)))
)",
            { std::to_string(r.left), std::to_string(r.top), std::to_string(r.right), std::to_string(r.bottom),
                std::to_string(turns) });
        ASSERT_EQ(mask.size() >= 800u * 600u, true);
        CRegion cover, inside;
        ASSERT_EQ(canvas.GetViewRegion(r, cover, true), eSuccess);
        ASSERT_EQ(canvas.GetViewRegion(r, inside, false), eSuccess);
        ASSERT_FALSE(inside.rects.count == 0);
        auto in = [](const CRegion& g, i32 x, i32 y) {
            for (const CIntRect& q : g.rects)
                if (x >= q.left && x < q.right && y >= q.top && y < q.bottom)
                    return true;
            return false;
        };
        i32 missed = 0, spilled = 0;
        for (i32 y = 0; y < 599; ++y) {
            for (i32 x = 0; x < 800; ++x) {
                bool filled = mask[size_t(y) * 800 + size_t(x)] == '1';
                missed += filled && !in(cover, x, y);
                spilled += !filled && in(inside, x, y);
            }
        }
        EXPECT_EQ(missed, 0) << turns;
        EXPECT_EQ(spilled, 0) << turns;
    }
}

// A changed cell rectangle asks for the redraw of where it shows: mirrored,
// moved to the painting's place and cut to it; an empty painting rectangle
// asks for nothing.
TEST_F(CanvasViewGeometry, ChangedCellsRedrawWhereTheyShow)
{
    Show(100, 80, 20, 10);
    root.renderOnBlit = 0;
    root.dirty.Clear();
    canvas.flipHorizontal = 1;
    canvas.InvalidateCanvasRect(CIntRect(0, 5, 10, 15), false);
    ASSERT_EQ(root.dirty.rects.count, 1);
    CIntRect expected(20 + 90, 10 + 5, 20 + 100, 10 + 15);
    view->LocalToRoot(expected);
    EXPECT_EQ(root.dirty.rects[0], expected);
    root.dirty.Clear();
    canvas.viewRect = CIntRect();
    i32 blits = root.blitCount;
    canvas.InvalidateCanvasRect(CIntRect(0, 0, 10, 10), true);
    EXPECT_TRUE(root.dirty.IsEmpty());
    EXPECT_EQ(root.blitCount, blits);
}

// A tool's render step (the services' form, with a pointer) redraws the
// view over the cells it names and shows it when asked; a preview canvas
// keeps to its own image.
TEST_F(CanvasViewGeometry, AToolsRenderStepRedrawsTheViewOverItsCells)
{
    Show(100, 80, 20, 10);
    root.renderOnBlit = 0;
    root.dirty.Clear();
    const CIntRect cells(0, 5, 9, 14);
    ASSERT_EQ(canvas.RenderRect(&cells, 0), eSuccess);
    ASSERT_EQ(root.dirty.rects.count, 1);
    // The cell rectangle is inclusive: one more cell on the right and below.
    CIntRect expected(20, 10 + 5, 20 + 10, 10 + 15);
    view->LocalToRoot(expected);
    EXPECT_EQ(root.dirty.rects[0], expected);
    i32 blits = root.blitCount;
    ASSERT_EQ(canvas.RenderRect(&cells, 1), eSuccess);
    EXPECT_GT(root.blitCount, blits);

    root.dirty.Clear();
    canvas.SetProxy(2);
    blits = root.blitCount;
    // Without a renderer here the lighting itself answers 6.
    canvas.RenderRect(&cells, 1);
    EXPECT_TRUE(root.dirty.IsEmpty());
    EXPECT_EQ(root.blitCount, blits);
}
