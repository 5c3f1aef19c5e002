/*
 * Runs the buttons of a modal prompt: sets them up, lights the one under the pointer and turns a
 * completed press into a hide that carries the button's id. A button's place in buttonIDs ties
 * this together, since both its widget and its highlight layer are found from that index. The tree
 * has to exist before the buttons are set up or the highlights masked. After that the heartbeat
 * and press callbacks do the work, and the time step on each button carries its fade from beat to
 * beat.
 */
#include "Interface/Panes/Base/CVL2PromptPane.h"

#include <cmath>

#include "Interface/Controls/CVL2Control.h"
#include "Interface/InterfaceMessages.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/ImageSlice.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectGradient.h"
#include "Vorlik/Widgets/Effects/EffectDrawing.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

// Ids past kMaxButtons are dropped silently. The root is asked for as an image widget because
// RootImage, and so DrawFrame, accepts no other kind.
CVL2PromptPane::CVL2PromptPane(u32 treeID, std::initializer_list<u32> ids, f32 highlightPeak)
    : peak(highlightPeak)
{
    resourceID = treeID;
    kind = kImWidgetType;
    modal = 1;
    for (u32 id : ids) {
        if (buttonCount < kMaxButtons)
            buttonIDs[buttonCount++] = id;
    }
}

u32 CVL2PromptPane::AnimatesClose(u32) const { return 1; }

CImWidget* CVL2PromptPane::RootImage() const
{
    return root && root->GetWidgetType() == kImWidgetType ? static_cast<CImWidget*>(root) : nullptr;
}

CWidget* CVL2PromptPane::Button(i32 index) const
{
    return root && index >= 0 && index < buttonCount ? root->FindByID(buttonIDs[index]) : nullptr;
}

i32 CVL2PromptPane::ButtonIndex(u32 id) const
{
    for (i32 i = 0; i < buttonCount; ++i) {
        if (buttonIDs[i] == id)
            return i;
    }
    // Highlight answers null for this index, so a heartbeat from an unlisted widget changes
    // nothing.
    return -1;
}

// Only a gradient is taken for a highlight: another effect in its place
// has no blend to set.
CWidgetEffectGradient* CVL2PromptPane::Highlight(i32 index) const
{
    CWidgetEffectBase* effect = root && index >= 0 && index < buttonCount ? root->GetEffect2(u32(index + 1)) : nullptr;
    if (!effect || effect->GetEffectType() != kGradientEffectType)
        return nullptr;
    return static_cast<CWidgetEffectGradient*>(effect);
}

void CVL2PromptPane::PlaySound(i64 sound) { SendToView(kPlaySoundMessage, this, sound); }

eResult CVL2PromptPane::SetUpButtons()
{
    for (i32 i = 0; i < buttonCount; ++i) {
        CWidget* button = Button(i);
        if (!button)
            return eResNotFound;
        auto* track = new CTimeStep(0.0f, 0.0f, kHighlightInterval, kHighlightStep, 1);
        if (!track)
            return eCreateFailed;
        // Frees the track of an earlier call before its slot is overwritten, so a second setup
        // does not leak it.
        delete button->GetUserObject(0);
        button->SetUserObject(0, track);
        vHeartbeatDemand::AddResting(OnButtonHeartbeat);
        button->SetHeartbeatProc(OnButtonHeartbeat, this);
        button->SetLButtonDownProc(OnButtonDown, this);
    }
    return eSuccess;
}

eResult CVL2PromptPane::DrawFrame()
{
    CImWidget* surface = RootImage();
    CImage* frame = CImage::GetPooledFromRes(kFramePicture);
    if (!frame || !surface || !surface->GetImage())
        return eCreateFailed;
    if (eResult result = StretchNineSlice(surface->GetImage(), frame, 1); result != eSuccess)
        return result;
    return surface->RefreshEffects(0);
}

void CVL2PromptPane::MaskHighlight(i32 index, std::initializer_list<CIntRect> kept)
{
    CWidgetEffectGradient* highlight = Highlight(index);
    if (!highlight)
        return;
    highlight->blend = eEffectBlendMultiply;
    root->UpdateEffect(highlight, 0);
    highlight->maskRegion.Clear();
    for (const CIntRect& r : kept)
        highlight->MaskRect(r, 0);
}

// Relies on the ids listing OK first and Cancel second. With a root of 300 by 200 and OK's left at
// 200 and top at 160, the masked parts are (0, 0, 300, 160) and (0, 160, 200, 200), leaving (200,
// 160, 300, 200) to light up.
void CVL2PromptPane::MaskOkAndCancel()
{
    const i32 w = root->GetWidth();
    const i32 h = root->GetHeight();
    if (CWidget* ok = Button(0)) {
        const CIntRect& r = ok->rect;
        MaskHighlight(0, { CIntRect(0, 0, w, r.top), CIntRect(0, r.top, r.left, h) });
    }
    if (CWidget* cancel = Button(1)) {
        const CIntRect& r = cancel->rect;
        MaskHighlight(1, { CIntRect(0, 0, w, r.top), CIntRect(r.right, r.top, w, h) });
    }
}

void CVL2PromptPane::ResetHighlights()
{
    // The tracks go to 0 as well as the opacities, or the next heartbeat would read the old value
    // and light the button again.
    for (i32 i = 0; i < buttonCount; ++i) {
        CWidget* button = Button(i);
        auto* track = button ? static_cast<CTimeStep*>(button->GetUserObject(0)) : nullptr;
        if (track)
            JumpTrack(track, 0.0f);
    }
    for (i32 i = 0; i < buttonCount; ++i) {
        if (CWidgetEffectGradient* highlight = Highlight(i))
            highlight->SetOpacityValue(0, 0);
    }
}

// Towards the peak while the pointer is over the button, back to nothing
// otherwise; the effect is redrawn only when its opacity changes.
eResult CVL2PromptPane::OnButtonHeartbeat(void* context, CWidget* button)
{
    auto* pane = static_cast<CVL2PromptPane*>(context);
    auto* track = static_cast<CTimeStep*>(button->GetUserObject(0));
    CWidgetEffectGradient* highlight = pane->Highlight(pane->ButtonIndex(button->resourceID));
    if (!track || !highlight)
        return eSuccess;
    const bool over = CVL2Control::IsRollover(button);
    // Testing the target first means a retarget happens when the hover changes, not on each beat.
    // With a peak of 100 a full rise takes 260 ms and a full fall 360 ms.
    if (over && track->target != pane->peak) {
        RetargetTrack(track, pane->peak);
        track->interval = kRiseInterval;
    } else if (!over && track->target != 0.0f) {
        RetargetTrack(track, 0.0f);
        track->interval = kFallInterval;
    }
    const i32 v = RoundFloatToInt(TrackValue(track));
    if (u32(v) != highlight->GetOpacity())
        highlight->SetOpacityValue(u32(v), 1);
    // Further beats are asked for only while the fade is still moving.
    if (track->active)
        vHeartbeatDemand::Keep();
    return eSuccess;
}

// Nothing of the pane is touched after its hide: the answer it sends may
// end the program.
eResult CVL2PromptPane::OnButtonDown(void* context, CWidget* pressed, vHandled* handled, CIntPoint*)
{
    auto* pane = static_cast<CVL2PromptPane*>(context);
    if (handled)
        *handled = reinterpret_cast<vHandled>(pressed);
    CIntPoint at;
    // A press that does not complete leaves the prompt up, though it is already marked as handled.
    if (!CVL2Control::HoldPress(pressed, false, at))
        return eSuccess;
    pane->PlaySound(kSoundButton);
    const u32 id = pressed->resourceID;
    // Hide passes the id to OnClose, which in an animated hide runs as the fade starts, not when
    // it ends.
    pane->Hide(pane->AnimatesClose(id), 1, i64(id));
    return eSuccess;
}
