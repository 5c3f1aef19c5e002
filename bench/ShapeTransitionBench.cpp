// Transition frames against a plain copy of the frame, the dissolve's noise
// map, and the rounded-rectangle drawing against cairo drawing the same
// shape, all in one run.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage16.h"
#include "Vorlik/Widgets/Shapes/RoundedRectDrawing.h"
#include "Vorlik/Widgets/Transitions/CTransitionWidget.h"
#include "Vorlik/Widgets/Transitions/DissolveDrawing.h"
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

using Clock = std::chrono::steady_clock;

// The median time of a plain copy of one frame, in seconds.
double MemcpySeconds()
{
    std::vector<CPixel> from(size_t(kWidth) * kHeight, 0xFF336699);
    std::vector<CPixel> to(from.size());
    std::vector<double> times;
    for (int i = 0; i < 21; ++i) {
        const auto start = Clock::now();
        std::memcpy(to.data(), from.data(), from.size() * sizeof(CPixel));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + 10, times.end());
    return times[10];
}

// One frame at progresses sweeping 0.3 to 0.6; the counter "memcpys" is
// the frame's time in copies of the frame, the copy timed in the same run.
void RunEffect(benchmark::State& state, TransitionEffectProc effect)
{
    CTransitionWidget widget;
    widget.rect = CIntRect(0, 0, kWidth, kHeight);
    widget.fromSnapshot = Picture();
    widget.effect = effect;
    widget.SetProgress(0.5f, 0);
    f32 p = 0.3f;
    const auto start = Clock::now();
    for (auto _ : state) {
        widget.SetProgress(p, 0);
        p = p > 0.6f ? 0.3f : p + 0.01f;
        benchmark::DoNotOptimize(widget.GetImage()->pixels);
    }
    const double frame = std::chrono::duration<double>(Clock::now() - start).count() / double(state.iterations());
    state.counters["memcpys"] = frame / MemcpySeconds();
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

// The dissolve's noise map of a frame, generated anew each time: as the
// effect runs it, and in the plain form that samples every octave afresh.
void RunNoiseMap(benchmark::State& state, DissolveDrawing::eForm form)
{
    CImage16 noise(kWidth, kHeight);
    u32 r = 1234;
    for (auto _ : state) {
        r = r * 214013u + 2531011u;
        DissolveDrawing::GenerateNoise(&noise, r >> 16, (r >> 3) & 0xFFFF, r, form);
        benchmark::DoNotOptimize(noise.pixels);
    }
}

void BM_DissolveNoiseMap(benchmark::State& state) { RunNoiseMap(state, DissolveDrawing::eForm::kRows); }
void BM_DissolveNoiseMapPlain(benchmark::State& state) { RunNoiseMap(state, DissolveDrawing::eForm::kPlain); }

// The dissolve's frame in its plain form, every sample through the shared
// sampler: the form the effect's rows are held to.
void BM_DissolvePlain(benchmark::State& state)
{
    CImage* picture = Picture();
    CImage target(kWidth, kHeight);
    CImage16 noise(kWidth, kHeight);
    DissolveDrawing::GenerateNoise(&noise, 77, 99, 0x12345u);
    const TransitionPixels::Snapshot from = TransitionPixels::MakeSnapshot(picture, CIntPoint(0, 0));
    f32 p = 0.3f;
    for (auto _ : state) {
        DissolveDrawing::DrawFrame(&target, &noise, from, TransitionPixels::Snapshot(), p, DissolveDrawing::eForm::kPlain);
        p = p > 0.6f ? 0.3f : p + 0.01f;
        benchmark::DoNotOptimize(target.pixels);
    }
    delete picture;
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
BENCHMARK(BM_DissolvePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DissolveNoiseMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DissolveNoiseMapPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundedRectRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundedRectPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoRoundedRect)->Unit(benchmark::kMillisecond);
