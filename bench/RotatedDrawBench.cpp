// One frame of a pane transition: a 600 × 500 snapshot drawn turned and
// scaled about the centre of a 1024 × 768 window image, replacing and
// compositing. A frame must leave time for the rest of the redraw, so this
// should stay well under 10 ms.
#include <benchmark/benchmark.h>

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Filters/CRotaterer.h"

namespace {

void FillSnapshot(CImage* image)
{
    CImNav nav(image);
    u32 state = 2024;
    for (i32 y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row32(y);
        for (i32 x = 0; x < nav.width; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = 0xFF000000u | (state >> 8);
        }
    }
}

void DrawFrame(benchmark::State& state, f32 angle, f32 scale, u32 blend)
{
    CImage snapshot(600, 500);
    FillSnapshot(&snapshot);
    CImage window(1024, 768);
    CIntRect touched;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CRotaterer::DrawRotated(&window, &snapshot, angle, scale, 0.5f, 0.5f, &touched, blend));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(i64(state.iterations()) * (touched.right - touched.left) * (touched.bottom - touched.top));
}

void BM_DrawRotatedReplace(benchmark::State& state) { DrawFrame(state, 0.35f, 0.9f, 0); }
void BM_DrawRotatedBlend(benchmark::State& state) { DrawFrame(state, 0.35f, 0.9f, 1); }
void BM_DrawRotatedUpright(benchmark::State& state) { DrawFrame(state, 0.0f, 1.0f, 0); }

}

BENCHMARK(BM_DrawRotatedReplace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawRotatedBlend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawRotatedUpright)->Unit(benchmark::kMillisecond);
