// The canvas picker's thumbnail after a stroke: on a 3000 × 3000 painting
// of one layer shown in a 1024 × 768 test root, the oil brush at full size
// paints a 400-sample stroke (timed: the stroke's own time, its rendering
// and blits included), then the document draws what the stroke changed
// into the picker's 60 × 60 thumbnail widget, as the pane asks after a
// stroke (timed). Both happen in every iteration, one after the other, so
// both see the same load of the machine; the counter share is the
// thumbnail's time over the stroke's (the target is at most 0.10), drawn_px
// the thumbnail pixels drawn again.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>

#include "Document/Canvas/CCanvas.h"
#include "Document/Layers/CLayer.h"
#include "Document/Render/CVL3Renderer.h"
#include "support/document/LoggedRoot.h"
#include "support/document/RecordingBackbone.h"
#include "support/document/ScriptedPointer.h"
#include "support/document/StrokePlayer.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr i32 kSide = 3000;
constexpr vMessageID kThumbnailSizeMessage = 0xFF001023;
constexpr vMessageID kLayerPreviewMessage = 0xFF001024;

// A stroke of 400 samples over the shown part of the painting, shifted by
// `shift` so that each iteration paints fresh cells.
StrokePlayer Stroke(i32 shift)
{
    StrokePlayer player;
    for (int i = 0; i < 400; ++i) {
        StrokeSample s;
        s.kind = i == 0 ? eInputKind::kButtonDown : (i == 399 ? eInputKind::kButtonUp : eInputKind::kMotion);
        s.x = 512 + 380 * std::sin(i * 0.02) + (shift % 7) * 3;
        s.y = 384 + 300 * std::sin(i * 0.031 + shift * 0.1);
        s.pressure = 1.0;
        player.samples.push_back(s);
    }
    return player;
}

struct ThumbnailRig {
    LoggedRoot root { 1024, 768 };
    CWidget* view { new CWidget };
    CVL3Renderer renderer;
    RecordingBackbone backbone;
    CCanvas canvas;
    CImWidget thumbnail;
    vCToolServices* oil { nullptr };

    ThumbnailRig()
    {
        view->visible = 1;
        view->axisX.size = 1024;
        view->axisY.size = 768;
        root.AddChild(view, 0);
        renderer.SetupLights();
        backbone.renderer = &renderer;
        canvas.SetBackbone(&backbone);
        canvas.Init();
        canvas.SetSize(kSide, kSide);
        canvas.InsertLayer(0);
        canvas.AttachView(view);
        canvas.viewRect = CIntRect(-1000, -1100, 2000, 1900);
        root.RenderDirty();
        RegisterTools();
        SetToolBackbone(&backbone);
        oil = MakeTool(4900);
        if (oil)
            static_cast<CToolBase*>(oil)->SetSize(1.0f);
        canvas.currentTool = oil;
        thumbnail.SetSize(60, 60, 0);
        CIntPoint size(60, 60);
        canvas.HandleMessage(kThumbnailSizeMessage, nullptr, i64(intptr_t(&size)), 1);
        Thumbnail();
    }
    ~ThumbnailRig()
    {
        canvas.currentTool = nullptr;
        delete oil;
        SetToolBackbone(nullptr);
        CLayer::displaySize = CIntPoint();
    }

    f64 PaintStroke(i32 shift)
    {
        ScriptedPointer pointer;
        pointer.Script(Stroke(shift));
        uintptr_t handled = 0;
        CIntPoint local(512, 384);
        const Clock::time_point start = Clock::now();
        canvas.TrackStroke(view, &handled, &local);
        return std::chrono::duration<f64>(Clock::now() - start).count();
    }
    // What the pane asks after a stroke on the active layer; the area it
    // drew is kept.
    f64 Thumbnail()
    {
        CLayerImageTarget target { &thumbnail, -1, 0, {} };
        const Clock::time_point start = Clock::now();
        canvas.HandleMessage(kLayerPreviewMessage, nullptr, i64(intptr_t(&target)), 1);
        const f64 taken = std::chrono::duration<f64>(Clock::now() - start).count();
        drawn = target.drawnRect;
        return taken;
    }
    CIntRect drawn;
};

void BM_ThumbnailAfterStroke(benchmark::State& state)
{
    ThumbnailRig rig;
    if (!rig.oil) {
        state.SkipWithError("no oil brush");
        return;
    }
    f64 strokes = 0.0, thumbnails = 0.0, drawnPixels = 0.0;
    i32 shift = 0;
    for (auto _ : state) {
        strokes += rig.PaintStroke(shift++);
        const f64 taken = rig.Thumbnail();
        thumbnails += taken;
        drawnPixels += f64(rig.drawn.Width()) * f64(rig.drawn.Height());
        state.SetIterationTime(taken);
    }
    state.counters["stroke_ms"] = strokes / f64(state.iterations()) * 1e3;
    // The changed part only: fewer than the thumbnail's 3600 pixels.
    state.counters["drawn_px"] = drawnPixels / f64(state.iterations());
    state.counters["share"] = strokes > 0.0 ? thumbnails / strokes : 0.0;
}
BENCHMARK(BM_ThumbnailAfterStroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

}
