#pragma once

#include <deque>
#include <functional>
#include <set>

#include "support/document/StrokePlayer.h"
#include "Vorlik/TabletIO/CTabletState.h"
#include "Vorlik/TabletIO/PressureCurve.h"
#include "support/QuietAppServices.h"

// Stands in for the application while a modal pointer loop runs: every
// Yield takes the next recorded sample, as the platform would deliver it,
// into the pointer state and the held-button state. Positions are root
// coordinates; the test root's screen is its own coordinates. Installs
// itself as the application for its lifetime.
class ScriptedPointer final : public QuietAppServices {
public:
    ScriptedPointer()
        : m_previous(GetAppServices())
    {
        SetAppServices(this);
    }
    ~ScriptedPointer() override { SetAppServices(m_previous); }
    ScriptedPointer(const ScriptedPointer&) = delete;
    ScriptedPointer& operator=(const ScriptedPointer&) = delete;

    CTabletState state;
    std::deque<StrokeSample> pending;
    std::set<i32> keys;
    bool option { false };
    bool leftDown { false };
    bool rightDown { false };
    CIntPoint mouse;
    int yields { 0 };
    // Called at every Yield, after the next sample is applied.
    std::function<void()> onYield;

    // The first sample now, the rest one per Yield; a right-button script
    // holds the right button instead of the left.
    void Script(const StrokePlayer& player, bool rightButton = false)
    {
        pending.assign(player.samples.begin(), player.samples.end());
        m_right = rightButton;
        Next();
    }

    void Apply(const StrokeSample& s)
    {
        bool down = s.kind != eInputKind::kButtonUp;
        (m_right ? rightDown : leftDown) = down;
        mouse = CIntPoint(i32(std::lround(s.x)), i32(std::lround(s.y)));
        if (s.IsPen()) {
            StoreTabletSample(&state, MakePenSample(s.x, s.y, s.pressure, s.tiltX * 32767.0, s.tiltY * 32767.0));
            SetEraserInProximity(s.eraser ? 1 : 0);
        } else {
            StoreTabletSample(&state, MakeMouseSample(s.x, s.y));
        }
    }

    bool HasMainWindow() const override { return true; }

    CIntPoint GetMousePosition() const override { return mouse; }
    u32 IsKeyDown(i32 code) const override { return keys.count(code) ? 1 : 0; }
    u32 IsLButtonDown() const override { return leftDown; }
    u32 IsRButtonDown() const override { return rightDown; }
    u32 IsOptionDown() const override { return option; }
    CTabletState* GetTabletState() override { return &state; }
    eResult Yield() override
    {
        ++yields;
        Next();
        if (onYield)
            onYield();
        return eSuccess;
    }

private:
    void Next()
    {
        if (pending.empty()) {
            leftDown = rightDown = false;
            return;
        }
        Apply(pending.front());
        pending.pop_front();
    }

    vCAppServices* m_previous;
    bool m_right { false };
};
