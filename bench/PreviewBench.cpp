// The preview canvas's sample stroke for each paint tool, as a pane shows
// it: every stroke call (begin, the ten continues, end) must stay inside the
// stroke engine's 30 ms dab budget. Each tool's longest call is reported
// beside a memcpy of the preview's display image in the same run. Tools the
// maker does not make yet are skipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "Document/Canvas/CProxyCanvas.h"
#include "Document/Render/CVL3Renderer.h"
#include "Document/Canvas/vCToolServices.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "support/document/RecordingBackbone.h"
#include "TimedTool.h"

namespace {

constexpr i32 kWidth = 90;
constexpr i32 kHeight = 130;

struct PreviewScene {
    RecordingBackbone backbone;
    CVL3Renderer renderer;
    CImWidget widget;
    CProxyCanvas canvas;
    PreviewScene()
    {
        RegisterTools();
        SetToolBackbone(&backbone);
        renderer.SetupLights();
        backbone.renderer = &renderer;
        widget.SetSize(kWidth, kHeight, 0);
        CImage* mask = new CImage(kWidth, kHeight);
        std::memset(mask->pixels, 0xFF, size_t(mask->rowBytes) * kHeight);
        widget.SetImage(mask, 0, 0);
        canvas.SetBackbone(&backbone);
        canvas.Init();
        canvas.AttachView(&widget);
    }
};

PreviewScene& Scene()
{
    static PreviewScene scene;
    return scene;
}

void BM_ToolPreview(benchmark::State& state)
{
    PreviewScene& scene = Scene();
    TimedTool tool(MakeTool(i32(state.range(0))));
    if (!tool.tool) {
        state.SkipWithError("no such tool");
        return;
    }
    scene.canvas.currentTool = &tool;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.canvas.DrawToolPreview(0));
    scene.canvas.currentTool = nullptr;
    state.counters["longest_call_ms"] = tool.longest;
    state.counters["budget_ms"] = 30;
    if (tool.longest > 30.0)
        state.SkipWithError("a stroke call took longer than the 30 ms dab budget");
}

void BM_CrayonScribble(benchmark::State& state)
{
    PreviewScene& scene = Scene();
    CImage out(kWidth, kHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.canvas.DrawCrayonPreview(CFloatPoint(80, 10), &out, nullptr));
}

// The reference: copying the display image once.
void BM_DisplayImageCopy(benchmark::State& state)
{
    PreviewScene& scene = Scene();
    CImage* image = scene.canvas.displayImage;
    std::vector<u8> copy(size_t(image->rowBytes) * image->height);
    for (auto _ : state) {
        std::memcpy(copy.data(), image->pixels, copy.size());
        benchmark::ClobberMemory();
    }
}

}

BENCHMARK(BM_DisplayImageCopy);
// Every paint tool the tool maker knows; view tools and the sampler paint
// no preview.
BENCHMARK(BM_ToolPreview)
    ->Unit(benchmark::kMillisecond)
    ->ArgName("tool")
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (i32 id = 4900; id <= 4915; ++id)
            if (id < 4909 || id > 4912)
                b->Arg(id);
    });
BENCHMARK(BM_CrayonScribble)->Unit(benchmark::kMillisecond);
