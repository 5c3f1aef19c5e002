#include "Interface/Panes/Base/CVL2Pane.h"

#include <algorithm>
#include <cmath>

#include "Interface/CDVXBackdrop.h"
#include "Interface/InterfaceMessages.h"
#include "Vorlik/Core/CBackdropLocker.h"
#include "Vorlik/Core/CTimeTrack.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Widgets/Transitions/CTransitionWidget.h"
#include "Vorlik/Widgets/Transitions/TransitionEffects.h"

namespace {

// The transition widget's user word 0.
constexpr u32 kHiding = 0;
constexpr u32 kShowing = 1;

TransitionEffectProc ShowEffect(u32 which)
{
    switch (which) {
    case CVL2Pane::kShowDissolve:
        return TransitionDissolve;
    case CVL2Pane::kShowSpinSwap:
        return TransitionSpinSwap;
    default:
        return nullptr;
    }
}

void ClearEffect(CTransitionWidget* transition)
{
    transition->effect = nullptr;
    transition->effectContext = 0;
    transition->progress = -1.0f;
}

// Out of the tree, or at least out of sight when it cannot be taken out.
void DiscardTransition(CDVXBackdrop* backdrop, CTransitionWidget* transition)
{
    if (backdrop->DeleteChild(transition, 0) != eSuccess)
        transition->SetVisible(0, 0);
}

bool IsAtStart(f32 t) { return !(t > 0.0f) && !std::isnan(t); }

}

// ---- showing ----

eResult CVL2Pane::Show(u32 animate, u32 redraw, i64 param, vCCmdTarget* newOwner)
{
    if (!root)
        return eHandled;
    if (root->IsVisible())
        return eSuccess;
    if (newOwner)
        owner = newOwner;
    CDVXBackdrop* backdrop = Backdrop();
    bool animated = animate && backdrop && backdrop->transitionsOn;
    if (modal && backdrop)
        backdrop->RaiseModalCount();
    eResult answer = OnShowing(0, redraw, param);
    if (answer == eHandled)
        return eSuccess;
    if (answer != eSuccess) {
        // Nothing shows: the count and the menus go back as they were.
        if (modal && backdrop)
            backdrop->LowerModalCount();
        return answer;
    }
    KeepInsideParent();
    root->BringToFront(0);
    if (!animated)
        return ShowAtOnce(backdrop, redraw);
    return ShowAnimated(backdrop, redraw);
}

// A modal pane opens where its owner puts it (the grain picker at the
// button that opened it), which near an edge of the window would cut its
// far side off: it moves in as far as it must, its top-left corner staying
// inside when it is larger than the window. Docked panes and the ones that
// slide in from beyond an edge keep their places.
void CVL2Pane::KeepInsideParent()
{
    CWidget* parent = root->GetParent();
    if (!modal || handle || !parent)
        return;
    const CIntRect& at = root->rect;
    const i32 x = std::max(std::min(at.left, parent->GetWidth() - at.Width()), 0);
    const i32 y = std::max(std::min(at.top, parent->GetHeight() - at.Height()), 0);
    if (x != at.left || y != at.top)
        root->SetPosition(x, y, 0);
}

eResult CVL2Pane::ShowAtOnce(CDVXBackdrop* backdrop, u32 redraw)
{
    root->SetVisible(1, redraw);
    if (modal && backdrop)
        backdrop->PushModalWidget(root);
    return OnShown();
}

// The root stays hidden while the transition plays over its picture; the
// transition widget takes the keys meanwhile (all of them for a modal pane,
// whose input it holds).
eResult CVL2Pane::ShowAnimated(CDVXBackdrop* backdrop, u32 redraw)
{
    CBackdropLocker frozen(backdrop);
    CTransitionWidget* transition = StartTransition(backdrop, kShowing);
    if (!transition)
        return ShowAtOnce(backdrop, redraw);
    transition->SetProgress(1.0f, 0);
    transition->SetVisible(1, 0);
    if (modal)
        backdrop->PushModalWidgetKeepHeartbeat(transition);
    transition->SetHeartbeatProc(OnTransitionTick, this);
    return eSuccess;
}

// ---- hiding ----

eResult CVL2Pane::Hide(u32 animate, u32 redraw, i64 param)
{
    if (!root)
        return eHandled;
    if (!root->IsVisible())
        return eSuccess;
    CDVXBackdrop* backdrop = Backdrop();
    bool animated = animate && backdrop && backdrop->transitionsOn;
    if (modal && backdrop)
        backdrop->LowerModalCount();
    SendToApp(kPaneHidingMessage, this, 0);
    eResult answer = OnHiding(animated ? 1 : 0, redraw, param);
    if (answer == eHandled)
        return eSuccess;
    if (answer != eSuccess) {
        // The pane stays up, so it keeps counting and the menus stay off.
        if (modal && backdrop)
            backdrop->RaiseModalCount();
        return answer;
    }
    if (modal && backdrop)
        PopModalDownToRoot(backdrop);
    if (!animated)
        return HideAtOnce(redraw, param);
    return HideAnimated(backdrop, redraw, param);
}

void CVL2Pane::PopModalDownToRoot(CDVXBackdrop* backdrop)
{
    while (CWidget* top = backdrop->GetModalTop()) {
        backdrop->PopModalWidget();
        if (top == root)
            return;
    }
}

// Also the way out when a hide transition cannot be set up, so a prompt's
// answer still reaches its owner.
eResult CVL2Pane::HideAtOnce(u32 redraw, i64 param)
{
    root->SetVisible(0, redraw);
    eResult closed = OnClose(param);
    if (closed == eSuccess)
        return OnHidden();
    return closed == eCompleted ? eSuccess : closed;
}

// The picture fades out over the hidden root; OnHidden follows at the end.
eResult CVL2Pane::HideAnimated(CDVXBackdrop* backdrop, u32 redraw, i64 param)
{
    CTransitionWidget* transition = StartTransition(backdrop, kHiding);
    if (!transition)
        return HideAtOnce(redraw, param);
    transition->SetProgress(0.0f, 0);
    transition->SetVisible(1, 0);
    if (modal)
        backdrop->PushModalWidgetKeepHeartbeat(transition);
    transition->SetHeartbeatProc(OnTransitionTick, this);
    root->SetVisible(0, 0);
    eResult closed = OnClose(param);
    return closed == eCompleted ? eSuccess : closed;
}

// ---- the transition widget ----

CTransitionWidget* CVL2Pane::StartTransition(CDVXBackdrop* backdrop, u32 showing)
{
    auto* transition = new CTransitionWidget;
    if (!transition)
        return nullptr;
    if (showing)
        transition->SetKeyDownProc(OnTransitionKey, this);
    if (backdrop->AddChild(transition, 0) != eSuccess) {
        backdrop->RemoveChild(transition, 0);
        delete transition;
        return nullptr;
    }
    CIntRect area = root->effectArea;
    area = CIntRect(area.left - kTransitionMargin, area.top - kTransitionMargin, area.right + kTransitionMargin,
        area.bottom + kTransitionMargin);
    if (CWidget* parent = root->GetParent())
        parent->LocalToRoot(area);
    transition->SetSize(area.Width(), area.Height(), 0);
    transition->SetPosition(area.left, area.top, 0);
    transition->effect = showing ? ShowEffect(showEffect) : TransitionFade;
    transition->effectContext = 0;
    transition->progress = -1.0f;
    f32 from = showing ? 1.0f : 0.0f;
    f32 milliseconds = 1000.0f * (showing ? showSeconds : hideSeconds);
    auto* track = new CTimeTrack(from, 1.0f - from, milliseconds, 0.0f, CTimeTrack::eOnce, 1);
    if (!track || transition->SetSnapshot(root, 0) != eSuccess) {
        delete track;
        DiscardTransition(backdrop, transition);
        return nullptr;
    }
    transition->SetUserData(0, showing);
    transition->SetUserObject(0, track);
    vHeartbeatDemand::AddResting(OnTransitionTick);
    return transition;
}

// Plays the progress from the track; at the end the transition widget
// removes itself (its deletion waits until its heartbeat is over) and the
// root takes its place. Nothing of the widget, nor of the pane once its last
// hook has run, is touched afterwards: the hook may delete the pane.
eResult CVL2Pane::OnTransitionTick(void* context, CWidget* widget)
{
    auto* pane = static_cast<CVL2Pane*>(context);
    auto* transition = static_cast<CTransitionWidget*>(widget);
    auto* track = static_cast<CTimeTrack*>(transition->GetUserObject(0));
    if (!track)
        return eSuccess;
    u32 showing = u32(transition->GetUserData(0));
    f32 t = track->active ? track->GetValue() : track->to;
    transition->SetProgress(t, 1);
    if (showing == kShowing && IsAtStart(t))
        pane->FinishTransition(transition, kShowing);
    else if (showing == kHiding && t >= 1.0f)
        pane->FinishTransition(transition, kHiding);
    else
        vHeartbeatDemand::Keep();
    return eSuccess;
}

void CVL2Pane::FinishTransition(CTransitionWidget* transition, u32 showing)
{
    ClearEffect(transition);
    CDVXBackdrop* backdrop = Backdrop();
    if (!backdrop)
        return;
    if (modal && backdrop->GetModalTop() == transition)
        backdrop->PopModalWidget();
    DiscardTransition(backdrop, transition);
    if (root) {
        root->SetVisible(showing, 0);
        if (showing && modal)
            backdrop->PushModalWidget(root);
    }
    backdrop->Blit();
    if (showing)
        OnShown();
    else
        OnHidden();
}

eResult CVL2Pane::OnTransitionKey(void*, CWidget* widget, vHandled* handled, i32)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    return eSuccess;
}
