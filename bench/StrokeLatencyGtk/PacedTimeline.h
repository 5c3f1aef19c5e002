#pragma once

// The stroke latency benchmark's paced stroke: the same samples put at a
// pen's own rate, whatever the screen is doing, and what became of each.

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "StrokeTimeline.h"
#include "Tools/Base/ToolHooks.h"

namespace GtkLatency {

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

}
