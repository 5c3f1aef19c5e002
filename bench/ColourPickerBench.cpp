// The colour picker's drawing and one step of its drag, in the program's
// main root widget built from the built resources, each beside a reference
// measured in the same run:
//   - the disc at its authored size (150 × 150) drawn again with its shape
//     picture loaded once: at most 3 ms; also drawn with the shape loaded
//     each time, as a reference cairo filling the same quarter with a
//     radial gradient;
//   - the slider bar drawn again: at most 0.2 ms;
//   - one pass of the disc's drag in the lightness and saturation model
//     (the worst: the disc is drawn again): the pick, the colour set through
//     the controller and back through the root to the pane, and the root's
//     dirty area rendered: at most 5 ms.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <chrono>
#include <numbers>

#include "Interface/Panes/Colour/CColPick.h"
#include "MedianSeconds.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/CWindowBase.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "support/HeadlessInterface.h"

namespace {

using Clock = std::chrono::steady_clock;

// Passes a colour set on to the view, with its sender, as the document
// controller does; answers nothing else.
class EchoController final : public vCCmdTarget {
public:
    u32 HandleMessage(vMessageID id, vCCmdTarget* sender, i64 param, u32 isSet) override
    {
        if (id == CColPick::kColourSetMessage && isSet)
            return SendToView(id, sender, param);
        return 0;
    }
};

using BenchApp = bench_interface::InterfaceApp<EchoController, true>;

struct Started : bench_interface::HeadlessStart<BenchApp> {
    CColPick* picker { nullptr };

    Started()
    {
        if (StartApp() && app->backdrop)
            picker = app->backdrop->colourPicker;
    }
};

// cairo filling a w × w quarter disc round its bottom-right corner with a
// radial gradient.
double CairoQuarterSeconds(i32 w)
{
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, w);
    cairo_t* cr = cairo_create(target);
    double seconds = MedianSeconds([&](int i) {
        cairo_pattern_t* ramp = cairo_pattern_create_radial(w, w, 24.0, w, w, w);
        cairo_pattern_add_color_stop_rgb(ramp, 0.0, 0.5, 0.5, 0.5);
        cairo_pattern_add_color_stop_rgb(ramp, 1.0, 1.0, 0.01 * (i % 10), 0.0);
        cairo_set_source(cr, ramp);
        cairo_move_to(cr, w, w);
        cairo_arc(cr, w, w, w, std::numbers::pi, 1.5 * std::numbers::pi);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_pattern_destroy(ramp);
        cairo_surface_flush(target);
    });
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    return seconds;
}

void BM_ColourDisc(benchmark::State& state)
{
    Started started;
    if (!started.picker) {
        state.SkipWithError("the built resources did not load");
        return;
    }
    CColPick* picker = started.picker;
    const i32 w = picker->disc->GetWidth();
    double reference = CairoQuarterSeconds(w);
    // The shape loaded at every drawing, as a fresh pane would.
    double uncached = MedianSeconds([&](int) {
        delete picker->discShape;
        picker->discShape = nullptr;
        benchmark::DoNotOptimize(picker->RenderDisc());
    });
    u32 step = 0;
    auto start = Clock::now();
    for (auto _ : state) {
        picker->mode = step++ % 3;
        benchmark::DoNotOptimize(picker->RenderDisc());
    }
    double ours = std::chrono::duration<double>(Clock::now() - start).count() / double(state.iterations());
    state.counters["disc_w"] = w;
    state.counters["cairo_quarter_us"] = reference * 1e6;
    state.counters["uncached_ms"] = uncached * 1e3;
    state.counters["disc_ms"] = ours * 1e3;
}
BENCHMARK(BM_ColourDisc)->Unit(benchmark::kMicrosecond);

void BM_ColourSlider(benchmark::State& state)
{
    Started started;
    if (!started.picker) {
        state.SkipWithError("the built resources did not load");
        return;
    }
    CColPick* picker = started.picker;
    double reference = CairoQuarterSeconds(picker->sliderBar->GetHeight());
    u32 step = 0;
    auto start = Clock::now();
    for (auto _ : state) {
        picker->mode = step++ % kColourModelCount;
        benchmark::DoNotOptimize(picker->RenderSlider());
    }
    double ours = std::chrono::duration<double>(Clock::now() - start).count() / double(state.iterations());
    state.counters["slider_h"] = picker->sliderBar->GetHeight();
    state.counters["cairo_quarter_us"] = reference * 1e6;
    state.counters["slider_ms"] = ours * 1e3;
}
BENCHMARK(BM_ColourSlider)->Unit(benchmark::kMicrosecond);

void BM_ColourDiscDragPass(benchmark::State& state)
{
    Started started;
    if (!started.picker || started.picker->SetMode(kLightnessSaturationModel) != eSuccess) {
        state.SkipWithError("the built resources did not load");
        return;
    }
    CColPick* picker = started.picker;
    CDVXBackdrop* backdrop = started.app->backdrop;
    double reference = CairoQuarterSeconds(picker->disc->GetWidth());
    const i32 w = picker->disc->GetWidth();
    u32 step = 0;
    auto start = Clock::now();
    for (auto _ : state) {
        // A new point each pass, round the quarter.
        const i32 k = i32(step++ % 100);
        PickOnDisc(picker->mode, CIntPoint(k, w - 1 - k / 2), w, w, picker->colour, picker->hsl);
        benchmark::DoNotOptimize(picker->SendToApp(CColPick::kColourSetMessage, picker, i64(u32(picker->colour))));
        benchmark::DoNotOptimize(backdrop->RenderDirty());
    }
    double ours = std::chrono::duration<double>(Clock::now() - start).count() / double(state.iterations());
    state.counters["cairo_quarter_us"] = reference * 1e6;
    state.counters["pass_ms"] = ours * 1e3;
}
BENCHMARK(BM_ColourDiscDragPass)->Unit(benchmark::kMicrosecond);

}
