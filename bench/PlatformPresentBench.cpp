// What showing the program's image costs: presenting a whole 1024 × 768
// window and a 300 × 200 scroll copy, each beside a memcpy of the same bytes,
// and one synthetic GDK pen motion event from dispatch to the stored sample.
// The window benchmarks need a display (run under xvfb-run).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Vorlik/Platform/Backends/vGdkInput.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/Backends/vWindowGtk.h"
#include "Vorlik/Platform/Backends/vWindowHeadless.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/TabletIO/CTabletState.h"

namespace {

// The GTK benchmarks share one window, made on first use and kept for the rest of the process, so
// a sink left on it would still be there for the next one. They skip themselves when the toolkit
// does not start, while the memcpy and headless ones run regardless. Whole-window runs all use the
// same generated pixels, which makes their byte rates comparable. The pen benchmark installs a
// layout reader and a sink, hands its own events to GTK, and removes both at the end.
constexpr i32 kWidth = 1024;
constexpr i32 kHeight = 768;

// A window's image: opaque, with a soft-edged pane (partial alphas) in one
// corner, as the root widget's offscreen holds.
std::vector<u32> WindowImage()
{
    std::vector<u32> image(size_t(kWidth) * size_t(kHeight));
    // The fixed seed gives every caller the same pixels in every run.
    u32 state = 17;
    for (i32 y = 0; y < kHeight; ++y) {
        for (i32 x = 0; x < kWidth; ++x) {
            state = state * 1664525u + 1013904223u;
            u32 alpha = (x < 64 && y < 64) ? (state >> 24) : 255;
            image[size_t(y) * kWidth + size_t(x)] = (alpha << 24) | (state >> 8 & 0xFFFFFF);
        }
    }
    return image;
}

vWindowGtk* SharedGtkWindow()
{
    // A failed toolkit start leaves this null, so the next caller tries again and each caller has
    // to check the result.
    static vWindowGtk* window = nullptr;
    if (!window && vPlatformGtk::InitToolkit()) {
        window = new vWindowGtk;
        window->Create(kWidth, kHeight, false);
        window->SetVisible(true);
        // Mapping completes through events, so the main loop is run here until the widget is
        // mapped. The passes do not block and stop at 200, so a window that is never mapped cannot
        // hang the run.
        for (int i = 0; i < 200 && !gtk_widget_get_mapped(window->GetContentWidget()); ++i)
            gtk_main_iteration_do(FALSE);
    }
    return window;
}

void BM_MemcpyWindow(benchmark::State& state)
{
    std::vector<u32> image = WindowImage();
    std::vector<u32> target(image.size());
    for (auto _ : state) {
        std::memcpy(target.data(), image.data(), image.size() * 4);
        // Together with the clobber below, this makes the copied bytes count as used; without them
        // the compiler could drop the memcpy.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    // 1024 × 768 × 4 = 3,145,728 bytes per iteration, the same count as the present benchmarks.
    state.SetBytesProcessed(i64(state.iterations()) * i64(image.size() * 4));
}
BENCHMARK(BM_MemcpyWindow)->Unit(benchmark::kMicrosecond);

void BM_PresentWindowGtk(benchmark::State& state)
{
    vWindowGtk* window = SharedGtkWindow();
    if (!window) {
        state.SkipWithError("no display");
        return;
    }
    std::vector<u32> image = WindowImage();
    for (auto _ : state) {
        window->Present(image.data(), kWidth, kWidth, kHeight, CIntRect(0, 0, kWidth, kHeight));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(i64(state.iterations()) * i64(image.size() * 4));
}
BENCHMARK(BM_PresentWindowGtk)->Unit(benchmark::kMicrosecond);

void BM_PresentWindowHeadless(benchmark::State& state)
{
    vWindowHeadless window;
    window.Create(kWidth, kHeight, false);
    std::vector<u32> image = WindowImage();
    for (auto _ : state) {
        window.Present(image.data(), kWidth, kWidth, kHeight, CIntRect(0, 0, kWidth, kHeight));
        // Emptied on each pass so entries cannot pile up over the iterations; the clearing is part
        // of the measured time.
        window.redrawn.clear();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(i64(state.iterations()) * i64(image.size() * 4));
}
BENCHMARK(BM_PresentWindowHeadless)->Unit(benchmark::kMicrosecond);

// The reference for a scroll copy: its bytes, as one block.
void BM_MemcpyScroll300x200(benchmark::State& state)
{
    std::vector<u32> source(300 * 200);
    std::vector<u32> target(300 * 200);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * 4);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(i64(state.iterations()) * 300 * 200 * 4);
}
BENCHMARK(BM_MemcpyScroll300x200);

void BM_ScrollCopyGtk300x200(benchmark::State& state)
{
    vWindowGtk* window = SharedGtkWindow();
    if (!window) {
        state.SkipWithError("no display");
        return;
    }
    bool down = true;
    for (auto _ : state) {
        // Alternating directions so every copy moves real pixels.
        window->CopyWithin(CIntRect(100, 100, 400, 300), down ? CIntPoint(100, 110) : CIntPoint(100, 100));
        down = !down;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(i64(state.iterations()) * 300 * 200 * 4);
}
BENCHMARK(BM_ScrollCopyGtk300x200);

// Ignores the device and reports a fixed pen layout, so the seat's ordinary pointer can stand in
// for a pen. The order must match the axes array built for each event: index 2 is pressure, there
// 0.5.
void PenLayout(GdkDevice*, vDeviceLayout& layout)
{
    layout.kind = eDeviceKind::kPen;
    const GdkAxisUse axes[] = { GDK_AXIS_X, GDK_AXIS_Y, GDK_AXIS_PRESSURE, GDK_AXIS_XTILT, GDK_AXIS_YTILT };
    layout.axisCount = 5;
    for (int i = 0; i < 5; ++i)
        layout.axes[i] = axes[i];
}

// The end of the measured path: converting the event to a pen sample and storing it both count
// towards the time.
struct StoringSink : vInputSink {
    CTabletState tablet;
    void OnInput(const vInputEvent& event) override
    {
        const vPointerSample& p = event.pointer;
        StoreTabletSample(&tablet, MakePenSample(p.localX, p.localY, p.pressure, p.tiltX, p.tiltY));
    }
};

void BM_GdkPenMotionToStoredSample(benchmark::State& state)
{
    vWindowGtk* window = SharedGtkWindow();
    if (!window) {
        state.SkipWithError("no display");
        return;
    }
    StoringSink sink;
    window->SetSink(&sink);
    SetDeviceLayoutReader(PenLayout);
    GdkWindow* target = gtk_widget_get_window(window->GetContentWidget());
    GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    double x = 0.0;
    for (auto _ : state) {
        // Building and freeing the event stay outside the timing, leaving the dispatch.
        state.PauseTiming();
        GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
        // gdk_event_free drops a reference on the event's window, so each event needs its own.
        event->motion.window = GDK_WINDOW(g_object_ref(target));
        // Runs 1, 2, up to 1000, then 0, so successive events always differ in position and stay
        // within the 1024 pixel width.
        x = x < 1000.0 ? x + 1.0 : 0.0;
        event->motion.x = x;
        event->motion.y = 300.0;
        event->motion.x_root = x;
        event->motion.y_root = 300.0;
        const double axes[] = { x, 300.0, 0.5, 0.25, -0.25 };
        // gdk_event_free also frees the axes, so they must be a GLib heap copy, not the local
        // array.
        event->motion.axes = static_cast<gdouble*>(g_memdup2(axes, sizeof axes));
        gdk_event_set_device(event, device);
        gdk_event_set_source_device(event, device);
        state.ResumeTiming();
        // Dispatches directly, bypassing GDK's event queue, where successive motions could be
        // merged.
        gtk_main_do_event(event);
        state.PauseTiming();
        gdk_event_free(event);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sink.tablet.sample);
    SetDeviceLayoutReader(nullptr);
    // The sink is a local and the window outlives it, so the pointer must be cleared before
    // returning.
    window->SetSink(nullptr);
}
BENCHMARK(BM_GdkPenMotionToStoredSample)->Unit(benchmark::kMicrosecond);

}
