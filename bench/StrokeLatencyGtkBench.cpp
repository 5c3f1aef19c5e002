// Pen sample to pixels on screen through the real GTK window: the same
// 400-sample stroke as the headless latency benchmark, on a 6000 × 4000
// painting shown at zoom 1 in a 1024 × 768 window, with a dab 120 cells
// wide (the test tool, then the oil brush at full size). Each sample is a
// synthetic GDK pen event with pressure, handed to GTK's dispatch from the
// main loop, so it reaches the window's input handler the way the X
// server's input does. (An event put into GDK's own queue never came out
// while the stroke loop ran nested in the heartbeat, under Xvfb.)
//
// Timed per sample, in microseconds:
// - from the moment the event goes to GTK's dispatch (and so to the
//   window's input handler) to the window's first present once the stroke
//   loop has taken the sample from the input queue, which shows what
//   painting the sample changed (p50_us, p99_us, max_us);
// - from the same moment to the end of the GTK frame that drew that
//   rectangle into the X window (shown_p50_us, shown_p99_us, shown_max_us).
// The next sample is put once the last one is presented, as the headless
// benchmark feeds its samples; a sample the tool paints nothing for (a
// brush thins samples that come too close) is given up on after 25 ms and
// counted in samples_unpainted. The *Paced cases put the same stroke at a
// pen's own rate instead (see PacedTimeline).
//
// Every case also reports the pipe_* figures (SamplePresentReport.h): each
// sample from its entry (its due time, in the paced cases) to the window's
// present of what the program dirtied while its stroke step ran.
//
// It needs an X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build-bench/bench/bench_StrokeLatencyGtkBench
// and skips with a message without one.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Document/Layers/CLayer.h"
#include "Document/Render/CVL3Renderer.h"
#include "SamplePresentReport.h"
#include "support/document/RecordingBackbone.h"
#include "support/document/RoundDabTool.h"
#include "support/document/SamplePresentLog.h"
#include "support/document/StepWatchTool.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/App/CAppMac.h"
#include "Vorlik/Platform/Backends/vGdkInput.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/Backends/vWindowGtk.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CMacWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr i32 kWidth = 1024;
constexpr i32 kHeight = 768;
constexpr i32 kSamples = 400;
// How long a sample may go without a present before it counts as one the
// tool painted nothing for.
constexpr guint kUnpaintedMs = 25;

struct PenSample {
    GdkEventType type;
    f64 x;
    f64 y;
};

// The headless benchmark's Lissajous path, in window content points.
std::vector<PenSample> LissajousStroke()
{
    std::vector<PenSample> stroke;
    for (i32 i = 0; i < kSamples; ++i) {
        GdkEventType type = i == 0 ? GDK_BUTTON_PRESS : (i == kSamples - 1 ? GDK_BUTTON_RELEASE : GDK_MOTION_NOTIFY);
        stroke.push_back({ type, 512 + 380 * std::sin(i * 0.02), 384 + 300 * std::sin(i * 0.031) });
    }
    return stroke;
}

// The virtual server's pointer has no pressure axis: the events say what
// a pen's would.
void PenLayout(GdkDevice*, vDeviceLayout& layout)
{
    layout.kind = eDeviceKind::kPen;
    const GdkAxisUse axes[] = { GDK_AXIS_X, GDK_AXIS_Y, GDK_AXIS_PRESSURE, GDK_AXIS_XTILT, GDK_AXIS_YTILT };
    layout.axisCount = 5;
    for (int i = 0; i < 5; ++i)
        layout.axes[i] = axes[i];
}

// A synthetic GDK pen event for one sample, with pressure, on the
// window's content area (whose coordinates the presents use too).
GdkEvent* MakePenEvent(GtkWidget* area, const PenSample& s)
{
    GdkWindow* window = gtk_widget_get_window(area);
    gint originX = 0;
    gint originY = 0;
    gdk_window_get_origin(window, &originX, &originY);
    const f64 axes[] = { s.x, s.y, 1.0, 0.0, 0.0 };
    auto* values = static_cast<gdouble*>(g_memdup2(axes, sizeof axes));
    GdkEvent* event = gdk_event_new(s.type);
    if (s.type == GDK_MOTION_NOTIFY) {
        event->motion.window = GDK_WINDOW(g_object_ref(window));
        event->motion.x = s.x;
        event->motion.y = s.y;
        event->motion.x_root = originX + s.x;
        event->motion.y_root = originY + s.y;
        event->motion.axes = values;
        event->motion.state = GDK_BUTTON1_MASK;
    } else {
        event->button.window = GDK_WINDOW(g_object_ref(window));
        event->button.x = s.x;
        event->button.y = s.y;
        event->button.x_root = originX + s.x;
        event->button.y_root = originY + s.y;
        event->button.axes = values;
        event->button.button = 1;
        event->button.state = s.type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
    }
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    gdk_event_set_device(event, pointer);
    gdk_event_set_source_device(event, pointer);
    return event;
}

CWidget* PlaceWidget(CWidget* owner, i32 x, i32 y, i32 w, i32 h)
{
    CWidget* widget = new CWidget;
    widget->SetPosition(x, y, 0);
    widget->SetSize(w, h, 0);
    widget->SetVisible(1, 0);
    owner->AddChild(widget, 0);
    return widget;
}

// The stroke's view places (the view lies at the content area's origin).
std::vector<CFloatPoint> Places(const std::vector<PenSample>& stroke)
{
    std::vector<CFloatPoint> places;
    for (const PenSample& s : stroke)
        places.push_back({ f32(s.x), f32(s.y) });
    return places;
}

// The window's root, telling a log what it is asked to redraw.
class WatchedBackdrop final : public CBackdrop {
public:
    SamplePresentLog* log { nullptr };

    eResult InvalidateRect(const CIntRect& local, u32 redraw) override
    {
        if (log)
            log->Dirty(local & CIntRect(0, 0, GetWidth(), GetHeight()), SamplePresentLog::Clock::now());
        return CBackdrop::InvalidateRect(local, redraw);
    }
};

// The painting in a main window of its own, with the test tool (a dab 120
// cells wide) or the oil brush at full size current.
class LatencyApp final : public CApp {
public:
    explicit LatencyApp(bool useOil)
    {
        renderer.SetupLights();
        backbone.renderer = &renderer;
        dabTool.width = 120;
        if (useOil) {
            RegisterTools();
            SetToolBackbone(&backbone);
            oil.reset(MakeTool(4900));
            if (oil)
                static_cast<CToolBase*>(oil.get())->SetSize(1.0f);
        }
        m_tool = useOil ? oil.get() : &dabTool;
        if (m_tool)
            m_watch = std::make_unique<StepWatchTool>(m_tool);
    }
    ~LatencyApp() override
    {
        canvas.currentTool = nullptr;
        if (oil)
            SetToolBackbone(nullptr);
    }
    LatencyApp(const LatencyApp&) = delete;
    LatencyApp& operator=(const LatencyApp&) = delete;

    eResult InitInstance(const vCString&) override
    {
        if (!m_tool)
            return eNotImplemented;
        auto* root = new WatchedBackdrop;
        m_root = root;
        root->name.Set("Stroke latency");
        CWidget* view = PlaceWidget(root, 0, 0, kWidth, kHeight);
        canvas.SetBackbone(&backbone);
        eResult result = canvas.Init();
        if (result == eSuccess)
            result = canvas.SetSize(6000, 4000);
        if (result == eSuccess)
            result = canvas.InsertLayer(0);
        if (result == eSuccess)
            result = canvas.AttachView(view);
        if (result != eSuccess)
            return result;
        canvas.viewRect = CIntRect(-2500, -1600, 3500, 2400);
        canvas.currentTool = m_watch.get();
        result = CreateMainWindow(root, 0xFFFFFFFF, 6, CFloatPoint(f32(kWidth), f32(kHeight)),
            CFloatPoint(-1.0f, -1.0f), nullptr, 1);
        // The program's start lets the root draw once it is all set up.
        root->EnableBlit();
        Enable();
        return result;
    }

    CVL3Renderer renderer;
    RecordingBackbone backbone;
    RoundDabTool dabTool;
    std::unique_ptr<vCToolServices> oil;
    CCanvas canvas;

    // Each stroke step and each redraw the root is asked for go to log.
    void Watch(SamplePresentLog* log)
    {
        m_root->log = log;
        if (!log) {
            m_watch->onStep = nullptr;
            m_watch->onStepEnd = nullptr;
            return;
        }
        m_watch->onStep = [log](const CFloatPoint& at) { log->BeginStep(at, SamplePresentLog::Clock::now()); };
        m_watch->onStepEnd = [log] { log->EndStep(); };
    }

private:
    vCToolServices* m_tool { nullptr };
    std::unique_ptr<StepWatchTool> m_watch;
    WatchedBackdrop* m_root { nullptr };
};

// Gathers what the window draws through each frame, in content points, and
// once the frame is in the X window marks shown (then) every presented
// sample whose rectangle a drawn one meets.
template<typename Times>
class FrameWatch {
public:
    FrameWatch(vWindowGtk& window, std::vector<Times>& samples)
        : m_samples(samples), m_area(window.GetContentWidget()), m_top(GTK_WIDGET(window.GetGtkWindow()))
    {
        m_drawHandler = g_signal_connect_after(m_top, "draw", G_CALLBACK(OnDraw), this);
        m_clock = gtk_widget_get_frame_clock(m_top);
        m_paintHandler = g_signal_connect(m_clock, "after-paint", G_CALLBACK(OnAfterPaint), this);
    }
    ~FrameWatch()
    {
        g_signal_handler_disconnect(m_clock, m_paintHandler);
        g_signal_handler_disconnect(m_top, m_drawHandler);
    }
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

private:
    static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self)
    {
        auto* watch = static_cast<FrameWatch*>(self);
        GtkAllocation at;
        gtk_widget_get_allocation(watch->m_area, &at);
        cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
        if (list->status == CAIRO_STATUS_SUCCESS) {
            for (int i = 0; i < list->num_rectangles; ++i) {
                const cairo_rectangle_t& r = list->rectangles[i];
                watch->m_drawn.push_back(CIntRect(i32(std::floor(r.x)) - at.x, i32(std::floor(r.y)) - at.y,
                    i32(std::ceil(r.x + r.width)) - at.x, i32(std::ceil(r.y + r.height)) - at.y));
            }
        } else {
            watch->m_drawn.push_back(CIntRect(0, 0, kWidth, kHeight));
        }
        cairo_rectangle_list_destroy(list);
        return FALSE;
    }

    static void OnAfterPaint(GdkFrameClock*, gpointer self)
    {
        auto* watch = static_cast<FrameWatch*>(self);
        Clock::time_point now = Clock::now();
        for (Times& t : watch->m_samples) {
            if (!t.presented || t.shown)
                continue;
            for (const CIntRect& r : watch->m_drawn) {
                if (!(r & t.rect).IsEmpty()) {
                    t.shown = true;
                    t.shownAt = now;
                    break;
                }
            }
        }
        watch->m_drawn.clear();
    }

    std::vector<Times>& m_samples;
    GtkWidget* m_area { nullptr };
    GtkWidget* m_top { nullptr };
    GdkFrameClock* m_clock { nullptr };
    gulong m_drawHandler { 0 };
    gulong m_paintHandler { 0 };
    std::vector<CIntRect> m_drawn;
};

f64 Micro(Clock::duration d)
{
    return std::chrono::duration<f64, std::micro>(d).count();
}

// One stroke's samples through the window, and when each was taken in,
// presented and shown.
class StrokeTimeline {
public:
    StrokeTimeline(vWindowGtk& window, std::vector<PenSample> stroke, SamplePresentLog& log)
        : m_window(window), m_stroke(std::move(stroke)), m_samples(m_stroke.size()), m_log(log),
          m_frames(window, m_samples)
    {
        m_area = window.GetContentWidget();
        vWindowGtk::SetPresentObserver(OnPresent, this);
    }
    ~StrokeTimeline()
    {
        CancelGiveUp();
        vWindowGtk::SetPresentObserver(nullptr, nullptr);
    }
    StrokeTimeline(const StrokeTimeline&) = delete;
    StrokeTimeline& operator=(const StrokeTimeline&) = delete;

    void Start() { Put(0); }
    // The release has been taken in.
    bool Released() const { return m_samples.back().entered; }

    // Each painted sample's wait, from its arrival to its present (or, with
    // `shown`, to the end of the frame that drew it), in microseconds.
    void Collect(std::vector<f64>& presented, std::vector<f64>& shown, i64& unpainted) const
    {
        for (size_t i = 0; i + 1 < m_samples.size(); ++i) {
            const Times& t = m_samples[i];
            if (!t.presented) {
                ++unpainted;
                continue;
            }
            presented.push_back(Micro(t.presentedAt - t.enteredAt));
            if (t.shown)
                shown.push_back(Micro(t.shownAt - t.enteredAt));
        }
    }

private:
    struct Times {
        bool entered { false };
        bool presented { false };
        bool shown { false };
        Clock::time_point enteredAt;
        Clock::time_point presentedAt;
        Clock::time_point shownAt;
        CIntRect rect;
    };

    void Put(size_t index)
    {
        m_current = index;
        m_pending = MakePenEvent(m_area, m_stroke[index]);
        g_idle_add_full(G_PRIORITY_HIGH, OnDeliver, this, nullptr);
    }

    void PutNext()
    {
        CancelGiveUp();
        if (m_current + 1 < m_stroke.size())
            Put(m_current + 1);
    }

    void CancelGiveUp()
    {
        if (m_giveUp)
            g_source_remove(m_giveUp);
        m_giveUp = 0;
    }

    // The sample goes to GTK, and through it to the window's input
    // handler, from the main loop as the X server's events do: its arrival.
    static gboolean OnDeliver(gpointer self)
    {
        auto* line = static_cast<StrokeTimeline*>(self);
        GdkEvent* event = line->m_pending;
        line->m_pending = nullptr;
        Times& t = line->m_samples[line->m_current];
        t.entered = true;
        t.enteredAt = Clock::now();
        line->m_log.Enter(line->m_current, t.enteredAt);
        if (line->m_current + 1 < line->m_stroke.size())
            line->m_giveUp = g_timeout_add(kUnpaintedMs, OnGiveUp, line);
        gtk_main_do_event(event);
        gdk_event_free(event);
        return G_SOURCE_REMOVE;
    }

    // The first present once the stroke loop has taken the sample from the
    // input queue shows what painting it changed: the loop paints a sample
    // as soon as it takes it, and presents only what it painted. (The
    // rectangle need not hold the sample's own place: a brush may paint a
    // sample behind the pointer.)
    static void OnPresent(void* self, const vWindowGtk& window, const CIntRect& rect)
    {
        auto* line = static_cast<StrokeTimeline*>(self);
        if (&window == &line->m_window)
            line->m_log.Present(rect, Clock::now());
        Times& t = line->m_samples[line->m_current];
        if (&window != &line->m_window || !t.entered || t.presented || line->m_current + 1 == line->m_stroke.size()
            || vInputRouter::Get().HasQueuedPointer())
            return;
        t.presented = true;
        t.presentedAt = Clock::now();
        t.rect = rect;
        line->PutNext();
    }

    static gboolean OnGiveUp(gpointer self)
    {
        auto* line = static_cast<StrokeTimeline*>(self);
        line->m_giveUp = 0;
        line->PutNext();
        return G_SOURCE_REMOVE;
    }

    vWindowGtk& m_window;
    GtkWidget* m_area { nullptr };
    guint m_giveUp { 0 };
    std::vector<PenSample> m_stroke;
    std::vector<Times> m_samples;
    size_t m_current { 0 };
    GdkEvent* m_pending { nullptr };
    SamplePresentLog& m_log;
    FrameWatch<Times> m_frames;
};

// The same stroke as a pen gives it: a pen reports at its own rate whatever
// the screen is doing, so each sample is due 5 ms after the one before (a
// 200 Hz tablet) and is put when due, never waiting for a present. A
// sample due while the main loop is busy (in the stroke loop's painting)
// goes to GTK as soon as the loop comes back to it, as the X server's
// queued input would; its entry is still the moment it was due, so the
// busy loop counts against it.
//
// A sample is presented by the first window present, after its entry,
// whose rectangle holds the sample's own place (the dab is 120 cells wide
// at zoom 1, so whatever paints the sample covers it); one no present
// covers within 100 ms counts in samples_unpainted. With the oil brush,
// each stroke step is watched through the tools' cursor hook: a sample the
// brush thinned out on its first look (its last taken input is not the
// sample) counts in samples_dropped, and one it never took at all in
// samples_never_taken. Slow samples (over 8 ms) are split into the wait
// for GTK to hand them over (slow_dispatch_us), the wait until the brush
// took them (slow_take_us) and from there to the present (slow_paint_us),
// as means; slow_behind is how many samples had come after a slow one by
// its present (the brush paints each sample's place only once later
// samples have shaped the path through it).
constexpr auto kPenPeriod = std::chrono::microseconds(5000);
constexpr auto kPresentLimit = std::chrono::milliseconds(100);
constexpr auto kSlow = std::chrono::milliseconds(8);

struct PacedFigures {
    std::vector<f64> presented;
    std::vector<f64> shown;
    i64 unpainted { 0 };
    i64 dropped { 0 };
    i64 neverTaken { 0 };
    i64 slow { 0 };
    i64 slowTaken { 0 };
    f64 slowDispatch { 0.0 };
    f64 slowTake { 0.0 };
    f64 slowPaint { 0.0 };
    f64 slowBehind { 0.0 };
    std::vector<f64> dispatch;
};

class PacedTimeline {
public:
    PacedTimeline(
        vWindowGtk& window, CCanvas& canvas, CToolBase* brush, std::vector<PenSample> stroke, SamplePresentLog& log)
        : m_window(window), m_canvas(canvas), m_brush(brush), m_stroke(std::move(stroke)), m_samples(m_stroke.size()),
          m_log(log), m_frames(window, m_samples)
    {
        m_area = window.GetContentWidget();
        // The events are made beforehand: making one asks the X server for
        // the window's place, which is no part of the pen's path.
        for (const PenSample& s : m_stroke)
            m_events.push_back(MakePenEvent(m_area, s));
        vWindowGtk::SetPresentObserver(OnPresent, this);
        m_previousUpdater = GetToolCursorUpdater();
        s_active = this;
        SetToolCursorUpdater(OnToolStep);
    }
    ~PacedTimeline()
    {
        SetToolCursorUpdater(m_previousUpdater);
        s_active = nullptr;
        if (m_scheduled)
            g_source_remove(m_scheduled);
        for (GdkEvent* event : m_events)
            if (event)
                gdk_event_free(event);
        vWindowGtk::SetPresentObserver(nullptr, nullptr);
    }
    PacedTimeline(const PacedTimeline&) = delete;
    PacedTimeline& operator=(const PacedTimeline&) = delete;

    void Start()
    {
        Clock::time_point start = Clock::now() + std::chrono::milliseconds(1);
        for (size_t i = 0; i < m_samples.size(); ++i)
            m_samples[i].dueAt = start + kPenPeriod * i64(i);
        Schedule(0);
    }
    bool Released() const { return m_next == m_samples.size(); }

    // The samples before the release, as the closed-loop cases count them.
    void Collect(PacedFigures& f) const
    {
        for (size_t i = 0; i + 1 < m_samples.size(); ++i) {
            const Times& t = m_samples[i];
            if (m_brush && t.looked) {
                f.dropped += t.takenOnArrival ? 0 : 1;
                f.neverTaken += t.taken ? 0 : 1;
            }
            f.dispatch.push_back(Micro(t.deliveredAt - t.dueAt));
            if (!t.presented || t.presentedAt - t.dueAt > kPresentLimit) {
                ++f.unpainted;
                continue;
            }
            f.presented.push_back(Micro(t.presentedAt - t.dueAt));
            if (t.shown)
                f.shown.push_back(Micro(t.shownAt - t.dueAt));
            if (t.presentedAt - t.dueAt <= kSlow)
                continue;
            ++f.slow;
            f.slowDispatch += Micro(t.deliveredAt - t.dueAt);
            f.slowBehind += f64(t.putBefore - i - 1);
            if (t.taken) {
                ++f.slowTaken;
                f.slowTake += Micro(t.takenAt - t.deliveredAt);
                f.slowPaint += Micro(t.presentedAt - t.takenAt);
            }
        }
    }

private:
    struct Times {
        bool entered { false };
        bool presented { false };
        bool shown { false };
        bool looked { false };
        bool takenOnArrival { false };
        bool taken { false };
        Clock::time_point dueAt;
        Clock::time_point deliveredAt;
        Clock::time_point takenAt;
        Clock::time_point presentedAt;
        Clock::time_point shownAt;
        CIntRect rect;
        // How many samples had been put when it was presented.
        size_t putBefore { 0 };
    };

    // One source at a time, ready when the sample is due: the next is set
    // up before the sample goes in, since the stroke loop may run inside
    // its delivery.
    void Schedule(size_t index)
    {
        static GSourceFuncs funcs = [] {
            GSourceFuncs f {};
            f.dispatch = [](GSource*, GSourceFunc callback, gpointer data) { return callback(data); };
            return f;
        }();
        GSource* source = g_source_new(&funcs, sizeof(GSource));
        g_source_set_priority(source, G_PRIORITY_HIGH);
        auto wait = std::chrono::duration_cast<std::chrono::microseconds>(m_samples[index].dueAt - Clock::now());
        g_source_set_ready_time(source, g_get_monotonic_time() + std::max<i64>(0, wait.count()));
        g_source_set_callback(source, OnDue, this, nullptr);
        m_scheduled = g_source_attach(source, nullptr);
        g_source_unref(source);
    }

    static gboolean OnDue(gpointer self)
    {
        auto* line = static_cast<PacedTimeline*>(self);
        line->m_scheduled = 0;
        size_t index = line->m_next++;
        if (line->m_next < line->m_samples.size())
            line->Schedule(line->m_next);
        GdkEvent* event = line->m_events[index];
        line->m_events[index] = nullptr;
        Times& t = line->m_samples[index];
        t.entered = true;
        t.deliveredAt = Clock::now();
        line->m_log.Enter(index, t.dueAt);
        gtk_main_do_event(event);
        gdk_event_free(event);
        return G_SOURCE_REMOVE;
    }

    static bool Holds(const CIntRect& r, const PenSample& s)
    {
        i32 x = i32(std::floor(s.x));
        i32 y = i32(std::floor(s.y));
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    }

    static void OnPresent(void* self, const vWindowGtk& window, const CIntRect& rect)
    {
        auto* line = static_cast<PacedTimeline*>(self);
        if (&window != &line->m_window)
            return;
        Clock::time_point now = Clock::now();
        line->m_log.Present(rect, now);
        for (size_t i = line->m_firstOpen; i < line->m_next; ++i) {
            Times& t = line->m_samples[i];
            if (t.presented || !t.entered || !Holds(rect, line->m_stroke[i]))
                continue;
            t.presented = true;
            t.presentedAt = now;
            t.rect = rect;
            t.putBefore = line->m_next;
        }
        while (line->m_firstOpen < line->m_next
            && (line->m_samples[line->m_firstOpen].presented
                || now - line->m_samples[line->m_firstOpen].dueAt > kPresentLimit))
            ++line->m_firstOpen;
    }

    // Each stroke step of the brush: the sample it looked at, found among
    // those put by its place in the view, and whether the brush took it.
    static void OnToolStep(CCanvas* canvas, const CStrokeSample* sample, u32 blit)
    {
        PacedTimeline* line = s_active;
        if (!line)
            return;
        if (line->m_previousUpdater)
            line->m_previousUpdater(canvas, sample, blit);
        if (!sample || !line->m_brush || canvas != &line->m_canvas)
            return;
        CFloatPoint at = sample->point.position;
        canvas->CanvasToView(at);
        const CFloatPoint& last = line->m_brush->lastInput.point.position;
        bool taken = last.x == sample->point.position.x && last.y == sample->point.position.y;
        for (size_t i = line->m_next; i-- > 0;) {
            const PenSample& s = line->m_stroke[i];
            if (std::fabs(s.x - at.x) > 0.75 || std::fabs(s.y - at.y) > 0.75)
                continue;
            Times& t = line->m_samples[i];
            if (!t.looked) {
                t.looked = true;
                t.takenOnArrival = taken;
            }
            if (taken && !t.taken) {
                t.taken = true;
                t.takenAt = Clock::now();
            }
            break;
        }
    }

    static inline PacedTimeline* s_active { nullptr };

    vWindowGtk& m_window;
    CCanvas& m_canvas;
    CToolBase* m_brush { nullptr };
    ToolCursorUpdater m_previousUpdater { nullptr };
    GtkWidget* m_area { nullptr };
    guint m_scheduled { 0 };
    std::vector<PenSample> m_stroke;
    std::vector<Times> m_samples;
    std::vector<GdkEvent*> m_events;
    size_t m_next { 0 };
    size_t m_firstOpen { 0 };
    SamplePresentLog& m_log;
    FrameWatch<Times> m_frames;
};

// Runs the main loop for `ms` milliseconds, or until `done` says so.
template <class Done>
bool Pump(i32 ms, Done done)
{
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        if (done())
            return true;
        gtk_main_iteration_do(FALSE);
        if (!gtk_events_pending())
            g_usleep(500);
    }
    return done();
}

f64 Percentile(const std::vector<f64>& sorted, size_t perCent)
{
    return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, sorted.size() * perCent / 100)];
}

void Report(benchmark::State& state, const char* prefix, std::vector<f64> values)
{
    std::sort(values.begin(), values.end());
    std::string p(prefix);
    state.counters[p + "p50_us"] = Percentile(values, 50);
    state.counters[p + "p99_us"] = Percentile(values, 99);
    state.counters[p + "max_us"] = values.empty() ? 0.0 : values.back();
}

// Puts the app's window up and, once per iteration, has strokeOnce(host,
// app) send a stroke through it (it answers a failure, or nullptr); *tiles
// is how many tiles the stroke left in the layer. The answer is the first
// failure.
template<typename StrokeOnce>
const char* RunInWindow(benchmark::State& state, bool useOil, i64* tiles, StrokeOnce strokeOnce)
{
    vPlatformGtk platform;
    vPlatform::Install(&platform);
    vInputRouter::Get().Reset();
    SetDeviceLayoutReader(PenLayout);
    const char* failure = nullptr;
    {
        auto app = std::make_unique<LatencyApp>(useOil);
        if (useOil && !app->oil) {
            failure = "no oil brush";
        } else if (app->CreateTabletState() != eSuccess || app->InitInstance(vCString("")) != eSuccess) {
            failure = "no window";
        } else {
            platform.StartHeartbeat(&CAppMac::HeartbeatTimerProc, app.get());
            auto* host = static_cast<vWindowGtk*>(static_cast<CMacWindow*>(CAppBase::GetMainWindow())->GetHost());
            if (!Pump(5000, [&] { return gtk_widget_get_mapped(host->GetContentWidget()) != 0; }))
                failure = "the window never came";
            Pump(300, [] { return false; });
            for (auto _ : state) {
                if (failure)
                    break;
                failure = strokeOnce(*host, *app);
            }
            CLayer* layer = app->canvas.GetLayer(0);
            *tiles = layer ? layer->cells.CountTiles() : 0;
            platform.StopHeartbeat();
        }
    }
    Pump(50, [] { return false; });
    SetDeviceLayoutReader(nullptr);
    vInputRouter::Get().Reset();
    vPlatform::Install(nullptr);
    return failure;
}

// The stroke through the window, once per iteration.
void RunStrokes(benchmark::State& state, bool useOil)
{
    std::vector<f64> presented;
    std::vector<f64> shown;
    i64 unpainted = 0;
    i64 tiles = 0;
    SamplePresentLog::Figures pipeline;
    const char* failure = RunInWindow(state, useOil, &tiles, [&](vWindowGtk& host, LatencyApp& app) {
        const char* failed = nullptr;
        SamplePresentLog log(Places(LissajousStroke()));
        app.Watch(&log);
        StrokeTimeline line(host, LissajousStroke(), log);
        line.Start();
        if (!Pump(60000, [&] { return line.Released() && app.canvas.strokeRunning == 0; }))
            failed = "the stroke never ended";
        // The last frames reach the screen.
        Pump(100, [] { return false; });
        app.Watch(nullptr);
        line.Collect(presented, shown, unpainted);
        pipeline.Add(log.Collect(kSamples - 1));
        return failed;
    });
    ReportPipeline(state, pipeline);
    state.counters["tiles_painted"] = f64(tiles);
    state.counters["samples_timed"] = f64(presented.size());
    state.counters["samples_unpainted"] = f64(unpainted);
    Report(state, "", presented);
    Report(state, "shown_", shown);
    if (failure)
        state.SkipWithError(failure);
    else if (tiles == 0)
        state.SkipWithError("the stroke painted nothing");
    else if (presented.empty())
        state.SkipWithError("no sample reached the screen");
}

// The stroke through the window at the pen's own pace, once per iteration.
void RunPacedStrokes(benchmark::State& state, bool useOil)
{
    PacedFigures figures;
    i64 tiles = 0;
    SamplePresentLog::Figures pipeline;
    const char* failure = RunInWindow(state, useOil, &tiles, [&](vWindowGtk& host, LatencyApp& app) {
        const char* failed = nullptr;
        auto* brush = useOil ? static_cast<CToolBase*>(app.oil.get()) : nullptr;
        SamplePresentLog log(Places(LissajousStroke()));
        app.Watch(&log);
        PacedTimeline line(host, app.canvas, brush, LissajousStroke(), log);
        line.Start();
        if (!Pump(60000, [&] { return line.Released() && app.canvas.strokeRunning == 0; }))
            failed = "the stroke never ended";
        // The last frames reach the screen, and the last samples have
        // their full time to be presented.
        Pump(150, [] { return false; });
        app.Watch(nullptr);
        line.Collect(figures);
        pipeline.Add(log.Collect(kSamples - 1));
        return failed;
    });
    ReportPipeline(state, pipeline);
    state.counters["tiles_painted"] = f64(tiles);
    state.counters["samples_timed"] = f64(figures.presented.size());
    state.counters["samples_unpainted"] = f64(figures.unpainted);
    if (useOil) {
        state.counters["samples_dropped"] = f64(figures.dropped);
        state.counters["samples_never_taken"] = f64(figures.neverTaken);
    }
    Report(state, "", figures.presented);
    Report(state, "shown_", figures.shown);
    Report(state, "dispatch_", figures.dispatch);
    state.counters["slow_samples"] = f64(figures.slow);
    state.counters["slow_dispatch_us"] = figures.slow ? figures.slowDispatch / f64(figures.slow) : 0.0;
    if (useOil) {
        state.counters["slow_take_us"] = figures.slowTaken ? figures.slowTake / f64(figures.slowTaken) : 0.0;
        state.counters["slow_paint_us"] = figures.slowTaken ? figures.slowPaint / f64(figures.slowTaken) : 0.0;
        state.counters["slow_behind"] = figures.slow ? figures.slowBehind / f64(figures.slow) : 0.0;
    }
    if (failure)
        state.SkipWithError(failure);
    else if (tiles == 0)
        state.SkipWithError("the stroke painted nothing");
    else if (figures.presented.empty())
        state.SkipWithError("no sample reached the screen");
}

bool HaveDisplay(benchmark::State& state)
{
    if (vPlatformGtk::InitToolkit())
        return true;
    state.SkipWithError("no display: run under xvfb-run -a -s \"-screen 0 1280x1024x24\"");
    return false;
}

void BM_PenSampleToPresentGtk(benchmark::State& state)
{
    if (!HaveDisplay(state))
        return;
    RunStrokes(state, false);
}

void BM_PenSampleToPresentGtkOil(benchmark::State& state)
{
    if (!HaveDisplay(state))
        return;
    RunStrokes(state, true);
}

void BM_PenSampleToPresentGtkPaced(benchmark::State& state)
{
    if (!HaveDisplay(state))
        return;
    RunPacedStrokes(state, false);
}

void BM_PenSampleToPresentGtkOilPaced(benchmark::State& state)
{
    if (!HaveDisplay(state))
        return;
    RunPacedStrokes(state, true);
}

// The reference in the same run: a memcpy of the window's image.
void BM_WindowMemcpy(benchmark::State& state)
{
    std::vector<u32> from(size_t(kWidth) * kHeight, 7), to(from.size());
    for (auto _ : state) {
        std::copy(from.begin(), from.end(), to.begin());
        benchmark::DoNotOptimize(to.data());
    }
}

}

BENCHMARK(BM_PenSampleToPresentGtk)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PenSampleToPresentGtkOil)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PenSampleToPresentGtkPaced)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PenSampleToPresentGtkOilPaced)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowMemcpy)->Unit(benchmark::kMicrosecond);
