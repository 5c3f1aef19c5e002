#include "Interface/Panes/Prompts/CStringPrompt.h"

#include <algorithm>

#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2TextEdit.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Platform/vKeyCodes.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace {

// The keypad's Enter as an older keyboard gave it. The window gives that
// key as Return, and a 3 that comes with Ctrl held is Ctrl+C, the field's
// copy, never a close.
constexpr i32 kEnterKey = 3;

}

CStringPrompt::CStringPromptSetup::CStringPromptSetup(vStringID prompt, const CIntPoint& at,
    const vCString& initial, u32 integers, const vCString& question)
    : promptID(prompt)
    , position(at)
    , initialText(initial)
    , integerOnly(integers)
    , promptText(question)
{
}

CStringPrompt::CStringPrompt()
    : CVL2PromptPane(kTreeID, { kOkID, kCancelID }, kPeak)
{
}

CStringPrompt::~CStringPrompt() { delete textEdit; }

CTxWidget* CStringPrompt::Label() const
{
    CWidget* label = root ? root->FindByID(kLabelID) : nullptr;
    return label && label->GetWidgetType() == kTxWidgetType ? static_cast<CTxWidget*>(label) : nullptr;
}

CTxEdWidget* CStringPrompt::Field() const { return textEdit ? textEdit->GetTextWidget() : nullptr; }

// A tree without its question, its field or a button cannot make the
// prompt: the interface is not built (22).
eResult CStringPrompt::Setup()
{
    root->SetKeyDownProc(OnRootKey, this);
    if (!Label())
        return eResNotFound;
    if (eResult result = SetUpButtons(); result != eSuccess)
        return result;
    textEdit = new CVL2TextEdit;
    if (!textEdit)
        return eCreateFailed;
    CWidget* field = root->FindByID(kFieldID);
    if (!field)
        return eResNotFound;
    if (eResult result = textEdit->Attach(field, this, nullptr); result != eSuccess)
        return result;
    if (CTxEdWidget* edit = Field())
        edit->SetKeyDownProc(OnFieldKey, this);
    return eSuccess;
}

eResult CStringPrompt::OnShowing(u32, u32, i64 param)
{
    CTxWidget* label = Label();
    if (!label)
        return eResNotFound;
    const auto* setup = reinterpret_cast<const CStringPromptSetup*>(intptr_t(param));
    if (!setup)
        return eBadParameter;
    ResetHighlights();
    ShowQuestion(*setup, label);
    if (setup->position.x != -1 && setup->position.y != -1)
        root->SetPosition(setup->position, 0);
    FitToQuestion(label);
    if (eResult result = DrawFrame(); result != eSuccess)
        return result;
    MaskOkAndCancel();
    textEdit->SetDigitsOnly(setup->integerOnly ? 1 : 0, setup->integerOnly ? 1 : 0);
    textEdit->widget->SetWidth(root->GetWidth() - 2 * kMargin, 0);
    textEdit->UpdateLook(0);
    CTxEdWidget* edit = Field();
    if (!edit)
        return eCreateFailed;
    // A text the field's mode refuses leaves what the field had.
    edit->SetText(setup->initialText, 1, 0);
    PlaySound(kSoundPromptOpens);
    return eSuccess;
}

// The question's own text, else its string; a missing string (the table's
// error text) shows nothing.
void CStringPrompt::ShowQuestion(const CStringPromptSetup& setup, CTxWidget* label)
{
    vCString question = setup.promptText;
    if (question.IsEmpty() && setup.promptID != kNoPrompt) {
        question = InterfaceString(setup.promptID);
        if (!question.IsEmpty() && question.chars[0] == '%')
            question = vCString();
    }
    label->SetText(question, 1, 0);
}

// A short question leaves the pane at its narrowest; a longer line widens
// it; a line wider than the window allows wraps, and the pane grows down.
void CStringPrompt::FitToQuestion(CTxWidget* label)
{
    CDVXBackdrop* backdrop = Backdrop();
    const i32 windowWidth = backdrop ? backdrop->GetWidth() : kWidest + 2 * kMargin;
    const i32 widest = std::min(windowWidth - 2 * kMargin, kWidest);
    const vCString question = label->GetText();
    CTextRenderer& renderer = label->GetTextRenderer();
    const i32 textWidth = renderer.GetTextWidth(question);
    const i32 w = textWidth + 2 * kMargin;
    if (w <= kNarrowest) {
        root->SetSize(kNarrowest, kHeight, 0);
        label->SetSize(kNarrowest - 2 * kMargin, renderer.GetTextHeight(question, textWidth), 0);
    } else if (w <= widest) {
        root->SetSize(w, kHeight, 0);
        label->SetSize(w, renderer.GetTextHeight(question, textWidth), 0);
    } else {
        const i32 h = renderer.GetTextHeight(question, widest - 2 * kMargin);
        root->SetSize(widest, h + label->rect.top + kBelowQuestion, 0);
        label->SetSize(widest - 2 * kMargin, h, 0);
    }
}

eResult CStringPrompt::OnShown()
{
    if (CTxEdWidget* edit = Field())
        edit->RequestFocus(0);
    return eSuccess;
}

eResult CStringPrompt::OnClose(i64 param)
{
    CTxEdWidget* edit = Field();
    if (!edit)
        return eSuccess;
    vCString text = edit->GetText();
    if (param == i64(kOkID) && owner)
        owner->HandleMessage(kControlTypedValueMessage, this, i64(reinterpret_cast<intptr_t>(&text)), 1);
    return eSuccess;
}

bool CStringPrompt::KeyCloses(i32 key, i64& closeAs)
{
    vCAppServices* app = GetAppServices();
    if (key == vKey::kReturn || (key == kEnterKey && !(app && app->IsCommandDown()))) {
        closeAs = kOkID;
        return true;
    }
    if (key == vKey::kEscape) {
        closeAs = 0;
        return true;
    }
    return false;
}

// Every key stops here: none reaches the main window's shortcuts while the
// prompt is up.
eResult CStringPrompt::OnRootKey(void* context, CWidget* widget, vHandled* handled, i32 key)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    i64 closeAs = 0;
    if (KeyCloses(key, closeAs))
        static_cast<CStringPrompt*>(context)->Hide(1, 1, closeAs);
    return eSuccess;
}

// Return, Enter and Escape close; the field edits with every other key, and
// what it does not take goes on to the root, which takes it.
eResult CStringPrompt::OnFieldKey(void* context, CWidget* widget, vHandled* handled, i32 key)
{
    i64 closeAs = 0;
    if (KeyCloses(key, closeAs)) {
        if (handled)
            *handled = reinterpret_cast<vHandled>(widget);
        static_cast<CStringPrompt*>(context)->Hide(1, 1, closeAs);
        return eSuccess;
    }
    if (handled)
        *handled = 0;
    return widget->OnKeyDown(handled, key);
}
