#pragma once

// The stroke latency benchmark's window: the pen stroke and its synthetic
// GDK events, and the painting in a main window of its own whose root tells
// a log what it is asked to redraw.

#include <gtk/gtk.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Document/Render/CVL3Renderer.h"
#include "support/document/RecordingBackbone.h"
#include "support/document/RoundDabTool.h"
#include "support/document/SamplePresentLog.h"
#include "support/document/StepWatchTool.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/App/CAppMac.h"
#include "Vorlik/Platform/Backends/vGdkInput.h"
#include "Vorlik/Widgets/CBackdrop.h"

namespace GtkLatency {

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
inline std::vector<PenSample> LissajousStroke()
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
inline void PenLayout(GdkDevice*, vDeviceLayout& layout)
{
    layout.kind = eDeviceKind::kPen;
    const GdkAxisUse axes[] = { GDK_AXIS_X, GDK_AXIS_Y, GDK_AXIS_PRESSURE, GDK_AXIS_XTILT, GDK_AXIS_YTILT };
    layout.axisCount = 5;
    for (int i = 0; i < 5; ++i)
        layout.axes[i] = axes[i];
}

// A synthetic GDK pen event for one sample, with pressure, on the
// window's content area (whose coordinates the presents use too).
inline GdkEvent* MakePenEvent(GtkWidget* area, const PenSample& s)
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

inline CWidget* PlaceWidget(CWidget* owner, i32 x, i32 y, i32 w, i32 h)
{
    CWidget* widget = new CWidget;
    widget->SetPosition(x, y, 0);
    widget->SetSize(w, h, 0);
    widget->SetVisible(1, 0);
    owner->AddChild(widget, 0);
    return widget;
}

// The stroke's view places (the view lies at the content area's origin).
inline std::vector<CFloatPoint> Places(const std::vector<PenSample>& stroke)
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

}
