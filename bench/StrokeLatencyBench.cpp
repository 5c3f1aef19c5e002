#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Document/Layers/CLayer.h"
#include "Document/Render/CVL3Renderer.h"
#include "SamplePresentReport.h"
#include "support/ManualClock.h"
#include "support/document/LoggedRoot.h"
#include "support/document/RecordingBackbone.h"
#include "support/document/RoundDabTool.h"
#include "support/document/RoutedPointer.h"
#include "support/document/SamplePresentLog.h"
#include "support/document/ScriptedPointer.h"
#include "support/document/StepWatchTool.h"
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
//
// Every case also reports the pipe_* figures (SamplePresentReport.h): each
// sample from its entry to the blit that shows what the program dirtied
// while its stroke step ran. The *Paced cases put the stroke at a 200 Hz
// pen's own rate through the input router's queue instead of one sample per
// yield, and time each sample from when it was due, both to the first blit
// whose rectangle holds the sample's own place (p50_us, p99_us, max_us; one
// never covered counts in samples_unpainted) and by the pipe_* measure.
// The oil brush's paced case also counts its dabs (dabs_per_stroke) and
// what the steps that lay them take per dab, render and present included
// (step_us_per_dab) and their share of the stroke's time (dab_step_share);
// its *Rule twin paces the same stroke on a test clock on which the
// program's work takes no time, so that its figures are what the stroke
// engine's own rules leave (thinning samples that come too soon, the dab
// spacing, the head two dab positions behind the newest): no cheaper dab
// can bring the paced case below them. Both oil cases trace each sample's
// place (PathTrace) and give the time from when it was due until the
// engine took it into its path (taken_*), stepped a dab position past it
// (laid_*) and brought the head past it (head_*), and the path length from
// the newest sample taken back to the head (trail_cells_*), so that each
// rule's share of the latency can be read off.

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

// The view places of the stroke's samples (the view lies at the root's
// origin, so they are the samples' own).
std::vector<CFloatPoint> Places(const StrokePlayer& player)
{
    std::vector<CFloatPoint> places;
    for (const StrokeSample& s : player.samples)
        places.push_back({ f32(s.x), f32(s.y) });
    return places;
}

// A 1024 × 768 test root showing a 6000 × 4000 painting of one layer,
// lit by the real renderer.
struct LatencyRig {
    LoggedRoot root { 1024, 768 };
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
        // The window shows the painting before the pen comes down, as the
        // program's start draws it: the first sample's blit is its own.
        root.RenderDirty();
    }

    // The tool current behind a watch that tells log of each stroke step.
    void Watch(StepWatchTool& watch, SamplePresentLog& log)
    {
        watch.onStep = [&log](const CFloatPoint& at) { log.BeginStep(at, SamplePresentLog::Clock::now()); };
        watch.onStepEnd = [&log] { log.EndStep(); };
        root.log = &log;
        canvas.currentTool = &watch;
    }

    void Unwatch(vCToolServices* tool)
    {
        root.log = nullptr;
        canvas.currentTool = tool;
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

// The oil brush at full size, for the duration of a case.
class OilBrush {
public:
    explicit OilBrush(RecordingBackbone& backbone)
    {
        RegisterTools();
        SetToolBackbone(&backbone);
        tool = MakeTool(4900);
        if (tool)
            static_cast<CToolBase*>(tool)->SetSize(1.0f);
    }
    ~OilBrush()
    {
        delete tool;
        SetToolBackbone(nullptr);
    }
    OilBrush(const OilBrush&) = delete;
    OilBrush& operator=(const OilBrush&) = delete;

    vCToolServices* tool { nullptr };
};

i64 TilesPainted(LatencyRig& rig)
{
    return rig.canvas.GetLayer(0) ? rig.canvas.GetLayer(0)->cells.CountTiles() : 0;
}

void BM_PenSampleToPresent(benchmark::State& state)
{
    LatencyRig rig;
    RoundDabTool tool;
    tool.width = 120;
    StepWatchTool watch(&tool);
    std::vector<f64> latencies;
    SamplePresentLog::Figures pipeline;
    for (auto _ : state) {
        ScriptedPointer pointer;
        SamplePresentLog log(Places(LissajousStroke()));
        rig.Watch(watch, log);
        Clock::time_point entered = Clock::now();
        log.Enter(0, entered);
        pointer.onYield = [&] {
            entered = Clock::now();
            log.Enter(size_t(pointer.yields), entered);
        };
        tool.afterContinue = [&] {
            latencies.push_back(std::chrono::duration<f64, std::micro>(Clock::now() - entered).count());
        };
        rig.Stroke(pointer);
        rig.Unwatch(&tool);
        pipeline.Add(log.Collect(LissajousStroke().samples.size() - 1));
    }
    rig.canvas.currentTool = nullptr;
    ReportLatencies(state, latencies);
    ReportPipeline(state, pipeline);
}

void BM_PenSampleToPresentOil(benchmark::State& state)
{
    LatencyRig rig;
    OilBrush oil(rig.backbone);
    if (!oil.tool) {
        state.SkipWithError("no oil brush");
        return;
    }
    StepWatchTool watch(oil.tool);
    std::vector<f64> latencies;
    SamplePresentLog::Figures pipeline;
    for (auto _ : state) {
        ScriptedPointer pointer;
        SamplePresentLog log(Places(LissajousStroke()));
        rig.Watch(watch, log);
        log.Enter(0, Clock::now());
        Clock::time_point entered {};
        bool started = false;
        pointer.onYield = [&] {
            Clock::time_point now = Clock::now();
            log.Enter(size_t(pointer.yields), now);
            if (started)
                latencies.push_back(std::chrono::duration<f64, std::micro>(now - entered).count());
            entered = now;
            started = true;
        };
        rig.Stroke(pointer);
        rig.Unwatch(oil.tool);
        pipeline.Add(log.Collect(LissajousStroke().samples.size() - 1));
    }
    // A stroke that left no paint would time nothing worth knowing.
    i64 tiles = TilesPainted(rig);
    state.counters["tiles_painted"] = f64(tiles);
    if (tiles == 0)
        state.SkipWithError("the oil painted nothing");
    rig.canvas.currentTool = nullptr;
    ReportLatencies(state, latencies);
    ReportPipeline(state, pipeline);
}

// Stands in for the application as a 200 Hz pen drives it: each sample is
// due 5 ms after the one before, and every Yield posts those that have come
// due into the input router while it pumps, so they queue as input arriving
// during the stroke loop does and the loop takes them in order. The held
// button is the router's.
//
// Given a test clock, the samples fall due on it instead, and each Yield
// moves it on by kLook and nothing else does: the program's painting,
// rendering and presenting take no time, and a loop with nothing waiting
// looks at the pointer again every kLook, as an idle stroke loop does.
class PacedPointer final : public QuietAppServices {
public:
    static constexpr auto kPeriod = std::chrono::microseconds(5000);
    static constexpr u64 kLook = 100;

    explicit PacedPointer(const StrokePlayer& player, ManualClock* instant = nullptr)
        : m_previous(GetAppServices()), m_samples(player.samples), m_instant(instant)
    {
        SetAppServices(this);
        vInputRouter::Get().Reset();
    }

    // The time on the pointer's own timeline: the test clock's when it has
    // one.
    Clock::time_point Now() const
    {
        return m_instant ? Clock::time_point(std::chrono::microseconds(m_instant->now)) : Clock::now();
    }
    ~PacedPointer() override
    {
        SetAppServices(m_previous);
        vInputRouter::Get().Reset();
    }
    PacedPointer(const PacedPointer&) = delete;
    PacedPointer& operator=(const PacedPointer&) = delete;

    CTabletState state;
    std::vector<Clock::time_point> due;
    std::function<void(size_t)> onEnter;

    // Presses at the first sample, due now; the rest fall due one period
    // apart.
    void Start()
    {
        Clock::time_point start = Now();
        due.clear();
        for (size_t i = 0; i < m_samples.size(); ++i)
            due.push_back(start + kPeriod * i64(i));
        const StrokeSample& s = m_samples[0];
        vInputRouter::Get().Post(&m_sink, PointerEvent(eInputKind::kButtonDown, s.x, s.y, s.pressure));
        StoreTabletSample(&state, MakePenSample(s.x, s.y, s.pressure, 0, 0));
        m_next = 1;
        if (onEnter)
            onEnter(0);
    }

    bool HasMainWindow() const override { return true; }
    u32 IsLButtonDown() const override { return vInputRouter::Get().State().IsLButtonDown(); }
    CTabletState* GetTabletState() override { return &state; }
    eResult Yield() override
    {
        vPumpScope pump;
        if (m_instant)
            m_instant->now += kLook;
        Clock::time_point now = Now();
        for (; m_next < m_samples.size() && due[m_next] <= now; ++m_next) {
            const StrokeSample& s = m_samples[m_next];
            vInputRouter::Get().Post(&m_sink, PointerEvent(s.kind, s.x, s.y, s.pressure));
            if (onEnter)
                onEnter(m_next);
        }
        return eSuccess;
    }

private:
    vCAppServices* m_previous;
    std::vector<StrokeSample> m_samples;
    PressSink m_sink;
    ManualClock* m_instant;
    size_t m_next { 0 };
};

// Where along the pen's path the stroke engine stands after each stroke
// step: the newest sample it took into its path (the tool's last input),
// the newest dab position it stepped to (dabSamples[2]) and the head that
// lays the dabs (the current head, which takes dabSamples[0]). Each sample's
// place is passed by the three in that order; the times at which it is
// tell which of the engine's rules holds the sample back and for how long:
// the thinning of samples that come too soon, the spacing of the dab
// positions, the head kept behind the newest of them. Places are measured
// as lengths along the polyline of the pen's samples in the painting.
class PathTrace {
public:
    using TimePoint = Clock::time_point;

    explicit PathTrace(std::vector<CFloatPoint> path)
        : taken(path.size())
        , laid(path.size())
        , headed(path.size())
        , m_path(std::move(path))
        , m_length(m_path.size())
    {
        for (size_t i = 1; i < m_path.size(); ++i)
            m_length[i] = m_length[i - 1] + Distance(m_path[i - 1], m_path[i]);
    }

    // After a step, with `entered` samples posted so far; `laidDabs` when
    // the step laid any.
    void Step(const CToolBase& tool, TimePoint now, size_t entered, bool laidDabs)
    {
        // A look at a pointer standing still moves nothing; the stroke loop
        // takes many, and the trace must not slow it.
        if (entered == 0 || (!laidDabs && tool.lastInput.Position() == m_lastInput))
            return;
        m_lastInput = tool.lastInput.Position();
        m_front = Nearest(tool.lastInput.Position(), m_front, entered - 1);
        f64 frontAt = m_length[m_front];
        f64 laidAt = Along(tool.dabSamples[2].Position(), m_laidSegment, m_front);
        f64 headAt = Along(tool.CurrentHead().sample.Position(), m_headSegment, m_front);
        for (; m_taken <= m_front; ++m_taken)
            taken[m_taken] = now;
        for (; m_laid <= m_front && m_length[m_laid] <= laidAt; ++m_laid)
            laid[m_laid] = now;
        for (; m_headed <= m_front && m_length[m_headed] <= headAt; ++m_headed)
            headed[m_headed] = now;
        if (laidDabs)
            trail.push_back(frontAt - headAt);
    }

    // Whether sample i's place was passed by the head during the steps
    // (the stroke's closing dabs are not steps).
    bool Headed(size_t i) const { return i < m_headed; }

    std::vector<TimePoint> taken, laid, headed;
    // The path length from the newest sample taken back to the head, after
    // each step that laid dabs.
    std::vector<f64> trail;

private:
    static f64 Distance(const CFloatPoint& a, const CFloatPoint& b)
    {
        return std::hypot(f64(a.x) - f64(b.x), f64(a.y) - f64(b.y));
    }

    // The sample nearest p among those from `from` to `to`; the path may
    // cross itself, so only forward of the last answer.
    size_t Nearest(const CFloatPoint& p, size_t from, size_t to) const
    {
        size_t best = from;
        for (size_t i = from; i <= to; ++i)
            if (Distance(p, m_path[i]) < Distance(p, m_path[best]))
                best = i;
        return best;
    }

    // The path length at p's foot on the nearest segment from `segment` up
    // to the one ending at sample `front`; moves `segment` on.
    f64 Along(const CFloatPoint& p, size_t& segment, size_t front) const
    {
        f64 best = 1e300, at = m_length[segment];
        size_t bestSegment = segment;
        size_t low = segment > 0 ? segment - 1 : 0;
        for (size_t k = low; k < front && k + 1 < m_path.size(); ++k) {
            const CFloatPoint &a = m_path[k], &b = m_path[k + 1];
            f64 dx = f64(b.x) - f64(a.x), dy = f64(b.y) - f64(a.y);
            f64 len2 = dx * dx + dy * dy;
            f64 t = len2 > 0 ? std::clamp(((f64(p.x) - a.x) * dx + (f64(p.y) - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
            f64 fx = a.x + t * dx - p.x, fy = a.y + t * dy - p.y;
            f64 d = fx * fx + fy * fy;
            if (d < best) {
                best = d;
                bestSegment = k;
                at = m_length[k] + t * std::sqrt(len2);
            }
        }
        segment = bestSegment;
        return at;
    }

    std::vector<CFloatPoint> m_path;
    std::vector<f64> m_length;
    CFloatPoint m_lastInput { -1.0e9f, -1.0e9f };
    size_t m_front { 0 }, m_laidSegment { 0 }, m_headSegment { 0 };
    size_t m_taken { 0 }, m_laid { 0 }, m_headed { 0 };
};

// The paced stroke once per iteration with tool current. With `instant`
// the pen's samples fall due on a test clock that only the stroke loop's
// yields move on (PacedPointer): what is left of each sample's time to the
// first present covering its place is what the stroke engine's own rules
// put there (the tool's thinning of samples, how far behind the newest
// sample it paints), with no painting or presenting time in it. Those cases
// report the own-position measure only.
void RunPaced(benchmark::State& state, LatencyRig& rig, vCToolServices* tool, bool instant = false)
{
    StrokePlayer stroke = LissajousStroke();
    const size_t timed = stroke.samples.size() - 1;
    StepWatchTool watch(tool);
    std::vector<f64> latencies;
    i64 unpainted = 0;
    CToolBase* painter = dynamic_cast<CToolBase*>(tool);
    i64 dabs = 0;
    Clock::duration stepTime {}, strokeTime {};
    SamplePresentLog::Figures pipeline;
    std::vector<f64> takenAfter, laidAfter, headAfter, trail;
    constexpr auto kPresentLimit = std::chrono::milliseconds(100);
    for (auto _ : state) {
        std::optional<ManualClock> clock;
        if (instant)
            clock.emplace();
        PacedPointer pointer(stroke, clock ? &*clock : nullptr);
        SamplePresentLog log(Places(stroke));
        std::vector<CFloatPoint> path = Places(stroke);
        for (CFloatPoint& p : path)
            rig.canvas.ViewToCanvas(p);
        PathTrace trace(path);
        size_t enteredCount = 0;
        rig.Watch(watch, log);
        if (instant)
            rig.root.log = nullptr;
        // The time of the steps that lay dabs, painting and rendering, for
        // the cost of a dab as the stroke lays it; the many steps that only
        // look at a pointer standing still are left out.
        Clock::time_point stepStart {};
        i32 dabsBefore = 0;
        watch.onStep = [&, begin = watch.onStep](const CFloatPoint& at) {
            begin(at);
            dabsBefore = painter ? painter->GetDabCount() : 0;
            stepStart = Clock::now();
        };
        watch.onStepEnd = [&, end = watch.onStepEnd] {
            Clock::time_point now = Clock::now();
            if (painter && painter->GetDabCount() > dabsBefore) {
                stepTime += now - stepStart;
                dabs += painter->GetDabCount() - dabsBefore;
            }
            if (painter)
                trace.Step(*painter, pointer.Now(), enteredCount, painter->GetDabCount() > dabsBefore);
            end();
        };
        std::vector<Clock::time_point> presentedAt(stroke.samples.size());
        std::vector<bool> entered(stroke.samples.size()), presented(stroke.samples.size());
        pointer.onEnter = [&](size_t i) {
            log.Enter(i, pointer.due[i]);
            entered[i] = true;
            enteredCount = i + 1;
        };
        // The position measure: the first blit, after its entry, whose
        // rectangle holds the sample's own place.
        rig.root.onShown = [&](const CIntRect& r, Clock::time_point now) {
            if (instant)
                now = pointer.Now();
            for (size_t i = 0; i < timed; ++i) {
                const StrokeSample& s = stroke.samples[i];
                i32 x = i32(std::floor(s.x)), y = i32(std::floor(s.y));
                if (!entered[i] || presented[i] || x < r.left || x >= r.right || y < r.top || y >= r.bottom)
                    continue;
                presented[i] = true;
                presentedAt[i] = now;
            }
        };
        pointer.Start();
        uintptr_t handled = 0;
        CIntPoint local(i32(stroke.samples[0].x), i32(stroke.samples[0].y));
        Clock::time_point strokeStart = Clock::now();
        rig.canvas.TrackStroke(rig.view, &handled, &local);
        strokeTime += Clock::now() - strokeStart;
        rig.root.onShown = nullptr;
        rig.Unwatch(tool);
        for (size_t i = 0; i < timed; ++i) {
            if (!presented[i] || presentedAt[i] - pointer.due[i] > kPresentLimit) {
                ++unpainted;
                continue;
            }
            latencies.push_back(std::chrono::duration<f64, std::micro>(presentedAt[i] - pointer.due[i]).count());
            if (painter && trace.Headed(i)) {
                auto after = [&](Clock::time_point t) {
                    return std::chrono::duration<f64, std::micro>(t - pointer.due[i]).count();
                };
                takenAfter.push_back(after(trace.taken[i]));
                laidAfter.push_back(after(trace.laid[i]));
                headAfter.push_back(after(trace.headed[i]));
            }
        }
        trail.insert(trail.end(), trace.trail.begin(), trace.trail.end());
        if (!instant)
            pipeline.Add(log.Collect(timed));
    }
    rig.canvas.currentTool = nullptr;
    if (dabs > 0) {
        state.counters["dabs_per_stroke"] = f64(dabs) / f64(state.iterations());
        if (!instant) {
            state.counters["step_us_per_dab"] = std::chrono::duration<f64, std::micro>(stepTime).count() / f64(dabs);
            state.counters["dab_step_share"]
                = std::chrono::duration<f64>(stepTime) / std::chrono::duration<f64>(strokeTime);
        }
    }
    i64 tiles = TilesPainted(rig);
    state.counters["tiles_painted"] = f64(tiles);
    state.counters["samples_unpainted"] = f64(unpainted);
    ReportLatencies(state, latencies);
    if (painter) {
        ReportSpread(state, "taken_", takenAfter);
        ReportSpread(state, "laid_", laidAfter);
        ReportSpread(state, "head_", headAfter);
        std::sort(trail.begin(), trail.end());
        state.counters["trail_cells_p50"] = SamplePercentile(trail, 50);
        state.counters["trail_cells_p99"] = SamplePercentile(trail, 99);
    }
    if (!instant)
        ReportPipeline(state, pipeline);
    if (tiles == 0)
        state.SkipWithError("the stroke painted nothing");
}

void BM_PenSampleToPresentPaced(benchmark::State& state)
{
    LatencyRig rig;
    RoundDabTool tool;
    tool.width = 120;
    RunPaced(state, rig, &tool);
}

void BM_PenSampleToPresentOilPaced(benchmark::State& state)
{
    LatencyRig rig;
    OilBrush oil(rig.backbone);
    if (!oil.tool) {
        state.SkipWithError("no oil brush");
        return;
    }
    RunPaced(state, rig, oil.tool);
}

// The oil brush's paced stroke with its work taking no time (RunPaced's
// instant form): the floor that the stroke engine's rules alone set under
// BM_PenSampleToPresentOilPaced.
void BM_PenSampleToPresentOilPacedRule(benchmark::State& state)
{
    LatencyRig rig;
    OilBrush oil(rig.backbone);
    if (!oil.tool) {
        state.SkipWithError("no oil brush");
        return;
    }
    RunPaced(state, rig, oil.tool, true);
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
BENCHMARK(BM_PenSampleToPresentPaced)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PenSampleToPresentOilPaced)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PenSampleToPresentOilPacedRule)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowMemcpy)->Unit(benchmark::kMicrosecond);
