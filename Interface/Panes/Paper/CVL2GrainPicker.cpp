/*
 * Runs a modal choice between paper grains and reports the pick to the owner by name. Setup wires
 * the root, the close button and the choices, but the grain pictures wait for the first OnShowing,
 * which also clears old highlights and moves the pane. A click reaches OnMessage, which takes the
 * name from the button's widget and hands its address to Hide; OnClose passes it on to the owner.
 * Return, Escape and the close button hide with 0 instead, and OnClose then sends nothing.
 */
#include "Interface/Panes/Paper/CVL2GrainPicker.h"

#include "Interface/Controls/CVL2Button.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/ImageCopy.h"
#include "Vorlik/Imaging/Images/ImageSlice.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectGradient.h"
#include "Vorlik/Widgets/Effects/EffectDrawing.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace {

constexpr i32 kReturnKey = 13;
constexpr i32 kEscapeKey = 27;

// Null for a missing widget as well as for one of another kind, so callers need a single test
// before they use the cast pointer.
CImWidget* AsImage(CWidget* widget)
{
    return widget && widget->GetWidgetType() == kImWidgetType ? static_cast<CImWidget*>(widget) : nullptr;
}

CTxWidget* AsText(CWidget* widget)
{
    return widget && widget->GetWidgetType() == kTxWidgetType ? static_cast<CTxWidget*>(widget) : nullptr;
}

}

CVL2GrainPicker::CVL2GrainPicker()
{
    resourceID = kResourceID;
    kind = kImWidgetType;
    modal = 1;
}

CVL2GrainPicker::~CVL2GrainPicker()
{
    for (CVL2Control* control : controls)
        delete control;
}

// Looks the effect up afresh at each call and gives null when the slot is empty or holds another
// kind of effect; callers then leave the highlight out and carry on.
CWidgetEffectGradient* CVL2GrainPicker::Highlight() const
{
    CWidgetEffectBase* effect = root ? root->GetEffect2(kHighlightSlot) : nullptr;
    if (!effect || effect->GetEffectType() != kGradientEffectType)
        return nullptr;
    return static_cast<CWidgetEffectGradient*>(effect);
}

eResult CVL2GrainPicker::Setup()
{
    root->SetKeyDownProc(OnRootKey, this);
    CWidget* close = root->FindByID(kCloseID);
    if (!close)
        return eResNotFound;
    if (eResult result = SetUpCloseButton(close); result != eSuccess)
        return result;
    CImWidget* surface = AsImage(root);
    CImage* frame = CImage::GetPooledFromRes(kFrameImageID);
    if (!frame || !surface || !surface->GetImage())
        return eCreateFailed;
    if (eResult result = StretchNineSlice(surface->GetImage(), frame, 1); result != eSuccess)
        return result;
    surface->RefreshEffects(0);
    // The ids run from 100960 to 100962. A choice missing from the tree is skipped without an
    // error and gets no control, which is why the later loops walk the controls and not the ids.
    for (u32 k = 0; k < kChoiceCount; ++k) {
        const u32 id = kFirstChoiceID + k;
        CWidget* choice = root->FindByID(id);
        if (!choice)
            continue;
        if (eResult result = SetUpChoice(choice, id); result != eSuccess)
            return result;
    }
    return eSuccess;
}

// The highlight covers the pane from the close button's top edge down.
eResult CVL2GrainPicker::SetUpCloseButton(CWidget* close)
{
    auto* track = new CTimeStep(0.0f, 0.0f, 1.0f, 1.0f, 1);
    if (!track)
        return eCreateFailed;
    // User object 0 holds the fade track that OnCloseHeartbeat and ResetHighlights read back with
    // a cast to CTimeStep, so nothing else may be stored there. A track already in the slot is
    // deleted before the new one takes its place.
    delete close->GetUserObject(0);
    close->SetUserObject(0, track);
    vHeartbeatDemand::AddResting(OnCloseHeartbeat);
    close->SetHeartbeatProc(OnCloseHeartbeat, this);
    close->SetLButtonDownProc(OnCloseDown, this);
    if (CWidgetEffectGradient* highlight = Highlight()) {
        highlight->blend = eEffectBlendMultiply;
        root->UpdateEffect(highlight, 0);
        highlight->maskRegion.Clear();
        highlight->MaskRect(CIntRect(0, 0, root->GetWidth(), close->rect.top), 0);
    }
    return eSuccess;
}

// The label and the button; the grain's tile and name come on first show.
eResult CVL2GrainPicker::SetUpChoice(CWidget* choice, u32 id)
{
    if (CTxWidget* label = AsText(choice->FindByID(kLabelID)))
        label->SetText(InterfaceString(id, 0), 1, 0);
    // The control gets the choice's id, not kButtonID, which is the same in each choice.
    // FillChoices finds the choice and its picture from that id, and OnMessage checks its range.
    return CVL2Control::AttachInto(controls, new CVL2Button, choice->FindByID(kButtonID), this, nullptr, id);
}

// The grain pictures are large and the pane starts hidden: decoding them
// while the interface is built would hold back the main window's first
// frame, so each choice gets its tile, and it and its button the grain's
// name (which a click reports), just before the pane first shows.
eResult CVL2GrainPicker::FillChoices()
{
    for (CVL2Control* control : controls) {
        CWidget* choice = root->FindByID(control->controlID);
        // Choice 100960 takes picture 80, 100961 takes 81 and 100962 takes 82. A new choice needs
        // its picture at the same distance.
        CImage* grain = CImage::GetPooledFromRes(control->controlID - kGrainIDOffset);
        if (!choice || !grain)
            return eCreateFailed;
        if (CImWidget* tile = AsImage(choice->FindByID(kTileID)); tile && tile->GetImage()) {
            if (eResult result = TileImage(tile->GetImage(), grain, 0); result != eSuccess)
                return result;
            choice->name = grain->name;
        }
        if (control->widget)
            control->widget->name = grain->name;
    }
    // Set only once the loop has gone through; after a failure it stays false, and the next show
    // starts again from the first choice.
    choicesFilled = true;
    return eSuccess;
}

// The name lives on this stack frame: the owner copies it while the pane
// closes.
u32 CVL2GrainPicker::OnMessage(vMessageID messageID, vCCmdTarget* sender, i64, u32)
{
    if (messageID != kButtonClickedMessage || !sender)
        return eSuccess;
    auto* control = static_cast<CVL2Control*>(sender);
    bool ours = false;
    // The sender is matched by address against the pane's own buttons before any of its fields are
    // read, as the cast above proves nothing about its type.
    for (CVL2Control* entry : controls)
        ours = ours || entry == control;
    if (!ours || control->controlID < kFirstChoiceID || control->controlID >= kFirstChoiceID + kChoiceCount)
        return eSuccess;
    vCString chosen;
    if (control->widget)
        chosen = control->widget->name;
    // The address is nonzero even if the name is empty, so a click on a choice always counts as a
    // choice in OnClose.
    Hide(1, 1, i64(reinterpret_cast<intptr_t>(&chosen)));
    return eSuccess;
}

eResult CVL2GrainPicker::OnShowing(u32, u32, i64 param)
{
    if (!choicesFilled) {
        if (eResult result = FillChoices(); result != eSuccess)
            return result;
    }
    SendToView(kPlaySoundMessage, this, kSoundPromptOpens);
    ResetHighlights();
    // The point is read here, during the caller's Show, so the caller may pass the address of a
    // local.
    if (param)
        root->SetPosition(*reinterpret_cast<const CIntPoint*>(intptr_t(param)), 0);
    return eSuccess;
}

// The track and the drawn opacity go back to 0 together; otherwise a fade cut short when the pane
// closed would still be seen at the next show.
void CVL2GrainPicker::ResetHighlights()
{
    CWidget* close = root->FindByID(kCloseID);
    if (auto* track = close ? static_cast<CTimeStep*>(close->GetUserObject(0)) : nullptr)
        JumpTrack(track, 0.0f);
    if (CWidgetEffectGradient* highlight = Highlight())
        highlight->SetOpacityValue(0, 0);
    for (CVL2Control* control : controls)
        control->ResetHighlight();
}

eResult CVL2GrainPicker::OnClose(i64 param)
{
    if (param && owner)
        owner->HandleMessage(kGrainChosenMessage, this, param, 1);
    return eSuccess;
}

eResult CVL2GrainPicker::OnShown() { return eSuccess; }

eResult CVL2GrainPicker::OnRootKey(void* context, CWidget* widget, vHandled* handled, i32 key)
{
    auto* pane = static_cast<CVL2GrainPicker*>(context);
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    // Other keys do nothing but are still marked as handled above.
    if (key == kReturnKey || key == kEscapeKey)
        pane->Hide(1, 1, 0);
    return eSuccess;
}

eResult CVL2GrainPicker::OnCloseDown(void* context, CWidget* pressed, vHandled* handled, CIntPoint*)
{
    auto* pane = static_cast<CVL2GrainPicker*>(context);
    if (handled)
        *handled = reinterpret_cast<vHandled>(pressed);
    CIntPoint at;
    if (!CVL2Control::HoldPress(pressed, false, at))
        return eSuccess;
    pane->SendToView(kPlaySoundMessage, pane, kSoundButton);
    pane->Hide(1, 1, 0);
    return eSuccess;
}

// Towards the peak while the pointer is over the button, back to nothing
// otherwise; the effect is redrawn only when its rounded opacity changes.
eResult CVL2GrainPicker::OnCloseHeartbeat(void* context, CWidget* button)
{
    auto* pane = static_cast<CVL2GrainPicker*>(context);
    auto* track = static_cast<CTimeStep*>(button->GetUserObject(0));
    CWidgetEffectGradient* highlight = pane->Highlight();
    if (!track || !highlight)
        return eSuccess;
    const bool over = CVL2Control::IsRollover(button);
    // The target is compared first so that a fade under way is not restarted at every beat. The
    // full way up is 80 steps of 2.6 ms, about 208 ms; the way down takes about 288 ms.
    if (over && track->target != kHighlightPeak) {
        RetargetTrack(track, kHighlightPeak);
        track->interval = kRiseInterval;
    } else if (!over && track->target != 0.0f) {
        RetargetTrack(track, 0.0f);
        track->interval = kFallInterval;
    }
    const i32 v = RoundFloatToInt(TrackValue(track));
    if (u32(v) != highlight->GetOpacity())
        highlight->SetOpacityValue(u32(v), 1);
    // Further beats are asked for only while the fade is moving.
    if (track->active)
        vHeartbeatDemand::Keep();
    return eSuccess;
}
