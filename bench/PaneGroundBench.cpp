// The full-window panes' ground and the progress pane's update:
//   - the window softened (reduced to half its width and a third of its
//     height, blurred at radius 40, stretched back) at 1024 × 768 and
//     2560 × 1440: at most twice Pillow doing the same reduction, Gaussian
//     blur and stretch on the same picture in the same run
//     (bench/pillow_pane_ground.py), and at most 50 ms at 1024 × 768;
//   - one update of the progress pane in the product's headless interface
//     (the bar and percentage redrawn and blitted, then 100 passes of the
//     event loop): at most 2 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "Interface/Panes/Base/BlurredWindow.h"
#include "Interface/Panes/Prompts/CVL2Progress.h"
#include "PillowFigures.h"
#include "Vorlik/Core/vCProgress.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "support/HeadlessInterface.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

void PaintWindow(CImage& window)
{
    CImNav nav(&window);
    u32 state = 12345;
    for (i32 y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row32(y);
        for (i32 x = 0; x < nav.width; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = 0xFF000000u | (state >> 8);
        }
    }
}

void BM_WindowGround(benchmark::State& state)
{
    const i32 w = i32(state.range(0));
    const i32 h = i32(state.range(1));
    CImage window(w, h);
    PaintWindow(window);
    CImage ground(w, h);
    for (auto _ : state) {
        benchmark::DoNotOptimize(DrawBlurredWindow(&ground, &window));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WindowGround)->Args({ 1024, 768 })->Args({ 2560, 1440 })->Unit(benchmark::kMillisecond);

void BM_PillowWindowGround(benchmark::State& state)
{
    const i32 w = i32(state.range(0));
    const i32 h = i32(state.range(1));
    CImage window(w, h);
    PaintWindow(window);
    TempFolder folder;
    WriteFileBytes(folder.Path("window.raw"), window.pixels, size_t(w) * size_t(h) * 4);
    std::string size = std::to_string(w) + "x" + std::to_string(h);
    pillow_figures::ReportManualTime(state,
        pillow_figures::Figure(std::string(VELMORA_SOURCE_DIR) + "/bench/pillow_pane_ground.py",
            { folder.Path(), std::to_string(w), std::to_string(h) }, "ground_" + size));
}
BENCHMARK(BM_PillowWindowGround)
    ->Args({ 1024, 768 })
    ->Args({ 2560, 1440 })
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Says yes to everything the interface asks of the document.
class QuietController final : public vCCmdTarget {
};

// The product's interface from the built resources on the headless
// platform.
using BenchApp = bench_interface::InterfaceApp<QuietController>;

void BM_ProgressUpdate(benchmark::State& state)
{
    bench_interface::HeadlessStart<BenchApp> started;
    BenchApp* app = started.app;
    if (!started.StartApp() || !app->backdrop || !app->backdrop->progress) {
        state.SkipWithError("the interface did not start from the built resources");
    } else {
        app->Enable();
        vCProgress reporter(1000, vCString("Saving the painting"), 0);
        CVL2Progress* pane = app->backdrop->progress;
        i32 step = 0;
        for (auto _ : state) {
            step = (step + 1) % 1000;
            pane->SetFraction(f32(step) / 1000.0f, 1);
        }
        state.counters["bar_width"] = double(pane->bar->GetWidth());
    }
}
BENCHMARK(BM_ProgressUpdate)->Unit(benchmark::kMicrosecond);

}
