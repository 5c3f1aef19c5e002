/*
 * Runs a horizontal slider whose value is read back from the thumb's position: its left edge
 * divided by the distance it can travel. Setup wires the track, obtains the shared thumb pictures,
 * adds the thumb and finishes with Layout. DragThumb and OnTrackPress turn the pointer into a
 * value, report it and move the thumb, while OnMessage lets the owner read or set it without a
 * report. A heartbeat on the thumb blends its two pictures as the pointer comes and goes.
 */
#include "Interface/Controls/CVL2Slider.h"

#include <algorithm>
#include <cmath>

#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Vorlik/Core/CBackdropLocker.h"
#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/ModalGuards.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/ImageSlice.h"
#include "Vorlik/Imaging/Resources/vCImageList.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/Shapes/CSubPixImWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace {

// The slider's kind: no code tells controls apart by it.
constexpr u32 kSliderKind = 2;

i64 Address(void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

// Drops the fraction. Zero and below give 0, since converting a negative float to an unsigned
// integer is undefined.
uintptr_t DrawnWord(f32 scaled) { return scaled > 0.0f ? uintptr_t(u32(scaled)) : 0; }

}

vCImageList* SliderThumbPictures(eResult& result)
{
    result = eSuccess;
    vCAppServices* app = GetAppServices();
    CResourcePool* pool = app ? app->GetResourcePool(kTextListPool) : nullptr;
    if (pool) {
        vCResourceObject* found = pool->FindByID(CVL2Slider::kThumbPictures);
        // The pool is searched by id alone, so the type is checked before the cast; an object of
        // another type counts as not found.
        if (found && found->type == vCImageList::kResourceType)
            return static_cast<vCImageList*>(found);
    }
    vCImageList* list = vCImageList::CreateFromRes(CVL2Slider::kThumbPictures);
    if (!list) {
        result = eResNotFound;
        return nullptr;
    }
    // The pool keeps the list for later sliders. When there is no pool or it refuses the list,
    // nothing would own it, so it is deleted and the call fails.
    if (!pool || pool->Add(list) != eSuccess) {
        delete list;
        result = eCreateFailed;
        return nullptr;
    }
    return list;
}

CVL2Slider::CVL2Slider()
    : CVL2Control(kSliderKind)
{
}

CImWidget* CVL2Slider::Track() const
{
    CWidget* track = widget ? widget->FindByID(kTrackID) : nullptr;
    return track && track->GetWidgetType() == kImWidgetType ? static_cast<CImWidget*>(track) : nullptr;
}

CTxWidget* CVL2Slider::Label() const
{
    CWidget* label = widget ? widget->FindByID(kLabelID) : nullptr;
    return label && label->GetWidgetType() == kTxWidgetType ? static_cast<CTxWidget*>(label) : nullptr;
}

eResult CVL2Slider::Setup(void* param)
{
    // A null param leaves the margin as it is.
    if (param)
        margin = *static_cast<const u32*>(param);
    CImWidget* track = Track();
    if (!track)
        return eResNotFound;
    track->SetLButtonDownProc(OnTrackPress, this);
    // A missing label is passed over here, but Layout at the end of Setup answers it with
    // eResNotFound.
    if (CTxWidget* label = Label()) {
        vCString text = InterfaceString(widget->resourceID, 0);
        if (!IsMissingString(text))
            label->SetText(text, 1, 0);
    }
    eResult result = eSuccess;
    vCImageList* pictures = SliderThumbPictures(result);
    if (!pictures)
        return result;
    if (eResult made = MakeThumb(pictures); made != eSuccess)
        return made;
    // Needs the thumb made just above. Without a track no heartbeat is set, and the slider works
    // without the hover blend.
    auto* glow = new CTimeStep(0.0f, 0.0f, kGlowInterval, kGlowStep, 1);
    if (glow) {
        thumb->SetUserObject(0, glow);
        vHeartbeatDemand::AddResting(OnThumbHover);
        thumb->SetHeartbeatProc(OnThumbHover, this);
    }
    return Layout(0);
}

eResult CVL2Slider::MakeThumb(vCImageList* pictures)
{
    auto* made = new CSubPixImWidget;
    if (!made)
        return eCreateFailed;
    CImWidget* track = Track();
    if (track->AddChild(made, 0) != eSuccess) {
        track->RemoveChild(made, 0);
        delete made;
        return eCreateFailed;
    }
    // Assigned only after the track has accepted the thumb, so a failed AddChild leaves no pointer
    // to the deleted widget.
    thumb = made;
    thumb->SetLButtonDownProc(OnThumbPress, this);
    thumb->SetVisible(1, 0);
    thumb->SetFloatPosition(0.0f, kThumbTop, 0);
    thumb->SetSize(kThumbWidth, kThumbHeight, 0);
    if (eResult result = thumb->SetImageList(pictures); result != eSuccess)
        return result;
    // Weight 0 shows the first picture alone, which matches the glow track's starting value of 0.
    return thumb->SetBlendedImageIndex(0, 1, 0.0f, 1, 0);
}

eResult CVL2Slider::Layout(u32 redraw)
{
    CImage* picture = CImage::GetPooledFromRes(kTrackPicture);
    CImWidget* track = Track();
    CTxWidget* label = Label();
    if (!picture || !track || !label)
        return eResNotFound;
    const i32 width = widget->GetWidth();
    const i32 height = picture->height;
    // The track fills what the label leaves, less a margin at both ends. With a width of 200, a
    // label ending at 60 and a margin of 10, 140 is available, the track is 120 wide and starts at
    // 70. With an empty label it is 180 wide and starts at 10.
    i32 available = width - label->rect.right;
    if (label->GetText().IsEmpty()) {
        label->SetVisible(0, 0);
        available = width;
    }
    const i32 trackWidth = std::max(available - 2 * i32(margin), 0);
    track->SetSize(trackWidth, height, 0);
    track->SetPosition(width - i32(margin) - trackWidth, widget->GetHeight() / 2 - height / 2, 0);
    CImage* surface = track->GetImage();
    // A pooled image is shared, so stretching into it would change it for its other users; the
    // track then stays as it is.
    if (!surface || surface->pooled || !surface->hasPixels)
        return eSuccess;
    if (eResult result = StretchThreeSlice(surface, picture, 1, 0); result != eSuccess)
        return result;
    return track->RefreshEffects(redraw);
}

// How many pixels the thumb's left edge can move. It is negative when the track is narrower than
// the thumb, so users test for more than 0 before dividing.
i32 CVL2Slider::Range() const
{
    CImWidget* track = Track();
    return track ? track->GetWidth() - kThumbWidth : 0;
}

// A track too short for the thumb to move has only the value 0.
f32 CVL2Slider::GetValue() const
{
    i32 range = Range();
    if (!thumb || range <= 0)
        return 0.0f;
    // The rectangle holds whole pixels, so the value moves in steps of 1 / range: a left edge of
    // 50 in a range of 200 gives 0.25.
    return f32(thumb->rect.left) / f32(range);
}

void CVL2Slider::SetValue(f32 value, u32 redraw)
{
    if (!thumb || !Track())
        return;
    i32 range = Range();
    // The value is not clamped here; 0.25 in a range of 200 puts the thumb at 50, and callers keep
    // to 0 to 1 for it to stay on the track.
    thumb->SetFloatX(range > 0 ? f32(range) * value : 0.0f, 0);
    if (redraw)
        widget->Blit();
}

u32 CVL2Slider::OnMessage(vMessageID messageID, vCCmdTarget*, i64 param, u32 isSet)
{
    if (messageID != kControlValueMessage)
        return eSuccess;
    f32* value = reinterpret_cast<f32*>(intptr_t(param));
    if (!value)
        return eBadParameter;
    if (isSet)
        SetValue(*value, 0);
    else
        *value = GetValue();
    return eSuccess;
}

void CVL2Slider::Report(f32 value)
{
    // The lock lasts for this scope, so it covers the owner's whole handling of the message.
    CBackdropLocker frozen(BackdropOf(widget));
    Tell(kControlValueChangedMessage, Address(&value));
}

eResult CVL2Slider::OnThumbPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint*)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(pressed);
    static_cast<CVL2Slider*>(context)->DragThumb();
    return eSuccess;
}

// The value follows the pointer's x at half its pace from where the press
// began, clamped to the ends; the cursors stay hidden meanwhile.
void CVL2Slider::DragThumb()
{
    vCAppServices* app = GetAppServices();
    if (!app)
        return;
    CIntPoint start = app->GetMousePosition();
    const f32 startValue = GetValue();
    // Twice the range gives the half pace: with a range of 200, moving the pointer by 100 adds
    // 0.25, which is 50 pixels of thumb.
    const f32 span = 2.0f * f32(Range());
    f32 v = startValue;
    i32 lastX = start.x;
    CHideAllCursorsGuard hidden;
    CBackdrop* backdrop = BackdropOf(thumb);
    if (backdrop)
        backdrop->PushModalWidget(thumb);
    while (app->IsLButtonDown()) {
        app->Yield();
        CIntPoint at = app->GetMousePosition();
        if (at.x == lastX)
            continue;
        // Measured from the start of the press, not from the last step, so rounding does not add
        // up. A pointer that has overshot an end has to come back the same distance before the
        // thumb moves again.
        v = span > 0.0f ? std::clamp(f32(at.x - start.x) / span + startValue, 0.0f, 1.0f) : 0.0f;
        // The report goes out before the thumb moves: an owner that asks for the value meanwhile
        // gets the old position, and one that sets it is overridden by the SetValue below.
        if (live)
            Report(v);
        SetValue(v, 1);
        lastX = at.x;
    }
    if (backdrop)
        backdrop->PopModalWidget();
    // Sent once at the release, even when the pointer has not moved; a live slider reports nothing
    // in that case.
    if (!live) {
        Report(v);
        thumb->Blit();
    }
}

// A click on the track puts the value at the click, measured over the
// whole track.
eResult CVL2Slider::OnTrackPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint*)
{
    auto* slider = static_cast<CVL2Slider*>(context);
    if (handled)
        *handled = reinterpret_cast<vHandled>(pressed);
    CIntPoint at;
    if (!HoldPress(pressed, false, at) || pressed->GetWidth() <= 0)
        return eSuccess;
    // Dividing by the whole width instead of Range keeps the click within the thumb: in the middle
    // of the track the thumb is centred on it, and at either end the thumb's own edge meets it.
    f32 v = f32(at.x) / f32(pressed->GetWidth());
    slider->Report(v);
    slider->SetValue(v, 1);
    return eSuccess;
}

eResult CVL2Slider::OnThumbHover(void* context, CWidget* target)
{
    auto* slider = static_cast<CVL2Slider*>(context);
    auto* glow = static_cast<CTimeStep*>(target->GetUserObject(0));
    if (!glow)
        return eSuccess;
    f32 wanted = IsRollover(target) ? 1.0f : 0.0f;
    // Retargeted only on a change, so a fade under way is not started afresh on every beat.
    if (glow->target != wanted)
        RetargetTrack(glow, wanted);
    f32 v = TrackValue(glow);
    // Comes before the early return below, so a running fade keeps its heartbeat even on a beat
    // that draws nothing.
    if (glow->active)
        vHeartbeatDemand::Keep();
    // With the glow at 0 and the noted word at 0, the beat ends here without drawing.
    if (f32(u32(target->GetUserData(kDrawnWord))) == v * kDrawnScale)
        return eSuccess;
    slider->thumb->SetBlendedImageIndex(0, 1, v, 1, 1);
    target->SetUserData(kDrawnWord, DrawnWord(v * kDrawnScale));
    return eSuccess;
}
