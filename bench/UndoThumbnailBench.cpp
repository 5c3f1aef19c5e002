// Undo and redo of one stroke on a 6000 × 4000 painting with the layers'
// thumbnails on (90 × 60, as the layer panes size them) beside the same
// undo and redo with them off, both timed in every iteration, one after
// the other, so that both see the same load of the machine: the counter
// x_off is the ratio of the two (the target is at most 1.2).
//
// The stroke is 1000 cells long, a diagonal of round dabs 31 cells wide
// every 2 cells, each saved to the undo record before it is painted, as a
// paint tool saves them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "Document/Canvas/CCanvas.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Document/Layers/CLayer.h"
#include "Vorlik/Core/CRegion.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Widgets/CWidget.h"
#include "support/HeadlessDesktop.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Desktop : bench_interface::HeadlessDesktop {
    Desktop()
    {
        setenv("XDG_RUNTIME_DIR", temp.MakeFolder("runtime").c_str(), 1);
        RegisterTools();
    }
};

Desktop& TheDesktop()
{
    static Desktop desktop;
    return desktop;
}

constexpr i32 kWidth = 6000;
constexpr i32 kHeight = 4000;
constexpr i32 kDabRadius = 15;

// A painted layer under a recorded stroke.
struct StrokedPainting {
    StrokedPainting()
    {
        vCCmdTarget::SetAppTarget(&backbone);
        backbone.Init();
        CProjectInfo info(kWidth, kHeight, vCString("Bench"), vCString(), nullptr);
        backbone.HandleMessage(0xFF000002, nullptr, i64(intptr_t(&info)), 1);
        backbone.canvas->AttachView(&view);
        CPaintCellMap* map = backbone.canvas->GetLayer(0)->GetCellMap();
        {
            CPaintCellNav nav(map);
            for (i32 y = 0; y < kHeight; ++y) {
                nav.MoveTo(0, y);
                for (i32 x = 0; x < kWidth; ++x) {
                    CPaintCell c { 0xFF000000u | u32(x * 7 + y * 3) % 0xFFFFFF, u16(100 + (x ^ y) % 64), 0, 40, 0 };
                    nav.SetCell(&c);
                }
            }
        }
        backbone.canvas->BeginPaintUndo();
        const f64 step = 2.0 / std::sqrt(2.0);
        for (i32 i = 0; i <= 500; ++i) {
            i32 cx = 2500 + i32(std::lround(i * step)), cy = 1500 + i32(std::lround(i * step));
            CIntRect dab(cx - kDabRadius, cy - kDabRadius, cx + kDabRadius + 1, cy + kDabRadius + 1);
            CPaintCellNav nav(map);
            backbone.SaveUndoRect(dab, &nav);
            CPaintCell paint { 0xFF2050A0u + u32(i), 900, 65535, 200, 0 };
            for (i32 y = dab.top; y < dab.bottom; ++y)
                for (i32 x = dab.left; x < dab.right; ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= kDabRadius * kDabRadius) {
                        nav.MoveTo(x, y);
                        nav.SetCell(&paint);
                    }
        }
        backbone.canvas->CommitUndo();
    }
    ~StrokedPainting() { vCCmdTarget::SetAppTarget(nullptr); }

    void Thumbnails(bool on)
    {
        CIntPoint size = on ? CIntPoint(90, 60) : CIntPoint();
        backbone.canvas->HandleMessage(0xFF001023, nullptr, i64(intptr_t(&size)), 1);
    }

    // One undo and one redo.
    f64 UndoAndRedo()
    {
        Clock::time_point start = Clock::now();
        backbone.HandleMessage(0xFF000007, nullptr, 0, 1);
        backbone.HandleMessage(0xFF000008, nullptr, 0, 1);
        return std::chrono::duration<f64>(Clock::now() - start).count();
    }

    CWidget view;
    CDVXBackbone backbone;
};

// Timed: undo and redo with thumbnails on; beside it, untimed by the
// framework, the same with them off, the two taking turns at going first.
// Turning thumbnails on draws them whole, a pass over every cell that
// leaves the caches cold, so each side starts after one.
void BM_UndoRedoStrokeWithThumbnails(benchmark::State& state)
{
    TheDesktop();
    auto painting = std::make_unique<StrokedPainting>();
    f64 on = 0.0, off = 0.0;
    bool onFirst = true;
    for (auto _ : state) {
        f64 taken = 0.0;
        for (bool thumbnails : { onFirst, !onFirst }) {
            painting->Thumbnails(true);
            if (!thumbnails)
                painting->Thumbnails(false);
            (thumbnails ? taken : off) += painting->UndoAndRedo();
        }
        onFirst = !onFirst;
        state.SetIterationTime(taken);
        on += taken;
    }
    state.counters["off_ms"] = off / f64(state.iterations()) * 1e3;
    state.counters["x_off"] = off > 0 ? on / off : 0.0;
    CLayer::displaySize = CIntPoint();
}
BENCHMARK(BM_UndoRedoStrokeWithThumbnails)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(7);

// The thumbnail's share alone: the pixels over the stroke's 16 × 16 undo
// blocks redrawn from the cells, ns_per_cell over the cells their boxes
// hold, beside the undo and redo without thumbnails above.
void BM_ThumbnailOverStroke(benchmark::State& state)
{
    TheDesktop();
    auto painting = std::make_unique<StrokedPainting>();
    painting->Thumbnails(true);
    CLayer* layer = painting->backbone.canvas->GetLayer(0);
    CRegion blocks;
    const f64 step = 2.0 / std::sqrt(2.0);
    for (i32 i = 0; i <= 500; ++i) {
        i32 cx = 2500 + i32(std::lround(i * step)), cy = 1500 + i32(std::lround(i * step));
        for (i32 by = (cy - kDabRadius) >> 4; by <= (cy + kDabRadius) >> 4; ++by)
            for (i32 bx = (cx - kDabRadius) >> 4; bx <= (cx + kDabRadius) >> 4; ++bx)
                blocks.AddRect(CIntRect(bx * 16, by * 16, bx * 16 + 16, by * 16 + 16));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(layer->RenderImageOver(blocks));
    CLayer::displaySize = CIntPoint();
}
BENCHMARK(BM_ThumbnailOverStroke)->Unit(benchmark::kMillisecond)->Repetitions(5);

}
