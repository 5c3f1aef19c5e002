/*
 * Times a backdrop's gradient redraw, the same fill in cairo and a moving cursor, at one window
 * size. The backdrops take their gradient from Dusk, and the cairo pattern repeats its stops by
 * hand, so a change to one must be made in both. Setup stays outside the timed loops.
 */
#include <benchmark/benchmark.h>
#include <cairo.h>

#include "Vorlik/Imaging/Resources/CGradient.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CCoWidget.h"

// The root widget's full-window blit over a radial gradient background,
// beside cairo's radial gradient fill of the same size, and one software
// cursor step (a move and the blit of its old and new places).

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

CGradient* Dusk()
{
    auto* gradient = new CGradient(CPixel(0xFF1E0A3C), CPixel(0xFF20A0B0));
    gradient->AddPoint(CPixel(0xC0FF8000), 0.6f);
    return gradient;
}

void BM_RootRadialBlit(benchmark::State& state)
{
    CBackdrop root;
    root.SetSize(kWidth, kHeight, 0);
    root.gradient = Dusk();
    root.gradientRadial = 1;
    root.gradientOpacity = 255;
    root.EnableBlit();
    for (auto _ : state) {
        root.InvalidateRect(CIntRect(0, 0, kWidth, kHeight), 1);
        benchmark::DoNotOptimize(root.offscreen.pixels);
    }
    // Counting pixels as items makes the reported rate pixels per second, comparable with the
    // cairo run.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_RootRadialBlit)->Unit(benchmark::kMillisecond);

void BM_CairoRadialFill(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    // The radius 640 is half the window's diagonal, √(512² + 384²), so the last stop falls on the
    // corners.
    cairo_pattern_t* pattern = cairo_pattern_create_radial(kWidth / 2.0, kHeight / 2.0, 0.0, kWidth / 2.0, kHeight / 2.0, 640.0);
    cairo_pattern_add_color_stop_rgba(pattern, 0.0, 0x1E / 255.0, 0x0A / 255.0, 0x3C / 255.0, 1.0);
    // Dusk's middle stop 0xC0FF8000, rounded: 0xC0 / 255 ≈ 0.75 and 0x80 / 255 ≈ 0.5.
    cairo_pattern_add_color_stop_rgba(pattern, 0.6, 1.0, 0.5, 0.0, 0.75);
    cairo_pattern_add_color_stop_rgba(pattern, 1.0, 0x20 / 255.0, 0xA0 / 255.0, 0xB0 / 255.0, 1.0);
    for (auto _ : state) {
        // The middle stop is translucent, so each pass repaints an opaque base; otherwise it would
        // blend over the previous result.
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.3);
        cairo_paint(cr);
        cairo_set_source(cr, pattern);
        cairo_paint(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoRadialFill)->Unit(benchmark::kMillisecond);

void BM_CursorStep(benchmark::State& state)
{
    CBackdrop root;
    root.SetSize(kWidth, kHeight, 0);
    root.gradient = Dusk();
    root.gradientRadial = 1;
    auto* cursor = new CCoWidget;
    cursor->colour = CPixel(0xC0F0F0F0);
    cursor->SetSize(32, 32, 0);
    cursor->SetVisible(1, 0);
    root.AddCursor(cursor, CIntPoint(4, 4));
    root.SetCursorByIndex(0);
    root.EnableBlit();
    // Draws the window once ahead of the loop, so that the first timed step is a cursor move like
    // the others.
    root.Blit();
    i32 step = 0;
    for (auto _ : state) {
        // step stays in 0..899, so the 32-pixel cursor stays inside the window: its right edge
        // reaches at most 981 and its bottom 521. After 896 the step wraps to 3, a long jump back.
        step = (step + 7) % 900;
        cursor->SetPosition(50 + step, 40 + step / 2, 1);
    }
}
BENCHMARK(BM_CursorStep)->Unit(benchmark::kMicrosecond);

}
