/*
 * Runs a prompt built round one dial. Setup ties the dial to its widget; OnShowing then loads the
 * caller's label, place and starting value into it at each showing. The buttons and the keys close
 * the pane with an ID, and OnClose reads the dial back for the owner when that ID is OK.
 */
#include "Interface/Panes/Prompts/CNumericEntry.h"

#include <algorithm>

#include "Interface/Controls/CVL2RadialControl.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Vorlik/Platform/vKeyCodes.h"
#include "Vorlik/Widgets/CWidget.h"

CNumericEntry::CNumericEntry()
    : CVL2PromptPane(kTreeID, { kOkID, kCancelID }, kPeak)
{
}

CNumericEntry::~CNumericEntry() { delete dial; }

eResult CNumericEntry::Setup()
{
    root->SetKeyDownProc(OnRootKey, this);
    if (eResult result = SetUpButtons(); result != eSuccess)
        return result;
    dial = new CVL2RadialControl;
    if (!dial)
        return eCreateFailed;
    CWidget* widget = root->FindByID(kDialID);
    if (!widget)
        return eResNotFound;
    // The dial is stored in its member before this can fail, so the destructor frees it on the
    // error path too.
    if (eResult result = dial->Attach(widget, this, &m_dialLabel); result != eSuccess)
        return result;
    // The pane reads the dial when OK is chosen; what a drag reports is not
    // its business.
    dial->live = 0;
    return eSuccess;
}

eResult CNumericEntry::OnShowing(u32, u32, i64 param)
{
    const auto* setup = reinterpret_cast<const CNumericEntrySetup*>(intptr_t(param));
    if (!setup)
        return eBadParameter;
    ResetHighlights();
    vCString label;
    if (setup->labelID != kNoLabel) {
        label = InterfaceString(setup->labelID, 0);
        // A string that begins with '%' counts as missing and leaves the dial unlabelled.
        if (!label.IsEmpty() && label.chars[0] == '%')
            label = vCString();
    }
    dial->SetLabel(label, 0);
    // Both coordinates must be given: (-1, 200) moves nothing.
    if (setup->position.x != -1 && setup->position.y != -1)
        root->SetPosition(setup->position, 0);
    // A dial 55 wide gives a pane of 70, one 120 wide a pane of 120.
    root->SetWidth(std::max(dial->widget->GetWidth(), kNarrowest), 0);
    if (eResult result = DrawFrame(); result != eSuccess)
        return result;
    MaskOkAndCancel();
    // Hundredths become the dial's own units: 250 is set as 2.5. OnClose sends the dial's value
    // without scaling it back.
    f32 value = f32(setup->initialValue) / 100.0f;
    dial->HandleMessage(kControlValueMessage, this, i64(reinterpret_cast<intptr_t>(&value)), 1);
    PlaySound(kSoundPromptOpens);
    return eSuccess;
}

eResult CNumericEntry::OnClose(i64 param)
{
    if (param != i64(kOkID) || !dial)
        return eSuccess;
    f32 value = 0.0f;
    // The last argument picks the direction: 0 has the dial fill in the value, 1 in OnShowing sets
    // it.
    dial->HandleMessage(kControlValueMessage, this, i64(reinterpret_cast<intptr_t>(&value)), 0);
    if (owner)
        owner->HandleMessage(kNumericEntryValueMessage, this, i64(reinterpret_cast<intptr_t>(&value)), 1);
    return eSuccess;
}

// Return closes as OK and Escape without an answer; every other key, the
// old keypad Enter (3) too, is taken and left.
eResult CNumericEntry::OnRootKey(void* context, CWidget* widget, vHandled* handled, i32 key)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    auto* pane = static_cast<CNumericEntry*>(context);
    if (key == vKey::kReturn)
        pane->Hide(1, 1, kOkID);
    else if (key == vKey::kEscape)
        pane->Hide(1, 1, 0);
    return eSuccess;
}
