/*
 * Draws framed panels and runs the hover highlights of a bar whose right half confirms and whose
 * left half cancels. SetUpConfirmBar has to succeed first: it frames the bar, masks each gradient
 * to its half and hangs two time steps on the bar as user objects. StepConfirmBar then turns the
 * pointer's position into targets for the steps and copies their values into the gradients'
 * opacities. The state lives on the bar itself, so one set of functions can serve several bars.
 */
#include "Interface/Panes/Base/ConfirmBar.h"

#include <utility>

#include "Interface/Controls/CVL2Control.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/ImageSlice.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectGradient.h"
#include "Vorlik/Widgets/Effects/EffectDrawing.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

namespace {

constexpr u32 kFrameImageID = 4151;
constexpr u32 kConfirmTrack = 0;
constexpr u32 kCancelTrack = 1;
// Effect slots start at 1 and the step slots at 0, so the two numberings must not be mixed: the
// confirming half has step 0 and effect 1, the cancelling half step 1 and effect 2.
constexpr u32 kConfirmSlot = 1;
constexpr u32 kCancelSlot = 2;
constexpr f32 kHighlightPeak = 80.0f;
// With a step of 1 each 2 ms, the way from 0 to the peak of 80 takes about 160 ms.
constexpr f32 kHighlightInterval = 2.0f;

}

eResult FramePanel(CWidget* panel)
{
    CImWidget* surface
        = panel && panel->GetWidgetType() == kImWidgetType ? static_cast<CImWidget*>(panel) : nullptr;
    CImage* frame = CImage::GetPooledFromRes(kFrameImageID);
    if (!surface || !surface->GetImage())
        return eResNotFound;
    if (!frame)
        return eCreateFailed;
    // The slicing writes plain pixels, so a picture in run-length form is unpacked first and
    // packed again once the frame is in it.
    if (surface->GetImage()->IsCompressed() && surface->GetImage()->Decompress() != eSuccess)
        return eCreateFailed;
    if (eResult result = StretchNineSlice(surface->GetImage(), frame, 1); result != eSuccess)
        return result;
    surface->GetImage()->Compress();
    return surface->RefreshEffects(0);
}

CWidgetEffectGradient* ConfirmBarHighlight(CWidget* bar, u32 slot)
{
    CWidgetEffectBase* effect = bar ? bar->GetEffect2(slot) : nullptr;
    // The type is tested because the slot may hold another kind of effect, for which the cast
    // below would be wrong.
    if (!effect || effect->GetEffectType() != kGradientEffectType)
        return nullptr;
    return static_cast<CWidgetEffectGradient*>(effect);
}

eResult SetUpConfirmBar(CWidget* bar)
{
    if (eResult result = FramePanel(bar); result != eSuccess)
        return result;
    CWidgetEffectGradient* confirm = ConfirmBarHighlight(bar, kConfirmSlot);
    CWidgetEffectGradient* cancel = ConfirmBarHighlight(bar, kCancelSlot);
    if (!confirm || !cancel)
        return eResNotFound;
    const i32 w = bar->GetWidth();
    const i32 h = bar->GetHeight();
    for (CWidgetEffectGradient* effect : { confirm, cancel }) {
        effect->blend = eEffectBlendMultiply;
        bar->UpdateEffect(effect, 0);
        // Emptied so that a mask from an earlier setup, perhaps for another width, does not add to
        // the new one.
        effect->maskRegion.Clear();
    }
    // An effect is not drawn inside its mask.
    confirm->MaskRect(CIntRect(0, 0, w / 2, h), 0);
    // On a bar 300 wide the confirming gradient is masked from 0 to 150 and shows on the right;
    // this one is masked from 150 to 300 and shows on the left.
    cancel->MaskRect(CIntRect(w / 2, 0, w, h), 0);
    for (u32 slot : { kConfirmTrack, kCancelTrack }) {
        auto* track = new CTimeStep(0.0f, 0.0f, kHighlightInterval, 1.0f, 0);
        if (!track)
            return eCreateFailed;
        // A second setup replaces the steps, so the old one is freed here. On the first setup the
        // slot is null and the delete does nothing.
        delete bar->GetUserObject(slot);
        bar->SetUserObject(slot, track);
    }
    return eSuccess;
}

// The middle itself belongs to the cancelling half: on a bar 300 wide, 150 cancels and 151
// confirms.
bool OnConfirmingHalf(const CWidget* bar, i32 localX) { return localX > bar->GetWidth() / 2; }

void StepConfirmBar(CWidget* bar)
{
    auto* confirm = static_cast<CTimeStep*>(bar->GetUserObject(kConfirmTrack));
    auto* cancel = static_cast<CTimeStep*>(bar->GetUserObject(kCancelTrack));
    if (!confirm || !cancel)
        return;
    f32 confirmTarget = 0.0f;
    f32 cancelTarget = 0.0f;
    if (CVL2Control::IsRollover(bar)) {
        vCAppServices* app = GetAppServices();
        CIntPoint at = app ? app->GetMousePosition() : CIntPoint();
        bar->ScreenToLocal(at);
        (OnConfirmingHalf(bar, at.x) ? confirmTarget : cancelTarget) = kHighlightPeak;
    }
    // Retargeted only when the target differs, so a fade under way is not started afresh on each
    // heartbeat.
    if (confirm->target != confirmTarget)
        RetargetTrack(confirm, confirmTarget);
    if (cancel->target != cancelTarget)
        RetargetTrack(cancel, cancelTarget);
    bool changed = false;
    const std::pair<CTimeStep*, u32> pairs[] = { { confirm, kConfirmSlot }, { cancel, kCancelSlot } };
    for (const auto& [track, slot] : pairs) {
        CWidgetEffectGradient* highlight = ConfirmBarHighlight(bar, slot);
        // The step's value is rounded to a whole opacity, and the bar is drawn again only when
        // that number differs from the one the gradient has.
        const u32 v = u32(RoundFloatToInt(TrackValue(track)));
        if (highlight && v != highlight->GetOpacity()) {
            highlight->SetOpacityValue(v, 0);
            changed = true;
        }
        // A step still moving asks for further heartbeats; without them the fade could stop
        // halfway.
        if (track->active)
            vHeartbeatDemand::Keep();
    }
    if (changed)
        bar->Blit();
}

void ResetConfirmBar(CWidget* bar)
{
    if (!bar)
        return;
    for (u32 slot : { kConfirmTrack, kCancelTrack }) {
        if (auto* track = static_cast<CTimeStep*>(bar->GetUserObject(slot))) {
            JumpTrack(track, 0.0f);
            track->timer.Start();
            track->active = 1;
        }
    }
    for (u32 slot : { kConfirmSlot, kCancelSlot }) {
        // Set directly rather than left to the next StepConfirmBar, so no old highlight remains
        // when the bar is shown again. Nothing is blitted here.
        if (CWidgetEffectGradient* highlight = ConfirmBarHighlight(bar, slot))
            highlight->SetOpacityValue(0, 0);
    }
}
