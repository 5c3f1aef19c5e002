// The main root widget's share of every stroke sample: the rounding and
// the test of the sample against the canvas areas of seven docked panes
// (OnStrokeSample), timed beside a plain loop of the same seven rectangle
// tests in the same run, and the whole stroke-sample message as the canvas
// sends it (HandleMessage with two floats, then the cursor overlay). The
// sample arrives inside the modal stroke loop for every pen event, so the
// message must stay under 5 µs and within 3 × the plain loop, and take no
// memory. Samples never fall under a pane here: every test is made.
#include <benchmark/benchmark.h>

#include <array>

#include "Interface/CDVXBackdrop.h"
#include "Interface/InterfaceMessages.h"
#include "Vorlik/Core/RoundFloat.h"
#include "support/CountingHooks.h"

namespace {

constexpr i32 kPanes = 7;
constexpr i32 kSamples = 256;

// Seven panes round the edges of a 1024 × 768 window, the canvas picker
// among them, as the docked panes sit.
const CIntRect kPaneRects[kPanes] = {
    { 0, 0, 150, 300 },
    { 874, 0, 1024, 260 },
    { 0, 560, 140, 768 },
    { 300, 700, 724, 768 },
    { 900, 400, 1024, 768 },
    { 200, 0, 800, 30 },
    { 0, 320, 40, 540 },
};

class Rig {
public:
    Rig()
    {
        root.SetSize(1024, 768, 0);
        canvas = new CWidget;
        root.AddChild(canvas, 0);
        canvas->SetSize(1024, 768, 0);
        canvas->SetVisible(1, 0);
        root.canvasWidget = canvas;
        for (i32 i = 0; i < kPanes; ++i) {
            auto* pane = new CWidget;
            pane->resourceID = i == 3 ? CDVXBackdrop::kCanvasPickerID : 100 + u32(i);
            root.AddChild(pane, 0);
            pane->SetPosition(kPaneRects[i].left, kPaneRects[i].top, 0);
            pane->SetSize(kPaneRects[i].Width(), kPaneRects[i].Height(), 0);
            pane->SetVisible(1, 0);
            root.dockedRoots.Add(pane);
        }
        root.OnStrokeBegin();
        // A spiral of samples through the free middle of the canvas.
        for (i32 i = 0; i < kSamples; ++i) {
            samples[i][0] = 512.0f + f32((i * 37) % 300) - 150.0f + 0.25f;
            samples[i][1] = 384.0f + f32((i * 53) % 240) - 120.0f + 0.5f;
        }
    }

    CDVXBackdrop root;
    CWidget* canvas { nullptr };
    std::array<std::array<f32, 2>, kSamples> samples {};
};

void BM_OnStrokeSample(benchmark::State& state)
{
    Rig rig;
    i32 i = 0;
    for (auto _ : state) {
        const auto& s = rig.samples[i++ & (kSamples - 1)];
        rig.root.OnStrokeSample(CIntPoint(RoundFloatToInt(s[0]), RoundFloatToInt(s[1])));
        benchmark::ClobberMemory();
    }
    if (rig.root.strokeHiddenRoots.count != 0)
        state.SkipWithError("a sample fell under a pane");
}
BENCHMARK(BM_OnStrokeSample);

// The same seven areas tested in a plain loop over a fixed array.
void BM_PlainRectangleTests(benchmark::State& state)
{
    Rig rig;
    std::array<CIntRect, kPanes> areas;
    for (i32 p = 0; p < kPanes; ++p)
        areas[p] = rig.root.paneCanvasAreas[p];
    i32 i = 0;
    i32 hits = 0;
    for (auto _ : state) {
        const auto& s = rig.samples[i++ & (kSamples - 1)];
        CIntPoint point(RoundFloatToInt(s[0]), RoundFloatToInt(s[1]));
        for (i32 p = kPanes - 1; p >= 0; --p)
            hits += areas[p].Contains(point);
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_PlainRectangleTests);

// The message as the canvas sends it; counts every allocation.
void BM_StrokeSampleMessage(benchmark::State& state)
{
    Rig rig;
    CountingHooks hooks;
    i32 i = 0;
    for (auto _ : state) {
        auto& s = rig.samples[i++ & (kSamples - 1)];
        rig.root.HandleMessage(kStrokeSampleViewMessage, nullptr, i64(reinterpret_cast<intptr_t>(s.data())), 1);
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = hooks.allocations + hooks.reallocations;
    if (hooks.allocations + hooks.reallocations != 0)
        state.SkipWithError("the stroke sample took memory");
}
BENCHMARK(BM_StrokeSampleMessage);

}
