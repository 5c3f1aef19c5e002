// Cost per pixel of the blends that run in the paint tools, the layer
// compositor and the renderer, over a 1024 × 768 image of mixed alphas.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "Vorlik/Imaging/Pixels/GammaBlendLevel.h"
#include "Vorlik/Imaging/Pixels/GammaBlendRows.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {

constexpr size_t kWidth = 1024;
constexpr size_t kHeight = 768;
constexpr size_t kPixels = kWidth * kHeight;

// Alphas spread over transparent, opaque and partial values, as in a layer
// with soft brush edges.
std::vector<CPixel> MakePixels(size_t count, u32 seed, bool opaque)
{
    std::vector<CPixel> image(count);
    u32 state = seed;
    for (CPixel& p : image) {
        state = state * 1664525u + 1013904223u;
        u32 alpha = (state >> 24) & 0xFF;
        if ((state & 0x300) == 0)
            alpha = 0;
        else if ((state & 0x300) == 0x100)
            alpha = 255;
        p = MakePixel(opaque ? 255 : alpha, state >> 16, state >> 8, state);
    }
    return image;
}

std::vector<CPixel> MakeImage(u32 seed, bool opaque)
{
    return MakePixels(kPixels, seed, opaque);
}

// The straight-alpha composite installed as the layer blend for the life of
// one benchmark.
class CompositeHook {
public:
    CompositeHook() : m_saved(PixelBlendHook) { PixelBlendHook = BlendPixelOverGammaTo; }
    ~CompositeHook() { PixelBlendHook = m_saved; }

private:
    PixelCompositeFunc m_saved;
};

void SetPixelCounters(benchmark::State& state)
{
    state.SetItemsProcessed(i64(state.iterations()) * i64(kPixels));
    state.counters["ns_per_pixel"] = benchmark::Counter(double(kPixels) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BlendPixelOverGamma(benchmark::State& state)
{
    std::vector<CPixel> src = MakeImage(1, false);
    std::vector<CPixel> base = MakeImage(2, false);
    std::vector<CPixel> dst(kPixels);
    for (auto _ : state) {
        state.PauseTiming();
        dst = base;
        state.ResumeTiming();
        for (size_t i = 0; i < kPixels; ++i)
            BlendPixelOverGamma(&dst[i], &src[i], &gGammaTables);
        benchmark::DoNotOptimize(dst.data());
    }
    SetPixelCounters(state);
}
BENCHMARK(BM_BlendPixelOverGamma)->Unit(benchmark::kMillisecond);

void BM_BlendPixelOverOpaqueGammaTo(benchmark::State& state)
{
    std::vector<CPixel> src = MakeImage(3, false);
    std::vector<CPixel> base = MakeImage(4, true);
    std::vector<CPixel> out(kPixels);
    for (auto _ : state) {
        for (size_t i = 0; i < kPixels; ++i)
            BlendPixelOverOpaqueGammaTo(&out[i], &base[i], &src[i], &gGammaTables);
        benchmark::DoNotOptimize(out.data());
    }
    SetPixelCounters(state);
}
BENCHMARK(BM_BlendPixelOverOpaqueGammaTo)->Unit(benchmark::kMillisecond);

void BM_BlendIntoPaintCellGamma(benchmark::State& state)
{
    std::vector<CPixel> src = MakeImage(5, false);
    std::vector<CPixel> colours = MakeImage(6, false);
    std::vector<CPaintCell> start(kPixels);
    for (size_t i = 0; i < kPixels; ++i)
        start[i] = { colours[i], u16(i), u16(i * 3), u8(i), u8(i >> 8) };
    std::vector<CPaintCell> cells(kPixels);
    for (auto _ : state) {
        state.PauseTiming();
        cells = start;
        state.ResumeTiming();
        for (size_t i = 0; i < kPixels; ++i)
            BlendIntoPaintCellGamma(&cells[i], &src[i], 200, 100, &gGammaTables);
        benchmark::DoNotOptimize(cells.data());
    }
    SetPixelCounters(state);
}
BENCHMARK(BM_BlendIntoPaintCellGamma)->Unit(benchmark::kMillisecond);

// The renderer's per-pixel call through the installed layer blend, here the
// full straight-alpha composite.
void BM_BlendThroughHook(benchmark::State& state)
{
    std::vector<CPixel> layer = MakeImage(7, false);
    std::vector<CPixel> base = MakeImage(8, true);
    std::vector<CPixel> row(kPixels);
    CompositeHook hook;
    for (auto _ : state) {
        state.PauseTiming();
        row = base;
        state.ResumeTiming();
        for (size_t i = 0; i < kPixels; ++i)
            BlendThroughHook(&row[i], &row[i], &layer[i], &gGammaTables);
        benchmark::DoNotOptimize(row.data());
    }
    SetPixelCounters(state);
}
BENCHMARK(BM_BlendThroughHook)->Unit(benchmark::kMillisecond);

// Row forms over buffers far larger than the last-level cache (32 MB a
// row set), reported as GB/s of the bytes each pixel touches (source,
// destination read, result written: 12 bytes; 14 + 10 for paint cells),
// beside a memcpy and a read-read-write probe over the same buffers.
constexpr size_t kBigPixels = size_t(4096) * 2048;
constexpr i32 kRow = 4096;

std::vector<CPixel> MakeBig(u32 seed, bool opaque)
{
    return MakePixels(kBigPixels, seed, opaque);
}

void SetBandwidth(benchmark::State& state, double bytesPerPixel)
{
    state.SetBytesProcessed(i64(double(state.iterations()) * double(kBigPixels) * bytesPerPixel));
    state.counters["ns_per_pixel"] = benchmark::Counter(double(kBigPixels) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Memcpy(benchmark::State& state)
{
    std::vector<CPixel> a = MakeBig(1, false);
    std::vector<CPixel> b(kBigPixels);
    for (auto _ : state) {
        memcpy(b.data(), a.data(), kBigPixels * sizeof(CPixel));
        benchmark::DoNotOptimize(b.data());
    }
    SetBandwidth(state, 8);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// Two streams read and one written, the traffic of a blend with no
// arithmetic in it: the ceiling a blend could reach.
void BM_ReadReadWrite(benchmark::State& state)
{
    std::vector<CPixel> a = MakeBig(1, false);
    std::vector<CPixel> b = MakeBig(2, false);
    std::vector<CPixel> c(kBigPixels);
    for (auto _ : state) {
        for (size_t i = 0; i < kBigPixels; ++i)
            c[i] = a[i] ^ b[i];
        benchmark::DoNotOptimize(c.data());
    }
    SetBandwidth(state, 12);
}
BENCHMARK(BM_ReadReadWrite)->Unit(benchmark::kMillisecond);

// The read-read-write probe timed beside every iteration of a big-buffer
// blend, outside its measured time, so that each blend's share of the
// probe's bandwidth is taken under the same load of the machine: the
// counter pct_of_probe is the blend's bytes per second over the probe's,
// in per cent; its median over repetitions is the figure to quote.
class ProbeBeside {
public:
    ProbeBeside() : m_a(MakeBig(11, false)), m_b(MakeBig(12, false)), m_c(kBigPixels) {}

    // Times the probe (timing paused), then starts the iteration's clock.
    void Before(benchmark::State& state)
    {
        state.PauseTiming();
        auto t0 = std::chrono::steady_clock::now();
        for (size_t i = 0; i < kBigPixels; ++i)
            m_c[i] = m_a[i] ^ m_b[i];
        benchmark::DoNotOptimize(m_c.data());
        m_probe += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.ResumeTiming();
        m_start = std::chrono::steady_clock::now();
    }
    void After() { m_measured += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(); }
    void Report(benchmark::State& state, double bytesPerPixel) const
    {
        if (m_measured > 0)
            state.counters["pct_of_probe"] = 100.0 * (bytesPerPixel / m_measured) / (12.0 / m_probe);
    }

private:
    std::vector<CPixel> m_a, m_b, m_c;
    std::chrono::steady_clock::time_point m_start;
    double m_probe { 0 };
    double m_measured { 0 };
};

// `src` over `dst` into a third buffer, one call of `Blend` a pixel.
template<auto Blend>
void RunBigPixels(benchmark::State& state, u32 srcSeed, u32 dstSeed, bool opaqueDst)
{
    std::vector<CPixel> src = MakeBig(srcSeed, false);
    std::vector<CPixel> dst = MakeBig(dstSeed, opaqueDst);
    std::vector<CPixel> out(kBigPixels);
    ProbeBeside probe;
    for (auto _ : state) {
        probe.Before(state);
        for (size_t i = 0; i < kBigPixels; ++i)
            Blend(&out[i], &dst[i], &src[i], &gGammaTables);
        benchmark::DoNotOptimize(out.data());
        probe.After();
    }
    SetBandwidth(state, 12);
    probe.Report(state, 12);
}

// The row forms run at the level of the argument: 0 the per-pixel
// arithmetic alone, 1 AVX2 blocks of eight, 2 AVX-512 blocks of sixteen;
// a level the processor lacks is skipped.
class WideRows {
public:
    explicit WideRows(benchmark::State& state) : m_saved(gamma_blend_level::InUse())
    {
        auto level = GammaBlendLevel(state.range(0));
        if (u8(level) > u8(gamma_blend_level::Best()))
            state.SkipWithError("this processor lacks the level");
        gamma_blend_level::Force(level);
    }
    ~WideRows() { gamma_blend_level::Force(m_saved); }

private:
    GammaBlendLevel m_saved;
};

// The same, one call of the row form `Blend` a row of kRow pixels.
template<auto Blend>
void RunBigRows(benchmark::State& state, u32 srcSeed, u32 dstSeed, bool opaqueDst)
{
    WideRows wide(state);
    std::vector<CPixel> src = MakeBig(srcSeed, false);
    std::vector<CPixel> dst = MakeBig(dstSeed, opaqueDst);
    std::vector<CPixel> out(kBigPixels);
    ProbeBeside probe;
    for (auto _ : state) {
        probe.Before(state);
        for (size_t y = 0; y < kBigPixels; y += kRow)
            Blend(&out[y], &dst[y], &src[y], kRow, &gGammaTables);
        benchmark::DoNotOptimize(out.data());
        probe.After();
    }
    SetBandwidth(state, 12);
    probe.Report(state, 12);
}

void BM_BigPixelOverGamma(benchmark::State& state)
{
    RunBigPixels<BlendPixelOverGammaTo>(state, 1, 2, false);
}
BENCHMARK(BM_BigPixelOverGamma)->Unit(benchmark::kMillisecond);

void BM_BigRowOverGamma(benchmark::State& state)
{
    RunBigRows<BlendRowOverGammaTo>(state, 1, 2, false);
}
BENCHMARK(BM_BigRowOverGamma)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_BigPixelOverOpaqueGammaTo(benchmark::State& state)
{
    RunBigPixels<BlendPixelOverOpaqueGammaTo>(state, 3, 4, true);
}
BENCHMARK(BM_BigPixelOverOpaqueGammaTo)->Unit(benchmark::kMillisecond);

void BM_BigRowOverOpaqueGammaTo(benchmark::State& state)
{
    RunBigRows<BlendRowOverOpaqueGammaTo>(state, 3, 4, true);
}
BENCHMARK(BM_BigRowOverOpaqueGammaTo)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A layer that is mostly empty, as most are: each row of the source clear
// but for a band of 256 pixels of every alpha class, blended in place over
// the image below it. Clear blocks of sixteen are neither read nor written
// by the wide form; ns_per_pixel is per pixel of the whole image.
void BM_BigRowOverGammaSparseInPlace(benchmark::State& state)
{
    WideRows wide(state);
    std::vector<CPixel> src = MakeBig(1, false);
    for (size_t y = 0; y < kBigPixels; y += kRow) {
        size_t band = (y / kRow * 613) % (kRow - 256);
        for (size_t x = 0; x < size_t(kRow); ++x) {
            if (x < band || x >= band + 256)
                src[y + x] = 0;
        }
    }
    std::vector<CPixel> below = MakeBig(2, false);
    std::vector<CPixel> dst(kBigPixels);
    for (auto _ : state) {
        state.PauseTiming();
        memcpy(dst.data(), below.data(), kBigPixels * sizeof(CPixel));
        state.ResumeTiming();
        for (size_t y = 0; y < kBigPixels; y += kRow)
            BlendRowOverGamma(&dst[y], &src[y], kRow, &gGammaTables);
        benchmark::DoNotOptimize(dst.data());
    }
    state.counters["ns_per_pixel"] = benchmark::Counter(double(kBigPixels) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BigRowOverGammaSparseInPlace)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Paint cells with a blend into them in place, by the form `blend` runs.
template<typename Blend>
void RunBigPaintCells(benchmark::State& state, Blend blend)
{
    std::vector<CPixel> src = MakeBig(5, false);
    std::vector<CPixel> colours = MakeBig(6, false);
    std::vector<CPaintCell> cells(kBigPixels);
    for (size_t i = 0; i < kBigPixels; ++i)
        cells[i] = { colours[i], u16(i), u16(i * 3), u8(i), u8(i >> 8) };
    ProbeBeside probe;
    for (auto _ : state) {
        probe.Before(state);
        blend(cells, src);
        benchmark::DoNotOptimize(cells.data());
        probe.After();
    }
    SetBandwidth(state, 24);
    probe.Report(state, 24);
}

void BM_BigPixelIntoPaintCells(benchmark::State& state)
{
    RunBigPaintCells(state, [](std::vector<CPaintCell>& cells, const std::vector<CPixel>& src) {
        for (size_t i = 0; i < kBigPixels; ++i)
            BlendIntoPaintCellGamma(&cells[i], &src[i], 200, 100, &gGammaTables);
    });
}
BENCHMARK(BM_BigPixelIntoPaintCells)->Unit(benchmark::kMillisecond);

void BM_BigRowIntoPaintCells(benchmark::State& state)
{
    WideRows wide(state);
    RunBigPaintCells(state, [](std::vector<CPaintCell>& cells, const std::vector<CPixel>& src) {
        for (size_t y = 0; y < kBigPixels; y += kRow)
            BlendRowIntoPaintCellsGamma(&cells[y], &src[y], kRow, 200, 100, &gGammaTables);
    });
}
BENCHMARK(BM_BigRowIntoPaintCells)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_BigPixelThroughHook(benchmark::State& state)
{
    CompositeHook hook;
    RunBigPixels<BlendThroughHook>(state, 7, 8, true);
}
BENCHMARK(BM_BigPixelThroughHook)->Unit(benchmark::kMillisecond);

void BM_BigRowThroughHook(benchmark::State& state)
{
    CompositeHook hook;
    RunBigRows<BlendRowThroughHook>(state, 7, 8, true);
}
BENCHMARK(BM_BigRowThroughHook)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}
