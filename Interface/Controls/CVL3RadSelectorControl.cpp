/*
 * Builds a choice selector on a template widget and turns presses, menu choices and owner messages
 * into one choice index. The index lives in the disc's selection; the button's picture and the
 * menu's tick are taken from it. The user changes it through the disc, a drag on the choice button
 * or the menu, and each route updates the picture and tells the owner, while a value the owner
 * sets is shown without a report. Both presses are followed in loops that run until the mouse
 * button is up. Setup has to make the disc first, since the first picture is chosen from its
 * selection.
 */
#include "Interface/Controls/CVL3RadSelectorControl.h"

#include <algorithm>
#include <cmath>

#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL3RadWidget.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Interface/Panes/Base/CVL2Pane.h"
#include "Interface/Popups/CVL2PopupManager.h"
#include "Interface/Popups/CVL2PopupMenu.h"
#include "Tools/Base/CToolProperty.h"
#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Imaging/Resources/vCImageList.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectCutout.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace {

// A picture widget is never the widget under the pointer: its button is.
constexpr u32 kNeverHit = 256;

// A message parameter is an i64, so the value travels as a pointer. The callers pass the address
// of a local f32, which is gone once they return.
i64 Address(void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

}

CVL3RadSelectorControl::CVL3RadSelectorControl()
    : CVL2Control(kRadialSelectorKind)
{
}

CTxWidget* CVL3RadSelectorControl::Label() const
{
    CWidget* label = widget ? widget->FindByID(kLabelID) : nullptr;
    return label && label->GetWidgetType() == kTxWidgetType ? static_cast<CTxWidget*>(label) : nullptr;
}

eResult CVL3RadSelectorControl::Setup(void* param)
{
    if (!param)
        return eBadParameter;
    const CToolProperty& property = *static_cast<const CToolProperty*>(param);
    listID = property.choiceListID;
    if (eResult made = MakeDisc(property); made != eSuccess)
        return made;
    StampIntoPane(rad);
    if (CWidget* button = widget->FindByID(kChoiceButtonID))
        button->SetLButtonDownProc(OnChoiceButtonPress, this);
    // The control's id serves as the string id of its label too. A string that is missing gives an
    // empty label, not the placeholder text.
    labelID = controlID;
    vCString text = InterfaceString(labelID, 0);
    SetLabel(IsMissingString(text) ? vCString() : text, 0);
    DropValueText();
    MakePicture(property);
    ShowChoiceImage(i32(rad->selection), 0);
    return eSuccess;
}

// The disc: 50 × 50, centred across the widget 14 pixels down, behind the
// label and the choice button, with its hover track.
eResult CVL3RadSelectorControl::MakeDisc(const CToolProperty& property)
{
    auto* made = new CVL3RadWidget;
    if (!made)
        return eCreateFailed;
    made->SetSize(kDiscSize, kDiscSize, 0);
    made->axisX.centre = 1;
    made->SetVisible(1, 0);
    // A failed add is undone before the delete, so that the parent cannot be left with a pointer
    // to a deleted disc. The rad field is set only after success.
    if (widget->AddChild(made, 0) != eSuccess) {
        widget->RemoveChild(made, 0);
        delete made;
        return eCreateFailed;
    }
    rad = made;
    rad->SetY(kDiscTop, 0);
    rad->SendToBack(0);
    rad->SetLButtonDownProc(OnDiscPress, this);
    vHeartbeatDemand::AddResting(OnDiscHover);
    rad->SetHeartbeatProc(OnDiscHover, this);
    rad->SetCount(property.choiceCount, 0);
    // The fade's state travels with the disc as user object 0, where OnDiscHover looks for it.
    // Without it the disc still works but gets no hover tint.
    if (auto* glow = new CTimeStep(0.0f, 0.0f, 1.0f, 1.0f, 0))
        rad->SetUserObject(0, glow);
    return eSuccess;
}

void CVL3RadSelectorControl::SetLabel(const vCString& text, u32 redraw)
{
    SetLabelAndWidth(Label(), text, kNarrowest, redraw);
}

// A choice shows no number: the template's value text goes.
void CVL3RadSelectorControl::DropValueText()
{
    CWidget* text = widget->FindByID(kValueTextID);
    CWidget* parent = text ? text->GetParent() : nullptr;
    if (!parent)
        return;
    // If the text cannot be deleted it is at least hidden.
    if (parent->DeleteChild(text, 0) != eSuccess)
        text->SetVisible(0, 0);
}

// The picture fills the choice button and shows the property's image list;
// without a button there is nowhere to show it.
void CVL3RadSelectorControl::MakePicture(const CToolProperty& property)
{
    CWidget* button = widget->FindByID(kChoiceButtonID);
    if (!button)
        return;
    auto* picture = new CImWidget;
    if (!picture)
        return;
    picture->axisX.sizeRelative = 1;
    picture->axisY.sizeRelative = 1;
    picture->axisX.size = 1.0f;
    picture->axisY.size = 1.0f;
    // Alpha ends at 255, so no pixel reaches a threshold of 256 and presses go to the button
    // beneath.
    picture->opaqueThreshold = kNeverHit;
    picture->SetVisible(1, 0);
    // Without an image list the picture is still added, and ShowChoiceImage then does nothing. A
    // list that SetImageList refuses is still ours to delete; once accepted it is left to the
    // picture.
    if (vCImageList* choices = vCImageList::CreateFromRes(property.choiceImagesID)) {
        if (picture->SetImageList(choices) != eSuccess) {
            delete choices;
            delete picture;
            return;
        }
    }
    if (button->AddChild(picture, 0) != eSuccess) {
        button->RemoveChild(picture, 0);
        delete picture;
        return;
    }
    picture->UpdateLayout(0);
    // Set last, so that a picture that could not be added is never reachable through this field.
    m_picture = picture;
}

void CVL3RadSelectorControl::ShowChoiceImage(i32 index, u32 redraw)
{
    vCImageList* choices = m_picture ? m_picture->GetImageList() : nullptr;
    if (!choices || index < 0 || index >= choices->images.count)
        return;
    m_picture->SetImageIndex(index, 0, redraw);
}

void CVL3RadSelectorControl::Choose(u32 segment)
{
    rad->SetSelection(segment, 1);
    // The selection is read back rather than taken from the argument, because SetSelection limits
    // it to the last segment.
    ShowChoiceImage(i32(rad->selection), 0);
    f32 v = f32(rad->selection);
    if (owner)
        Tell(kControlValueChangedMessage, Address(&v));
}

u32 CVL3RadSelectorControl::OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet)
{
    if (messageID == kPopupChoiceMessage) {
        OnPopupChoice(sender, param);
        return eSuccess;
    }
    if (messageID != kControlValueMessage)
        return eSuccess;
    if (!rad)
        return eHandled;
    f32* value = reinterpret_cast<f32*>(intptr_t(param));
    if (!value)
        return eBadParameter;
    if (!isSet) {
        *value = f32(rad->selection);
        return eSuccess;
    }
    // The nearest choice; what lies beyond either end takes that end.
    const f32 nearest = std::isnan(*value) ? 0.0f : std::round(*value);
    // With five choices, 2.5 rounds to 3, -7 gives 0 and 9 gives 5, which SetSelection brings down
    // to 4. Both ends are tested before the conversion because a float outside the range of u32
    // has no defined result; NaN was already turned into 0.
    const u32 index = nearest <= 0.0f ? 0u : (nearest >= f32(rad->count) ? rad->count : u32(nearest));
    rad->SetSelection(index, 0);
    ShowChoiceImage(i32(rad->selection), 0);
    return eSuccess;
}

// A choice from this selector's own menu selects the entry with the chosen
// id; a menu of another list, or an id the list lacks, changes nothing.
void CVL3RadSelectorControl::OnPopupChoice(vCCmdTarget* sender, i64 param)
{
    auto* menu = dynamic_cast<CVL2PopupMenu*>(sender);
    CTextList* list = listID ? CTextList::GetPooledFromRes(listID) : nullptr;
    if (!rad || !menu || !list || menu->menuID != listID)
        return;
    for (i32 i = 0; i < list->GetCount(); ++i) {
        // The message carries an entry's id, while the disc and the owner work with its position:
        // with ids 10, 20 and 30, a param of 20 selects 1. Entries beyond the disc's segments are
        // passed over.
        if (i64(list->GetID(i)) == param && i < i32(rad->count)) {
            rad->SetSelection(u32(i), 0);
            ShowChoiceImage(i, 0);
            f32 v = f32(i);
            if (owner)
                Tell(kControlValueChangedMessage, Address(&v));
            return;
        }
    }
}

// The menu of the choices opens over the button's middle with the current
// choice ticked; the choice comes back as 0xFF00101F.
void CVL3RadSelectorControl::OpenChoices(CWidget* button)
{
    CDVXBackdrop* backdrop = CVL2Pane::Backdrop();
    CTextList* list = listID ? CTextList::GetPooledFromRes(listID) : nullptr;
    if (!backdrop || !backdrop->popupManager || !list)
        return;
    vCArray<u32> ticked;
    // Ticks are given as entry ids, not positions. A selection past the end of the list opens the
    // menu with nothing ticked.
    if (i32(rad->selection) < list->GetCount())
        ticked.Add(u32(list->GetID(i32(rad->selection))));
    const CIntRect& r = button->rect;
    CIntPoint anchor((r.left + r.right) >> 1, (r.top + r.bottom) >> 1);
    // The button's rect is in its parent's coordinates, so it is the parent that converts the
    // middle to the root's.
    if (CWidget* parent = button->GetParent())
        parent->LocalToRoot(anchor);
    backdrop->popupManager->Open(this, listID, 0, &anchor, 0, nullptr, &ticked);
}

eResult CVL3RadSelectorControl::SetEnabled(u32 enable, u32, u32 redraw) { return SetWidgetActive(enable, redraw); }

u32 CVL3RadSelectorControl::IsEnabled() { return IsWidgetActive(); }

eResult CVL3RadSelectorControl::OnDiscPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint* local)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(pressed);
    CIntPoint press;
    // Without a point from the caller, the pointer's present screen position is converted to the
    // disc's coordinates instead.
    if (local) {
        press = *local;
    } else if (vCAppServices* app = GetAppServices()) {
        press = app->GetMousePosition();
        pressed->ScreenToLocal(press);
    }
    static_cast<CVL3RadSelectorControl*>(context)->TrackDisc(press);
    return eSuccess;
}

// The choice follows the segment under the pointer while the button is
// held, each change reported.
void CVL3RadSelectorControl::TrackDisc(const CIntPoint& press)
{
    vCAppServices* app = GetAppServices();
    if (!app || !rad)
        return;
    // A press on the segment already chosen reports nothing.
    if (rad->SegmentFromPoint(press) != rad->selection)
        Choose(rad->SegmentFromPoint(press));
    CBackdrop* backdrop = BackdropOf(rad);
    if (backdrop)
        backdrop->PushModalWidget(rad);
    CIntPoint last = press;
    while (app->IsLButtonDown()) {
        app->Yield();
        CIntPoint at = app->GetMousePosition();
        rad->ScreenToLocal(at);
        if (at == last)
            continue;
        last = at;
        // SegmentFromPoint goes by the angle round the centre alone, so the drag goes on choosing
        // when the pointer has left the disc.
        if (rad->SegmentFromPoint(at) != rad->selection)
            Choose(rad->SegmentFromPoint(at));
    }
    if (backdrop)
        backdrop->PopModalWidget();
}

// The segment under the pointer is tinted while the pointer is over the
// disc, fading in and out; the mark goes when the fade ends.
eResult CVL3RadSelectorControl::OnDiscHover(void*, CWidget* target)
{
    auto* disc = static_cast<CVL3RadWidget*>(target);
    auto* glow = static_cast<CTimeStep*>(disc->GetUserObject(0));
    if (!glow)
        return eSuccess;
    if (IsRollover(disc)) {
        if (vCAppServices* app = GetAppServices()) {
            CIntPoint at = app->GetMousePosition();
            disc->ScreenToLocal(at);
            // Compared as signed numbers because a hover of -1 stands for no segment.
            const i32 segment = i32(disc->SegmentFromPoint(at));
            if (segment != disc->hover)
                disc->SetHover(segment, 1);
        }
        if (glow->target != kGlowTop)
            RetargetTrack(glow, kGlowTop);
    } else if (glow->target != 0.0f) {
        RetargetTrack(glow, 0.0f);
    }
    const i32 k = std::clamp(RoundFloatToInt(TrackValue(glow)), 0, 255);
    // Scales the colour's alpha by (k + 1) / 256: k of 0 gives alpha 0, 127 gives 127 and 255
    // gives the full 255.
    const CPixel tint = PixelWithAlpha(kGlowColour, ((kGlowColour >> 8) * u32(k + 1)) >> 24);
    if (tint != disc->hoverColour)
        disc->SetHoverColour(tint, 1);
    // The hovered segment is kept until the tint has reached alpha 0; cleared when the pointer
    // leaves, it would take the fade-out with it.
    if (k == 0 && glow->target == 0.0f && disc->hover != -1)
        disc->SetHover(-1, 1);
    if (glow->active)
        vHeartbeatDemand::Keep();
    return eSuccess;
}

eResult CVL3RadSelectorControl::OnChoiceButtonPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint*)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(pressed);
    static_cast<CVL3RadSelectorControl*>(context)->TrackChoiceButton(pressed);
    return eSuccess;
}

// Moved up or down by more than a few pixels, the press drags the choice
// through the range (100 pixels the whole of it) and reports each step;
// otherwise it was a click, which opens the menu of the choices.
void CVL3RadSelectorControl::TrackChoiceButton(CWidget* button)
{
    vCAppServices* app = GetAppServices();
    if (!app || !rad)
        return;
    // The choice as a fraction of the range: choice 2 of five starts at 0.5. Moving up 25 pixels
    // from the drag's origin gives 0.75, and SetSelectionFromValue truncates 5 × 0.75 to choice 3.
    const f32 start = f32(rad->selection) / f32(rad->count - 1);
    CBackdrop* backdrop = BackdropOf(button);
    if (backdrop)
        backdrop->PushModalWidgetKeepHeartbeat(button);
    CIntPoint last = app->GetMousePosition();
    CIntPoint origin;
    bool dragging = false;
    while (app->IsLButtonDown()) {
        app->Yield();
        CIntPoint at = app->GetMousePosition();
        if (at == last)
            continue;
        if (!dragging) {
            // Until the drag begins, last stays at the position of the press, so slow movement
            // adds up: 4 pixels away is still a click, 5 starts the drag.
            if (std::abs(at.y - last.y) <= kClickSlack)
                continue;
            // Measuring from here rather than from the press leaves the slack out, so the drag
            // starts at the current choice without a jump.
            origin = at;
            dragging = true;
        }
        const f32 v = std::clamp(f32(origin.y - at.y) * kDragPerPixel + start, 0.0f, 1.0f);
        last = at;
        rad->SetSelectionFromValue(v);
        ShowChoiceImage(i32(rad->selection), 1);
        // Sent for every move of the drag, even when the choice is the same as before.
        f32 chosen = f32(rad->selection);
        if (owner)
            Tell(kControlValueChangedMessage, Address(&chosen));
    }
    if (backdrop)
        backdrop->PopModalWidget();
    // The menu opens only after the button has given up its modal place.
    if (!dragging)
        OpenChoices(button);
}
