#pragma once

// The stroke latency benchmark's timing of a stroke fed a sample at a time:
// what the window draws through each frame (FrameWatch), and one stroke's
// samples through the window, each put once the last was presented.

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "LatencyWindow.h"
#include "Vorlik/Platform/Backends/vWindowGtk.h"
#include "Vorlik/Platform/vInputRouter.h"

namespace GtkLatency {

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

inline f64 Micro(Clock::duration d)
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

}
