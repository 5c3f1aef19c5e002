// The stroke engine over a 2048-cell canvas: a fast pen line replayed at
// zoom 1, 4 and 16 with a 120-cell head, reporting the slowest
// ContinueStroke, which the 30 ms slice bounds to about one dab more; and a
// dab's pick-up with smoothing beside 480 plain cell reads, the four cells
// under each of its 120 points, in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/CStrokeContext.h"
#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage8.h"

namespace {

constexpr i32 kSide = 2048;

// A tool with as little work of its own as possible, so that the engine's cost dominates. Equal
// minimum and maximum sizes keep the head at one width whatever the pressure, and the spacing is a
// tenth of it: 12 cells for a head of 120. Paint is picked up only where a benchmark sets picks.
class BenchTool final : public CToolBase {
public:
    explicit BenchTool(f32 head)
        : dabSize(head)
    {
        toolID = kToolPencil;
    }
    void RebuildTip() override { }
    f32 GetMinSize() override { return dabSize; }
    f32 GetMaxSize() override { return dabSize; }
    f32 GetSpacing(f32 size) override { return size * 0.1f; }
    u32 PicksUpPaint() override { return picks; }
    void PaintCell(CPaintCell* cell, i32, const CFloatPoint*, f32, i32 edge) override
    {
        // The cell is read and written back whole, so the fields not set here keep their values.
        CPaintCell c = *cell;
        c.thickness = u16(edge);
        c.colour = 0xFF336699;
        *cell = c;
    }
    f32 dabSize;
    u32 picks { 0 };
};

// Redraws and undo saves succeed at once, which leaves their cost out of the stroke times.
class QuietCanvas final : public CCanvas {
public:
    eResult RenderRect(const CIntRect*, u32) override { return eSuccess; }
    eResult SaveUndoRect(const CStrokeContext*, const CIntRect*) override { return eSuccess; }
};

// The order of the members matters: each nav is built from the address of the member declared
// before it. The context points into the scene itself, so a copied scene would still refer to the
// original's members.
struct Scene {
    CPaintCellMap map { kSide, kSide };
    CPaintCellNav cells { &map };
    CImage8 paperImage { 128, 128 };
    CImNav8 paper { &paperImage };
    CStrokeContext context;
    QuietCanvas canvas;
    Scene()
    {
        context.cells = &cells;
        context.paper = &paper;
        context.grainDepth = 256;
        canvas.SetSize(kSide, kSide);
    }
};

void BM_StrokeWorstStep(benchmark::State& state)
{
    RegisterTools();
    f32 zoom = f32(state.range(0));
    f64 worst = 0.0;
    for (auto _ : state) {
        Scene scene;
        scene.canvas.zoom = zoom;
        BenchTool tool(120.0f);
        CStrokePoint p;
        p.position = { 100.0f, 1000.0f };
        p.pressure = 0.8f;
        p.tilt = 1.0f;
        p.penFlag = 1;
        tool.BeginStroke(&scene.canvas, &scene.context, &p);
        for (int i = 1; i < 120; ++i) {
            // The path stays on the canvas, x ending at 1885 and y between 700 and 1300. A step
            // moves 15 cells across and up to about 30 up or down, at most some 33.5 cells, or
            // nearly three spacings of 12.
            p.position = { 100.0f + 15.0f * f32(i), 1000.0f + 300.0f * f32(std::sin(i * 0.1)) };
            auto start = std::chrono::steady_clock::now();
            tool.ContinueStroke(&scene.canvas, &scene.context, &p, 0);
            f64 ms = std::chrono::duration<f64, std::milli>(std::chrono::steady_clock::now() - start).count();
            // The maximum runs on over both iterations; BeginStroke and EndStroke lie outside the
            // clock.
            worst = std::max(worst, ms);
        }
        tool.EndStroke(&scene.canvas, &scene.context, &p);
    }
    state.counters["worst_step_ms"] = worst;
}
BENCHMARK(BM_StrokeWorstStep)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PickUpAndSmooth(benchmark::State& state)
{
    RegisterTools();
    Scene scene;
    BenchTool tool(120.0f);
    tool.picks = 1;
    // The head's ends are set by hand, since no stroke is begun here. Their fractions place the
    // sampled points between cells.
    tool.currentHead.end0 = { 500.3f, 500.7f };
    tool.currentHead.end1 = { 600.1f, 560.9f };
    for (auto _ : state) {
        tool.PickUpPaint(&scene.canvas, &scene.context);
        tool.SmoothLoad();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PickUpAndSmooth)->Unit(benchmark::kMicrosecond);

void BM_PlainReads480(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        u32 sum = 0;
        for (i32 i = 0; i < 120; ++i) {
            // Follows nearly the same line in whole cells: i = 60 gives (550, 530), whose 2 × 2
            // block reaches (551, 531). 120 such blocks make the 480 reads.
            i32 x = 500 + (i * 100) / 120, y = 500 + (i * 60) / 120;
            for (i32 row = 0; row < 2; ++row) {
                scene.cells.MoveTo(x, y + row);
                for (i32 col = 0; col < 2; ++col) {
                    const CPaintCell* c = scene.cells.NextCell(true);
                    // A null cell adds 1, so reads that find no cell still feed the sum.
                    sum += c ? c->thickness : 1;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainReads480)->Unit(benchmark::kMicrosecond);

}
