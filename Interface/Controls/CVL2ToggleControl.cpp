/*
 * Turns a template widget into an on/off switch whose whole state is the current entry of the
 * inner button's caption list. Setup sizes the widget, attaches the inner button to this control
 * and gives the caption its list. Clicks then arrive in OnMessage, which flips the entry, redraws
 * and tells the owner. The owner's reads and writes use the same entry, so there is no second copy
 * to keep in step.
 */
#include "Interface/Controls/CVL2ToggleControl.h"

#include <algorithm>

#include "Interface/Controls/CVL2FreeButton.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace {

CTxWidget* TextWidget(CWidget* widget)
{
    return widget && widget->GetWidgetType() == kTxWidgetType ? static_cast<CTxWidget*>(widget) : nullptr;
}

}

CVL2ToggleControl::CVL2ToggleControl()
    : CVL2Control(kToggleKind)
{
}

CVL2ToggleControl::~CVL2ToggleControl() { delete button; }

void CVL2ToggleControl::DropButton()
{
    delete button;
    button = nullptr;
}

CTxWidget* CVL2ToggleControl::Caption() const
{
    return button && button->widget ? TextWidget(button->widget->FindByID(CVL2FreeButton::kCaptionID)) : nullptr;
}

eResult CVL2ToggleControl::Setup(void* param)
{
    CTxWidget* label = TextWidget(widget->FindByID(kLabelID));
    if (label && param) {
        vCString text = InterfaceString(*static_cast<const u32*>(param), 0);
        if (!text.IsEmpty() && !IsMissingString(text))
            label->SetText(text, 1, 0);
    }
    // A label 60 wide asks for 70 and gives the inner button 60; without a label the width is 54
    // and the button gets 44. The widget is widened if need be, never narrowed here.
    i32 width = std::max((label ? label->GetWidth() : 0) + kMargin, kNarrowest);
    if (width > widget->GetWidth())
        widget->SetWidth(width, 0);
    CWidget* inner = widget->FindByID(kButtonID);
    if (!inner)
        return eResNotFound;
    inner->SetWidth(width - kMargin, 0);
    button = new CVL2FreeButton;
    if (!button)
        return eCreateFailed;
    // On failure the pointer is cleared as well as the button deleted, because OnMessage takes a
    // null button to mean there is nothing to switch.
    if (button->Attach(inner, this, nullptr, inner->resourceID) != eSuccess) {
        DropButton();
        return eCreateFailed;
    }
    CTextList* captions = CTextList::CreateFromRes(kCaptionListID);
    if (!captions) {
        DropButton();
        return eCreateFailed;
    }
    CTxWidget* caption = Caption();
    // Without a caption nobody takes the list over, so it is deleted here; the button stays, but
    // its clicks change and report nothing.
    if (!caption) {
        delete captions;
        return eSuccess;
    }
    // The caption owns the list from here.
    caption->SetTextList(captions);
    return eSuccess;
}

void CVL2ToggleControl::ShowValue(f32 value)
{
    if (CTxWidget* caption = Caption())
        caption->SetTextFromList(value != 0.0f ? 1 : 0, 1, 1);
}

u32 CVL2ToggleControl::OnMessage(vMessageID messageID, vCCmdTarget*, i64 param, u32 isSet)
{
    if (!button)
        return eSuccess;
    f32* value = reinterpret_cast<f32*>(intptr_t(param));
    switch (messageID) {
    case kButtonClickedMessage: {
        CTxWidget* caption = Caption();
        if (!caption)
            return eSuccess;
        // The owner is handed the address of this local, so it can be read only while Tell runs.
        f32 flipped = caption->GetTextListIndex() != 0 ? 0.0f : 1.0f;
        ShowValue(flipped);
        widget->Blit();
        // Last: the owner may delete the toggle.
        Tell(kControlValueChangedMessage, i64(reinterpret_cast<intptr_t>(&flipped)));
        return eSuccess;
    }
    case kControlValueMessage:
        if (!value)
            return eBadParameter;
        // A value set by the owner is shown but not reported back. A read without a caption leaves
        // the owner's variable as it was.
        if (isSet) {
            ShowValue(*value);
        } else if (CTxWidget* caption = Caption()) {
            *value = f32(caption->GetTextListIndex());
        }
        return eSuccess;
    default:
        return eSuccess;
    }
}

eResult CVL2ToggleControl::Refresh(u32 redraw)
{
    if (CWidget* inner = widget ? widget->FindByID(kButtonID) : nullptr) {
        inner->SetWidth(widget->GetWidth() - kMargin, 0);
        if (button)
            button->UpdateLook(0);
    }
    if (redraw && widget)
        widget->Blit();
    return eSuccess;
}

eResult CVL2ToggleControl::SetEnabled(u32 enable, u32, u32 redraw) { return SetWidgetActive(enable, redraw); }

u32 CVL2ToggleControl::IsEnabled() { return IsWidgetActive(); }
