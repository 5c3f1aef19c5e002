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

namespace {

constexpr i32 kWidth = 90;
constexpr i32 kHeight = 130;

using Clock = std::chrono::steady_clock;

// A real tool behind the tool interface, with each stroke call timed; the
// longest is kept.
class TimedTool final : public vCToolServices {
public:
    explicit TimedTool(i32 id)
        : tool(MakeTool(id))
    {
    }
    ~TimedTool() override { delete tool; }

    template<typename Call>
    u32 Time(Call call)
    {
        auto start = Clock::now();
        u32 answer = call();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        return answer;
    }
    u32 BeginStroke(CCanvas* c, CStrokeContext* t, const CStrokePoint* p) override
    {
        return Time([&] { return tool->BeginStroke(c, t, p); });
    }
    u32 ContinueStroke(CCanvas* c, CStrokeContext* t, const CStrokePoint* p, u32 f) override
    {
        return Time([&] { return tool->ContinueStroke(c, t, p, f); });
    }
    u32 EndStroke(CCanvas* c, CStrokeContext* t, const CStrokePoint* p) override
    {
        return Time([&] { return tool->EndStroke(c, t, p); });
    }

    u32 HandleMessage(vMessageID m, vCCmdTarget* s, i64 p, u32 set) override { return tool->HandleMessage(m, s, p, set); }
    u32 GetToolID() const override { return tool->GetToolID(); }
    void ResetStrokeCount() override { tool->ResetStrokeCount(); }
    void MarkDirty() override { tool->MarkDirty(); }
    void SetStrokeCount(u32 n) override { tool->SetStrokeCount(n); }
    void SetSize(f32 v) override { tool->SetSize(v); }
    f32 GetPressureResponse() const override { return tool->GetPressureResponse(); }
    void SetPressureResponse(f32 r) override { tool->SetPressureResponse(r); }
    bool IsCleanable() const override { return tool->IsCleanable(); }
    bool GetReloadOnColour() const override { return tool->GetReloadOnColour(); }
    void SetReloadOnColour(bool r) override { tool->SetReloadOnColour(r); }
    u32 GetMirrored() const override { return tool->GetMirrored(); }
    void SetMirrored(u32 m) override { tool->SetMirrored(m); }
    f32 GetPaintedLength() const override { return tool->GetPaintedLength(); }
    void SetPaintedLength(f32 l) override { tool->SetPaintedLength(l); }
    u32 GetPaintedLengthWord() const override { return tool->GetPaintedLengthWord(); }
    void SetPaintedLengthWord(u32 l) override { tool->SetPaintedLengthWord(l); }
    f32 GetProperty(u32 id) const override { return tool->GetProperty(id); }
    bool GetStrokePoint(CStrokePoint& p) const override { return tool->GetStrokePoint(p); }
    void SetStrokePoint(const CStrokePoint& p) override { tool->SetStrokePoint(p); }
    void GetRandomWords(u32* a, u32* b) const override { tool->GetRandomWords(a, b); }
    void SetRandomWords(u32 a, u32 b) override { tool->SetRandomWords(a, b); }
    void SetHeadCentres(const CFloatPoint& a, const CFloatPoint& b) override { tool->SetHeadCentres(a, b); }
    void SetTrackingStarted(u32 s) override { tool->SetTrackingStarted(s); }
    eResult SaveSettings(vCStream* s) override { return tool->SaveSettings(s); }
    eResult LoadSettings(vCStream* s) override { return tool->LoadSettings(s); }
    u32 PrepareStroke(CCanvas* c, const CStrokePoint* p) override { return tool->PrepareStroke(c, p); }

    vCToolServices* tool;
    double longest { 0 };
};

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
    TimedTool tool(i32(state.range(0)));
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
