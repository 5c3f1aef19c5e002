// The cursor overlay's ring, 200 view pixels across the tube's centre line,
// drawn as a lit tube into a view image, beside cairo stroking the same
// anti-aliased circle 5.5 pixels wide into a surface of the same size in
// the same run. The overlay's draw runs inside every canvas render while
// the pointer is over it, so it must stay within about 2 ms.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <cmath>

#include "Document/Canvas/CCanvas.h"
#include "Document/Render/CVL3Renderer.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/Overlay/CVL2CursorManager.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "support/document/RecordingBackbone.h"

namespace {

constexpr i32 kView = 512;
constexpr f32 kRing = 200.0f;

void BM_OverlayRing(benchmark::State& state)
{
    RegisterTools();
    CVL3Renderer renderer;
    renderer.SetupLights();
    RecordingBackbone backbone;
    backbone.renderer = &renderer;
    CCanvas canvas;
    canvas.SetBackbone(&backbone);
    CVL2CursorManager overlay;
    overlay.canvas = &canvas;
    overlay.state.toolID = kToolCrayon;
    overlay.state.radius = kRing / 0.9f;
    overlay.state.point.position = { kView / 2.0f, kView / 2.0f };
    CImage view(kView, kView);
    CImNav(&view).Fill(0xFF606060);
    for (auto _ : state) {
        overlay.DrawBrushOutline(CIntRect(0, 0, kView, kView), &view);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OverlayRing)->Unit(benchmark::kMicrosecond);

void BM_CairoRing(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kView, kView);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 0.94, 0.94, 1.0, 0.5);
    cairo_set_line_width(cr, 5.5);
    for (auto _ : state) {
        cairo_new_path(cr);
        cairo_arc(cr, kView / 2.0, kView / 2.0, kRing, 0.0, 2.0 * M_PI);
        cairo_stroke(cr);
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoRing)->Unit(benchmark::kMicrosecond);

}
