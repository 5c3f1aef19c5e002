#include "Interface/Panes/Base/CVL2Pane.h"

#include <cmath>
#include <cstdlib>

#include "Interface/CDVXBackdrop.h"
#include "Interface/InterfaceMessages.h"
#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Widgets/CWindowBase.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

namespace {

// Equal as positions: NaN differs from everything, itself included.
bool SameCoordinate(f32 a, f32 b) { return a == b; }

CWidget* MakeRoot(vPaneKind kind, u32 id)
{
    if (kind == kImWidgetType)
        return CImWidget::CreateFromRes(id);
    if (kind == kWidgetType)
        return CWidget::CreateFromRes(id);
    return nullptr;
}

f32& Coordinate(CWidget* widget, u32 axis) { return axis == 0 ? widget->axisX.position : widget->axisY.position; }

f32 Component(const CFloatPoint& p, u32 axis) { return axis == 0 ? p.x : p.y; }

// Sends a track from where it stands now (from) to `to`.
void Retarget(CTimeStep* track, f32 from, f32 to)
{
    track->start = track->value = from;
    track->target = to;
    track->timer.Start();
    track->active = 1;
}

bool IsPressMessage(vMessageID messageID)
{
    return messageID == kButtonPressedMessage || messageID == kButtonRightPressedMessage;
}

}

CDVXBackdrop* CVL2Pane::Backdrop()
{
    CWindowBase* window = CAppBase::GetMainWindow();
    return window ? static_cast<CDVXBackdrop*>(window->GetRootWidget()) : nullptr;
}

u32 CVL2Pane::HandleMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet)
{
    u32 answer = OnMessage(messageID, sender, param, isSet);
    if (answer == eHandled && !IsPressMessage(messageID))
        return eSuccess;
    return answer;
}

eResult CVL2Pane::Setup() { return eSuccess; }

u32 CVL2Pane::OnMessage(vMessageID, vCCmdTarget*, i64, u32) { return eSuccess; }

eResult CVL2Pane::OnOpenChanging(u32, u32) { return eSuccess; }

eResult CVL2Pane::OnOpenChanged(u32) { return eSuccess; }

eResult CVL2Pane::OnSlideFinished() { return eSuccess; }

u32 CVL2Pane::HasContent() { return 1; }

eResult CVL2Pane::OnShowing(u32, u32, i64) { return eSuccess; }

eResult CVL2Pane::OnHiding(u32, u32, i64) { return eSuccess; }

eResult CVL2Pane::OnClose(i64) { return eSuccess; }

eResult CVL2Pane::OnHidden() { return eSuccess; }

eResult CVL2Pane::OnShown() { return eSuccess; }

u32 CVL2Pane::IsVisible() const { return root && root->IsVisible() ? 1 : 0; }

CTimeStep* CVL2Pane::GetTrack(u32 axis) const
{
    return root && axis < 2 ? static_cast<CTimeStep*>(root->GetUserObject(axis)) : nullptr;
}

// ---- creation ----

eResult CVL2Pane::Create(vCCmdTarget* newOwner, CWidget* parent)
{
    owner = newOwner;
    if (!parent)
        parent = Backdrop();
    if (!parent)
        return eBadParameter;
    if (resourceID == kNoID)
        return eResNotFound;
    CWidget* made = MakeRoot(kind, resourceID);
    if (!made)
        return eResNotFound;
    if (eResult result = parent->AddChild(made, 0); result != eSuccess) {
        // A failed insert may have left it in the list: take it out first.
        parent->RemoveChild(made, 0);
        delete made;
        return result;
    }
    root = made;
    if (handleWidgetID != kNoID) {
        handle = root->FindByID(handleWidgetID);
        if (!handle)
            return eResNotFound;
        handle->SetLButtonDownProc(OnHandleClick, this);
    }
    vHeartbeatDemand::AddResting(OnRootEvent);
    vHeartbeatDemand::AddResting(OnSlideTick);
    root->SetHeartbeatProc(OnRootEvent, this);
    if (eResult result = MakeTracks(); result != eSuccess)
        return result;
    return Setup();
}

// One track per axis on which the two positions differ, resting at the
// present rest position; the root then follows them on its heartbeat.
eResult CVL2Pane::MakeTracks()
{
    CFloatPoint rest = RestPosition();
    bool made = false;
    for (u32 axis = 0; axis < 2; ++axis) {
        if (SameCoordinate(Component(closedPos, axis), Component(openPos, axis)))
            continue;
        f32 at = Component(rest, axis);
        CTimeStep* track = new CTimeStep(at, at, kSlideInterval, kSlideStep, 0);
        if (!track)
            return eCreateFailed;
        root->SetUserObject(axis, track);
        made = true;
    }
    if (made)
        root->SetHeartbeatProc(OnSlideTick, this);
    return eSuccess;
}

// ---- docking ----

// Only the axes that slide: along the other the pane places its root
// itself (the tool controls centre theirs and are dragged up and down).
void CVL2Pane::SetRootPosition(const CFloatPoint& at)
{
    if (GetTrack(0))
        root->axisX.position = at.x;
    if (GetTrack(1))
        root->axisY.position = at.y;
}

eResult CVL2Pane::SetOpen(u32 isOpen, u32 animate)
{
    open = isOpen;
    eResult answer = OnOpenChanging(isOpen, animate);
    if (answer == eHandled)
        return eSuccess;
    if (answer != eSuccess)
        return answer;
    if (!GetTrack(0) && !GetTrack(1))
        return eSuccess;
    OnOpenChanged(isOpen);
    CFloatPoint target = RestPosition();
    for (u32 axis = 0; axis < 2; ++axis) {
        CTimeStep* track = GetTrack(axis);
        if (!track)
            continue;
        f32 to = Component(target, axis);
        Retarget(track, animate ? Coordinate(root, axis) : to, to);
    }
    if (animate)
        return eSuccess;
    SetRootPosition(target);
    root->UpdateLayout(0);
    return eSuccess;
}

// The root follows its tracks; OnSlideFinished comes on the tick on which
// the root moves and every axis with a track lands on its target.
eResult CVL2Pane::OnSlideTick(void* context, CWidget* widget)
{
    if (eResult result = OnRootEvent(context, widget); result != eSuccess)
        return result;
    auto* pane = static_cast<CVL2Pane*>(context);
    CTimeStep* x = pane->GetTrack(0);
    CTimeStep* y = pane->GetTrack(1);
    if (!x && !y)
        return eSuccess;
    CWidget* root = pane->root;
    bool xArrived = !x;
    bool yArrived = x && !y;
    bool moved = false;
    CFloatPoint at = root->GetPosition();
    if (x) {
        f32 value = x->active ? x->GetValue() : x->value;
        xArrived = false;
        if (!SameCoordinate(value, at.x)) {
            at.x = value;
            xArrived = value == x->target;
            moved = true;
        }
    }
    if (y) {
        f32 value = y->active ? y->GetValue() : y->value;
        if (!SameCoordinate(value, at.y)) {
            at.y = value;
            if (value == y->target)
                yArrived = true;
            moved = true;
        }
    }
    if (moved || (x && x->active) || (y && y->active))
        vHeartbeatDemand::Keep();
    if (!moved)
        return eSuccess;
    pane->SetRootPosition(at);
    if (xArrived && yArrived)
        pane->OnSlideFinished();
    root->UpdateLayout(1);
    return eSuccess;
}

// The pressed look: the root moves 3 pixels out of its rest position on
// the axes that slide.
eResult CVL2Pane::PressHandle()
{
    return PlaceOffRest(open ? -f32(kHandlePressShift) : f32(kHandlePressShift));
}

eResult CVL2Pane::ReleaseHandle() { return PlaceOffRest(0.0f); }

// The root at shift from its rest position on the axes that slide.
eResult CVL2Pane::PlaceOffRest(f32 shift)
{
    if (!root)
        return eSuccess;
    bool moved = false;
    for (u32 axis = 0; axis < 2; ++axis) {
        if (!GetTrack(axis))
            continue;
        Coordinate(root, axis) = Component(RestPosition(), axis) + shift;
        moved = true;
    }
    if (moved)
        root->UpdateLayout(1);
    return eSuccess;
}

// Held until the button comes up; released over the handle or within 4
// pixels of it, the pane slides the other way (always animated), else it
// springs back.
eResult CVL2Pane::OnHandleClick(void* context, CWidget* widget, vHandled* handled, CIntPoint*)
{
    auto* pane = static_cast<CVL2Pane*>(context);
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    pane->PressHandle();
    CDVXBackdrop* backdrop = Backdrop();
    if (backdrop)
        backdrop->PushModalWidget(widget);
    vCAppServices* app = GetAppServices();
    while (app && app->IsLButtonDown())
        app->Yield();
    if (backdrop)
        backdrop->PopModalWidget();
    if (IsReleasedOverHandle(widget))
        pane->SetOpen(pane->open ? 0 : 1, 1);
    else
        pane->ReleaseHandle();
    return eSuccess;
}

void CVL2Pane::DragHandleBy(i32)
{
}

eResult CVL2Pane::TrackHandlePress(CWidget* handle, u32 axis)
{
    PressHandle();
    CDVXBackdrop* backdrop = Backdrop();
    if (backdrop)
        backdrop->PushModalWidget(handle);
    vCAppServices* app = GetAppServices();
    auto along = [axis](const CIntPoint& p) { return axis ? p.y : p.x; };
    const i32 start = app ? along(app->GetMousePosition()) : 0;
    i32 last = start;
    bool dragging = false;
    while (app && app->IsLButtonDown()) {
        app->Yield();
        const i32 now = along(app->GetMousePosition());
        if (!dragging) {
            if (std::abs(now - start) <= kHandleSlack)
                continue;
            dragging = true;
            last = now;
            continue;
        }
        if (now == last)
            continue;
        DragHandleBy(now - last);
        last = now;
    }
    if (backdrop)
        backdrop->PopModalWidget();
    if (!dragging && IsReleasedOverHandle(handle))
        return SetOpen(open ? 0 : 1, 1);
    return ReleaseHandle();
}

bool CVL2Pane::IsReleasedOverHandle(CWidget* handle)
{
    vCAppServices* app = GetAppServices();
    CIntPoint at = app ? app->GetMousePosition() : CIntPoint();
    if (CWidget* parent = handle->GetParent())
        parent->ScreenToLocal(at);
    const CIntRect& r = handle->rect;
    const CIntRect slack(r.left - kHandleSlack, r.top - kHandleSlack, r.right + kHandleSlack, r.bottom + kHandleSlack);
    return slack.Contains(at);
}

// A modal pane keeps the pointer's shape its own while it is up.
eResult CVL2Pane::OnRootEvent(void* context, CWidget*)
{
    auto* pane = static_cast<CVL2Pane*>(context);
    if (!pane->modal || !pane->IsVisible())
        return eSuccess;
    // The pointer's shape over a modal pane follows the pointer and the
    // keys, whose every event wakes the beat: the pane itself keeps none.
    if (CDVXBackdrop* backdrop = Backdrop())
        backdrop->cursorManager.UpdateCursor(pane->root, nullptr, 1);
    return eSuccess;
}
