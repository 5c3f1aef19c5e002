#include "Interface/Controls/CVL2Button.h"

#include "Interface/InterfaceMessages.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Widgets/CWidget.h"

namespace {

i64 Address(void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

}

CVL2Button::CVL2Button()
    : CVL2Control(kButtonKind)
{
}

eResult CVL2Button::Setup(void*)
{
    if (widget->GetEventMask() & eLButtonEvent)
        widget->SetLButtonDownProc(OnLeftPress, this);
    if (widget->GetEventMask() & eRButtonEvent)
        widget->SetRButtonDownProc(OnRightPress, this);
    if (widget->GetOpacity() >= kOpaque)
        return eSuccess;
    normalOpacity = f32(widget->GetOpacity());
    vHeartbeatDemand::AddResting(OnHoverTick);
    MakeHoverTrack(normalOpacity, fadeInterval, 1.0f, OnHoverTick);
    return eSuccess;
}

void CVL2Button::ShowOpacity(f32 value, u32 redraw)
{
    i32 rounded = RoundFloatToInt(value);
    u32 opacity = rounded < 0 ? 0 : u32(rounded);
    if (opacity != widget->GetOpacity())
        widget->SetOpacity(opacity, redraw);
}

// Owners hear of the pointer last, so they may delete the button.
eResult CVL2Button::OnHoverTick(void* context, CWidget* target)
{
    auto* button = static_cast<CVL2Button*>(context);
    CTimeStep* track = button->HoverTrack();
    if (!track)
        return eSuccess;
    vMessageID news = 0;
    if (button->highlightMode == kFollowPointer) {
        bool over = IsRollover(target);
        if (button->hoverEnabled && over && track->target != button->hoverOpacity) {
            RetargetTrack(track, button->hoverOpacity);
            news = kButtonHoverMessage;
        } else if (!over && track->target != button->normalOpacity) {
            RetargetTrack(track, button->normalOpacity);
            news = kButtonLeftMessage;
        }
    }
    button->ShowOpacity(TrackValue(track), 1);
    if (track->active)
        vHeartbeatDemand::Keep();
    if (news)
        button->Tell(news, 0);
    return eSuccess;
}

eResult CVL2Button::SetHighlight(u32 on, u32 apply, u32 redraw)
{
    CTimeStep* track = HoverTrack();
    if (!track)
        return eSuccess;
    highlightMode = on ? kHeldHighlighted : kHeldNormal;
    JumpTrack(track, on ? hoverOpacity : normalOpacity);
    if (apply)
        ShowOpacity(track->value, redraw);
    return eSuccess;
}

eResult CVL2Button::ClearHighlight()
{
    if (HoverTrack())
        highlightMode = kFollowPointer;
    return eSuccess;
}

eResult CVL2Button::ResetHighlight()
{
    CTimeStep* track = HoverTrack();
    if (!track)
        return eSuccess;
    highlightMode = kFollowPointer;
    JumpTrack(track, normalOpacity);
    ShowOpacity(normalOpacity, 0);
    return eSuccess;
}

eResult CVL2Button::SetEnabled(u32 enable, u32 apply, u32 redraw)
{
    u32 wanted = enable ? 1 : 0;
    if (!widget || wanted == IsEnabled())
        return eSuccess;
    widget->SetActive(wanted);
    if (wanted)
        ClearHighlight();
    else
        SetHighlight(0, apply, 0);
    if (redraw)
        widget->Blit();
    return eSuccess;
}

u32 CVL2Button::IsEnabled() { return widget ? widget->IsActive() : 0; }

eResult CVL2Button::OnLeftPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint* local)
{
    return Press(static_cast<CVL2Button*>(context), pressed, handled, local, false);
}

eResult CVL2Button::OnRightPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint* local)
{
    return Press(static_cast<CVL2Button*>(context), pressed, handled, local, true);
}

eResult CVL2Button::Press(CVL2Button* button, CWidget* pressed, vHandled* handled, const CIntPoint* local, bool right)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(pressed);
    vCCmdTarget* owner = button->owner;
    if (!owner)
        return eSuccess;
    CIntPoint pressAt = local ? *local : CIntPoint();
    vMessageID press = right ? kButtonRightPressedMessage : kButtonPressedMessage;
    if (owner->HandleMessage(press, button, Address(&pressAt), 1) == eHandled)
        return eSuccess;
    CIntPoint releaseAt;
    if (HoldPress(pressed, right, releaseAt))
        owner->HandleMessage(right ? kButtonRightClickedMessage : kButtonClickedMessage, button, Address(&releaseAt), 1);
    return eSuccess;
}
