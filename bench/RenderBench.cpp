// The lit renderer, the layer folds and the layer thumbnail, each beside a
// reference measured in the same run: single-core memcpy bandwidth for the
// renderer (its figure is cell bytes, layers × pixels × 10, per second), a
// whole render of the same stack for the folds, Pillow's BOX resize for the
// thumbnail. The renders run on one thread, and again (the …Threaded twins)
// shared among the renderer's default worker count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Document/Layers/LayerMerge.h"
#include "Document/Render/CVL3Renderer.h"
#include "Document/Render/OverOpaqueRow.h"
#include "Document/Render/ShadeTermsRow.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

double Fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// A canvas whose layers hold paint over `coverage` of their rows (bands
// moved from layer to layer), with a paper grain `paperSide` square on the
// bottom layer; its renderer works on `threads` threads (0: the renderer's
// default).
struct Stack {
    CVL3Renderer renderer;
    CCanvas canvas;
    std::unique_ptr<CImage> target;

    Stack(i32 width, i32 height, i32 layers, f64 coverage, i32 threads = 1, i32 paperSide = 256)
    {
        if (threads > 0)
            renderer.workers.SetWorkerCount(threads);
        renderer.SetupLights();
        canvas.Init();
        canvas.SetSize(width, height);
        u32 state = 12345;
        for (i32 i = 0; i < layers; ++i) {
            canvas.InsertLayer(i);
            CLayer* layer = canvas.GetLayer(i);
            if (i == 0) {
                CImage8* paper = new CImage8(paperSide, paperSide);
                for (i32 p = 0; p < paperSide * paperSide; ++p) {
                    state = state * 1664525u + 1013904223u;
                    paper->pixels[p] = u8(state >> 24);
                }
                layer->SetPaperImage(paper);
            } else {
                layer->paperOpacity = 0.0f;
            }
            i32 band = std::max(i32(height * coverage), 1);
            i32 top = i32((i64(i) * 997) % std::max(height - band + 1, 1));
            CPaintCellNav nav(layer->GetCellMap());
            for (i32 y = top; y < top + band; ++y) {
                nav.MoveTo(0, y);
                for (i32 x = 0; x < width; ++x) {
                    state = state * 1664525u + 1013904223u;
                    CPaintCell c { 0xC0000000u | (state >> 8), u16(300 + (state & 1023)), 0, u8(state >> 3), 0 };
                    nav.SetCell(&c);
                }
            }
        }
        target.reset(new CImage(width, height));
    }

    eResult RenderWhole() { return renderer.RenderRegion(target.get(), &canvas, true, -1, nullptr); }
};

void BM_MemcpyBandwidth(benchmark::State& state)
{
    std::vector<u8> from(size_t(256) << 20, 1), to(from.size());
    for (auto _ : state) {
        memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(i64(state.iterations()) * i64(from.size()));
}
BENCHMARK(BM_MemcpyBandwidth)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Fastest);

// Whole renders: args width, height, layers.
void RenderWhole(benchmark::State& state, i32 threads)
{
    i32 w = i32(state.range(0)), h = i32(state.range(1)), layers = i32(state.range(2));
    // Sixteen fully painted 4000 × 3000 layers would take 1.9 GB of cells.
    f64 coverage = i64(w) * h * layers > 60000000 ? 0.25 : 1.0;
    Stack stack(w, h, layers, coverage, threads);
    for (auto _ : state)
        benchmark::DoNotOptimize(stack.RenderWhole());
    state.SetBytesProcessed(i64(state.iterations()) * layers * w * h * 10);
    state.counters["coverage"] = coverage;
    state.counters["threads"] = stack.renderer.workers.WorkerCount();
}

void BM_RenderWhole(benchmark::State& state)
{
    RenderWhole(state, 1);
}

void BM_RenderWholeThreaded(benchmark::State& state)
{
    RenderWhole(state, 0);
}

void WholeRenderSizes(benchmark::internal::Benchmark* b)
{
    b->ArgsProduct({ { 1024 }, { 768 }, { 1, 4, 16 } })
        ->Args({ 4000, 3000, 1 })
        ->Args({ 4000, 3000, 4 })
        ->Args({ 4000, 3000, 16 })
        // The whole render that ends the opening of a painting.
        ->Args({ 2000, 1500, 1 })
        ->Args({ 2000, 1500, 4 })
        ->Args({ 6000, 4000, 1 })
        ->Args({ 6000, 4000, 4 })
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ComputeStatistics("min", Fastest);
}
BENCHMARK(BM_RenderWhole)->Apply(WholeRenderSizes);
BENCHMARK(BM_RenderWholeThreaded)->Apply(WholeRenderSizes)->UseRealTime();

// A whole render of a painted 2000 × 1500 layer over each paper side the
// built-in grains have had: 256, the reference; 1664, wider than a
// 1600-cell painting, whose rows lie further apart in memory; and 640, the
// side they have now.
void BM_RenderWholePaperSide(benchmark::State& state)
{
    Stack stack(2000, 1500, 1, 1.0, 1, i32(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(stack.RenderWhole());
    state.SetBytesProcessed(i64(state.iterations()) * 2000 * 1500 * 10);
}
BENCHMARK(BM_RenderWholePaperSide)
    ->Arg(256)
    ->Arg(640)
    ->Arg(1664)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", Fastest);

// The dirty spans of one round dab of the given side, relit on a
// 1024 × 768 canvas of four layers; `pause` microseconds pass between dabs
// (outside the timing), as between a pen's samples.
void RenderDab(benchmark::State& state, i32 threads, i32 pause = 0)
{
    i32 side = i32(state.range(0));
    const i32 layers = 4;
    Stack stack(1024, 768, layers, 1.0, threads);
    stack.RenderWhole();
    u64 sharedBefore = stack.renderer.sharedRenders;
    i32 cx = 512, cy = 384, r = side / 2;
    i64 area = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (pause > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(pause));
        stack.canvas.ResetDirtySpans();
        stack.canvas.dirtyRowMin = cy - r - 1;
        stack.canvas.dirtyRowMax = cy + r + 1;
        stack.canvas.ExtendDirtyColumns(cx - r - 1, cx + r + 1);
        area = 0;
        for (i32 y = cy - r - 1; y <= cy + r + 1; ++y) {
            i32 dy = y - cy;
            i32 half = dy * dy <= (r + 1) * (r + 1) ? i32(std::sqrt(f64((r + 1) * (r + 1) - dy * dy))) : 0;
            stack.canvas.ExtendRowSpan(y, cx - half, cx + half);
            area += 2 * half + 1;
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(stack.renderer.RenderRegion(stack.target.get(), &stack.canvas, false, -1, nullptr));
    }
    state.SetBytesProcessed(i64(state.iterations()) * layers * area * 10);
    state.counters["threads"] = stack.renderer.workers.WorkerCount();
    // The part of the dabs that the workers took part in.
    state.counters["shared"] = f64(stack.renderer.sharedRenders - sharedBefore) / f64(state.iterations());
}

void BM_RenderDab(benchmark::State& state)
{
    RenderDab(state, 1);
}

void BM_RenderDabThreaded(benchmark::State& state)
{
    RenderDab(state, 0);
}
BENCHMARK(BM_RenderDab)->Arg(64)->Arg(300)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("min", Fastest);

// BM_RenderDab as a processor with AVX2 and without AVX-512 runs it, most
// desktop and laptop processors: every row held to its AVX2 form.
void BM_RenderDabHeldToAVX2(benchmark::State& state)
{
    if (BestShadePath() < kShadePathAVX2) {
        state.SkipWithError("the processor lacks AVX2");
        return;
    }
    HoldShadePath(kShadePathAVX2);
    RenderDab(state, 1);
    HoldShadePath(kShadePathAVX512);
}
BENCHMARK(BM_RenderDabHeldToAVX2)
    ->Arg(64)
    ->Arg(300)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_RenderDabThreaded)
    ->Arg(64)
    ->Arg(300)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", Fastest);

// Dabs 4 ms apart, as a 250 Hz pen gives them: the workers have gone to
// sleep before each render and must be woken. Args: side, threads (0: the
// renderer's default).
void BM_RenderDabPaced(benchmark::State& state)
{
    RenderDab(state, i32(state.range(1)), 4000);
}
BENCHMARK(BM_RenderDabPaced)
    ->ArgsProduct({ { 64, 300 }, { 1, 0 } })
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", Fastest);

// One layer's compositing alone, as a relight does it for every layer: the
// opaque over of a row of the stack's cells (alpha 0xC0, so every pixel
// mixes in linear light) onto an opaque row, both in the cache. Its figure
// is counted in the renderer's unit (ten cell bytes a pixel of a layer),
// so beside BM_MemcpyBandwidth it bounds what any render compositing that
// many layers can reach. Arg: the path (ShadeTermsRow.h).
void BM_CompositeOneLayerRow(benchmark::State& state)
{
    constexpr i32 kRow = 1024, kRows = 64;
    const i32 path = i32(state.range(0));
    if (path > BestShadePath()) {
        state.SkipWithError("the processor lacks this path");
        return;
    }
    std::vector<CPixel> colours(size_t(kRow) * kRows), out(colours.size());
    u32 seed = 12345;
    for (size_t i = 0; i < colours.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        colours[i] = 0xC0000000u | (seed >> 8);
        out[i] = 0xFF000000u | (seed & 0xFFFFFF);
    }
    for (auto _ : state) {
        for (i32 y = 0; y < kRows; ++y)
            OverOpaqueRow(out.data() + i64(y) * kRow, colours.data() + i64(y) * kRow, kRow, path);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(i64(state.iterations()) * kRow * kRows * 10);
    state.counters["ns_per_pixel"] = benchmark::Counter(f64(kRow) * kRows * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CompositeOneLayerRow)
    ->Arg(kShadePathScalar)
    ->Arg(kShadePathAVX2)
    ->Arg(kShadePathAVX512)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", Fastest);

// Folds of 2 and 8 layers at 2000 × 1500 beside a whole render of the same
// stack (BM_RenderWhole of 2000 × 1500 below).
void BM_MergeTwo(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Stack stack(2000, 1500, 2, 1.0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(MergeLayer(stack.canvas.layers, 0, 1));
    }
}
BENCHMARK(BM_MergeTwo)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Flatten(benchmark::State& state)
{
    i32 layers = i32(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Stack stack(2000, 1500, layers, 1.0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(FlattenLayers(stack.canvas.layers));
    }
}
BENCHMARK(BM_Flatten)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RenderFoldStack(benchmark::State& state)
{
    Stack stack(2000, 1500, i32(state.range(0)), 1.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(stack.RenderWhole());
}
BENCHMARK(BM_RenderFoldStack)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

// The thumbnail of a 4000 × 3000 layer at 64 × 48, beside Pillow's BOX
// resize of the same picture.
void BM_LayerThumbnail(benchmark::State& state)
{
    CLayer layer;
    layer.ResizeCells(4000, 3000);
    u32 s = 99;
    CPaintCellNav nav(layer.GetCellMap());
    for (i32 y = 0; y < 3000; ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < 4000; ++x) {
            s = s * 1664525u + 1013904223u;
            CPaintCell c { 0xFF000000u | (s >> 8), 0, 0, 0, 0 };
            nav.SetCell(&c);
        }
    }
    nav.Unlock();
    layer.ResizeImage(64, 48);
    for (auto _ : state)
        benchmark::DoNotOptimize(layer.RenderImage(CIntRect(0, 0, 64, 48)));
}
BENCHMARK(BM_LayerThumbnail)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Fastest);

void BM_PillowBoxResize(benchmark::State& state)
{
    TempFolder folder;
    std::vector<u32> pixels(size_t(4000) * 3000);
    u32 s = 99;
    for (u32& p : pixels) {
        s = s * 1664525u + 1013904223u;
        p = 0xFF000000u | (s >> 8);
    }
    if (!WriteFileBytes(folder.Path("photo.raw"), pixels.data(), pixels.size() * 4)) {
        state.SkipWithError("cannot write the image");
        return;
    }
    for (auto _ : state) {
        int status = -1;
        std::string script = std::string(VELMORA_SOURCE_DIR) + "/bench/pillow_box.py";
        std::istringstream output(
            RunPythonScript(script, { folder.Path("photo.raw"), "4000", "3000", "64", "48" }, &status));
        double ms = 0;
        output >> ms;
        state.counters["pillow_box_ms"] = ms;
        if (status != 0)
            state.SkipWithError("the Pillow script failed");
    }
}
BENCHMARK(BM_PillowBoxResize)->Iterations(1)->Unit(benchmark::kMillisecond);

}
