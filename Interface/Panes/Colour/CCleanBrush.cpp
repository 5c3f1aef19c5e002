/*
 * Keeps the brush's picture tinted, slides it in and out of view, and asks for the tool to be
 * cleaned when it is pressed. Setup hangs the vertical track on the root widget, hooks the
 * heartbeat and press handlers, then draws the first tint. Messages and OnOpenChanging only change
 * the flags noAutoClean, cleanable and tucked; OnHeartbeat reads them on its next beat, picks a
 * target height and moves the root. A press sends the clean request, then blends the picture
 * towards the current colour through Tint. Tint needs the widget and both images that Setup
 * fetches.
 */
#include "Interface/Panes/Colour/CCleanBrush.h"

#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2Control.h"
#include "Interface/InterfaceMessages.h"
#include "Tools/Base/CToolBase.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Imaging/Filters/ImageCompose.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

namespace {

i64 Address(const void* p) { return i64(reinterpret_cast<intptr_t>(p)); }

CTimeStep* TrackOf(CWidget* root) { return static_cast<CTimeStep*>(root->GetUserObject(CCleanBrush::kTrackObject)); }

// Does nothing when the target is unchanged. OnHeartbeat calls this on each beat, so restarting
// the timer every time would keep a slide from ever progressing.
void Retarget(CTimeStep* step, f32 target)
{
    if (step->target == target)
        return;
    step->start = step->value;
    step->target = target;
    step->timer.Start();
    step->active = 1;
}

// The tint image takes the colour and keeps its shape (its alpha).
eResult Recolour(CImage* image, CPixel colour)
{
    // The loop below reads rows as 32-bit pixels, so a compressed image has to be expanded before
    // it is locked.
    if (image->IsCompressed() && image->Decompress() != eSuccess)
        return eBadParameter;
    CImNav nav(image);
    if (!nav.locked)
        return eBadParameter;
    for (i32 y = 0; y < image->height; ++y) {
        CPixel* row = nav.Row32(y);
        for (i32 x = 0; x < image->width; ++x)
            row[x] = (row[x] & kPixelAlphaMask) | (colour & kPixelColourMask);
    }
    return eSuccess;
}

// A null image counts as success here, so callers test for null themselves, as Tint does.
eResult Expanded(CImage* image)
{
    return image && image->IsCompressed() ? image->Decompress() : eSuccess;
}

}

CCleanBrush::CCleanBrush()
{
    resourceID = kResourceID;
    kind = kImWidgetType;
}

CCleanBrush::~CCleanBrush() = default;

// The flag's address travels as the message parameter and the answer is written through it. With
// no answer the flag keeps what the caller put there, so callers set it first.
u32 CCleanBrush::QueryFlag(vMessageID messageID, u32& flag) { return QueryApp(messageID, this, Address(&flag)); }

eResult CCleanBrush::Setup()
{
    u32 reloads = 0;
    if (u32 result = QueryFlag(kReloadOnColourMessage, reloads); result != eSuccess)
        return eResult(result);
    noAutoClean = reloads == 0 ? 1 : 0;
    if (noAutoClean)
        root->SetY(kStartShownY, 0);
    // cleanable is still 0 at this point, so the heartbeat heads for kHiddenY until a tool
    // selection or a property reset asks for the tool's state.
    const f32 start = noAutoClean ? kShownY : kStartHiddenY;
    auto* track = new CTimeStep(start, start, kTrackInterval, 1.0f, 1);
    if (!track)
        return eCreateFailed;
    delete root->GetUserObject(kTrackObject);
    // The track belongs to this method until the root has accepted it, so a refusal frees it here.
    if (!root->SetUserObject(kTrackObject, track)) {
        delete track;
        return eCreateFailed;
    }
    vHeartbeatDemand::AddResting(OnHeartbeat);
    root->SetHeartbeatProc(OnHeartbeat, this);
    root->SetLButtonDownProc(OnPress, this);
    CWidget* brush = root->FindByID(kBrushWidgetID);
    if (!brush || brush->GetWidgetType() != kImWidgetType)
        return eResNotFound;
    brushWidget = static_cast<CImWidget*>(brush);
    baseImage = CImage::GetPooledFromRes(kBaseImageID);
    tintImage = CImage::GetPooledFromRes(kTintImageID);
    if (!baseImage || !tintImage)
        return eCreateFailed;
    // Tint may write the blended colour back through its reference, so the constant goes in as a
    // local copy.
    CPixel first = kFirstTint;
    return Tint(first, 0);
}

eResult CCleanBrush::Tint(CPixel& colour, u32 redraw)
{
    if (!brushWidget || !baseImage || !tintImage)
        return eResNotFound;
    CPixel tint = colour;
    // Zero means nothing has been drawn yet, and that first colour is taken whole. Later ones move
    // 80/256 of the way: a channel at 100 heading for 200 lands near 131, and further clicks on
    // the same colour close in on it.
    if (lastTint != 0) {
        const CPixel toward = PixelWithAlpha(colour, kTintBlend);
        CPixel blended = 0;
        BlendPixelOverKeepAlpha(&blended, &toward, &lastTint);
        tint = PixelWithAlpha(blended, 255);
        colour = tint;
    }
    if (Recolour(tintImage, tint) != eSuccess)
        return eBadParameter;
    CImage* picture = brushWidget->GetImage();
    // Recolour has already expanded the tint image; the picture and the base must be expanded too
    // before the three are combined.
    if (!picture || Expanded(picture) != eSuccess || Expanded(baseImage) != eSuccess)
        return eBadParameter;
    eResult result = TintImage(picture, tintImage, baseImage);
    if (result != eSuccess)
        return result;
    brushWidget->Invalidate(redraw);
    // Recorded only after a successful draw, so a failed one leaves the next blend starting from
    // the last colour completed.
    lastTint = tint;
    return eSuccess;
}

u32 CCleanBrush::OnMessage(vMessageID messageID, vCCmdTarget*, i64 param, u32)
{
    switch (messageID) {
    case kReloadOnColourMessage:
        // The parameter is a pointer to the flag, not the flag itself; a null one leaves the state
        // alone.
        if (param)
            noAutoClean = *reinterpret_cast<const u32*>(param) == 0 ? 1 : 0;
        break;
    case kPropertyValueMessage:
        if (param) {
            const auto* record = reinterpret_cast<const CToolPropertyValue*>(param);
            // Only exactly 1.0 counts as reloading on a colour change; any other value keeps the
            // brush useful.
            if (record->id == kReloadOnColourProperty)
                noAutoClean = record->value == 1.0f ? 0 : 1;
        }
        break;
    case kSelectToolMessage:
    case kResetPropertiesMessage:
        AskToolState();
        break;
    default:
        break;
    }
    return eSuccess;
}

// The two answers fail differently: cleanable keeps its former value when unanswered, while an
// unanswered reload query counts as no reload and sets noAutoClean.
void CCleanBrush::AskToolState()
{
    QueryFlag(kCleanableMessage, cleanable);
    u32 reloads = 0;
    QueryFlag(kReloadOnColourMessage, reloads);
    noAutoClean = reloads == 0 ? 1 : 0;
}

// The root's own heartbeat moves it; the base never slides it.
eResult CCleanBrush::OnOpenChanging(u32 isOpen, u32)
{
    tucked = isOpen;
    open = isOpen;
    return eHandled;
}

// In a window 600 high, a root whose bottom is at 595 gives 5, which is kShownY.
i32 CCleanBrush::CurrentY() const
{
    CDVXBackdrop* backdrop = Backdrop();
    return backdrop ? backdrop->GetHeight() - root->rect.bottom : 0;
}

// Held until the button comes up; only a release over the brush cleans.
eResult CCleanBrush::OnPress(void* context, CWidget* widget, vHandled* handled, CIntPoint*)
{
    auto* pane = static_cast<CCleanBrush*>(context);
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    CIntPoint at;
    if (!CVL2Control::HoldPress(widget, false, at))
        return eSuccess;
    pane->SendToApp(kCleanToolMessage, pane, 0);
    pane->SendToView(kPlaySoundMessage, pane, kSoundCleanBrush);
    CPixel colour = 0;
    // The clean request has already gone out by now, so a missing colour only leaves the old tint
    // in place.
    if (pane->QueryApp(kGetColourMessage, pane, Address(&colour)) != eSuccess)
        return eSuccess;
    pane->Tint(colour, 1);
    return eSuccess;
}

eResult CCleanBrush::OnHeartbeat(void* context, CWidget* widget)
{
    auto* pane = static_cast<CCleanBrush*>(context);
    CTimeStep* track = TrackOf(widget);
    CDVXBackdrop* backdrop = Backdrop();
    if (!track || !backdrop || !backdrop->GetRollover())
        return eSuccess;
    // All three must hold; losing any one of them sends the brush back down.
    const bool wanted = !pane->tucked && pane->cleanable && pane->noAutoClean;
    Retarget(track, wanted ? kShownY : kHiddenY);
    const i32 y = RoundWidgetValue(track->active ? track->GetValue() : track->value);
    // Compared in whole pixels, so beats that round to the same height do not move the widget.
    if (y != pane->CurrentY())
        widget->SetY(y, 1);
    // Asked for only while the track is moving, so a settled brush makes no further demand.
    if (track->active)
        vHeartbeatDemand::Keep();
    return eSuccess;
}
