/*
 * Runs a captioned button whose look is a weighted mix of two images held in one list, entry 0
 * normal and entry 1 highlighted. Setup hooks the press, makes the hover track, then fits the
 * caption and draws the images, in that order because they are drawn at the widget's final width.
 * After that OnHoverTick drives the fade: it reads the track and calls Blend when the weight
 * differs from the one noted in the widget's user word. The highlight methods steer the same track
 * and mode, and OnPress turns a press into messages to the owner.
 */
#include "Interface/Controls/CVL2FreeButton.h"

#include <algorithm>

#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/ImageSlice.h"
#include "Vorlik/Imaging/Resources/vCImageList.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace {

i64 Address(void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

// Zero, negative and NaN weights all give 0, because converting a negative float to an unsigned
// integer is undefined. A weight of 0.5 arrives as 32500 and is stored as that.
uintptr_t DrawnWord(f32 scaled) { return scaled > 0.0f ? uintptr_t(u32(scaled)) : 0; }

}

CVL2FreeButton::CVL2FreeButton()
    : CVL2Control(kFreeButtonKind)
{
}

CImWidget* CVL2FreeButton::Surface() const
{
    // The type tag is compared before the static_cast, so a widget of another kind gives null
    // rather than a wrongly typed pointer.
    return widget && widget->GetWidgetType() == kImWidgetType ? static_cast<CImWidget*>(widget) : nullptr;
}

CTxWidget* CVL2FreeButton::Caption() const
{
    CWidget* caption = widget ? widget->FindByID(kCaptionID) : nullptr;
    return caption && caption->GetWidgetType() == kTxWidgetType ? static_cast<CTxWidget*>(caption) : nullptr;
}

eResult CVL2FreeButton::Setup(void* param)
{
    widget->SetLButtonDownProc(OnPress, this);
    if (param) {
        const u32* ids = static_cast<const u32*>(param);
        normalImageID = ids[0];
        highlightImageID = ids[1];
    }
    normalValue = 0.0f;
    // Without its track the button works, but does not fade.
    vHeartbeatDemand::AddResting(OnHoverTick);
    MakeHoverTrack(0.0f, fadeInterval, kFadeStep, OnHoverTick);
    CTxWidget* caption = Caption();
    if (!caption)
        return UpdateLook(0);
    vCString text = InterfaceString(widget->resourceID, 0);
    // An empty or missing string leaves the caption with the text it already had.
    if (!text.IsEmpty() && !IsMissingString(text))
        caption->SetText(text, 1, 0);
    FitCaption();
    return UpdateLook(0);
}

// Never narrower than the resource made it.
eResult CVL2FreeButton::FitCaption()
{
    CTxWidget* caption = Caption();
    // The caller must have checked that the caption exists. With a caption 70 wide, an 80 wide
    // widget grows to 90, while a 120 wide one stays as it is.
    i32 width = std::max(widget->GetWidth(), caption->GetWidth() + kCaptionMargin);
    if (width == widget->GetWidth())
        return eSuccess;
    return widget->SetWidth(width, 0);
}

eResult CVL2FreeButton::SetLabel(const vCString& text, u32 redraw)
{
    if (!widget)
        return eBadParameter;
    CTxWidget* caption = Caption();
    if (!caption)
        return eResNotFound;
    eResult result = caption->SetText(text, 1, 0);
    i32 before = widget->GetWidth();
    FitCaption();
    // The images were drawn for the old width, so they are made again only when it changed.
    if (widget->GetWidth() != before)
        UpdateLook(0);
    if (redraw)
        widget->Blit();
    return result;
}

eResult CVL2FreeButton::DrawPicture(CImage* into, CImage* picture) { return StretchThreeSlice(into, picture, 1, 1); }

eResult CVL2FreeButton::UpdateLook(u32 redraw)
{
    CImWidget* surface = Surface();
    CImage* normal = CImage::GetPooledFromRes(normalImageID);
    CImage* highlighted = CImage::GetPooledFromRes(highlightImageID);
    if (!surface || !normal || !highlighted)
        return eResNotFound;
    // The new list is filled completely before the surface gets it, so a failure up to then leaves
    // the old look in place.
    auto* list = new vCImageList(1);
    if (!list)
        return eCreateFailed;
    // The order fixes the list indexes: normal becomes 0 and highlighted 1, as the blend calls
    // expect.
    for (CImage* picture : { normal, highlighted }) {
        auto* drawn = new CImage(surface->GetWidth(), surface->GetHeight());
        if (!drawn || !drawn->hasPixels) {
            delete drawn;
            delete list;
            return eCreateFailed;
        }
        if (eResult result = DrawPicture(drawn, picture); result != eSuccess) {
            delete drawn;
            delete list;
            return result;
        }
        // Until Add succeeds the image still belongs to this function and must be deleted
        // separately from the list.
        if (list->Add(drawn) != eSuccess) {
            delete drawn;
            delete list;
            return eCreateFailed;
        }
    }
    if (eResult result = surface->SetImageList(list); result != eSuccess) {
        delete list;
        return result;
    }
    // From here the list is the surface's, so a failure no longer deletes it. The weight restarts
    // at 0; if the track stands at 1, the next OnHoverTick sees 0 against 65000 and blends again.
    if (eResult result = surface->SetBlendedImageIndex(0, 1, 0.0f, 1, 0); result != eSuccess)
        return result;
    // What shows now is the normal picture; the hover redraws from there.
    widget->SetUserData(kDrawnWord, 0);
    if (redraw)
        widget->Blit();
    return eSuccess;
}

void CVL2FreeButton::Blend(f32 v, u32 redraw)
{
    if (CImWidget* surface = Surface())
        surface->SetBlendedImageIndex(0, 1, v, 0, redraw);
    widget->SetUserData(kDrawnWord, DrawnWord(v * kDrawnScale));
}

// The fade turns towards the highlight when the pointer arrives (the owner
// hears of it once, last of all, so it may delete the button) and back when
// it leaves; a held highlight ignores the pointer.
eResult CVL2FreeButton::OnHoverTick(void* context, CWidget* target)
{
    auto* button = static_cast<CVL2FreeButton*>(context);
    CTimeStep* track = button->HoverTrack();
    if (!track)
        return eSuccess;
    bool arrived = false;
    bool following = button->highlightMode == kFollowPointer;
    if (following) {
        bool over = IsRollover(target);
        // Comparing the track's target, not its value, makes this true once per arrival: after the
        // retarget both sides are equal, even while the fade is still running.
        if (over && track->target != button->highlightValue) {
            RetargetTrack(track, button->highlightValue);
            arrived = true;
        } else if (!over && track->target != button->normalValue) {
            RetargetTrack(track, button->normalValue);
        }
    }
    f32 v = TrackValue(track);
    if (f32(u32(target->GetUserData(kDrawnWord))) != v * kDrawnScale)
        button->Blend(v, following ? 1 : 0);
    // A running fade needs further ticks, so it asks for the heartbeat to go on.
    if (track->active)
        vHeartbeatDemand::Keep();
    if (arrived)
        button->Tell(kButtonHoverMessage, 0);
    return eSuccess;
}

eResult CVL2FreeButton::SetHighlight(u32 on, u32 apply, u32)
{
    CTimeStep* track = HoverTrack();
    if (!track)
        return eSuccess;
    highlightMode = on ? kHeldHighlighted : kHeldNormal;
    JumpTrack(track, on ? highlightValue : normalValue);
    // Without apply only the track moves; the next OnHoverTick notices the difference and blends.
    if (apply)
        Blend(track->value, 0);
    return eSuccess;
}

eResult CVL2FreeButton::ClearHighlight()
{
    // The track is left where it stands, so OnHoverTick can fade from there to suit the pointer,
    // whereas ResetHighlight jumps straight to normal.
    if (HoverTrack())
        highlightMode = kFollowPointer;
    return eSuccess;
}

eResult CVL2FreeButton::ResetHighlight()
{
    CTimeStep* track = HoverTrack();
    if (!track)
        return eSuccess;
    highlightMode = kFollowPointer;
    JumpTrack(track, normalValue);
    Blend(0.0f, 0);
    return eSuccess;
}

eResult CVL2FreeButton::Refresh(u32 redraw) { return UpdateLook(redraw); }

eResult CVL2FreeButton::SetEnabled(u32 enable, u32 apply, u32 redraw)
{
    // Any non-zero enable becomes 1, so it can be compared with IsEnabled. A call that changes
    // nothing also skips the redraw.
    u32 wanted = enable ? 1 : 0;
    if (!widget || wanted == IsEnabled())
        return eSuccess;
    widget->SetActive(wanted);
    if (wanted) {
        widget->SetOpacity(255, 0);
        ClearHighlight();
    } else {
        widget->SetOpacity(kDisabledOpacity, 0);
        // Holding the normal look keeps the pointer from lighting a disabled button;
        // ClearHighlight lifts this on enabling.
        SetHighlight(0, apply, 0);
    }
    if (redraw)
        widget->Blit();
    return eSuccess;
}

u32 CVL2FreeButton::IsEnabled() { return widget ? widget->IsActive() : 0; }

// After the owner's answer to the click nothing of the button is touched:
// the owner may have deleted it.
eResult CVL2FreeButton::OnPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint* local)
{
    auto* button = static_cast<CVL2FreeButton*>(context);
    if (handled)
        *handled = reinterpret_cast<vHandled>(pressed);
    // Copied to a local because the click message is sent through it without reading the button
    // again.
    vCCmdTarget* owner = button->owner;
    if (!owner)
        return eSuccess;
    CIntPoint pressAt = local ? *local : CIntPoint();
    // The position is a local variable, so the owner may use its address only during the call.
    // Answering eHandled ends the press here, with no click to follow; any other answer lets
    // HoldPress go on using the pressed widget, which must therefore still exist.
    if (owner->HandleMessage(kButtonPressedMessage, button, Address(&pressAt), 1) == eHandled)
        return eSuccess;
    CIntPoint releaseAt;
    if (HoldPress(pressed, false, releaseAt))
        owner->HandleMessage(kButtonClickedMessage, button, Address(&releaseAt), 1);
    return eSuccess;
}
