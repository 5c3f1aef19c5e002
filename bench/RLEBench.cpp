// Run-length coding of 32-bit and 8-bit images: encoding, decoding a whole
// image through the cursor, seeking, and bilinear scaling read straight from
// the runs. The images are painting-like: flat fills, transparent stretches
// of stray colour, and noisy strokes that end up as literal runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Vorlik/Imaging/Images/CImNavBase.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Images/CRLE.h"
#include "Vorlik/Imaging/Images/CRLE8.h"
#include "Vorlik/Imaging/Filters/ImageResample.h"

namespace {

constexpr i32 kWidth = 2048;
constexpr i32 kHeight = 1536;

// Other processes share the machine; the fastest repetition is the figure
// least disturbed by them.
double Fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

void Timed(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->Repetitions(10)->ComputeStatistics("min", Fastest);
}

u32 NextRandom(u32& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Rows of bands 40 to 200 pixels long, each a new value from `band`, which
// is told the band's number and may vary the value pixel by pixel.
template<typename TValue, typename Band>
void FillBands(CImageBase& image, Band band)
{
    CImNavBase nav(&image);
    u32 random = 5;
    for (i32 y = 0; y < kHeight; ++y) {
        TValue* row = reinterpret_cast<TValue*>(nav.Row(y));
        i32 number = (y / 16) % 7;
        u32 value = NextRandom(random);
        i32 left = 40 + i32(NextRandom(random) % 160);
        for (i32 x = 0; x < kWidth; ++x) {
            if (--left == 0) {
                ++number;
                value = NextRandom(random);
                left = 40 + i32(NextRandom(random) % 160);
            }
            row[x] = band(number, value, random);
        }
    }
}

// Flat opaque colour; every fourth band a noisy stroke, every fifth
// transparent with changing colour bytes.
CImage& Paint()
{
    static CImage image(kWidth, kHeight);
    static bool filled = (FillBands<CPixel>(image, [](i32 number, u32 value, u32& random) {
        if (number % 5 == 4)
            return NextRandom(random) & 0x00FFFFFF;
        return 0xFF000000u | ((number % 4 == 3 ? NextRandom(random) : value) & 0x00FFFFFF);
    }),
        true);
    (void)filled;
    return image;
}

// Flat values with every fourth band noisy.
CImage8& Mask()
{
    static CImage8 image(kWidth, kHeight);
    static bool filled = (FillBands<u8>(image, [](i32 number, u32 value, u32& random) {
        return u8(number % 4 == 3 ? NextRandom(random) : value);
    }),
        true);
    (void)filled;
    return image;
}

void PerSourcePixel(benchmark::State& state)
{
    state.counters["ns_per_px"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template<typename TRle, typename Encode>
void TimeEncoding(benchmark::State& state, Encode encode)
{
    for (auto _ : state) {
        TRle rle;
        if (encode(rle) != eSuccess || !rle.encoded)
            state.SkipWithError("the image did not code as runs");
        benchmark::DoNotOptimize(rle.data);
    }
    PerSourcePixel(state);
}

void BM_RLE32Encode(benchmark::State& state)
{
    TimeEncoding<CRLE>(state, [](CRLE& rle) { return rle.Encode(Paint()); });
}
BENCHMARK(BM_RLE32Encode)->Apply(Timed);

void BM_RLE8Encode(benchmark::State& state)
{
    TimeEncoding<CRLE8>(state, [](CRLE8& rle) { return rle.Encode(Mask()); });
}
BENCHMARK(BM_RLE8Encode)->Apply(Timed);

void BM_RLE8EncodeAlphaChannel(benchmark::State& state)
{
    TimeEncoding<CRLE8>(state, [](CRLE8& rle) { return rle.EncodeChannel(Paint(), 1); });
}
BENCHMARK(BM_RLE8EncodeAlphaChannel)->Apply(Timed);

// The run-length copy of an image, made once for all the reading benchmarks.
template<typename TRle, typename TImage>
TRle& Coded(TImage& image)
{
    static TRle rle;
    static bool coded = rle.Encode(image) == eSuccess && rle.encoded;
    (void)coded;
    return rle;
}

template<typename TRle>
void TimeDecoding(benchmark::State& state, TRle& rle)
{
    for (auto _ : state) {
        u64 sum = 0;
        for (i32 y = 0; y < rle.height; ++y) {
            rle.SetCursor(0, y);
            for (i32 x = 0; x < rle.width; ++x)
                sum += rle.ReadNext();
        }
        benchmark::DoNotOptimize(sum);
    }
    PerSourcePixel(state);
}

void BM_RLE32Decode(benchmark::State& state)
{
    TimeDecoding(state, Coded<CRLE>(Paint()));
}
BENCHMARK(BM_RLE32Decode)->Apply(Timed);

void BM_RLE8Decode(benchmark::State& state)
{
    TimeDecoding(state, Coded<CRLE8>(Mask()));
}
BENCHMARK(BM_RLE8Decode)->Apply(Timed);

// Seeks to scattered places, as the box reduction does for every block.
template<typename TRle>
void TimeSeeking(benchmark::State& state, TRle& rle)
{
    constexpr i32 kSeeks = 1 << 16;
    for (auto _ : state) {
        u32 random = 9;
        u64 sum = 0;
        for (i32 i = 0; i < kSeeks; ++i) {
            u32 at = NextRandom(random);
            rle.SetCursor(at % u32(kWidth), i32((at >> 11) % u32(kHeight)));
            sum += rle.ReadNext();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns_per_seek"] = benchmark::Counter(double(state.iterations()) * kSeeks,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RLE32Seek(benchmark::State& state)
{
    TimeSeeking(state, Coded<CRLE>(Paint()));
}
BENCHMARK(BM_RLE32Seek)->Apply(Timed);

void BM_RLE8Seek(benchmark::State& state)
{
    TimeSeeking(state, Coded<CRLE8>(Mask()));
}
BENCHMARK(BM_RLE8Seek)->Apply(Timed);

// Enlarges by 1.25 with the source read through its run-length copy, which
// walks the row-pair sampler across every destination row.
template<typename TImage>
void TimeScaling(benchmark::State& state, TImage& source)
{
    TImage copy(kWidth, kHeight);
    {
        CImNavBase from(&source), to(&copy);
        for (i32 y = 0; y < kHeight; ++y)
            memcpy(to.Row(y), from.Row(y), size_t(from.rowBytes));
    }
    if (copy.Compress() != eSuccess || !copy.IsCompressed()) {
        state.SkipWithError("the source did not compress");
        return;
    }
    TImage dst(kWidth * 5 / 4, kHeight * 5 / 4);
    for (auto _ : state) {
        if (ScaleImage(&dst, &copy, 0) != eSuccess)
            state.SkipWithError("scaling failed");
        benchmark::DoNotOptimize(dst.pixels);
    }
    state.counters["ns_per_dst_px"] = benchmark::Counter(double(state.iterations()) * dst.width * dst.height,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RLE32BilinearScale(benchmark::State& state)
{
    TimeScaling(state, Paint());
}
BENCHMARK(BM_RLE32BilinearScale)->Apply(Timed);

void BM_RLE8BilinearScale(benchmark::State& state)
{
    TimeScaling(state, Mask());
}
BENCHMARK(BM_RLE8BilinearScale)->Apply(Timed);

}
