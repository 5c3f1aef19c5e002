#include "Interface/Panes/Prompts/CSavePrompt.h"

#include "Interface/InterfaceMessages.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Platform/vKeyCodes.h"
#include "Vorlik/Widgets/CWidget.h"

CSavePrompt::CSavePrompt()
    : CVL2PromptPane(kTreeID, { kSaveID, kDontSaveID, kCancelID }, kPeak)
{
}

eResult CSavePrompt::Setup()
{
    root->SetKeyDownProc(OnRootKey, this);
    if (eResult result = DrawFrame(); result != eSuccess)
        return result;
    if (eResult result = SetUpButtons(); result != eSuccess)
        return result;
    MaskHighlights();
    return eSuccess;
}

// The three buttons share the bottom edge: Save's highlight shows only in
// its bottom-left corner of the pane, Don't Save's in the band between the
// other two, Cancel's in the bottom-right corner.
void CSavePrompt::MaskHighlights()
{
    const i32 w = root->GetWidth();
    const i32 h = root->GetHeight();
    if (CWidget* save = Button(0)) {
        const i32 bw = save->GetWidth();
        const i32 bh = save->GetHeight();
        MaskHighlight(0, { CIntRect(0, 0, bw, h - bh), CIntRect(bw, 0, w, h) });
    }
    if (CWidget* dontSave = Button(1)) {
        const i32 bw = dontSave->GetWidth();
        const i32 bh = dontSave->GetHeight();
        MaskHighlight(1, { CIntRect(0, 0, bw, h), CIntRect(w - bw, 0, w, h), CIntRect(bw, 0, w - bw, h - bh) });
    }
    if (CWidget* cancel = Button(2)) {
        const i32 bw = cancel->GetWidth();
        const i32 bh = cancel->GetHeight();
        MaskHighlight(2, { CIntRect(w - bw, 0, w, h - bh), CIntRect(0, 0, w - bw, h) });
    }
}

eResult CSavePrompt::OnShowing(u32, u32, i64 param)
{
    replyParam = i32(param);
    ResetHighlights();
    PlaySound(kSoundPromptOpens);
    return eSuccess;
}

eResult CSavePrompt::OnClose(i64 param)
{
    vMessageID answer = 0;
    switch (param) {
    case kSaveID:
        answer = kPromptSaveMessage;
        break;
    case kDontSaveID:
        answer = kPromptDontSaveMessage;
        break;
    case kCancelID:
        answer = kPromptCancelMessage;
        break;
    default:
        return eSuccess;
    }
    PlaySound(kSoundPromptCloses);
    // The key or button that closed the prompt does not look at how the
    // answer went: a save that failed (a full disk) is shown here, as the
    // save key shows it, and the program stays with its changes. Only the
    // code is read after the send, never this pane.
    const u32 handled = SendToView(answer, this, i64(replyParam));
    if (handled == eSuccess || handled == eCompleted)
        return eCompleted;
    ReportError(i32(handled), nullptr);
    return eResult(handled);
}

// Every key is taken; Return and Y save, N does not (both closing at once),
// Escape cancels with the fade. The old keypad Enter (3) is left.
eResult CSavePrompt::OnRootKey(void* context, CWidget* widget, vHandled* handled, i32 key)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    auto* prompt = static_cast<CSavePrompt*>(context);
    switch (key) {
    case vKey::kReturn:
    case 'Y':
    case 'y':
        prompt->Hide(0, 1, kSaveID);
        break;
    case 'N':
    case 'n':
        prompt->Hide(0, 1, kDontSaveID);
        break;
    case vKey::kEscape:
        prompt->Hide(1, 1, kCancelID);
        break;
    default:
        break;
    }
    return eSuccess;
}
