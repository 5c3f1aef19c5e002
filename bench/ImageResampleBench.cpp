// Box reduction and bilinear scaling, with Pillow timed on the same images
// in the same run (bench/pillow_resample.py) for comparison.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Filters/ImageResample.h"
#include "PillowFigures.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

// Other processes share the machine; the fastest repetition is the figure
// least disturbed by them, and the one set beside Pillow's best of seven.
double Fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// Smooth gradients with a little noise, as photographs are.
void FillPhoto(CImage& image, u32 seed)
{
    u32 state = seed;
    CPixel* p = reinterpret_cast<CPixel*>(image.pixels);
    for (i32 y = 0; y < image.height; ++y)
        for (i32 x = 0; x < image.width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            u32 r = (u32(x) * 255 / u32(image.width) + (state & 15)) & 0xFF;
            u32 g = (u32(y) * 255 / u32(image.height) + ((state >> 4) & 15)) & 0xFF;
            u32 b = ((u32(x + y) >> 3) ^ (state >> 12)) & 0xFF;
            u32 a = 0xC0 | ((state >> 20) & 0x3F);
            *p++ = (a << 24) | (r << 16) | (g << 8) | b;
        }
}

CImage& Big()
{
    static CImage image(4096, 4096);
    static bool filled = (FillPhoto(image, 7), true);
    (void)filled;
    return image;
}

CImage& Screen()
{
    static CImage image(1024, 768);
    static bool filled = (FillPhoto(image, 11), true);
    (void)filled;
    return image;
}

void BM_BoxReduce4096To1024(benchmark::State& state)
{
    CImage dst(1024, 1024);
    CImNav s(&Big()), d(&dst);
    for (auto _ : state) {
        ResampleNavBox(&d, &s);
        benchmark::DoNotOptimize(dst.pixels);
    }
    state.counters["ns_per_src_px"] = benchmark::Counter(double(state.iterations()) * 4096.0 * 4096.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BoxReduce4096To1024)->Unit(benchmark::kMillisecond)->Repetitions(10)->ComputeStatistics("min", Fastest);

// A factor of three: the nine-pixel boxes take the divided store rather than
// the power-of-two shift, into a 32-bit or (argument 8) a grey destination.
void BM_BoxReduce4096To1365(benchmark::State& state)
{
    CImage wide(1365, 1365);
    CImage8 grey(1365, 1365);
    CImageBase* dst = state.range(0) == 8 ? static_cast<CImageBase*>(&grey) : &wide;
    CImNavBase s(&Big()), d(dst);
    for (auto _ : state) {
        ResampleNavBox(&d, &s);
        benchmark::DoNotOptimize(d.pixels);
    }
    state.counters["ns_per_src_px"] = benchmark::Counter(double(state.iterations()) * 4096.0 * 4096.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BoxReduce4096To1365)->Arg(32)->Arg(8)->Unit(benchmark::kMillisecond)->Repetitions(10)->ComputeStatistics("min", Fastest);

void BM_Bilinear1024x768To512x384(benchmark::State& state)
{
    CImage dst(512, 384);
    CImNav s(&Screen()), d(&dst);
    for (auto _ : state) {
        ResampleNavBilinear(&d, &s, 0);
        benchmark::DoNotOptimize(dst.pixels);
    }
    state.counters["ns_per_dst_px"] = benchmark::Counter(double(state.iterations()) * 512.0 * 384.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Bilinear1024x768To512x384)->Unit(benchmark::kMillisecond)->Repetitions(10)->ComputeStatistics("min", Fastest);

void BM_ScaleImage1024x768To512x384(benchmark::State& state)
{
    CImage dst(512, 384);
    for (auto _ : state) {
        ScaleImage(&dst, &Screen(), 1);
        benchmark::DoNotOptimize(dst.pixels);
    }
}
BENCHMARK(BM_ScaleImage1024x768To512x384)->Unit(benchmark::kMillisecond)->Repetitions(10)->ComputeStatistics("min", Fastest);

// Writes the two images and times Pillow on them; each Pillow figure becomes
// a counter in milliseconds.
void BM_PillowSameImages(benchmark::State& state)
{
    std::string script = std::string(VELMORA_SOURCE_DIR) + "/bench/pillow_resample.py";
    TempFolder folder;
    auto write = [&](const char* name, CImage& image) {
        return WriteFileBytes(folder.Path(name), image.pixels, size_t(image.width) * size_t(image.height) * 4);
    };
    if (!write("big.raw", Big()) || !write("screen.raw", Screen())) {
        state.SkipWithError("cannot write the images");
        return;
    }
    pillow_figures::RunAsCounters(state, script, { folder.Path() });
}
BENCHMARK(BM_PillowSameImages)->Iterations(1)->Unit(benchmark::kMillisecond);

}
