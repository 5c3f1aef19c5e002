// Cost per output pixel of bilinear sampling, as the rotation renderer and
// the paint tools' image brushes use it: a 1024 × 768 image sampled at a
// fractional step, so every sample blends four different neighbours.
#include <benchmark/benchmark.h>

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelSampling.h"

namespace {

constexpr i32 kWidth = 1024;
constexpr i32 kHeight = 768;

void FillImage(CImage& image)
{
    CImNav nav(&image);
    u32 state = 7;
    for (i32 y = 0; y < kHeight; ++y) {
        CPixel* row = nav.Row32(y);
        for (i32 x = 0; x < kWidth; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = state | ((state & 0x100) ? 0xFF000000u : 0u);
        }
    }
}

template<void (*Sample)(CPixel*, const CImNav*, i32, i32)>
void BM_Sample(benchmark::State& state)
{
    CImage image(kWidth, kHeight);
    FillImage(image);
    CImNav nav(&image);
    // Slightly less than one pixel per step, so positions drift across the
    // fractions.
    const i32 step = 65536 - 97;
    CPixel sink = 0;
    for (auto _ : state) {
        for (i32 y = 0; y < kHeight; ++y) {
            i32 fy = y * step;
            for (i32 x = 0; x < kWidth; ++x) {
                CPixel out;
                Sample(&out, &nav, x * step, fy);
                sink ^= out;
            }
        }
        benchmark::DoNotOptimize(sink);
    }
    const double pixels = double(kWidth) * kHeight;
    state.SetItemsProcessed(i64(state.iterations()) * i64(pixels));
    state.counters["ns_per_pixel"] = benchmark::Counter(pixels * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}

BENCHMARK(BM_Sample<SampleNavBilinear>)->Name("SampleNavBilinear")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sample<SampleNavBilinearTiled>)->Name("SampleNavBilinearTiled")->Unit(benchmark::kMillisecond);
