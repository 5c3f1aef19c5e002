#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/Prompts/CSavePrompt.h"
#include "Vorlik/Core/eResult.h"
#include "support/InterfaceRig.h"
#include "support/TestText.h"

// The save question between a command and the document controller: the
// save prompt asks (the platform's question alert only while the prompt
// cannot be shown), and the three answers resume or end what the user was
// doing.

namespace {

class SavePrompt : public InterfaceRig {
protected:
    void SetUp() override
    {
        InterfaceRig::SetUp();
        ShowChangedPainting(saved, "/tmp/velmora-prompt/sky.vlmr");
        // Shown and hidden at once: no heartbeat runs here.
        Backdrop().transitionsOn = 0;
    }
    CSavePrompt& Prompt() { return *Backdrop().savePrompt; }
    // The prompt's tree gone, its Show fails and the question alert asks.
    void WithoutThePrompt()
    {
        ASSERT_NE(Backdrop().savePrompt, nullptr);
        ASSERT_EQ(Backdrop().DeleteChild(Prompt().root, 0), eSuccess);
        ASSERT_EQ(Prompt().root, nullptr);
    }

    CProjectInfo saved;
};

}

// The question is the prompt pane, shown with the pending action; the
// platform's alert stays unasked.
TEST_F(SavePrompt, AskingShowsThePromptWithThePendingAction)
{
    EXPECT_EQ(Send(kAskToSaveMessage, kPendingOpenImage), 0u);
    EXPECT_TRUE(Prompt().IsVisible());
    EXPECT_EQ(Prompt().replyParam, i32(kPendingOpenImage));
    EXPECT_EQ(Backdrop().savedModified, 1u);
    EXPECT_TRUE(Questions().asked.empty());
    EXPECT_EQ(Backdrop().modalPaneCount, 1);
    // Asked again while it is up: nothing more.
    EXPECT_EQ(Send(kAskToSaveMessage, kPendingQuit), 0u);
    EXPECT_EQ(Prompt().replyParam, i32(kPendingOpenImage));
    EXPECT_EQ(Backdrop().modalPaneCount, 1);
    Host().InjectKey(GDK_KEY_Escape, true);
    EXPECT_FALSE(Prompt().IsVisible());
    EXPECT_EQ(app->quits, 0);
    EXPECT_TRUE(controller.CallsOf(kSavePaintingMessage).empty());
}

TEST_F(SavePrompt, SaveThenQuit)
{
    EXPECT_EQ(Send(kPromptSaveMessage, kPendingQuit), 0u);
    auto saves = controller.CallsOf(kSavePaintingMessage);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].path, "/tmp/velmora-prompt/sky.vlmr");
    EXPECT_EQ(saves[0].name, "sky");
    EXPECT_EQ(app->quits, 1);
}

// The save shows its own failure, naming the file, so the answer is 0 and
// nothing above it shows the failure again.
TEST_F(SavePrompt, FailedSaveKeepsRunningAndIsShown)
{
    controller.saveResult = eFileIOError;
    EXPECT_EQ(Send(kPromptSaveMessage, kPendingQuit), 0u);
    EXPECT_EQ(controller.Count(kSavePaintingMessage), 1);
    EXPECT_EQ(app->quits, 0);
    EXPECT_EQ(controller.modified, 1u) << "the work is still there to save";
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_EQ(app->errors[0].code, eFileIOError);
    EXPECT_EQ(app->errors[0].detail.rfind("\u201Csky.vlmr\u201D\n", 0), 0u) << app->errors[0].detail;
}

// Save on a painting never saved runs the save dialog; cancelling it
// writes nothing, so the quit must not go on and lose the changes.
TEST_F(SavePrompt, CancelledSaveDialogKeepsRunning)
{
    CProjectInfo fresh;
    fresh.name = Utf8String("Untitled");
    controller.current = &fresh;
    EXPECT_EQ(Send(kPromptSaveMessage, kPendingQuit), 0u);
    EXPECT_EQ(platform.GetDialogs().size(), 1u);
    EXPECT_EQ(controller.Count(kSavePaintingMessage), 0);
    EXPECT_EQ(app->quits, 0);

    Backdrop().pendingOpenPath = vCFRef(Utf8String("/tmp/velmora-prompt/other.vlmr"));
    EXPECT_EQ(Send(kPromptSaveMessage, kPendingOpen), 0u);
    EXPECT_EQ(controller.Count(kOpenPaintingMessage), 0) << "nor does a waiting open";
    EXPECT_TRUE(Backdrop().pendingOpenPath.GetFullPath().IsEmpty());

    vPlatformHeadless::DialogAnswer answer;
    answer.path = "/tmp/velmora-prompt";
    answer.typedName = "first.vlmr";
    platform.QueueDialogAnswer(answer);
    EXPECT_EQ(Send(kPromptSaveMessage, kPendingQuit), 0u);
    EXPECT_EQ(controller.Count(kSavePaintingMessage), 1);
    EXPECT_EQ(app->quits, 1) << "saved: the quit goes on";
}

TEST_F(SavePrompt, UnknownActionOnlySaves)
{
    EXPECT_EQ(Send(kPromptSaveMessage, 7), 0u);
    EXPECT_EQ(controller.Count(kSavePaintingMessage), 1);
    EXPECT_EQ(app->quits, 0);
    EXPECT_EQ(Send(kPromptDontSaveMessage, 7), 0u);
    EXPECT_EQ(app->quits, 0);
}

// The painting counts as unchanged before the quit, so the quit does not
// ask a second time.
TEST_F(SavePrompt, DontSaveClearsTheModifiedFlagThenQuits)
{
    int modifiedAtQuit = -1;
    controller.answer = [&](const RecordingController::Call&) -> i64 { return -1; };
    EXPECT_EQ(Send(kPromptDontSaveMessage, kPendingQuit), 0u);
    auto sets = controller.CallsOf(kModifiedFlagMessage);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].isSet, 1u);
    modifiedAtQuit = int(controller.modified);
    EXPECT_EQ(modifiedAtQuit, 0);
    EXPECT_EQ(app->quits, 1);
    EXPECT_EQ(controller.Count(kSavePaintingMessage), 0);
    EXPECT_TRUE(Questions().asked.empty());
}

TEST_F(SavePrompt, CancelDoesNothingAndForgetsThePendingFile)
{
    Backdrop().pendingOpenPath = vCFRef(Utf8String("/tmp/velmora-prompt/other.vlmr"));
    EXPECT_EQ(Send(kPromptCancelMessage, kPendingOpen), 0u);
    EXPECT_TRUE(controller.calls.empty());
    EXPECT_EQ(app->quits, 0);
    EXPECT_TRUE(Backdrop().pendingOpenPath.GetFullPath().IsEmpty());
}

// An open interrupted by the question takes its file once the answer
// comes; any other resumed action drops it.
TEST_F(SavePrompt, PendingFileOpensAfterTheAnswerAndOnlyThen)
{
    vCFRef other(Utf8String("/tmp/velmora-prompt/other.vlmr"));
    EXPECT_EQ(Backdrop().OpenPainting(&other, 0), eSuccess);
    ASSERT_TRUE(Prompt().IsVisible());
    EXPECT_TRUE(controller.CallsOf(kOpenPaintingMessage).empty()) << "not before the answer";
    Host().InjectKey(GDK_KEY_n, true);
    EXPECT_TRUE(Questions().asked.empty());
    auto opens = controller.CallsOf(kOpenPaintingMessage);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].path, "/tmp/velmora-prompt/other.vlmr");
    EXPECT_EQ(opens[0].name, "other");
    EXPECT_TRUE(Backdrop().pendingOpenPath.GetFullPath().IsEmpty());
    EXPECT_TRUE(platform.GetDialogs().empty()) << "no dialog for a file already chosen";

    Backdrop().pendingOpenPath = other;
    controller.modified = 1;
    EXPECT_EQ(Send(kPromptDontSaveMessage, kPendingQuit), 0u);
    EXPECT_TRUE(Backdrop().pendingOpenPath.GetFullPath().IsEmpty());
    Backdrop().pendingOpenPath = other;
    EXPECT_EQ(Send(kPromptSaveMessage, kPendingNew), 0u);
    EXPECT_TRUE(Backdrop().pendingOpenPath.GetFullPath().IsEmpty());
}

// While the prompt cannot be shown the question alert asks, with the same
// wording; its three buttons reach the three answers with the pending
// action unchanged, and the question itself answers 0.
TEST_F(SavePrompt, WithoutThePromptTheQuestionAnswersThroughTheThreeMessages)
{
    ASSERT_NO_FATAL_FAILURE(WithoutThePrompt());
    struct Case {
        eQuestionAnswer answer;
        int saves;
        int quits;
        u32 modifiedAfter;
    };
    const Case cases[] = {
        { eQuestionAnswer::kFirst, 1, 1, 0 },
        { eQuestionAnswer::kSecond, 0, 1, 0 },
        { eQuestionAnswer::kCancel, 0, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        controller.calls.clear();
        controller.modified = 1;
        app->quits = 0;
        Questions().answers.push_back(c.answer);
        EXPECT_EQ(Send(kAskToSaveMessage, kPendingQuit), 0u);
        EXPECT_EQ(Backdrop().savedModified, 1u);
        EXPECT_EQ(controller.Count(kSavePaintingMessage), c.saves);
        EXPECT_EQ(app->quits, c.quits);
        EXPECT_EQ(controller.modified, c.modifiedAfter);
    }
    ASSERT_EQ(Questions().asked.size(), 3u);
    EXPECT_EQ(Questions().asked[0].message, "Save the changes to this painting?");
    EXPECT_EQ(Questions().asked[0].firstButton, "Save");
    EXPECT_EQ(Questions().asked[0].secondButton, "Don't Save");
    EXPECT_EQ(Questions().asked[0].cancelButton, "Cancel");

    // So does it with no prompt at all.
    Backdrop().savePrompt = nullptr;
    Questions().answers.push_back(eQuestionAnswer::kCancel);
    controller.modified = 1;
    EXPECT_EQ(Send(kAskToSaveMessage, kPendingQuit), 0u);
    EXPECT_EQ(Questions().asked.size(), 4u);
}

// Y in the prompt on a full disk: the save's failure is shown, naming the
// file, the prompt goes and the program stays with its changes.
TEST_F(SavePrompt, AFailedSaveFromThePromptIsShownAndTheProgramStays)
{
    controller.saveResult = eFileIOError;
    platform.ClearAlerts();
    EXPECT_EQ(Send(kAskToSaveMessage, kPendingQuit), 0u);
    ASSERT_TRUE(Prompt().IsVisible());
    Host().InjectKey(GDK_KEY_y, true);
    EXPECT_FALSE(Prompt().IsVisible());
    EXPECT_EQ(Backdrop().modalPaneCount, 0);
    EXPECT_EQ(controller.Count(kSavePaintingMessage), 1);
    EXPECT_EQ(app->quits, 0);
    EXPECT_EQ(controller.modified, 1u);
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_EQ(app->errors[0].code, eFileIOError);
    EXPECT_EQ(app->errors[0].detail.rfind("\u201Csky.vlmr\u201D\n", 0), 0u) << app->errors[0].detail;
    EXPECT_TRUE(platform.GetAlerts().empty()) << "told once";
    EXPECT_TRUE(Questions().asked.empty());
    // Asked again, a save that goes through shows nothing and quits.
    controller.saveResult = eSuccess;
    app->errors.clear();
    EXPECT_EQ(Send(kAskToSaveMessage, kPendingQuit), 0u);
    ASSERT_TRUE(Prompt().IsVisible());
    Host().InjectKey(GDK_KEY_Return, true);
    EXPECT_EQ(app->quits, 1);
    EXPECT_TRUE(platform.GetAlerts().empty());
    EXPECT_TRUE(app->errors.empty());
}

// "Save" answered on a full disk: the save's failure is shown, naming the
// file, and the program stays with its changes.
TEST_F(SavePrompt, AFailedSaveFromTheQuestionIsShownAndTheProgramStays)
{
    ASSERT_NO_FATAL_FAILURE(WithoutThePrompt());
    controller.saveResult = eFileIOError;
    Questions().answers.push_back(eQuestionAnswer::kFirst);
    platform.ClearAlerts();
    EXPECT_EQ(Send(kAskToSaveMessage, kPendingQuit), 0u);
    EXPECT_EQ(controller.Count(kSavePaintingMessage), 1);
    EXPECT_EQ(app->quits, 0);
    EXPECT_EQ(controller.modified, 1u);
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_EQ(app->errors[0].code, eFileIOError);
    EXPECT_EQ(app->errors[0].detail.rfind("\u201Csky.vlmr\u201D\n", 0), 0u) << app->errors[0].detail;
    EXPECT_TRUE(platform.GetAlerts().empty()) << "told once";
    // A save that went through shows nothing.
    controller.saveResult = eSuccess;
    Questions().answers.push_back(eQuestionAnswer::kFirst);
    app->errors.clear();
    EXPECT_EQ(Send(kAskToSaveMessage, kPendingQuit), 0u);
    EXPECT_EQ(app->quits, 1);
    EXPECT_TRUE(platform.GetAlerts().empty());
    EXPECT_TRUE(app->errors.empty());
}

// Without a prompt or a question to show, the caller hears so and nothing
// is lost.
TEST_F(SavePrompt, UnshowableQuestionAnswersCreateFailed)
{
    ASSERT_NO_FATAL_FAILURE(WithoutThePrompt());
    Questions().fails = true;
    EXPECT_EQ(Send(kAskToSaveMessage, kPendingQuit), u32(eCreateFailed));
    EXPECT_EQ(app->quits, 0);
    EXPECT_EQ(controller.Count(kSavePaintingMessage), 0);
    vCFRef other(Utf8String("/tmp/velmora-prompt/other.vlmr"));
    EXPECT_EQ(Backdrop().OpenPainting(&other, 0), eCreateFailed);
    EXPECT_TRUE(Backdrop().pendingOpenPath.GetFullPath().IsEmpty()) << "no file left for a later open";
    EXPECT_EQ(controller.Count(kOpenPaintingMessage), 0);
    controller.answer = [](const RecordingController::Call& call) -> i64 {
        return call.id == kModifiedFlagMessage ? i64(eFileIOError) : -1;
    };
    Questions().fails = false;
    EXPECT_EQ(Send(kAskToSaveMessage, kPendingQuit), u32(eFileIOError)) << "a failing query is answered";
    EXPECT_TRUE(Questions().asked.empty());
}

// Ctrl+Q on a painting with changes brings up the prompt; Escape keeps
// the program, N quits without saving, closing the window once the key's
// event has returned, not under it: the prompt answers from inside its own
// key handling.
TEST_F(SavePrompt, CtrlQAsksAndNoClosesTheWindowAfterTheKey)
{
    app->quitForReal = true;
    Host().InjectKey(GDK_KEY_q, true, kModCommand);
    EXPECT_EQ(app->quits, 1);
    ASSERT_TRUE(Prompt().IsVisible());
    Host().InjectKey(GDK_KEY_Escape, true);
    EXPECT_FALSE(Prompt().IsVisible());
    EXPECT_NE(CAppBase::GetMainWindow(), nullptr) << "cancel keeps it running";

    Host().InjectKey(GDK_KEY_q, true, kModCommand);
    ASSERT_TRUE(Prompt().IsVisible());
    Host().InjectKey(GDK_KEY_n, true);
    EXPECT_EQ(app->quits, 3) << "asked, then resumed";
    EXPECT_EQ(CAppBase::GetMainWindow(), nullptr);
    EXPECT_EQ(controller.Count(kSavePaintingMessage), 0);
    EXPECT_EQ(controller.modified, 0u);
    EXPECT_TRUE(Questions().asked.empty());
    app->backdrop = nullptr;
}

// The same with the question alert, while the prompt cannot be shown.
TEST_F(SavePrompt, CtrlQAsksTheQuestionWithoutThePrompt)
{
    ASSERT_NO_FATAL_FAILURE(WithoutThePrompt());
    app->quitForReal = true;
    Questions().answers.push_back(eQuestionAnswer::kCancel);
    Host().InjectKey(GDK_KEY_q, true, kModCommand);
    EXPECT_EQ(app->quits, 1);
    ASSERT_EQ(Questions().asked.size(), 1u);
    EXPECT_NE(CAppBase::GetMainWindow(), nullptr) << "cancel keeps it running";

    Questions().answers.push_back(eQuestionAnswer::kSecond);
    Host().InjectKey(GDK_KEY_q, true, kModCommand);
    EXPECT_EQ(app->quits, 3) << "asked, then resumed";
    EXPECT_EQ(Questions().asked.size(), 2u);
    EXPECT_EQ(CAppBase::GetMainWindow(), nullptr);
    EXPECT_EQ(controller.Count(kSavePaintingMessage), 0);
    app->backdrop = nullptr;
}

namespace {

// What the session's request to end meets, and how the painter answers.
struct SessionEndCase {
    const char* what;
    // The prompt asks; else the question alert, while the prompt cannot
    // be shown.
    bool prompt;
    eQuestionAnswer answer;
    bool ends;
    int saves;
};

class SessionEnd : public SavePrompt, public testing::WithParamInterface<SessionEndCase> {
protected:
    void Answer(eQuestionAnswer answer)
    {
        const guint keys[] = { GDK_KEY_Return, GDK_KEY_n, GDK_KEY_Escape };
        Host().InjectKey(keys[int(answer)], true);
    }
    // Ctrl+O's command: the question first, then the file dialog.
    void OpenWithTheDialog() { Backdrop().OpenPainting(static_cast<const vCFPath*>(nullptr), 0); }
};

}

// A logout while the save question of Ctrl+O is up: the answer decides
// the end (Save saves and ends, Don't Save ends, Cancel stays), and the
// open the question interrupted is dropped: no file dialog comes. A Cancel
// is the painter's choice: the next answer is the next command's again.
TEST_P(SessionEnd, WhileTheQuestionIsUpItsAnswerDecidesTheEnd)
{
    const SessionEndCase& c = GetParam();
    app->quitForReal = true;
    int requests = 0;
    if (!c.prompt) {
        ASSERT_NO_FATAL_FAILURE(WithoutThePrompt());
        Questions().answers.push_back(c.answer);
        Questions().whileAsked = [&] {
            if (requests++ == 0)
                app->OnSessionQuitRequest();
        };
    }
    OpenWithTheDialog();
    if (c.prompt) {
        ASSERT_TRUE(Prompt().IsVisible());
        app->OnSessionQuitRequest();
        ++requests;
        ASSERT_NE(CAppBase::GetMainWindow(), nullptr) << "the question waits for the painter";
        EXPECT_TRUE(Prompt().IsVisible());
        Answer(c.answer);
    }
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(CAppBase::GetMainWindow() == nullptr, c.ends);
    EXPECT_EQ(app->quitFlag, c.ends ? 1u : 0u);
    EXPECT_EQ(controller.Count(kSavePaintingMessage), c.saves);
    EXPECT_TRUE(platform.GetDialogs().empty()) << "the open went with the end";
    EXPECT_EQ(controller.Count(kOpenPaintingMessage), 0);
    if (c.ends) {
        app->backdrop = nullptr;
        return;
    }
    // Later, the program's own loop runs: nothing ends it.
    const gint64 until = g_get_monotonic_time() + 150000;
    while (g_get_monotonic_time() < until)
        g_main_context_iteration(nullptr, FALSE);
    ASSERT_NE(CAppBase::GetMainWindow(), nullptr);
    // The next Ctrl+O's Don't Save opens as it should.
    Questions().whileAsked = nullptr;
    Questions().answers.push_back(eQuestionAnswer::kSecond);
    OpenWithTheDialog();
    if (c.prompt)
        Answer(eQuestionAnswer::kSecond);
    EXPECT_EQ(platform.GetDialogs().size(), 1u);
    EXPECT_NE(CAppBase::GetMainWindow(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Answers, SessionEnd,
    testing::Values(SessionEndCase { "prompt, Save", true, eQuestionAnswer::kFirst, true, 1 },
        SessionEndCase { "prompt, Don't Save", true, eQuestionAnswer::kSecond, true, 0 },
        SessionEndCase { "prompt, Cancel", true, eQuestionAnswer::kCancel, false, 0 },
        SessionEndCase { "question, Save", false, eQuestionAnswer::kFirst, true, 1 },
        SessionEndCase { "question, Don't Save", false, eQuestionAnswer::kSecond, true, 0 },
        SessionEndCase { "question, Cancel", false, eQuestionAnswer::kCancel, false, 0 }),
    [](const testing::TestParamInfo<SessionEndCase>& info) {
        std::string name;
        for (const char* at = info.param.what; *at; ++at) {
            if (isalnum(static_cast<unsigned char>(*at)))
                name += *at;
        }
        return name;
    });

// A logout while a file dialog is up: the dialog is closed as cancelled,
// so nothing of it stays alone on the screen, and once the program is back
// from it the request comes again: a painting without changes ends (Open's
// dialog up), one with changes is asked about first (Save As's dialog up),
// and Don't Save ends it.
class SessionEndAtADialog : public SavePrompt, public testing::WithParamInterface<bool> { };

TEST_P(SessionEndAtADialog, TheDialogIsCancelledThenTheEndComes)
{
    const bool changed = GetParam();
    app->quitForReal = true;
    controller.modified = changed ? 1 : 0;
    vPlatformHeadless::DialogAnswer chosen;
    chosen.path = "/tmp/velmora-prompt/other.vlmr";
    chosen.typedName = "other.vlmr";
    chosen.whileUp = [&] { app->OnSessionQuitRequest(); };
    platform.QueueDialogAnswer(chosen);
    if (changed)
        Backdrop().SavePainting(1, nullptr);
    else
        Backdrop().OpenPainting(static_cast<const vCFPath*>(nullptr), 0);
    ASSERT_EQ(platform.GetDialogs().size(), 1u);
    EXPECT_TRUE(platform.GetDialogs()[0].closedFromOutside);
    EXPECT_EQ(platform.GetDialogs()[0].answer, eHandled);
    EXPECT_EQ(controller.Count(kOpenPaintingMessage) + controller.Count(kSavePaintingMessage), 0);
    ASSERT_NE(CAppBase::GetMainWindow(), nullptr) << "not under the dialog's return";
    // The program's loop runs; the request comes again.
    const gint64 until = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    while (CAppBase::GetMainWindow() && !Prompt().IsVisible() && g_get_monotonic_time() < until)
        g_main_context_iteration(nullptr, FALSE);
    if (changed) {
        ASSERT_TRUE(Prompt().IsVisible());
        ASSERT_NE(CAppBase::GetMainWindow(), nullptr);
        Host().InjectKey(GDK_KEY_n, true);
    }
    EXPECT_EQ(CAppBase::GetMainWindow(), nullptr);
    EXPECT_EQ(app->quitFlag, 1u);
    EXPECT_EQ(platform.GetDialogs().size(), 1u);
    app->backdrop = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Paintings, SessionEndAtADialog, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return std::string(info.param ? "Changed" : "Unchanged"); });
