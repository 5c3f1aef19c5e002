// Transition frames against a plain copy of the frame, the dissolve's noise
// map, and the rounded-rectangle drawing against cairo drawing the same
// shape, all in one run.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage16.h"
#include "Vorlik/Widgets/Shapes/RoundedRectDrawing.h"
#include "Vorlik/Widgets/Transitions/CTransitionWidget.h"
#include "Vorlik/Widgets/Transitions/TransitionEffects.h"

namespace {

constexpr i32 kWidth = 1024;
constexpr i32 kHeight = 768;

CImage* Picture()
{
    CImage* picture = new CImage(kWidth, kHeight);
    for (i32 y = 0; y < kHeight; ++y)
        for (i32 x = 0; x < kWidth; ++x)
            picture->PixelRow(y)[x] = 0xFF000000u | u32(x * 7) << 16 | u32(y * 3) << 8 | u32(x ^ y);
    return picture;
}

void RunEffect(benchmark::State& state, TransitionEffectProc effect)
{
    CTransitionWidget widget;
    widget.rect = CIntRect(0, 0, kWidth, kHeight);
    widget.fromSnapshot = Picture();
    widget.effect = effect;
    widget.SetProgress(0.5f, 0);
    f32 p = 0.3f;
    for (auto _ : state) {
        widget.SetProgress(p, 0);
        p = p > 0.6f ? 0.3f : p + 0.01f;
        benchmark::DoNotOptimize(widget.GetImage()->pixels);
    }
}

void BM_FrameMemcpy(benchmark::State& state)
{
    std::vector<CPixel> from(size_t(kWidth) * kHeight, 0xFF336699);
    std::vector<CPixel> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(CPixel));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void BM_Fade(benchmark::State& state) { RunEffect(state, TransitionFade); }
void BM_Dissolve(benchmark::State& state) { RunEffect(state, TransitionDissolve); }
void BM_SpinSwap(benchmark::State& state) { RunEffect(state, TransitionSpinSwap); }
void BM_Slide(benchmark::State& state) { RunEffect(state, TransitionSlide); }
void BM_Wipe(benchmark::State& state) { RunEffect(state, TransitionWipe); }
void BM_NoiseDissolve(benchmark::State& state) { RunEffect(state, TransitionNoiseDissolve); }

// A new map each time: the widget regenerates it after every resize.
void BM_DissolveNoiseMap(benchmark::State& state)
{
    CTransitionWidget widget;
    widget.fromSnapshot = new CImage(4, 4);
    widget.effect = TransitionDissolve;
    i32 w = kWidth;
    for (auto _ : state) {
        widget.rect = CIntRect(0, 0, w, kHeight);
        w = w == kWidth ? kWidth - 2 : kWidth;
        widget.SetProgress(0.5f, 0);
        benchmark::DoNotOptimize(widget.noise->pixels);
    }
}

void BM_RoundedRectRebuild(benchmark::State& state)
{
    CRoundedRectShape shape;
    shape.fill = 0xF0FFFFFF;
    shape.border = 0xFF203040;
    shape.radius = 20.0f;
    shape.borderWidth = 2.5f;
    for (auto _ : state) {
        CImage image(600, 450);
        benchmark::DoNotOptimize(DrawRoundedRect(&image, shape));
    }
}

// The drawing alone, without the run-length coding of the result.
void BM_RoundedRectPaint(benchmark::State& state)
{
    CRoundedRectShape shape;
    shape.fill = 0xF0FFFFFF;
    shape.border = 0xFF203040;
    shape.radius = 20.0f;
    shape.borderWidth = 2.5f;
    for (auto _ : state) {
        CImage image(600, 450);
        benchmark::DoNotOptimize(PaintRoundedRect(&image, shape));
    }
}

// cairo filling the same panel and stroking its border on a new surface.
void BM_CairoRoundedRect(benchmark::State& state)
{
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 450);
        cairo_t* cr = cairo_create(surface);
        const double r = 20.5;
        cairo_new_sub_path(cr);
        cairo_arc(cr, 600 - r, r, r, -M_PI / 2, 0);
        cairo_arc(cr, 600 - r, 450 - r, r, 0, M_PI / 2);
        cairo_arc(cr, r, 450 - r, r, M_PI / 2, M_PI);
        cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 0.125, 0.19, 0.25, 1.0);
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.94);
        cairo_set_line_width(cr, 5.0);
        cairo_stroke(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}

}

BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fade)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dissolve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpinSwap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Slide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wipe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoiseDissolve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DissolveNoiseMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundedRectRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundedRectPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoRoundedRect)->Unit(benchmark::kMillisecond);
