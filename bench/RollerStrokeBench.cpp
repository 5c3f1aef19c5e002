// The 400-cell paint roller drawn along a long diagonal of a 2048-cell
// layer, each dab's blocks going to the real undo store: the slowest
// ContinueStroke, which the 30 ms slice bounds to about one dab more, beside
// one roller dab on its own and a plain NextCell walk of the same cells in
// the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/CStrokeContext.h"
#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Undo/CDVXUndoManager.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "DabBenchSupport.h"
#include "support/HeadlessDesktop.h"

namespace {

constexpr i32 kSide = 2048;

// The platform and a private cache folder for the undo pages.
using Desktop = bench_interface::HeadlessDesktop;

// Keeps each dab's blocks in the undo store, as the document's canvas does.
class UndoCanvas final : public CCanvas {
public:
    CDVXUndoManager* store { nullptr };
    eResult RenderRect(const CIntRect*, u32) override { return eSuccess; }
    eResult SaveUndoRect(const CStrokeContext* target, const CIntRect* rect) override
    {
        return store->SaveRect(*rect, target->cells);
    }
};

struct Scene {
    CPaintCellMap map { kSide, kSide };
    CPaintCellNav cells { &map };
    CImage8 paperImage { 128, 128 };
    CImNav8 paper { &paperImage };
    CStrokeContext context;
    UndoCanvas canvas;
    Scene()
    {
        for (i32 y = 0; y < paper.height; ++y)
            for (i32 x = 0; x < paper.width; ++x)
                paper.Row8(y)[x] = u8((x * 7 + y * 13) & 255);
        context.cells = &cells;
        context.paper = &paper;
        context.grainDepth = 256;
        canvas.SetSize(kSide, kSide);
    }
};

void BM_RollerDiagonalWorstStep(benchmark::State& state)
{
    static Desktop desktop;
    RegisterTools();
    f64 worst = 0.0;
    f64 dabs = 0.0;
    for (auto _ : state) {
        Scene scene;
        CDVXUndoManager store;
        if (store.Init(kSide, kSide) != eSuccess) {
            state.SkipWithError("no temporary folder");
            return;
        }
        scene.canvas.store = &store;
        std::unique_ptr<CToolBase> roller(static_cast<CToolBase*>(MakeTool(kToolRoller)));
        roller->SetSize(1.0f);
        store.SetPendingHeader(eUndoPaint, 0);
        CStrokePoint p;
        p.position = { 250.0f, 250.0f };
        p.pressure = 1.0f;
        p.tilt = 1.0f;
        p.penFlag = 1;
        roller->BeginStroke(&scene.canvas, &scene.context, &p);
        for (int i = 1; i <= 100; ++i) {
            p.position = { 250.0f + 15.5f * f32(i), 250.0f + 15.5f * f32(i) };
            auto start = std::chrono::steady_clock::now();
            roller->ContinueStroke(&scene.canvas, &scene.context, &p, 0);
            f64 ms = std::chrono::duration<f64, std::milli>(std::chrono::steady_clock::now() - start).count();
            worst = std::max(worst, ms);
        }
        roller->EndStroke(&scene.canvas, &scene.context, &p);
        dabs = roller->GetDabCount();
        store.Commit();
    }
    state.counters["worst_step_ms"] = worst;
    state.counters["dabs"] = dabs;
}
BENCHMARK(BM_RollerDiagonalWorstStep)->Unit(benchmark::kMillisecond)->Iterations(2);

// One 400-cell roller dab, a quad as long as the head is wide.
void BM_RollerOneDab(benchmark::State& state)
{
    RegisterTools();
    Scene scene;
    std::unique_ptr<CToolBase> roller(static_cast<CToolBase*>(MakeTool(kToolRoller)));
    roller->SetSize(1.0f);
    f32 head = roller->GetDabSize(1.0f);
    f32 c = kSide / 2.0f + 0.3f;
    AimHeads(*roller, c);
    roller->LoadBrush();
    for (auto _ : state) {
        SetSquareQuad(*roller, c, head);
        CIntRect dirty;
        benchmark::DoNotOptimize(roller->PaintDabQuad(nullptr, &scene.context, &dirty));
    }
    state.counters["ns_per_cell"] = PerCell(f64(head) * f64(head));
}
BENCHMARK(BM_RollerOneDab)->Unit(benchmark::kMillisecond);

// The reference: the same 400 × 400 cells walked with NextCell.
void BM_RollerPlainWalk(benchmark::State& state)
{
    Scene scene;
    i32 start = kSide / 2 - 200;
    for (auto _ : state)
        WalkSquare(scene.cells, start, 400);
    state.counters["ns_per_cell"] = PerCell(160000.0);
}
BENCHMARK(BM_RollerPlainWalk)->Unit(benchmark::kMillisecond);

}
