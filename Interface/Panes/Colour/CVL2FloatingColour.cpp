/*
 * Runs a pop-up colour palette whose picks reach the owner as colour messages while the mouse
 * button is still down. TrackPick, FollowDrag and OnStripPress are loops that poll the button and
 * yield to the application, so other handlers can run before they return. OnShowing stores the
 * starting colour, picks change currentColour, and closing goes through Hide, whose parameter
 * tells OnClose whether to send the starting colour back. The strip's two fades live in CTimeStep
 * objects that Setup hangs on the strip, and OnStripHeartbeat turns them into effect opacities.
 */
#include "Interface/Panes/Colour/CVL2FloatingColour.h"

#include <cstdlib>

#include "Interface/CDVXBackdrop.h"
#include "Vorlik/Core/CBackdropLocker.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/ImageSlice.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectGradient.h"
#include "Vorlik/Widgets/Effects/EffectDrawing.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

namespace {

constexpr i32 kReturnKey = 13;
constexpr i32 kEscapeKey = 27;

bool IsKeepKey(i32 key) { return key == 'O' || key == 'o' || key == 'Y' || key == 'y' || key == kReturnKey; }

bool IsCancelKey(i32 key)
{
    return key == kEscapeKey || key == 'C' || key == 'c' || key == 'N' || key == 'n';
}

// The cast is unchecked: it relies on Setup having put a CTimeStep at user objects 0 and 1.
// Callers test the result for null.
CTimeStep* StepOf(CWidget* strip, u32 index) { return static_cast<CTimeStep*>(strip->GetUserObject(index)); }

// From where the step stands to its new target, only when the target moves.
void Retarget(CTimeStep* step, f32 target)
{
    // OnStripHeartbeat passes the same target beat after beat; without this return the timer would
    // restart each time and the fade would not get on. A fade turned round at 30 on its way to 80
    // starts back from 30, without a jump.
    if (step->target == target)
        return;
    step->start = step->value;
    step->target = target;
    step->timer.Start();
    step->active = 1;
}

void JumpToZero(CTimeStep* step)
{
    step->start = step->value = step->target = 0.0f;
    step->timer.Start();
    step->active = 1;
}

// The step's rounded value into the effect's opacity; true when it changed.
bool FollowStep(CTimeStep* step, CWidgetEffectBase* effect)
{
    if (!effect)
        return false;
    const f32 value = step->active ? step->GetValue() : step->value;
    // The sign is dropped before the cast, as a negative float has no defined u32 value.
    const u32 opacity = u32(std::abs(RoundWidgetValue(value)));
    if (opacity == effect->GetOpacity())
        return false;
    effect->SetOpacityValue(opacity, 0);
    return true;
}

CIntPoint MouseInRoot(CDVXBackdrop* backdrop)
{
    vCAppServices* app = GetAppServices();
    CIntPoint at = app ? app->GetMousePosition() : CIntPoint();
    if (backdrop)
        backdrop->ScreenToLocal(at);
    return at;
}

bool ButtonHeld()
{
    // Without application services this is false, which ends the loops that wait for the release.
    vCAppServices* app = GetAppServices();
    return app && app->IsLButtonDown();
}

void YieldToApp()
{
    if (vCAppServices* app = GetAppServices())
        app->Yield();
}

}

CVL2FloatingColour::CVL2FloatingColour()
{
    resourceID = kResourceID;
    kind = kWidgetType;
    modal = 1;
}

CVL2FloatingColour::~CVL2FloatingColour() = default;

CWidget* CVL2FloatingColour::Strip() const { return root ? root->FindByID(kStripID) : nullptr; }

bool CVL2FloatingColour::IsPalette(const CWidget* widget)
{
    return widget && widget->resourceID >= kFirstPaletteID && widget->resourceID <= kLastPaletteID;
}

eResult CVL2FloatingColour::Setup()
{
    CImage* frame = CImage::GetPooledFromRes(kFrameImageID);
    if (!frame)
        return eCreateFailed;
    root->SetKeyDownProc(OnKey, this);
    // A palette ID with no widget is skipped, while a missing strip makes Setup fail.
    for (u32 id = kFirstPaletteID; id <= kLastPaletteID; ++id) {
        if (CWidget* palette = root->FindByID(id))
            palette->SetLButtonDownProc(OnPalettePress, this);
    }
    CWidget* strip = Strip();
    if (!strip || strip->GetWidgetType() != kImWidgetType)
        return eResNotFound;
    auto* stripImage = static_cast<CImWidget*>(strip);
    if (CImage* picture = stripImage->GetImage()) {
        // The frame is drawn into the strip's own picture, so Compress and RefreshEffects have to
        // come after it.
        if (eResult result = StretchNineSlice(picture, frame, 1); result != eSuccess)
            return result;
        picture->Compress();
    }
    stripImage->RefreshEffects(0);
    vHeartbeatDemand::AddResting(OnStripHeartbeat);
    strip->SetHeartbeatProc(OnStripHeartbeat, this);
    strip->SetLButtonDownProc(OnStripPress, this);
    for (u32 index = 0; index < 2; ++index) {
        auto* step = new CTimeStep(0.0f, 0.0f, kHighlightInterval, 1.0f, 0);
        if (!step)
            return eCreateFailed;
        delete strip->GetUserObject(index);
        // The strip holds the step only once this succeeds; on failure the step is still ours to
        // delete.
        if (!strip->SetUserObject(index, step)) {
            delete step;
            return eCreateFailed;
        }
    }
    const i32 half = strip->GetWidth() / 2;
    const i32 height = strip->GetHeight();
    // Each highlight masks the other's half: for a strip 101 wide, keep is masked from 0 to 50 and
    // cancel from 50 to 101.
    if (eResult result = SetUpHighlight(strip, kKeepHighlight, CIntRect(0, 0, half, height)); result != eSuccess)
        return result;
    return SetUpHighlight(strip, kCancelHighlight, CIntRect(half, 0, strip->GetWidth(), height));
}

// The highlight is kept off the masked half and multiplied in.
eResult CVL2FloatingColour::SetUpHighlight(CWidget* strip, u32 slot, const CIntRect& masked)
{
    CWidgetEffectBase* effect = strip->GetEffect2(slot);
    if (!effect)
        return eResNotFound;
    // Only the gradient effect is cast, since blend is its member; an effect of another type keeps
    // its own blend but is masked all the same.
    if (effect->GetEffectType() == kGradientEffectType)
        static_cast<CWidgetEffectGradient*>(effect)->blend = eEffectBlendMultiply;
    if (CWidget* holder = effect->owner)
        holder->UpdateEffect(effect, 0);
    return effect->MaskRect(masked, 0);
}

u32 CVL2FloatingColour::OnMessage(vMessageID messageID, vCCmdTarget*, i64 param, u32)
{
    if (messageID != kColourMessage)
        return eSuccess;
    // A colour sent to the pane is taken over and passed on, with the pane as sender, so the owner
    // hears of it just as it does of a pick.
    currentColour = CPixel(u32(param));
    if (owner)
        owner->HandleMessage(kColourMessage, this, param, 1);
    return eSuccess;
}

eResult CVL2FloatingColour::OnShowing(u32, u32, i64 param)
{
    ResetLook();
    // Two copies of the opening colour: currentColour follows the picks, initialColour stays as it
    // is for cancel and for drags that leave the palette.
    initialColour = currentColour = CPixel(u32(param));
    return eSuccess;
}

eResult CVL2FloatingColour::OnShown()
{
    // In the opening gesture pinned is still 0 here, so the strip stays hidden until TrackPick
    // knows the press was a click.
    if (pinned) {
        if (CWidget* strip = Strip())
            strip->SetVisible(1, 1);
    }
    return eSuccess;
}

eResult CVL2FloatingColour::OnClose(i64 param)
{
    if (param == kCancel && owner) {
        // The locker lives to the end of this block and so spans the owner's whole handling of the
        // message.
        CBackdropLocker frozen(Backdrop());
        owner->HandleMessage(kColourMessage, this, i64(u32(initialColour)), 1);
    }
    // Cleared on every close, whatever the parameter, so the next opening starts as a drag without
    // the strip.
    pinned = 0;
    if (CWidget* strip = Strip())
        strip->SetVisible(0, 0);
    return eSuccess;
}

eResult CVL2FloatingColour::ResetLook()
{
    CWidget* strip = Strip();
    if (!strip)
        return eResNotFound;
    for (u32 index = 0; index < 2; ++index) {
        if (CTimeStep* step = StepOf(strip, index))
            JumpToZero(step);
    }
    // The opacities are zeroed here as well as the steps; otherwise an old highlight would stay on
    // the strip until the next heartbeat.
    for (u32 slot : { kKeepHighlight, kCancelHighlight }) {
        if (CWidgetEffectBase* effect = strip->GetEffect2(slot))
            effect->SetOpacityValue(0, 0);
    }
    return eSuccess;
}

void CVL2FloatingColour::Report(const CPixel& colour)
{
    if (owner)
        owner->HandleMessage(kColourMessage, this, i64(u32(colour)), 1);
}

CPixel CVL2FloatingColour::ColourAt(const CIntPoint& at)
{
    CDVXBackdrop* backdrop = Backdrop();
    // The pixel comes from the window as drawn, with its alpha forced to opaque. Off the palette
    // the owner gets the opening colour again, so dragging away undoes the pick.
    if (backdrop && IsPalette(backdrop->GetRollover()))
        currentColour = PixelWithAlpha(backdrop->GetPixel(at), 255);
    else
        currentColour = initialColour;
    return currentColour;
}

// Only moves from last count; a pointer over no widget reports nothing.
void CVL2FloatingColour::FollowDrag(CIntPoint last)
{
    CDVXBackdrop* backdrop = Backdrop();
    while (ButtonHeld()) {
        YieldToApp();
        CIntPoint at = MouseInRoot(backdrop);
        if (at == last)
            continue;
        // Stored before the rollover test, so a move that ends over no widget is used up and not
        // looked at again.
        last = at;
        if (!backdrop || !backdrop->GetRollover())
            continue;
        Report(ColourAt(at));
    }
}

eResult CVL2FloatingColour::TrackPick()
{
    CDVXBackdrop* backdrop = Backdrop();
    const CIntPoint start = MouseInRoot(backdrop);
    bool moved = false;
    while (!moved && ButtonHeld()) {
        YieldToApp();
        CIntPoint at = MouseInRoot(backdrop);
        // Measured from the press point, not along the path: 10 units away on an axis is still a
        // click, 11 is a drag.
        moved = std::abs(at.x - start.x) > kClickSlack || std::abs(at.y - start.y) > kClickSlack;
    }
    // Passing start, not the present point, lets the first pass of FollowDrag report at once,
    // without a further move.
    if (moved)
        FollowDrag(start);
    pinned = moved ? 0 : 1;
    if (moved)
        return Hide(1, 1, kClosedAfterDrag);
    if (CWidget* strip = Strip(); strip && !strip->IsVisible())
        strip->SetVisible(1, 1);
    return eSuccess;
}

eResult CVL2FloatingColour::OnKey(void* context, CWidget* widget, vHandled* handled, i32 key)
{
    auto* pane = static_cast<CVL2FloatingColour*>(context);
    // Set before the key is examined, so keys that do nothing here are marked as handled too.
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    if (IsKeepKey(key))
        return pane->Hide(1, 1, kKeep);
    if (IsCancelKey(key))
        return pane->Hide(1, 1, kCancel);
    return eSuccess;
}

bool CVL2FloatingColour::PaletteColour(CWidget* widget, const CIntPoint& local, CPixel& colour)
{
    if (widget->GetWidgetType() == kMaskWidgetType) {
        colour = static_cast<CCoWidget*>(widget)->GetColour();
        return true;
    }
    if (widget->GetWidgetType() != kImWidgetType)
        return false;
    CImage* image = static_cast<CImWidget*>(widget)->GetImage();
    // The bounds are those of the image, not of the widget, because the point is used below as a
    // direct pixel index.
    if (!image || local.x < 0 || local.y < 0 || local.x >= image->width || local.y >= image->height)
        return false;
    CImNav nav(image);
    if (!nav.locked)
        return false;
    colour = PixelWithAlpha(nav.Row32(local.y)[local.x], 255);
    return true;
}

// In the pinned state: the pressed pixel, then the drag as in the opening
// gesture; the pane stays up.
eResult CVL2FloatingColour::OnPalettePress(void* context, CWidget* widget, vHandled* handled, CIntPoint* local)
{
    auto* pane = static_cast<CVL2FloatingColour*>(context);
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    if (!pane->owner)
        return eSuccess;
    CPixel colour = 0;
    // The press reads the colour from the widget itself, unlike the drag, which reads the window's
    // pixel.
    if (local && PaletteColour(widget, *local, colour)) {
        pane->currentColour = colour;
        pane->Report(colour);
    }
    // Starting from the present point keeps the press from being reported a second time before the
    // pointer moves.
    pane->FollowDrag(MouseInRoot(Backdrop()));
    return eSuccess;
}

// Held until the button comes up; only a release over the strip counts.
eResult CVL2FloatingColour::OnStripPress(void* context, CWidget* strip, vHandled* handled, CIntPoint*)
{
    auto* pane = static_cast<CVL2FloatingColour*>(context);
    if (handled)
        *handled = reinterpret_cast<vHandled>(strip);
    CDVXBackdrop* backdrop = Backdrop();
    // The strip is modal just for the wait; the pop below must stay paired with this push on every
    // path.
    if (backdrop)
        backdrop->PushModalWidget(strip);
    while (ButtonHeld())
        YieldToApp();
    if (backdrop)
        backdrop->PopModalWidget();
    if (!backdrop || backdrop->GetRollover() != strip)
        return eSuccess;
    CIntPoint at = MouseInRoot(backdrop);
    // The strip's rect is in its parent's coordinates and the mouse in the root's, so the rect is
    // converted before they are compared.
    CIntRect inRoot = strip->rect;
    if (CWidget* parent = strip->GetParent())
        parent->LocalToRoot(inRoot);
    // The middle itself counts as left: on a strip 200 wide, an offset of 100 cancels and 101
    // keeps.
    const bool keep = at.x - inRoot.left > strip->GetWidth() / 2;
    return pane->Hide(1, 1, keep ? kKeep : kCancel);
}

eResult CVL2FloatingColour::OnStripHeartbeat(void*, CWidget* strip)
{
    CTimeStep* keepStep = StepOf(strip, 0);
    CTimeStep* cancelStep = StepOf(strip, 1);
    if (!keepStep || !cancelStep)
        return eSuccess;
    CDVXBackdrop* backdrop = Backdrop();
    f32 keepTarget = 0.0f;
    f32 cancelTarget = 0.0f;
    // Away from the strip both targets stay 0, so a lit half fades out; over it one half rises
    // while the other falls.
    if (backdrop && backdrop->GetRollover() == strip) {
        CIntPoint at = MouseInRoot(backdrop);
        CIntRect inRoot = strip->rect;
        if (CWidget* parent = strip->GetParent())
            parent->LocalToRoot(inRoot);
        const bool overKeep = at.x - inRoot.left > strip->GetWidth() / 2;
        keepTarget = overKeep ? kHighlightOn : 0.0f;
        cancelTarget = overKeep ? 0.0f : kHighlightOn;
    }
    Retarget(keepStep, keepTarget);
    Retarget(cancelStep, cancelTarget);
    // Both results are taken before they are combined; a call placed inside the || would be
    // skipped whenever the first step had changed, and the cancel fade would lag.
    const bool keepChanged = FollowStep(keepStep, strip->GetEffect2(kKeepHighlight));
    const bool cancelChanged = FollowStep(cancelStep, strip->GetEffect2(kCancelHighlight));
    if (keepChanged || cancelChanged)
        strip->Blit();
    // Asks for the heartbeat to go on as long as either fade is unfinished.
    if (keepStep->active || cancelStep->active)
        vHeartbeatDemand::Keep();
    return eSuccess;
}
