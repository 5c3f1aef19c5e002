#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Document/Layers/CLayer.h"
#include "Document/Render/CVL3Renderer.h"
#include "support/document/RecordingBackbone.h"
#include "support/document/RoundDabTool.h"
#include "support/document/ScriptedPointer.h"
#include "support/widgets/TestRootWidget.h"

// A recorded pen stroke replayed on a 6000 × 4000 painting with a dab 120
// cells wide, headless: from the moment a sample enters the pointer state
// to the end of the blit that shows its rectangle (the test root renders
// its dirty region into its window image). Reported as p50, p99 and max
// in microseconds; a memcpy of the 1024 × 768 window runs beside it.

namespace {

using Clock = std::chrono::steady_clock;

void BM_PenSampleToPresent(benchmark::State& state)
{
    TestRootWidget root(1024, 768);
    CWidget* view = new CWidget;
    view->visible = 1;
    view->axisX.size = 1024;
    view->axisY.size = 768;
    root.AddChild(view, 0);
    CVL3Renderer renderer;
    renderer.SetupLights();
    RecordingBackbone backbone;
    backbone.renderer = &renderer;
    CCanvas canvas;
    canvas.SetBackbone(&backbone);
    canvas.Init();
    canvas.SetSize(6000, 4000);
    canvas.InsertLayer(0);
    canvas.AttachView(view);
    canvas.viewRect = CIntRect(-2500, -1600, 3500, 2400);
    RoundDabTool tool;
    tool.width = 120;
    canvas.currentTool = &tool;
    std::vector<f64> latencies;
    for (auto _ : state) {
        ScriptedPointer pointer;
        StrokePlayer player;
        for (int i = 0; i < 400; ++i) {
            StrokeSample s;
            s.kind = i == 0 ? eInputKind::kButtonDown : (i == 399 ? eInputKind::kButtonUp : eInputKind::kMotion);
            s.x = 512 + 380 * std::sin(i * 0.02);
            s.y = 384 + 300 * std::sin(i * 0.031);
            s.pressure = 1.0;
            player.samples.push_back(s);
        }
        Clock::time_point entered = Clock::now();
        pointer.onYield = [&] { entered = Clock::now(); };
        tool.afterContinue = [&] {
            latencies.push_back(std::chrono::duration<f64, std::micro>(Clock::now() - entered).count());
        };
        pointer.Script(player);
        uintptr_t handled = 0;
        CIntPoint local(512, 384);
        canvas.TrackStroke(view, &handled, &local);
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["p50_us"] = latencies[latencies.size() / 2];
        state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
        state.counters["max_us"] = latencies.back();
    }
}

void BM_WindowMemcpy(benchmark::State& state)
{
    std::vector<u32> from(1024 * 768, 7), to(from.size());
    for (auto _ : state) {
        std::copy(from.begin(), from.end(), to.begin());
        benchmark::DoNotOptimize(to.data());
    }
}

}

BENCHMARK(BM_PenSampleToPresent)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowMemcpy)->Unit(benchmark::kMicrosecond);
