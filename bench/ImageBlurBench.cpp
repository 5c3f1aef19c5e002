// Blur of a 600 × 400 image at growing radii. The number of passes per line
// is the level plus one, so the cost should grow with log2 of the radius, not
// with the radius. Pillow's Gaussian blur of the same spread runs on the same
// pixels in the same run (bench/pillow_blur.py).
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Filters/ImageBlur.h"
#include "PillowFigures.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

constexpr i32 kWidth = 600;
constexpr i32 kHeight = 400;

// Fills the image from a linear congruential generator, wrapping at 32 bits. The seed is fixed, so
// every run and the Pillow script get identical pixels.
void FillNoise(CImage* image)
{
    CImNav nav(image);
    u32 state = 12345;
    for (i32 y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row32(y);
        for (i32 x = 0; x < nav.width; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = state;
        }
    }
}

// The blur is a template argument, so one body times them all. The image is filled once and not
// between iterations: each call works on what the one before left in it.
template<i32 (*Blur)(CImage*, f32)>
void RunBlur(benchmark::State& state)
{
    CImage image(kWidth, kHeight);
    FillNoise(&image);
    f32 radius = f32(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Blur(&image, radius));
        benchmark::ClobberMemory();
    }
    // One item is a pixel, 240000 per iteration, so the rates at different radii compare directly.
    state.SetItemsProcessed(i64(state.iterations()) * kWidth * kHeight);
    state.counters["passes_per_line"] = double(ComputeBlurParams(radius).level + 1);
}

// These wrappers give blurs with different parameter lists the one signature RunBlur takes.
i32 PairsBoth(CImage* image, f32 radius) { return BlurImagePairs(image, radius); }
i32 HalfLow(CImage* image, f32 radius) { return BlurImageHalf(image, radius, 0); }
i32 RGBBoth(CImage* image, f32 radius) { return BlurImageRGB(image, radius, nullptr); }
i32 RGBVertical(CImage* image, f32 radius) { return BlurImageRGBVertical(image, radius, nullptr); }
i32 ARGBBoth(CImage* image, f32 radius) { return BlurImageARGB(image, radius, nullptr); }

// Pillow's best time for one radius and mode, as one manual iteration.
void PillowGaussian(benchmark::State& state, const char* mode)
{
    CImage image(kWidth, kHeight);
    FillNoise(&image);
    TempFolder folder;
    // The raw pixels, 600 × 400 × 4 = 960000 bytes, go to a file the script can read. The folder
    // is a local, so it lasts until the figure has been fetched.
    WriteFileBytes(folder.Path("noise.raw"), image.pixels, size_t(kWidth) * kHeight * 4);
    std::string radius = std::to_string(state.range(0));
    std::string script = std::string(VELMORA_SOURCE_DIR) + "/bench/pillow_blur.py";
    // The name of the wanted figure, for example "gaussian_RGB_8"; it must match the name the
    // script gives its result.
    std::string wanted = std::string("gaussian_") + mode + "_" + radius;
    pillow_figures::ReportManualTime(state, pillow_figures::Figure(script, { folder.Path(), radius }, wanted));
}

// BENCHMARK needs a function that takes only the state, so each mode has its own.
void PillowRGB(benchmark::State& state) { PillowGaussian(state, "RGB"); }
void PillowRGBA(benchmark::State& state) { PillowGaussian(state, "RGBA"); }

}

// One iteration is enough, because the time reported is the one the script measured, not the time
// to run it.
BENCHMARK(PillowRGB)->Name("PillowGaussianRGB")->Arg(2)->Arg(8)->Arg(30)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PillowRGBA)->Name("PillowGaussianRGBA")->Arg(2)->Arg(8)->Arg(30)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RunBlur<PairsBoth>)->Name("BlurImagePairs")->Arg(2)->Arg(8)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(RunBlur<HalfLow>)->Name("BlurImageHalf")->Arg(2)->Arg(8)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(RunBlur<RGBBoth>)->Name("BlurImageRGB")->Arg(2)->Arg(8)->Arg(30)->Unit(benchmark::kMillisecond);
// The vertical blur also runs at radius 40, which has no Pillow figure beside it.
BENCHMARK(RunBlur<RGBVertical>)->Name("BlurImageRGBVertical")->Arg(2)->Arg(8)->Arg(30)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(RunBlur<ARGBBoth>)->Name("BlurImageARGB")->Arg(2)->Arg(8)->Arg(30)->Unit(benchmark::kMillisecond);
