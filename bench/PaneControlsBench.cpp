// The panes' buttons on the heartbeat and the show transition of a pane,
// started from the built resources (the free buttons' pictures), each
// beside a reference measured in the same run:
//   - a heartbeat pass over 40 idle free buttons: no redraw, at most
//     0.2 ms;
//   - a pass over 40 fading ones (each drawing a step): at most 1 ms;
//   - one fade step of a 200 × 30 free button: at most twice cairo painting
//     the highlighted picture with alpha over the normal one;
//   - one frame of a 400 × 300 pane's show transition (the dissolve over
//     the pane's picture and a 30-pixel margin, drawn and copied to the
//     window): at most 3 ms.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "Interface/Controls/CVL2FreeButton.h"
#include "Vorlik/App/CAppMac.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Resources/vCImageList.h"
#include "Vorlik/Platform/Backends/vWindowHeadless.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CMacWindow.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Transitions/CTransitionWidget.h"
#include "Vorlik/Widgets/Transitions/TransitionEffects.h"
#include "support/ManualClock.h"
#include "MedianSeconds.h"
#include "support/HeadlessInterface.h"

namespace {

constexpr i32 kButtons = 40;

// Hears the buttons and says nothing.
class Owner final : public vCCmdTarget {
};

// An application with the built resources and a window of 40 free buttons
// of 80 × 24 on a plain root.
class BenchApp final : public CApp {
public:
    Owner owner;
    std::vector<CVL2FreeButton*> buttons;

    ~BenchApp() override
    {
        for (CVL2FreeButton* button : buttons)
            delete button;
    }

    eResult InitInstance(const vCString&) override
    {
        auto* root = new CBackdrop;
        root->name.Set("Pane controls bench");
        for (i32 i = 0; i < kButtons; ++i) {
            auto* widget = new CImWidget;
            widget->SetPosition(20 + (i % 8) * 120, 40 + (i / 8) * 60, 0);
            widget->SetSize(80, 24, 0);
            widget->SetVisible(1, 0);
            widget->EnableEvents(eHeartbeatEvent | eLButtonEvent, 0);
            root->AddChild(widget, 0);
        }
        eResult result = CreateMainWindow(root, 0xFFFFFFFF, 6, CFloatPoint(1024.0f, 768.0f),
            CFloatPoint(-1.0f, -1.0f), nullptr, 1);
        if (result != eSuccess)
            return result;
        for (i32 i = 0; i < root->GetChildCount(); ++i) {
            auto* button = new CVL2FreeButton;
            buttons.push_back(button);
            if (eResult attached = button->Attach(root->GetChild(i), &owner, nullptr); attached != eSuccess)
                return attached;
        }
        Enable();
        return eSuccess;
    }
};

// The application started on the headless platform for the benchmark's
// time, with the pointer in an empty part of the window.
struct Started : bench_interface::HeadlessStart<BenchApp> {
    bool ok { false };

    Started()
    {
        ok = StartApp();
        if (ok)
            Host().InjectMotion(1000.0, 740.0);
    }
    vWindowHeadless& Host()
    {
        return *static_cast<vWindowHeadless*>(static_cast<CMacWindow*>(CAppBase::GetMainWindow())->GetHost());
    }
    CBackdrop& Root() { return *CAppBase::GetMainWindow()->GetRootWidget(); }
};

void BM_HeartbeatOver40IdleButtons(benchmark::State& state)
{
    Started started;
    if (!started.ok) {
        state.SkipWithError("the built resources did not load");
        return;
    }
    started.app->Heartbeat(0);
    size_t presents = started.Host().redrawn.size();
    for (auto _ : state)
        benchmark::DoNotOptimize(started.app->Heartbeat(0));
    state.counters["redraws"] = double(started.Host().redrawn.size() - presents);
}
BENCHMARK(BM_HeartbeatOver40IdleButtons)->Unit(benchmark::kMicrosecond);

// Every button fades out over and over; the test clock moves 25 ms a pass,
// so each pass draws a new step of every button and shows it.
void BM_HeartbeatOver40FadingButtons(benchmark::State& state)
{
    Started started;
    if (!started.ok) {
        state.SkipWithError("the built resources did not load");
        return;
    }
    ManualClock clock;
    size_t presents = started.Host().redrawn.size();
    auto restart = [&] {
        for (CVL2FreeButton* button : started.app->buttons) {
            auto* track = static_cast<CTimeStep*>(button->widget->GetUserObject(0));
            if (track->active)
                continue;
            track->start = track->value = 1.0f;
            track->target = 0.0f;
            track->timer.Start();
            track->active = 1;
        }
    };
    for (auto _ : state) {
        state.PauseTiming();
        clock.AdvanceMs(25);
        restart();
        state.ResumeTiming();
        benchmark::DoNotOptimize(started.app->Heartbeat(0));
    }
    state.counters["redraws_per_pass"] = double(started.Host().redrawn.size() - presents) / double(state.iterations());
}
BENCHMARK(BM_HeartbeatOver40FadingButtons)->Unit(benchmark::kMicrosecond);

using Clock = std::chrono::steady_clock;

// The two pictures premultiplied into cairo surfaces.
cairo_surface_t* Premultiplied(const CImage* image)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image->width, image->height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (i32 y = 0; y < image->height; ++y) {
        auto* out = reinterpret_cast<u32*>(data + size_t(y) * size_t(stride));
        for (i32 x = 0; x < image->width; ++x) {
            u32 p = image->PixelRow(y)[x];
            u32 a = p >> 24;
            auto premultiply = [a](u32 c) { return (c * a + 127) / 255; };
            out[x] = a << 24 | premultiply((p >> 16) & 0xFF) << 16 | premultiply((p >> 8) & 0xFF) << 8
                | premultiply(p & 0xFF);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// One fade step: the button's own picture becomes the blend of its two
// pictures at a new weight. Against cairo in the same run: the normal
// picture copied in, the highlighted one painted over it with that alpha.
void BM_FreeButtonFadeStep200x30(benchmark::State& state)
{
    Started started;
    if (!started.ok) {
        state.SkipWithError("the built resources did not load");
        return;
    }
    CVL2FreeButton* button = started.app->buttons[0];
    auto* widget = static_cast<CImWidget*>(button->widget);
    widget->SetSize(200, 30, 0);
    button->UpdateLook(0);
    vCImageList* pictures = widget->GetImageList();
    cairo_surface_t* normal = Premultiplied(pictures->images[0]);
    cairo_surface_t* lit = Premultiplied(pictures->images[1]);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 30);
    cairo_t* cr = cairo_create(target);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    double reference = MedianSeconds([&](int i) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, normal, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_surface(cr, lit, 0, 0);
        cairo_paint_with_alpha(cr, 0.05 + 0.9 * (i % 10) / 10.0);
        cairo_surface_flush(target);
    });
    int step = 0;
    auto start = Clock::now();
    for (auto _ : state) {
        widget->SetBlendedImageIndex(0, 1, 0.05f + 0.9f * f32(step % 10) / 10.0f, 0, 0);
        benchmark::DoNotOptimize(widget->GetImage()->pixels);
        ++step;
    }
    double ours = std::chrono::duration<double>(Clock::now() - start).count() / double(state.iterations());
    state.counters["cairo_us"] = reference * 1e6;
    state.counters["times_cairo"] = ours / reference;
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    cairo_surface_destroy(lit);
    cairo_surface_destroy(normal);
}
BENCHMARK(BM_FreeButtonFadeStep200x30)->Unit(benchmark::kMicrosecond);

// One frame of a 400 × 300 pane's show transition: the dissolve drawn over
// the pane's picture at a new progress, rendered into the window's image
// and shown. The reference is copying the frame's pixels once.
void BM_ShowTransitionFrame400x300(benchmark::State& state)
{
    Started started;
    if (!started.ok) {
        state.SkipWithError("the built resources did not load");
        return;
    }
    CBackdrop& root = started.Root();
    auto* pane = new CImWidget;
    pane->SetPosition(300, 200, 0);
    pane->SetSize(400, 300, 0);
    pane->SetColour(0xFF404A66, 0);
    root.AddChild(pane, 0);
    for (i32 i = 0; i < 6; ++i) {
        auto* child = new CImWidget;
        child->SetPosition(20 + i * 60, 40 + i * 30, 0);
        child->SetSize(50, 50, 0);
        child->SetColour(0xFF000000u | u32(i * 40) << 16 | 0x8080, 0);
        child->SetVisible(1, 0);
        pane->AddChild(child, 0);
    }
    auto* transition = new CTransitionWidget;
    root.AddChild(transition, 0);
    transition->SetSize(460, 360, 0);
    transition->SetPosition(270, 170, 0);
    transition->effect = TransitionDissolve;
    transition->progress = -1.0f;
    transition->SetSnapshot(pane, 0);
    transition->SetVisible(1, 0);
    transition->SetProgress(1.0f, 1);
    std::vector<u32> from(460 * 360, 0xFF336699), to(from.size());
    double reference = MedianSeconds([&](int) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
    });
    f32 p = 0.2f;
    auto start = Clock::now();
    for (auto _ : state) {
        transition->SetProgress(p, 1);
        p = p > 0.8f ? 0.2f : p + 0.01f;
    }
    double frame = std::chrono::duration<double>(Clock::now() - start).count() / double(state.iterations());
    state.counters["memcpy_us"] = reference * 1e6;
    state.counters["frame_ms"] = frame * 1e3;
}
BENCHMARK(BM_ShowTransitionFrame400x300)->Unit(benchmark::kMicrosecond);

}
