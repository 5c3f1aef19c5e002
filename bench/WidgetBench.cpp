/*
 * Times the widget tree's search, routing and drawing with Google Benchmark, next to a plain loop
 * and cairo doing comparable work. The cases build their tree, image or surface before the timed
 * loop, mostly through one helper that fills in a widget and attaches it to its parent. Points and
 * positions come from generators with fixed seeds, and both blend cases read one list of boxes, so
 * a subject and its reference get the same input. Results go through DoNotOptimize, which keeps
 * the compiler from dropping the work.
 */
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <random>
#include <vector>

#include "support/widgets/TestRootWidget.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Widgets/CCoWidget.h"

// The widget tree's hot paths against references measured in the same run:
// the point search and mouse routing through a deep tree, the colour widget's
// fills against a plain loop and its blends against cairo, and the opaque
// search's skipping of what lies behind.

namespace {

// The fields are set before AddChild, so the parent receives a finished widget. Callers use the
// returned pointer only for further settings or as the next parent, and never delete it.
CCoWidget* Colour(CWidget* parent, i32 x, i32 y, i32 w, i32 h, CPixel colour, u32 opacity = 255)
{
    CCoWidget* widget = new CCoWidget;
    widget->visible = 1;
    widget->eventMask = 0x1FF;
    widget->colour = colour;
    widget->opacity = opacity;
    widget->axisX.position = f32(x);
    widget->axisY.position = f32(y);
    widget->axisX.size = f32(w);
    widget->axisY.size = f32(h);
    parent->AddChild(widget, 0);
    return widget;
}

// 100 columns of chains ten deep: 1,000 widgets, each a little inside its
// parent, none taking the point until the deepest.
void BuildDeepTree(TestRootWidget& root)
{
    for (int column = 0; column < 100; ++column) {
        // Ten columns to a row: column 37 starts at (700, 228). The whole grid covers 1000 × 760
        // and so fits the 1024 × 768 root.
        CWidget* parent = Colour(&root, (column % 10) * 100, (column / 10) * 76, 100, 76, 0xFF000000);
        // Every level starts one pixel in from its parent and is two pixels smaller than the level
        // before, from 96 × 72 at depth 1 down to 80 × 56 at depth 9.
        for (int depth = 1; depth < 10; ++depth)
            parent = Colour(parent, 1, 1, 98 - 2 * depth, 74 - 2 * depth, 0xFF000000);
    }
}

// The ranges match the grid of BuildDeepTree, so each point falls in some column, though one near
// a column's edge may miss the deepest widget.
std::vector<CIntPoint> Points(int n)
{
    std::mt19937 random(7);
    std::vector<CIntPoint> points;
    for (int i = 0; i < n; ++i)
        points.emplace_back(int(random() % 1000), int(random() % 760));
    return points;
}

void BM_FindWidgetAt1000Deep10(benchmark::State& state)
{
    TestRootWidget root(1024, 768);
    BuildDeepTree(root);
    std::vector<CIntPoint> points = Points(256);
    size_t i = 0;
    for (auto _ : state) {
        CWidget* found = nullptr;
        // The mask walks the 256 points round and round. It works because 256 is a power of two,
        // and it must change along with the count given to Points.
        root.FindWidgetAt(found, points[i++ & 255]);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindWidgetAt1000Deep10)->Unit(benchmark::kMicrosecond);

// Same tree and same points as the search above, so the two times can be set side by side.
void BM_RouteMouseMove1000Deep10(benchmark::State& state)
{
    TestRootWidget root(1024, 768);
    BuildDeepTree(root);
    std::vector<CIntPoint> points = Points(256);
    size_t i = 0;
    for (auto _ : state) {
        vHandled handled = 0;
        root.RouteMouseMove(&handled, points[i++ & 255]);
        benchmark::DoNotOptimize(handled);
    }
}
BENCHMARK(BM_RouteMouseMove1000Deep10)->Unit(benchmark::kMicrosecond);

constexpr i32 kWidth = 1024;
constexpr i32 kHeight = 768;

// The reference for an opaque fill: the same pixels set by a plain loop.
void BM_PlainLoopFill1024x768(benchmark::State& state)
{
    CImage image(kWidth, kHeight);
    CPixel value = 0xFF336699;
    for (auto _ : state) {
        // Made anew in each pass, so its small cost is part of the measured fill.
        CImNav nav(&image);
        for (i32 y = 0; y < nav.height; ++y) {
            CPixel* row = nav.Row32(y);
            for (i32 x = 0; x < nav.width; ++x)
                row[x] = value;
        }
        benchmark::DoNotOptimize(image.pixels);
        // Flips the lowest blue bit, 0xFF336699 to 0xFF336698 and back, so that no pass writes the
        // values already there.
        value ^= 1;
    }
}
BENCHMARK(BM_PlainLoopFill1024x768)->Unit(benchmark::kMicrosecond);

void BM_OpaqueColourWidget1024x768(benchmark::State& state)
{
    TestRootWidget root(kWidth, kHeight);
    // Alpha 255 and the default opacity of 255 over the full root leave nothing of the background
    // visible.
    CCoWidget* widget = Colour(&root, 0, 0, kWidth, kHeight, 0xFF336699);
    widget->opaqueBlit = 1;
    CIntRect all(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        root.RenderRect(all);
        benchmark::DoNotOptimize(root.offscreen.pixels);
    }
}
BENCHMARK(BM_OpaqueColourWidget1024x768)->Unit(benchmark::kMicrosecond);

// The colour is ARGB with its own alpha, not premultiplied; opacity, 0 to 255, scales that alpha
// further.
struct BlendBox {
    CIntRect rect;
    CPixel colour;
    u32 opacity;
};

std::vector<BlendBox> BlendBoxes()
{
    return { { CIntRect(0, 0, 1024, 768), 0x80FF0000, 255 }, { CIntRect(100, 50, 900, 700), 0xC000FF80, 200 },
        { CIntRect(300, 200, 1024, 768), 0xFFFFFFFF, 127 } };
}

void BM_BlendedColourWidgets1024x768(benchmark::State& state)
{
    // The background is the same colour the cairo case paints first, and the boxes are added in
    // the order cairo fills them.
    TestRootWidget root(kWidth, kHeight, 0xFF203040);
    for (const BlendBox& b : BlendBoxes())
        Colour(&root, b.rect.left, b.rect.top, b.rect.Width(), b.rect.Height(), b.colour, b.opacity);
    CIntRect all(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        root.RenderRect(all);
        benchmark::DoNotOptimize(root.offscreen.pixels);
    }
}
BENCHMARK(BM_BlendedColourWidgets1024x768)->Unit(benchmark::kMicrosecond);

void BM_CairoOverSameRectangles1024x768(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        // Repainting the background starts each pass from the same pixels; without it the blends
        // would pile up on the last pass.
        cairo_set_source_rgb(cr, 0x20 / 255.0, 0x30 / 255.0, 0x40 / 255.0);
        cairo_paint(cr);
        for (const BlendBox& b : BlendBoxes()) {
            // Opacity counts as (opacity + 1) / 256, so 255 is exactly 1 and 127 exactly one half.
            // The second box gets 192 / 255 × 201 / 256, about 0.59.
            cairo_set_source_rgba(cr, ((b.colour >> 16) & 0xFF) / 255.0, ((b.colour >> 8) & 0xFF) / 255.0,
                (b.colour & 0xFF) / 255.0, (b.colour >> 24) / 255.0 * (b.opacity + 1) / 256.0);
            cairo_rectangle(cr, b.rect.left, b.rect.top, b.rect.Width(), b.rect.Height());
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoOverSameRectangles1024x768)->Unit(benchmark::kMicrosecond);

// A 200 × 200 rectangle under an opaque widget, with `behind` blended
// widgets under that; drawing should not depend on them.
void BM_CoveredRectangle(benchmark::State& state)
{
    TestRootWidget root(kWidth, kHeight);
    std::mt19937 random(3);
    // The largest position, (799, 599), still keeps a 200 × 150 widget inside the root.
    for (int i = 0; i < state.range(0); ++i)
        Colour(&root, int(random() % 800), int(random() % 600), 200, 150, 0x80808080);
    // Added last, so it lies above the others. It spans 100 to 500 both ways and wholly contains
    // the rectangle drawn, 200 to 400.
    CCoWidget* cover = Colour(&root, 100, 100, 400, 400, 0xFF102030);
    cover->opaqueBlit = 1;
    CIntRect rect(200, 200, 400, 400);
    for (auto _ : state) {
        root.RenderRect(rect);
        benchmark::DoNotOptimize(root.offscreen.pixels);
    }
}
// With 0 and 500 widgets behind, close times show that the covered ones are skipped.
BENCHMARK(BM_CoveredRectangle)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);

}
