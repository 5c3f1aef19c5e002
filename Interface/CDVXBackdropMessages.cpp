#include "Interface/CDVXBackdrop.h"

#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Interface/Panes/Prompts/CSavePrompt.h"
#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/ModalGuards.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Platform/vPlatform.h"

namespace {

// The texts of the save question.
constexpr u32 kQuestionMessageText = 3000001101u;
constexpr u32 kQuestionDetailText = 3000001102u;
constexpr u32 kQuestionSaveText = 3000001103u;
constexpr u32 kQuestionDontSaveText = 3000001104u;
constexpr u32 kQuestionCancelText = 3000001105u;

// A save question's answer is resuming a session's end.
bool gAnsweringSessionEnd = false;

i64 Address(void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

std::string Utf8(const vCString& text)
{
    char* bytes = text.NewUtf8();
    std::string result = bytes ? bytes : "";
    MemHookFree(bytes);
    return result;
}

// A missing text falls back to the built-in English one.
std::string QuestionText(u32 id, const char* fallback)
{
    vCString text = InterfaceString(id);
    if (text.IsEmpty() || IsMissingString(text))
        return fallback;
    return Utf8(text);
}

vQuestion SaveQuestion()
{
    vQuestion question;
    question.message = QuestionText(kQuestionMessageText, "Save the changes to this painting?");
    question.detail = QuestionText(kQuestionDetailText, "Changes you do not save are lost.");
    question.firstButton = QuestionText(kQuestionSaveText, "Save");
    question.secondButton = QuestionText(kQuestionDontSaveText, "Don't Save");
    question.cancelButton = QuestionText(kQuestionCancelText, "Cancel");
    return question;
}

}

u32 CDVXBackdrop::HandleMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet)
{
    switch (messageID) {
    case kStrokeSampleViewMessage: {
        const f32* xy = reinterpret_cast<const f32*>(intptr_t(param));
        if (xy)
            OnStrokeSample(CIntPoint(RoundFloatToInt(xy[0]), RoundFloatToInt(xy[1])));
        break;
    }
    case kStrokeBeginsViewMessage:
        OnStrokeBegin();
        break;
    case kStrokeEndedViewMessage:
        ShowStrokeHiddenPanes();
        break;
    case kToggleAllPanesMessage:
        ToggleAllPanes(1);
        break;
    case kHideAllPanesMessage:
        HideAllPanes(1);
        break;
    case kShowAllPanesMessage:
        ShowAllPanes(1);
        break;
    case kAskToSaveMessage:
        return AskToSave(param);
    case kPromptSaveMessage:
    case kPromptDontSaveMessage:
    case kPromptCancelMessage:
        return AnswerSaveQuestion(messageID, param);
    case kAboutMessage:
        ShowAbout();
        break;
    case kOpenLocalDocumentMessage:
        OpenLocalDocument();
        return eSuccess;
    case kOpenSecondDocumentMessage:
        OpenSecondLocalDocument();
        return eSuccess;
    case kOpenWebPageMessage:
        OpenWebPage();
        return eSuccess;
    case kPlaySoundMessage:
        return sounds.HandleMessage(messageID, sender, param, isSet);
    case kDocumentTitleMessage:
        UpdateWindowTitle();
        break;
    case kDockedPanesShownMessage: {
        u32* value = reinterpret_cast<u32*>(intptr_t(param));
        if (!value)
            return eBadParameter;
        if (isSet)
            return SetDockedPanesShown(*value, 1);
        *value = closedDockedPanes.count > 0 ? 1 : 0;
        break;
    }
    default:
        break;
    }
    Broadcast(messageID, sender, param, isSet);
    return eSuccess;
}

// The listeners' answers are not looked at: none can stop the others.
void CDVXBackdrop::Broadcast(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet)
{
    for (vCCmdTarget* listener : listeners) {
        if (listener)
            listener->HandleMessage(messageID, sender, param, isSet);
    }
    cursorManager.HandleMessage(messageID, sender, param, isSet);
}

u32 CDVXBackdrop::SendToController(vMessageID messageID, i64 param) { return SendToApp(messageID, this, param); }

u32 CDVXBackdrop::QueryController(vMessageID messageID, i64 param) { return QueryApp(messageID, this, param); }

// The save prompt asks; its answer comes later, as one of the three
// messages.
u32 CDVXBackdrop::AskToSave(i64 action)
{
    u32 modified = 0;
    if (u32 result = QueryController(kModifiedFlagMessage, Address(&modified)); result != eSuccess)
        return result;
    savedModified = modified;
    if (savePrompt && savePrompt->Show(1, 1, action) == eSuccess)
        return eSuccess;
    return AskWithQuestionAlert(action);
}

// While the prompt cannot be shown, the platform's question asks, and its
// answer goes through the same three messages the prompt sends. A question
// that cannot be shown either answers 24, so a quit keeps running.
u32 CDVXBackdrop::AskWithQuestionAlert(i64 action)
{
    vPlatform* platform = vPlatform::Get();
    if (!platform)
        return eCreateFailed;
    eQuestionAnswer answer = eQuestionAnswer::kCancel;
    {
        CHideAllCursorsGuard hidden;
        CSystemCursorGuard arrow;
        CHeartbeatGuard paused;
        if (!platform->GetQuestionAlert().Ask(SaveQuestion(), answer))
            return eCreateFailed;
    }
    vMessageID reply = answer == eQuestionAnswer::kFirst ? kPromptSaveMessage
        : answer == eQuestionAnswer::kSecond             ? kPromptDontSaveMessage
                                                         : kPromptCancelMessage;
    // Nobody above looks at how the answer went: a save that failed (a full
    // disk) is shown here, as the save key shows it, and the program stays.
    if (u32 resumed = HandleMessage(reply, this, action, 1); resumed != eSuccess)
        ReportError(i32(resumed), nullptr);
    return eSuccess;
}

// A session's request to end that came while the question was up, or
// that brought it up, takes the place of the command it interrupted: Save
// saves and ends, Don't Save ends, Cancel stays, as the painter chose.
u32 CDVXBackdrop::AnswerSaveQuestion(vMessageID answer, i64 action)
{
    CAppBase* app = CAppBase::Get();
    const bool sessionEnding = app && app->TakeSessionEnd();
    if (answer == kPromptCancelMessage) {
        // The command ends here: a later open must not take its file.
        pendingOpenPath.Clear();
        return eSuccess;
    }
    if (sessionEnding) {
        pendingOpenPath.Clear();
        action = kPendingQuit;
    }
    // Not a member: a quit takes this root widget away before the resume
    // returns.
    const bool outer = gAnsweringSessionEnd;
    gAnsweringSessionEnd = sessionEnding;
    u32 resumed = answer == kPromptSaveMessage ? ResumeAfterSave(action) : ResumeWithoutSaving(action);
    gAnsweringSessionEnd = outer;
    return resumed;
}

// What fails on the way out of a session's end (the preferences) is told on
// the standard error stream, as when no question came: an alert would hold
// the logout up.
void CDVXBackdrop::QuitAfterTheAnswer()
{
    vCAppServices* app = GetAppServices();
    if (!app)
        return;
    const bool unattended = AreAlertsUnattended();
    if (gAnsweringSessionEnd)
        SetAlertsUnattended(true);
    app->Quit();
    SetAlertsUnattended(unattended);
}

// A save whose dialog was cancelled answers 0 too, yet wrote nothing: the
// painting still has its changes, and what was waiting on the save must not
// go on and lose them.
u32 CDVXBackdrop::ResumeAfterSave(i64 action)
{
    if (eResult result = SavePainting(0, nullptr); result != eSuccess)
        return result;
    u32 modified = 0;
    if (QueryController(kModifiedFlagMessage, Address(&modified)) == eSuccess && modified) {
        pendingOpenPath.Clear();
        return eSuccess;
    }
    if (action != kPendingOpen)
        pendingOpenPath.Clear();
    switch (action) {
    case kPendingQuit:
        QuitAfterTheAnswer();
        return eSuccess;
    case kPendingOpen:
        return OpenPainting(static_cast<const vCFPath*>(nullptr), 0);
    case kPendingNew:
        return NewPainting(0);
    case kPendingOpenImage:
        return OpenImageAsPainting(0);
    default:
        return eSuccess;
    }
}

u32 CDVXBackdrop::ResumeWithoutSaving(i64 action)
{
    if (action != kPendingOpen)
        pendingOpenPath.Clear();
    switch (action) {
    case kPendingQuit: {
        u32 notModified = 0;
        if (u32 result = SendToController(kModifiedFlagMessage, Address(&notModified)); result != eSuccess)
            return result;
        QuitAfterTheAnswer();
        return eSuccess;
    }
    case kPendingOpen:
        return OpenPainting(static_cast<const vCFPath*>(nullptr), 1);
    case kPendingNew:
        return NewPainting(1);
    case kPendingOpenImage:
        return OpenImageAsPainting(1);
    default:
        return eSuccess;
    }
}
