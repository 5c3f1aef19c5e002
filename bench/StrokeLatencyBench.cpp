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
#include "Tools/Base/CToolBase.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/ToolRegistry.h"

// A recorded pen stroke replayed on a 6000 × 4000 painting with a dab 120
// cells wide, headless: from the moment a sample enters the pointer state
// to the end of the blit that shows its rectangle (the test root renders
// its dirty region into its window image). Reported as p50, p99 and max
// in microseconds; a memcpy of the 1024 × 768 window runs beside it. The
// same stroke is also painted with the oil brush at full size (a head of
// 120 cells), timed from one sample's arrival to the next's, which the
// stroke loop takes only once the last one is painted and shown.

namespace {

using Clock = std::chrono::steady_clock;

// The stroke both cases paint: a Lissajous path of 400 samples.
StrokePlayer LissajousStroke()
{
    StrokePlayer player;
    for (int i = 0; i < 400; ++i) {
        StrokeSample s;
        s.kind = i == 0 ? eInputKind::kButtonDown : (i == 399 ? eInputKind::kButtonUp : eInputKind::kMotion);
        s.x = 512 + 380 * std::sin(i * 0.02);
        s.y = 384 + 300 * std::sin(i * 0.031);
        s.pressure = 1.0;
        player.samples.push_back(s);
    }
    return player;
}

// A 1024 × 768 test root showing a 6000 × 4000 painting of one layer,
// lit by the real renderer.
struct LatencyRig {
    TestRootWidget root { 1024, 768 };
    CWidget* view { new CWidget };
    CVL3Renderer renderer;
    RecordingBackbone backbone;
    CCanvas canvas;

    LatencyRig()
    {
        view->visible = 1;
        view->axisX.size = 1024;
        view->axisY.size = 768;
        root.AddChild(view, 0);
        renderer.SetupLights();
        backbone.renderer = &renderer;
        canvas.SetBackbone(&backbone);
        canvas.Init();
        canvas.SetSize(6000, 4000);
        canvas.InsertLayer(0);
        canvas.AttachView(view);
        canvas.viewRect = CIntRect(-2500, -1600, 3500, 2400);
    }

    void Stroke(ScriptedPointer& pointer)
    {
        pointer.Script(LissajousStroke());
        uintptr_t handled = 0;
        CIntPoint local(512, 384);
        canvas.TrackStroke(view, &handled, &local);
    }
};

void ReportLatencies(benchmark::State& state, std::vector<f64>& latencies)
{
    std::sort(latencies.begin(), latencies.end());
    if (latencies.empty())
        return;
    state.counters["p50_us"] = latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
    state.counters["max_us"] = latencies.back();
}

void BM_PenSampleToPresent(benchmark::State& state)
{
    LatencyRig rig;
    RoundDabTool tool;
    tool.width = 120;
    rig.canvas.currentTool = &tool;
    std::vector<f64> latencies;
    for (auto _ : state) {
        ScriptedPointer pointer;
        Clock::time_point entered = Clock::now();
        pointer.onYield = [&] { entered = Clock::now(); };
        tool.afterContinue = [&] {
            latencies.push_back(std::chrono::duration<f64, std::micro>(Clock::now() - entered).count());
        };
        rig.Stroke(pointer);
    }
    ReportLatencies(state, latencies);
}

void BM_PenSampleToPresentOil(benchmark::State& state)
{
    LatencyRig rig;
    RegisterTools();
    SetToolBackbone(&rig.backbone);
    vCToolServices* oil = MakeTool(4900);
    if (!oil) {
        state.SkipWithError("no oil brush");
        return;
    }
    static_cast<CToolBase*>(oil)->SetSize(1.0f);
    rig.canvas.currentTool = oil;
    std::vector<f64> latencies;
    for (auto _ : state) {
        ScriptedPointer pointer;
        Clock::time_point entered {};
        bool started = false;
        pointer.onYield = [&] {
            Clock::time_point now = Clock::now();
            if (started)
                latencies.push_back(std::chrono::duration<f64, std::micro>(now - entered).count());
            entered = now;
            started = true;
        };
        rig.Stroke(pointer);
    }
    // A stroke that left no paint would time nothing worth knowing.
    i64 tiles = rig.canvas.GetLayer(0) ? rig.canvas.GetLayer(0)->cells.CountTiles() : 0;
    state.counters["tiles_painted"] = f64(tiles);
    if (tiles == 0)
        state.SkipWithError("the oil painted nothing");
    rig.canvas.currentTool = nullptr;
    delete oil;
    SetToolBackbone(nullptr);
    ReportLatencies(state, latencies);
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
BENCHMARK(BM_PenSampleToPresentOil)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowMemcpy)->Unit(benchmark::kMicrosecond);
