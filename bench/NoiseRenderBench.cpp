// CNoise::Render of a 1024 × 768 16-bit image, one benchmark per noise kind
// (replace mode, so only the kind and the map count), and one per blend mode
// with Turbulence.

#include <benchmark/benchmark.h>

#include "Vorlik/Imaging/Images/CImNav16.h"
#include "Vorlik/Imaging/Images/CImage16.h"
#include "Vorlik/Imaging/Noise/CNoise.h"

namespace {

constexpr i32 kWidth = 1024;
constexpr i32 kHeight = 768;

void RenderKind(benchmark::State& state)
{
    CImage16 image(kWidth, kHeight);
    CNoise noise;
    noise.SetType(i32(state.range(0)));
    // A fixed seed keeps the noise settings the same from run to run.
    noise.seed[0] = 0x5EED;
    // The name table is offset by one from the kinds: kind 0 reads entry 1, and the last kind
    // reads entry kNoiseKindCount.
    state.SetLabel(NoiseKindNames[state.range(0) + 1]);
    for (auto _ : state) {
        CImNav16 nav(&image);
        benchmark::DoNotOptimize(noise.Render(&nav, 1.0f, f32(kWidth), f32(kHeight), 0.0f, 0.0f, 1));
        benchmark::ClobberMemory();
    }
    // Counts 786,432 pixels per iteration, so the reported rate is pixels per second.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void RenderBlend(benchmark::State& state)
{
    CImage16 image(kWidth, kHeight);
    CNoise noise;
    noise.seed[0] = 0x5EED;
    noise.blendAmount = 0.75f;
    noise.SetBlend(i32(state.range(0)));
    // The image is not refilled between iterations, so each render starts from the pixels the last
    // one left.
    for (auto _ : state) {
        CImNav16 nav(&image);
        benchmark::DoNotOptimize(noise.Render(&nav, 1.0f, f32(kWidth), f32(kHeight), 0.0f, 0.0f, 0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

}

BENCHMARK(RenderKind)->DenseRange(0, kNoiseKindCount - 1)->Unit(benchmark::kMillisecond);
// Blend modes start at -1, so this makes fourteen runs.
BENCHMARK(RenderBlend)->DenseRange(-1, 12)->Unit(benchmark::kMillisecond);
