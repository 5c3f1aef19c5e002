#pragma once

#include <cmath>

#include "support/widgets/TestRootWidget.h"
#include "Vorlik/Core/CTimeTrack.h"
#include "Vorlik/Widgets/Transitions/CTransitionWidget.h"
#include "Vorlik/Widgets/Transitions/TransitionEffects.h"

// Runs the show or hide of a pane's root widget the way a pane does: a
// transition widget in front of everything, 30 pixels larger than the root
// on each side, holding the root's picture in its from slot, its progress
// driven by a time track from the heartbeat procedure until the track
// reaches its end; then the widget goes and the root is shown or hidden.
class PaneTransitionDriver {
public:
    TestRootWidget& root;
    CWidget* pane;
    bool show;
    // 0 dissolve, 1 spin, anything else no effect (shows only).
    u32 showEffect;
    CTransitionWidget* widget { nullptr };
    bool finished { false };
    int notices { 0 };

    PaneTransitionDriver(TestRootWidget& root_, CWidget* pane_, bool show_, u32 showEffect_ = 0)
        : root(root_)
        , pane(pane_)
        , show(show_)
        , showEffect(showEffect_)
    {
    }

    eResult Start(f32 durationMs)
    {
        widget = new CTransitionWidget;
        if (show)
            widget->SetKeyDownProc(SwallowKey, widget);
        if (root.AddChild(widget, 0) != eSuccess) {
            root.DeleteChild(widget, 0);
            return FinishAtOnce();
        }
        CIntRect area = pane->rect;
        area.left -= 30;
        area.top -= 30;
        area.right += 30;
        area.bottom += 30;
        if (pane->GetParent())
            pane->GetParent()->LocalToRoot(area);
        widget->SetSize(area.Width(), area.Height(), 0);
        widget->SetPosition(area.left, area.top, 0);
        widget->effect = !show ? TransitionFade
            : showEffect == 0  ? TransitionDissolve
            : showEffect == 1  ? TransitionSpinSwap
                               : nullptr;
        widget->effectContext = 0;
        widget->progress = -1.0f;
        if (widget->SetSnapshot(pane, 0) != eSuccess) {
            if (root.DeleteChild(widget, 0) != eSuccess)
                widget->SetVisible(0, 0);
            return FinishAtOnce();
        }
        widget->SetProgress(show ? 1.0f : 0.0f, 0);
        widget->SetVisible(1, 0);
        widget->SetUserData(0, show ? 1 : 0);
        widget->SetUserObject(0,
            new CTimeTrack(show ? 1.0f : 0.0f, show ? 0.0f : 1.0f, durationMs, 0.0f, CTimeTrack::eOnce, 1));
        widget->SetHeartbeatProc(Tick, this);
        if (!show)
            pane->SetVisible(0, 0);
        return eSuccess;
    }

    // The heartbeat procedure: one frame at the track's value, and the end
    // once the value has reached it.
    static eResult Tick(void* context, CWidget*)
    {
        PaneTransitionDriver* self = static_cast<PaneTransitionDriver*>(context);
        CTransitionWidget* w = self->widget;
        CTimeTrack* track = static_cast<CTimeTrack*>(w->GetUserObject(0));
        const f32 value = track->active ? track->GetValue() : track->to;
        w->SetProgress(value, 1);
        const bool ended = self->show ? (value <= 0.0f && !std::isnan(value)) : value >= 1.0f;
        if (!ended)
            return eSuccess;
        w->effect = nullptr;
        w->effectContext = 0;
        w->progress = -1.0f;
        self->root.DeleteChild(w, 0);
        self->widget = nullptr;
        self->pane->SetVisible(self->show ? 1 : 0, 1);
        self->finished = true;
        ++self->notices;
        return eSuccess;
    }

private:
    static eResult SwallowKey(void* context, CWidget*, vHandled* handled, i32)
    {
        *handled = reinterpret_cast<vHandled>(context);
        return eSuccess;
    }

    eResult FinishAtOnce()
    {
        widget = nullptr;
        pane->SetVisible(show ? 1 : 0, 1);
        finished = true;
        ++notices;
        return eSuccess;
    }
};
