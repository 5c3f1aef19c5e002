// Pen sample to pixels on screen through the real GTK window: the same
// 400-sample stroke as the headless latency benchmark, on a 6000 × 4000
// painting shown at zoom 1 in a 1024 × 768 window, with a dab 120 cells
// wide (the test tool, then the oil brush at full size). Each sample is a
// synthetic GDK pen event with pressure, handed to GTK's dispatch from the
// main loop, so it reaches the window's input handler the way the X
// server's input does. (An event put into GDK's own queue never came out
// while the stroke loop ran nested in the heartbeat, under Xvfb.)
//
// Timed per sample, in microseconds:
// - from the moment the event goes to GTK's dispatch (and so to the
//   window's input handler) to the window's first present once the stroke
//   loop has taken the sample from the input queue, which shows what
//   painting the sample changed (p50_us, p99_us, max_us);
// - from the same moment to the end of the GTK frame that drew that
//   rectangle into the X window (shown_p50_us, shown_p99_us, shown_max_us).
// The next sample is put once the last one is presented, as the headless
// benchmark feeds its samples; a sample the tool paints nothing for (a
// brush thins samples that come too close) is given up on after 25 ms and
// counted in samples_unpainted. The *Paced cases put the same stroke at a
// pen's own rate instead (see PacedTimeline).
//
// Every case also reports the pipe_* figures (SamplePresentReport.h): each
// sample from its entry (its due time, in the paced cases) to the window's
// present of what the program dirtied while its stroke step ran.
//
// It needs an X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build-bench/bench/bench_StrokeLatencyGtkBench
// and skips with a message without one.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Document/Layers/CLayer.h"
#include "SamplePresentReport.h"
#include "StrokeLatencyGtk/LatencyWindow.h"
#include "StrokeLatencyGtk/PacedTimeline.h"
#include "StrokeLatencyGtk/StrokeTimeline.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/Backends/vWindowGtk.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Widgets/CMacWindow.h"

namespace {

using GtkLatency::Clock;
using GtkLatency::kWidth;
using GtkLatency::kHeight;
using GtkLatency::kSamples;
using GtkLatency::LissajousStroke;
using GtkLatency::PenLayout;
using GtkLatency::Places;
using GtkLatency::LatencyApp;
using GtkLatency::StrokeTimeline;
using GtkLatency::PacedFigures;
using GtkLatency::PacedTimeline;

// Runs the main loop for `ms` milliseconds, or until `done` says so.
template <class Done>
bool Pump(i32 ms, Done done)
{
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        if (done())
            return true;
        gtk_main_iteration_do(FALSE);
        if (!gtk_events_pending())
            g_usleep(500);
    }
    return done();
}

f64 Percentile(const std::vector<f64>& sorted, size_t perCent)
{
    return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, sorted.size() * perCent / 100)];
}

void Report(benchmark::State& state, const char* prefix, std::vector<f64> values)
{
    std::sort(values.begin(), values.end());
    std::string p(prefix);
    state.counters[p + "p50_us"] = Percentile(values, 50);
    state.counters[p + "p99_us"] = Percentile(values, 99);
    state.counters[p + "max_us"] = values.empty() ? 0.0 : values.back();
}

// Puts the app's window up and, once per iteration, has strokeOnce(host,
// app) send a stroke through it (it answers a failure, or nullptr); *tiles
// is how many tiles the stroke left in the layer. The answer is the first
// failure.
template<typename StrokeOnce>
const char* RunInWindow(benchmark::State& state, bool useOil, i64* tiles, StrokeOnce strokeOnce)
{
    vPlatformGtk platform;
    vPlatform::Install(&platform);
    vInputRouter::Get().Reset();
    SetDeviceLayoutReader(PenLayout);
    const char* failure = nullptr;
    {
        auto app = std::make_unique<LatencyApp>(useOil);
        if (useOil && !app->oil) {
            failure = "no oil brush";
        } else if (app->CreateTabletState() != eSuccess || app->InitInstance(vCString("")) != eSuccess) {
            failure = "no window";
        } else {
            platform.StartHeartbeat(&CAppMac::HeartbeatTimerProc, app.get());
            auto* host = static_cast<vWindowGtk*>(static_cast<CMacWindow*>(CAppBase::GetMainWindow())->GetHost());
            if (!Pump(5000, [&] { return gtk_widget_get_mapped(host->GetContentWidget()) != 0; }))
                failure = "the window never came";
            Pump(300, [] { return false; });
            for (auto _ : state) {
                if (failure)
                    break;
                failure = strokeOnce(*host, *app);
            }
            CLayer* layer = app->canvas.GetLayer(0);
            *tiles = layer ? layer->cells.CountTiles() : 0;
            platform.StopHeartbeat();
        }
    }
    Pump(50, [] { return false; });
    SetDeviceLayoutReader(nullptr);
    vInputRouter::Get().Reset();
    vPlatform::Install(nullptr);
    return failure;
}

// The stroke through the window, once per iteration.
void RunStrokes(benchmark::State& state, bool useOil)
{
    std::vector<f64> presented;
    std::vector<f64> shown;
    i64 unpainted = 0;
    i64 tiles = 0;
    SamplePresentLog::Figures pipeline;
    const char* failure = RunInWindow(state, useOil, &tiles, [&](vWindowGtk& host, LatencyApp& app) {
        const char* failed = nullptr;
        SamplePresentLog log(Places(LissajousStroke()));
        app.Watch(&log);
        StrokeTimeline line(host, LissajousStroke(), log);
        line.Start();
        if (!Pump(60000, [&] { return line.Released() && app.canvas.strokeRunning == 0; }))
            failed = "the stroke never ended";
        // The last frames reach the screen.
        Pump(100, [] { return false; });
        app.Watch(nullptr);
        line.Collect(presented, shown, unpainted);
        pipeline.Add(log.Collect(kSamples - 1));
        return failed;
    });
    ReportPipeline(state, pipeline);
    state.counters["tiles_painted"] = f64(tiles);
    state.counters["samples_timed"] = f64(presented.size());
    state.counters["samples_unpainted"] = f64(unpainted);
    Report(state, "", presented);
    Report(state, "shown_", shown);
    if (failure)
        state.SkipWithError(failure);
    else if (tiles == 0)
        state.SkipWithError("the stroke painted nothing");
    else if (presented.empty())
        state.SkipWithError("no sample reached the screen");
}

// The stroke through the window at the pen's own pace, once per iteration.
void RunPacedStrokes(benchmark::State& state, bool useOil)
{
    PacedFigures figures;
    i64 tiles = 0;
    SamplePresentLog::Figures pipeline;
    const char* failure = RunInWindow(state, useOil, &tiles, [&](vWindowGtk& host, LatencyApp& app) {
        const char* failed = nullptr;
        auto* brush = useOil ? static_cast<CToolBase*>(app.oil.get()) : nullptr;
        SamplePresentLog log(Places(LissajousStroke()));
        app.Watch(&log);
        PacedTimeline line(host, app.canvas, brush, LissajousStroke(), log);
        line.Start();
        if (!Pump(60000, [&] { return line.Released() && app.canvas.strokeRunning == 0; }))
            failed = "the stroke never ended";
        // The last frames reach the screen, and the last samples have
        // their full time to be presented.
        Pump(150, [] { return false; });
        app.Watch(nullptr);
        line.Collect(figures);
        pipeline.Add(log.Collect(kSamples - 1));
        return failed;
    });
    ReportPipeline(state, pipeline);
    state.counters["tiles_painted"] = f64(tiles);
    state.counters["samples_timed"] = f64(figures.presented.size());
    state.counters["samples_unpainted"] = f64(figures.unpainted);
    if (useOil) {
        state.counters["samples_dropped"] = f64(figures.dropped);
        state.counters["samples_never_taken"] = f64(figures.neverTaken);
    }
    Report(state, "", figures.presented);
    Report(state, "shown_", figures.shown);
    Report(state, "dispatch_", figures.dispatch);
    state.counters["slow_samples"] = f64(figures.slow);
    state.counters["slow_dispatch_us"] = figures.slow ? figures.slowDispatch / f64(figures.slow) : 0.0;
    if (useOil) {
        state.counters["slow_take_us"] = figures.slowTaken ? figures.slowTake / f64(figures.slowTaken) : 0.0;
        state.counters["slow_paint_us"] = figures.slowTaken ? figures.slowPaint / f64(figures.slowTaken) : 0.0;
        state.counters["slow_behind"] = figures.slow ? figures.slowBehind / f64(figures.slow) : 0.0;
    }
    if (failure)
        state.SkipWithError(failure);
    else if (tiles == 0)
        state.SkipWithError("the stroke painted nothing");
    else if (figures.presented.empty())
        state.SkipWithError("no sample reached the screen");
}

bool HaveDisplay(benchmark::State& state)
{
    if (vPlatformGtk::InitToolkit())
        return true;
    state.SkipWithError("no display: run under xvfb-run -a -s \"-screen 0 1280x1024x24\"");
    return false;
}

void BM_PenSampleToPresentGtk(benchmark::State& state)
{
    if (!HaveDisplay(state))
        return;
    RunStrokes(state, false);
}

void BM_PenSampleToPresentGtkOil(benchmark::State& state)
{
    if (!HaveDisplay(state))
        return;
    RunStrokes(state, true);
}

void BM_PenSampleToPresentGtkPaced(benchmark::State& state)
{
    if (!HaveDisplay(state))
        return;
    RunPacedStrokes(state, false);
}

void BM_PenSampleToPresentGtkOilPaced(benchmark::State& state)
{
    if (!HaveDisplay(state))
        return;
    RunPacedStrokes(state, true);
}

// The reference in the same run: a memcpy of the window's image.
void BM_WindowMemcpy(benchmark::State& state)
{
    std::vector<u32> from(size_t(kWidth) * kHeight, 7), to(from.size());
    for (auto _ : state) {
        std::copy(from.begin(), from.end(), to.begin());
        benchmark::DoNotOptimize(to.data());
    }
}

}

BENCHMARK(BM_PenSampleToPresentGtk)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PenSampleToPresentGtkOil)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PenSampleToPresentGtkPaced)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PenSampleToPresentGtkOilPaced)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowMemcpy)->Unit(benchmark::kMicrosecond);
