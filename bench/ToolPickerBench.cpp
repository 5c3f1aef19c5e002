// One step of a drag on the tool picker's sample stroke, for each paint
// tool, in the product's headless interface with the real document
// controller: the size sent to the controller, which passes it back to the
// pane, which paints the sample again and shows the new percentage. The
// target is at most 5 ms a step. Beside it, in the same run, the longest
// single stroke call (begin, continue or end) of the same tool painting the
// same sample, timed inside the pane's own preview canvas: the part of the
// step the tool itself costs. Both in the thread's CPU time, which a machine
// busy with other work does not stretch.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/CProjectInfo.h"
#include "Document/Canvas/CProxyCanvas.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/Tools/CVL2ToolPicker.h"
#include "TimedTool.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/ToolRegistry.h"
#include "support/HeadlessInterface.h"
#include "support/TestText.h"

namespace {

i64 Address(const void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

// The product's interface from the built resources, its messages going to
// the real controller.
using BenchApp = bench_interface::InterfaceApp<CDVXBackbone>;

// The tools registered before the interface is made, which takes them.
struct ToolsRegistered {
    ToolsRegistered() { RegisterTools(); }
};

// Started once for every tool's run, with a new 320 × 240 painting shown.
struct Interface : ToolsRegistered, bench_interface::HeadlessStart<BenchApp> {
    CVL2ToolPicker* picker { nullptr };

    Interface()
    {
        if (!StartApp() || !app->backdrop || !app->controller.canvas)
            return;
        app->Enable();
        if (app->controller.canvas->AttachView(app->backdrop->canvasWidget) != eSuccess)
            return;
        CProjectInfo painting(320, 240, Utf8String("Untitled"), vCString(), nullptr);
        if (app->controller.HandleMessage(kNewPaintingMessage, app, Address(&painting), 1) != 0)
            return;
        picker = app->backdrop->toolPicker;
    }
};

Interface& Started()
{
    static Interface interface;
    return interface;
}

void BM_PreviewDragStep(benchmark::State& state)
{
    Interface& ui = Started();
    CVL2ToolPicker* picker = ui.picker;
    if (!picker || !picker->preview) {
        state.SkipWithError("the interface did not start from the built resources");
        return;
    }
    const i32 tool = i32(state.range(0));
    picker->SendToApp(kSelectToolMessage, picker, tool);
    vCToolServices* own = picker->preview->currentTool;
    // A tool whose selection never reaches the pane has no sample to time.
    if (!own || i32(own->GetToolID()) != tool) {
        state.SkipWithError(("the selection did not reach the pane, whose sample is still tool "
            + std::to_string(own ? i32(own->GetToolID()) : -1))
                                .c_str());
        return;
    }

    // The reference: the tool's stroke calls while it paints the sample.
    TimedTool timed(own, false);
    picker->preview->currentTool = &timed;
    for (int i = 0; i < 5; ++i)
        picker->preview->DrawToolPreview(0);
    picker->preview->currentTool = own;

    // Each step moves the size, so the sample and the label change.
    f32 sizes[2] = { 0.2f, 0.24f };
    int step = 0;
    const double start = TimedTool::CpuMilliseconds();
    for (auto _ : state) {
        f32 size = sizes[step++ & 1];
        benchmark::DoNotOptimize(picker->SendToApp(kToolSizeMessage, picker, Address(&size)));
    }
    const double stepMs = (TimedTool::CpuMilliseconds() - start) / double(state.iterations());
    state.counters["step_ms"] = stepMs;
    state.counters["longest_stroke_call_ms"] = timed.longest;
    state.counters["target_met"] = stepMs <= 5.0 ? 1 : 0;
}

}

// Every paint tool, as the sample stroke's own benchmark takes them: the
// view tools and the sampler paint no sample.
BENCHMARK(BM_PreviewDragStep)
    ->Unit(benchmark::kMillisecond)
    ->ArgName("tool")
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (i32 id = 4900; id <= 4915; ++id)
            if (id < 4909 || id > 4912)
                b->Arg(id);
    });
