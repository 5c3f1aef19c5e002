// A window's dirty area built from rectangles, beside pixman's regions (the
// ones cairo uses) on the same rectangles in the same run.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <random>
#include <vector>

#include "Vorlik/Core/CRegion.h"

namespace {

std::vector<CIntRect> RandomRects(std::mt19937& random, int count, int extent, int maxSize)
{
    std::vector<CIntRect> rects;
    for (int i = 0; i < count; ++i) {
        int left = int(random() % extent);
        int top = int(random() % extent);
        rects.emplace_back(left, top, left + 1 + int(random() % maxSize), top + 1 + int(random() % maxSize));
    }
    return rects;
}

// A window's worth of invalidations: 1,000 overlapping rectangles added,
// then 100 opaque areas taken away.
void BM_RegionAdd1000Subtract100(benchmark::State& state)
{
    std::mt19937 random(42);
    std::vector<CIntRect> added = RandomRects(random, 1000, 1600, 200);
    std::vector<CIntRect> subtracted = RandomRects(random, 100, 1600, 200);
    i64 rects = 0;
    for (auto _ : state) {
        CRegion region;
        for (const CIntRect& r : added)
            region.AddRect(r);
        for (const CIntRect& r : subtracted)
            region.SubtractRect(r);
        rects = region.rects.count;
        benchmark::DoNotOptimize(region.rects.data);
    }
    state.counters["rects"] = double(rects);
}
BENCHMARK(BM_RegionAdd1000Subtract100)->Unit(benchmark::kMillisecond);

// The same rectangles through pixman's 32-bit regions, which keep bands of
// merged rectangles rather than an ordered list.
void BM_PixmanAdd1000Subtract100(benchmark::State& state)
{
    std::mt19937 random(42);
    std::vector<CIntRect> added = RandomRects(random, 1000, 1600, 200);
    std::vector<CIntRect> subtracted = RandomRects(random, 100, 1600, 200);
    i64 rects = 0;
    for (auto _ : state) {
        pixman_region32_t region;
        pixman_region32_init(&region);
        for (const CIntRect& r : added)
            pixman_region32_union_rect(&region, &region, r.left, r.top, u32(r.right - r.left), u32(r.bottom - r.top));
        for (const CIntRect& r : subtracted) {
            pixman_region32_t hole;
            pixman_region32_init_rect(&hole, r.left, r.top, u32(r.right - r.left), u32(r.bottom - r.top));
            pixman_region32_subtract(&region, &region, &hole);
            pixman_region32_fini(&hole);
        }
        rects = pixman_region32_n_rects(&region);
        benchmark::DoNotOptimize(region.data);
        pixman_region32_fini(&region);
    }
    state.counters["rects"] = double(rects);
}
BENCHMARK(BM_PixmanAdd1000Subtract100)->Unit(benchmark::kMillisecond);

}
