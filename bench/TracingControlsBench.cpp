#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Interface/Panes/Canvas/TracingPreview.h"
#include "Vorlik/Imaging/Images/CImage.h"

// The tracing controls' hot paths: one step of a move drag over a
// 3000 × 2000 painting shown at 100 % in a 1600 × 1000 view (the offset
// sent to the canvas, the view drawn again with the tiled tracing image
// over the painting, and the pane's tiled preview drawn again), and the
// tiled 400 × 60 preview alone; each beside a memcpy of the bytes it
// writes, in the same run, and the step beside the same step with the
// overlay's plain per-pixel form.

namespace {

constexpr int kPaintingW = 3000;
constexpr int kPaintingH = 2000;
constexpr int kViewW = 1600;
constexpr int kViewH = 1000;
constexpr int kPreviewW = 400;
constexpr int kPreviewH = 60;

i64 Address(const void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

CImage* NoiseImage(i32 w, i32 h, u32 seed)
{
    auto* image = new CImage(w, h);
    for (i32 y = 0; y < h; ++y) {
        for (i32 x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            image->PixelRow(y)[x] = 0xFF000000u | (seed >> 8);
        }
    }
    return image;
}

struct Scene {
    CCanvas canvas;
    CImage target;
    CImage preview;
    CImage* tracing;
    Scene()
    {
        canvas.Init();
        canvas.SetSize(kPaintingW, kPaintingH);
        CImage* noise = NoiseImage(kPaintingW, kPaintingH, 5);
        std::memcpy(canvas.displayImage->pixels, noise->pixels, size_t(kPaintingW) * kPaintingH * 4);
        delete noise;
        canvas.zoom = 1.0f;
        canvas.viewRect = CIntRect(kViewW / 2 - kPaintingW / 2, kViewH / 2 - kPaintingH / 2,
            kViewW / 2 - kPaintingW / 2 + kPaintingW, kViewH / 2 - kPaintingH / 2 + kPaintingH);
        tracing = NoiseImage(640, 480, 9);
        canvas.HandleMessage(0xFF00002C, nullptr, Address(tracing), 1);
        u32 mode = 4;
        canvas.HandleMessage(0xFF000031, nullptr, Address(&mode), 1);
        f32 scale = 0.6f;
        canvas.HandleMessage(0xFF000033, nullptr, Address(&scale), 1);
        canvas.HandleMessage(0xFF00002D, nullptr, 1, 1);
        target.SetSize(kViewW, kViewH);
        preview.SetSize(kPreviewW, kPreviewH);
    }
};

// One drag step, the view drawn either as the program draws it or (perPixel)
// with the overlay laid on by its plain per-pixel form afterwards.
void DragSteps(benchmark::State& state, bool perPixel)
{
    Scene scene;
    CIntPoint offset(0, 0);
    for (auto _ : state) {
        ++offset.x;
        scene.canvas.HandleMessage(0xFF000035, nullptr, Address(&offset), 1);
        scene.canvas.tracingVisible = perPixel ? 0 : 1;
        CCanvas::ViewRenderProc(&scene.canvas, nullptr, CIntRect(0, 0, kViewW, kViewH), &scene.target, 255);
        scene.canvas.tracingVisible = 1;
        if (perPixel)
            scene.canvas.RenderTracingOverlay(CIntRect(0, 0, kViewW, kViewH), &scene.target, true);
        CTracingPreviewPlace place;
        PlaceTracingPreview(0.6f, offset, kPaintingW, kPreviewW, kPreviewH, scene.tracing->width,
            scene.tracing->height, place);
        DrawTiledTracing(&scene.preview, scene.tracing, place);
        benchmark::DoNotOptimize(scene.target.pixels);
        benchmark::DoNotOptimize(scene.preview.pixels);
    }
    state.SetBytesProcessed(i64(state.iterations()) * kViewW * kViewH * 4);
}

void BM_TracingDragStep(benchmark::State& state) { DragSteps(state, false); }

// The same step with the overlay laid on by its plain per-pixel form, which
// the view drew before the row form: what the row form saves.
void BM_TracingDragStepPerPixel(benchmark::State& state) { DragSteps(state, true); }

// The same view drawn with the tracing image hidden: what the overlay adds.
void BM_ViewWithoutTracing(benchmark::State& state)
{
    Scene scene;
    scene.canvas.HandleMessage(0xFF00002D, nullptr, 0, 1);
    for (auto _ : state) {
        CCanvas::ViewRenderProc(&scene.canvas, nullptr, CIntRect(0, 0, kViewW, kViewH), &scene.target, 255);
        benchmark::DoNotOptimize(scene.target.pixels);
    }
    state.SetBytesProcessed(i64(state.iterations()) * kViewW * kViewH * 4);
}

void BM_TiledPreview(benchmark::State& state)
{
    CImage* tracing = NoiseImage(640, 480, 9);
    CImage preview(kPreviewW, kPreviewH);
    CTracingPreviewPlace place;
    PlaceTracingPreview(0.6f, CIntPoint(10, 0), kPaintingW, kPreviewW, kPreviewH, tracing->width, tracing->height,
        place);
    for (auto _ : state) {
        DrawTiledTracing(&preview, tracing, place);
        benchmark::DoNotOptimize(preview.pixels);
    }
    state.SetBytesProcessed(i64(state.iterations()) * kPreviewW * kPreviewH * 4);
    delete tracing;
}

void MemcpyOf(benchmark::State& state, size_t bytes)
{
    std::vector<u8> from(bytes, 7), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(i64(state.iterations()) * i64(bytes));
}

void BM_MemcpyView(benchmark::State& state) { MemcpyOf(state, size_t(kViewW) * kViewH * 4); }
void BM_MemcpyPreview(benchmark::State& state) { MemcpyOf(state, size_t(kPreviewW) * kPreviewH * 4); }

}

BENCHMARK(BM_TracingDragStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracingDragStepPerPixel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewWithoutTracing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiledPreview)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyPreview)->Unit(benchmark::kMicrosecond);
