#include "Interface/Controls/CVL2Control.h"

#include <algorithm>

#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectCutout.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

void RetargetTrack(CTimeStep* track, f32 target)
{
    track->start = track->value;
    track->target = target;
    track->timer.Start();
    track->active = 1;
}

void JumpTrack(CTimeStep* track, f32 value)
{
    track->start = track->value = track->target = value;
    track->timer.Start();
    track->active = 1;
}

f32 TrackValue(CTimeStep* track) { return track->active ? track->GetValue() : track->value; }

CVL2Control::CVL2Control(u32 controlKind)
    : kind(controlKind)
{
}

eResult CVL2Control::Attach(CWidget* target, vCCmdTarget* newOwner, void* param, u32 id)
{
    if (!target || !newOwner)
        return eResNotFound;
    widget = target;
    owner = newOwner;
    controlID = id == kNoID ? target->resourceID : id;
    return Setup(param);
}

eResult CVL2Control::AttachInto(
    vCArray<CVL2Control*>& controls, CVL2Control* control, CWidget* target, vCCmdTarget* newOwner, void* param, u32 id)
{
    if (!control)
        return eCreateFailed;
    if (eResult result = control->Attach(target, newOwner, param, id); result != eSuccess) {
        delete control;
        return result;
    }
    if (eResult result = controls.Add(control); result != eSuccess) {
        delete control;
        return result;
    }
    return eSuccess;
}

u32 CVL2Control::HandleMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet)
{
    u32 answer = OnMessage(messageID, sender, param, isSet);
    return answer == eHandled ? eSuccess : answer;
}

eResult CVL2Control::Setup(void*) { return eSuccess; }

eResult CVL2Control::UpdateLook(u32) { return eSuccess; }

eResult CVL2Control::ResetHighlight() { return eSuccess; }

eResult CVL2Control::Refresh(u32) { return eSuccess; }

eResult CVL2Control::SetHighlight(u32, u32, u32) { return eSuccess; }

eResult CVL2Control::ClearHighlight() { return eSuccess; }

eResult CVL2Control::SetEnabled(u32, u32, u32) { return eSuccess; }

u32 CVL2Control::IsWidgetActive() { return widget ? widget->IsActive() : 0; }

eResult CVL2Control::SetWidgetActive(u32 enable, u32 redraw)
{
    u32 wanted = enable ? 1 : 0;
    if (!widget || wanted == IsWidgetActive())
        return eSuccess;
    widget->SetActive(wanted);
    if (redraw)
        widget->Blit();
    return eSuccess;
}

u32 CVL2Control::IsEnabled() { return 1; }

u32 CVL2Control::OnMessage(vMessageID, vCCmdTarget*, i64, u32) { return eSuccess; }

CBackdrop* CVL2Control::BackdropOf(CWidget* pressed)
{
    CWidget* top = pressed ? pressed->GetRoot() : nullptr;
    return top && top->GetWidgetType() == kBackdropType ? static_cast<CBackdrop*>(top) : nullptr;
}

bool CVL2Control::IsRollover(CWidget* target)
{
    CBackdrop* backdrop = BackdropOf(target);
    return backdrop && backdrop->GetRollover() == target;
}

// The widget is marked in use by the routing that called its press
// callback, so it outlives the loop even if a heartbeat deletes it; it then
// has left the tree and is no longer the rollover.
bool CVL2Control::HoldPress(CWidget* pressed, bool right, CIntPoint& at)
{
    CBackdrop* backdrop = BackdropOf(pressed);
    if (backdrop)
        backdrop->PushModalWidget(pressed);
    vCAppServices* app = GetAppServices();
    while (app && (app->IsLButtonDown() || (right && app->IsRButtonDown())))
        app->Yield();
    if (backdrop)
        backdrop->PopModalWidget();
    if (!backdrop || backdrop->GetRollover() != pressed)
        return false;
    at = app ? app->GetMousePosition() : CIntPoint();
    pressed->ScreenToLocal(at);
    return true;
}

CTimeStep* CVL2Control::HoverTrack() const
{
    return widget ? static_cast<CTimeStep*>(widget->GetUserObject(0)) : nullptr;
}

bool CVL2Control::MakeHoverTrack(f32 value, f32 interval, f32 step, eResult (*tick)(void*, CWidget*))
{
    auto* track = new CTimeStep(value, value, interval, step, 1);
    if (!track)
        return false;
    // A second Setup on the same widget replaces the track, as the widget
    // itself would free it.
    delete widget->GetUserObject(0);
    widget->SetUserObject(0, track);
    widget->SetHeartbeatProc(tick, this);
    return true;
}

u32 CVL2Control::Tell(vMessageID messageID, i64 param)
{
    return owner ? owner->HandleMessage(messageID, this, param, 1) : eSuccess;
}

void CVL2Control::StampIntoPane(CWidget* disc)
{
    auto* stamp = new CWidgetEffectCutout;
    if (!stamp)
        return;
    stamp->SetColourRGB(0x000000);
    stamp->SetOffset(CIntPoint(1, 1), 0);
    stamp->SetRadiusValue(2.0f);
    stamp->opacity = 128;
    if (disc->SetEffect2(stamp, 0, 1) != eSuccess)
        delete stamp;
}

void CVL2Control::SetLabelAndWidth(CTxWidget* label, const vCString& text, i32 narrowest, u32 redraw)
{
    if (label)
        label->SetText(text, 1, 0);
    widget->SetWidth(std::max(narrowest, label ? label->GetWidth() : 0), 0);
    if (redraw)
        widget->Blit();
}
