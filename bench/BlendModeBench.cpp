// Every layer blend mode through BlendThroughHook over 1024 × 768 pixels of
// mixed alphas, beside the plain linear-light over the normal mode uses.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Document/Layers/CellBlendModes.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {

constexpr size_t kPixels = 1024 * 768;

double Fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// Bits 8 and 9 of the state choose the alpha: 0 gives transparent, 1 gives opaque, and 2 or 3 take
// the state's top byte. Colours depend on the seed alone, whatever opaque says.
std::vector<CPixel> MakeImage(u32 seed, bool opaque)
{
    std::vector<CPixel> image(kPixels);
    u32 state = seed;
    for (CPixel& p : image) {
        state = state * 1664525u + 1013904223u;
        u32 alpha = (state & 0x300) == 0 ? 0 : ((state & 0x300) == 0x100 ? 255 : (state >> 24));
        p = MakePixel(opaque ? 255 : alpha, state >> 16, state >> 8, state);
    }
    return image;
}

void PixelCounters(benchmark::State& state)
{
    // The rate is multiplied by the iterations, divided by the time and then inverted, which
    // leaves nanoseconds per pixel: a pass of 7.86432 ms over 786432 pixels reads 10.
    state.counters["ns_per_pixel"] = benchmark::Counter(double(kPixels) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PlainBlendPixelOverGammaTo(benchmark::State& state)
{
    std::vector<CPixel> base = MakeImage(1, true), layer = MakeImage(2, false), out(kPixels);
    for (auto _ : state) {
        for (size_t i = 0; i < kPixels; ++i)
            BlendPixelOverGammaTo(&out[i], &base[i], &layer[i], &gGammaTables);
        benchmark::DoNotOptimize(out.data());
    }
    PixelCounters(state);
}
BENCHMARK(BM_PlainBlendPixelOverGammaTo)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Fastest);

void BM_BlendMode(benchmark::State& state)
{
    std::vector<CPixel> base = MakeImage(1, true), layer = MakeImage(2, false), out(kPixels);
    // BlendThroughHook is given no mode, so the choice has to be made before the loop.
    CellBlendModes(u32(state.range(0)), 2);
    for (auto _ : state) {
        for (size_t i = 0; i < kPixels; ++i) {
            // Seeding by pixel index repeats the same seeds on each pass, and the store is paid in
            // every mode alike.
            dissolveSeed = u32(i);
            BlendThroughHook(&out[i], &base[i], &layer[i], &gGammaTables);
        }
        benchmark::DoNotOptimize(out.data());
    }
    PixelCounters(state);
}
// DenseRange includes both ends, so this runs 26 modes.
BENCHMARK(BM_BlendMode)->DenseRange(0, 25)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Fastest);

}
