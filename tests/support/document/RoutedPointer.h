#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/TabletIO/CTabletState.h"
#include "Vorlik/TabletIO/PressureCurve.h"
#include "Vorlik/Widgets/CWidget.h"

// Stands in for the application as the real one is wired: the held
// button is the input router's, and every Yield pumps, so what arrives
// meanwhile is recorded and queued, not routed. Installs itself as the
// application for its lifetime.
class RoutedPointer final : public vCAppServices {
public:
    RoutedPointer()
        : m_previous(GetAppServices())
    {
        SetAppServices(this);
        vInputRouter::Get().Reset();
    }
    ~RoutedPointer() override
    {
        SetAppServices(m_previous);
        vInputRouter::Get().Reset();
    }
    RoutedPointer(const RoutedPointer&) = delete;
    RoutedPointer& operator=(const RoutedPointer&) = delete;

    CTabletState state;
    // Input that arrives during each Yield, one batch per Yield.
    std::deque<std::vector<vInputEvent>> arriving;
    vInputSink* sink { nullptr };
    // Called at each Yield before its batch arrives: a test moves its clock.
    std::function<void()> onYield;

    u32 GetSystemCursorVisible() const override { return 1; }
    u32 GetHeartbeatEnabled() const override { return 1; }
    void HideAllCursors() override { }
    void HideSystemCursor() override { }
    void UseSystemCursor() override { }
    void HideWidgetCursor() override { }
    void ShowWidgetCursor() override { }
    u32 IsWidgetCursorShown() override { return 0; }
    void Enable() override { }
    void Disable() override { }
    bool HasMainWindow() const override { return true; }
    u32 IsLButtonDown() const override { return vInputRouter::Get().State().IsLButtonDown(); }
    CTabletState* GetTabletState() override { return &state; }
    eResult Yield() override
    {
        vPumpScope pump;
        if (onYield)
            onYield();
        if (!arriving.empty()) {
            for (const vInputEvent& event : arriving.front())
                vInputRouter::Get().Post(sink, event);
            arriving.pop_front();
        }
        return eSuccess;
    }

private:
    vCAppServices* m_previous;
};

// A left-button event or a motion at a root point (the test root's screen
// is its own coordinates); a pen's carries its pressure.
vInputEvent PointerEvent(eInputKind kind, f64 x, f64 y, f64 pressure = -1.0)
{
    vInputEvent event;
    event.kind = kind;
    event.pointer.localX = event.pointer.screenX = x;
    event.pointer.localY = event.pointer.screenY = y;
    if (pressure >= 0.0) {
        event.pointer.hasPen = true;
        event.pointer.pressure = pressure;
    }
    if (kind != eInputKind::kMotion) {
        event.button = kButtonLeft;
        event.hostButton = 1;
    }
    return event;
}

// The window as the stroke sees it: a routed press leaves its sample in the
// pointer state and starts the stroke.
class PressSink : public vInputSink {
public:
    std::function<void(const vInputEvent&)> onPress;
    void OnInput(const vInputEvent& event) override
    {
        if (event.kind == eInputKind::kButtonDown && onPress)
            onPress(event);
    }
};

// Starts a stroke on the canvas when a routed press reaches it, from the
// press's place in the display widget (the root point less the widget's
// offset), as the window would.
inline void StartStrokeOnPress(
    PressSink& sink, RoutedPointer& routed, CCanvas& canvas, CWidget* view, CIntPoint offset, eResult& result)
{
    sink.onPress = [&routed, &canvas, view, offset, &result](const vInputEvent& event) {
        const vPointerSample& s = event.pointer;
        StoreTabletSample(&routed.state,
            s.hasPen ? MakePenSample(s.localX, s.localY, s.pressure, 0, 0) : MakeMouseSample(s.screenX, s.screenY));
        CIntPoint local(i32(s.localX) - offset.x, i32(s.localY) - offset.y);
        uintptr_t handled = 0;
        result = canvas.TrackStroke(view, &handled, &local);
    };
}
