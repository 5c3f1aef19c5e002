// The dial's disc and the text prompt's opening, started from the built
// resources, each beside a reference measured in the same run:
//   - the disc of a 50 × 50 dial drawn again, as every step of a 100 Hz
//     drag with the glow has it: at most 0.5 ms; cairo filling the same
//     anti-aliased pie sector over a disc is the reference;
//   - the text prompt's OnShowing with a question 600 pixels long, wrapped
//     into 400, and the frame nine-sliced over the pane: at most 2 ms;
//     cairo painting the frame picture's nine slices over a surface of the
//     pane's size is the reference.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "Interface/Controls/CVL2PieWidget.h"
#include "Interface/Panes/Prompts/CStringPrompt.h"
#include "MedianSeconds.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/CWindowBase.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/HeadlessInterface.h"

namespace {

using Clock = std::chrono::steady_clock;

// The program's main root widget, built from the resources with all its
// panes, in a headless window.
using BenchApp = bench_interface::InterfaceApp<bench_interface::QuietController, true>;

struct Started : bench_interface::HeadlessStart<BenchApp> {
    bool ok { false };

    Started()
    {
        ok = StartApp() && app->backdrop && app->backdrop->stringPrompt;
    }
};

void BM_DialDisc50x50(benchmark::State& state)
{
    CVL2PieWidget pie;
    pie.SetSize(50, 50, 0);
    pie.SetValue(0.6f, 0);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 50, 50);
    cairo_t* cr = cairo_create(target);
    double reference = MedianSeconds([&](int i) {
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_arc(cr, 25.0, 25.0, 23.0, 0.0, 2.0 * M_PI);
        cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
        cairo_fill(cr);
        cairo_move_to(cr, 25.0, 25.0);
        cairo_arc(cr, 25.0, 25.0, 23.0, -M_PI / 2 + 0.25, -M_PI / 2 + 0.25 + (3.0 + 0.01 * (i % 10)));
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
        cairo_fill(cr);
        cairo_surface_flush(target);
    });
    u32 step = 0;
    auto start = Clock::now();
    for (auto _ : state) {
        // The glow changes the ring's colour, which draws the disc anew.
        pie.SetRingColour(0xFF999999u + (step++ % 16) * 0x010100u, 0);
        pie.UpdateImage();
        benchmark::DoNotOptimize(pie.GetImage()->pixels);
    }
    double ours = std::chrono::duration<double>(Clock::now() - start).count() / double(state.iterations());
    state.counters["cairo_us"] = reference * 1e6;
    state.counters["disc_ms"] = ours * 1e3;
    cairo_destroy(cr);
    cairo_surface_destroy(target);
}
BENCHMARK(BM_DialDisc50x50)->Unit(benchmark::kMicrosecond);

// The frame picture straight (it is drawn over nothing), in a cairo
// surface.
cairo_surface_t* FrameSurface(const CImage* frame)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame->width, frame->height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (i32 y = 0; y < frame->height; ++y) {
        auto* out = reinterpret_cast<u32*>(data + size_t(y) * size_t(stride));
        for (i32 x = 0; x < frame->width; ++x)
            out[x] = frame->PixelRow(y)[x];
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// The picture in nine slices, corners copied and the rest repeated.
void CairoNineSlice(cairo_t* cr, cairo_surface_t* picture, i32 w, i32 h, i32 corner)
{
    const i32 xs[4] = { 0, corner, w - corner, w };
    const i32 ys[4] = { 0, corner, h - corner, h };
    const i32 sx[3] = { 0, corner, 2 * corner };
    for (i32 row = 0; row < 3; ++row) {
        for (i32 column = 0; column < 3; ++column) {
            cairo_save(cr);
            cairo_rectangle(cr, xs[column], ys[row], xs[column + 1] - xs[column], ys[row + 1] - ys[row]);
            cairo_clip(cr);
            cairo_set_source_surface(cr, picture, xs[column] - sx[column], ys[row] - sx[row]);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_restore(cr);
        }
    }
}

void BM_TextPromptShowingWrapped600(benchmark::State& state)
{
    Started started;
    if (!started.ok) {
        state.SkipWithError("the built resources did not load");
        return;
    }
    CStringPrompt* prompt = started.app->backdrop->stringPrompt;
    CTextRenderer& renderer = prompt->Label()->GetTextRenderer();
    std::string words;
    vCString question;
    while (renderer.GetTextWidth(question) < 600) {
        words += words.empty() ? "Rename" : " the layer";
        question.SetFromUtf8(words.c_str());
    }
    vCString initial;
    initial.SetFromUtf8("Layer 7");
    CStringPrompt::CStringPromptSetup setup(CStringPrompt::kNoPrompt, CIntPoint(-1, -1), initial, 0, question);
    const i64 param = i64(reinterpret_cast<intptr_t>(&setup));
    if (prompt->OnShowing(0, 0, param) != eSuccess) {
        state.SkipWithError("the prompt did not open");
        return;
    }
    const i32 w = prompt->root->GetWidth();
    const i32 h = prompt->root->GetHeight();
    CImage* frame = CImage::GetPooledFromRes(CStringPrompt::kFramePicture);
    cairo_surface_t* picture = FrameSurface(frame);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(target);
    double reference = MedianSeconds([&](int) {
        CairoNineSlice(cr, picture, w, h, frame->width / 3);
        cairo_surface_flush(target);
    });
    auto start = Clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(prompt->OnShowing(0, 0, param));
    double ours = std::chrono::duration<double>(Clock::now() - start).count() / double(state.iterations());
    state.counters["pane_w"] = w;
    state.counters["pane_h"] = h;
    state.counters["cairo_frame_us"] = reference * 1e6;
    state.counters["showing_ms"] = ours * 1e3;
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    cairo_surface_destroy(picture);
}
BENCHMARK(BM_TextPromptShowingWrapped600)->Unit(benchmark::kMicrosecond);

}
