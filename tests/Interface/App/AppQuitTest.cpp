#include <fstream>

#include "App/AppFixture.h"
#include "Interface/InterfaceMessages.h"
#include "Vorlik/Core/ReportError.h"
#include "support/PrivateConfigFolder.h"

using namespace app_tests;

namespace {

// Stands for the main root widget as the view target: records what it is
// sent and answers the save prompt's request as the test says.
class RecordingView final : public vCCmdTarget {
public:
    u32 HandleMessage(vMessageID id, vCCmdTarget*, i64 param, u32 isSet) override
    {
        received.push_back({ id, param, isSet });
        return id == kAskToSave ? promptAnswer : 0;
    }
    struct Received {
        vMessageID id;
        i64 param;
        u32 isSet;
    };
    std::vector<Received> received;
    u32 promptAnswer { 0 };
};

struct QuitCase {
    const char* label;
    u32 modified;
    // The view's answer to the save prompt request; -1: no view target.
    i64 promptAnswer;
    bool quits;
    bool asked;
    bool noPromptAlert;
};

}

// Quitting an unchanged painting quits; a changed one asks through the
// view target and keeps running; when no prompt can be shown the user is
// told and the work stays, the program running.
TEST_F(AppTest, QuitAsksBeforeDroppingWorkAndNeverDropsIt)
{
    const QuitCase cases[] = {
        { "unchanged", 0, 0, true, false, false },
        { "changed, prompt shown", 1, 0, false, true, false },
        { "changed, prompt failed", 1, eCreateFailed, false, true, true },
        { "changed, no view", 1, -1, false, false, true },
    };
    for (const QuitCase& c : cases) {
        SCOPED_TRACE(c.label);
        platform.ClearAlerts();
        ASSERT_EQ(Start(), eSuccess);
        RecordingView view;
        vCCmdTarget::SetViewTarget(c.promptAnswer < 0 ? nullptr : &view);
        view.promptAnswer = u32(c.promptAnswer < 0 ? 0 : c.promptAnswer);
        app->Controller()->modifiedValue = c.modified;

        app->Quit();

        EXPECT_EQ(app->quitFlag, c.quits ? 1u : 0u);
        EXPECT_EQ(MainWindow() == nullptr, c.quits);
        ASSERT_EQ(view.received.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(view.received[0].id, kAskToSave);
            EXPECT_EQ(view.received[0].param, 0);
        }
        if (c.noPromptAlert) {
            ASSERT_EQ(platform.GetAlerts().size(), 1u);
            EXPECT_EQ(platform.GetAlerts()[0].mainText, Text(110006));
            EXPECT_EQ(platform.GetAlerts()[0].informativeText, Text(CDVXApp::kNoSavePromptText));
        } else {
            EXPECT_TRUE(platform.GetAlerts().empty());
        }
        vCCmdTarget::SetViewTarget(nullptr);
        delete app;
        app = nullptr;
    }
}

// Once the prompt has cleared the modified flag, the quit it resumes goes
// through without asking again.
TEST_F(AppTest, QuitResumedAfterTheAnswerDoesNotAskAgain)
{
    ASSERT_EQ(Start(), eSuccess);
    RecordingView view;
    vCCmdTarget::SetViewTarget(&view);
    app->Controller()->modifiedValue = 1;
    app->Quit();
    ASSERT_EQ(app->quitFlag, 0u);
    app->Controller()->modifiedValue = 0;
    app->Quit();
    EXPECT_EQ(app->quitFlag, 1u);
    EXPECT_EQ(view.received.size(), 1u);
}

// The host's own quit request asks the same way: 2 lets it go on, 0 keeps
// the program (prompt up, or no prompt possible and the user told).
TEST_F(AppTest, QuitRequestFromTheHostAsksTheSameWay)
{
    struct Row {
        u32 modified;
        u32 promptAnswer;
        eResult expected;
        size_t alerts;
    };
    const Row rows[] = { { 0, 0, eHandled, 0 }, { 1, 0, eSuccess, 0 }, { 1, eCreateFailed, eSuccess, 1 } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.modified * 10 + row.promptAnswer);
        platform.ClearAlerts();
        ASSERT_EQ(Start(), eSuccess);
        RecordingView view;
        vCCmdTarget::SetViewTarget(&view);
        view.promptAnswer = row.promptAnswer;
        app->Controller()->modifiedValue = row.modified;
        EXPECT_EQ(app->OnQuitRequest(), row.expected);
        EXPECT_EQ(app->quitFlag, 0u);
        EXPECT_EQ(platform.GetAlerts().size(), row.alerts);
        EXPECT_EQ(view.received.size(), row.modified ? 1u : 0u);
        vCCmdTarget::SetViewTarget(nullptr);
        delete app;
        app = nullptr;
    }
}

// A quit signal (a logout) is the main window's close request: an unchanged
// painting quits, a changed one asks and the program stays until the
// answer; a signal during the splash waits for the start-up to end, where
// the held-back close requests of the user are dropped.
TEST_F(AppTest, ASessionQuitRequestIsTheCloseButtonsRequest)
{
    ASSERT_EQ(Start(), eSuccess);
    RecordingView view;
    vCCmdTarget::SetViewTarget(&view);
    app->Controller()->modifiedValue = 1;
    app->OnSessionQuitRequest();
    EXPECT_EQ(app->quitFlag, 0u);
    ASSERT_EQ(view.received.size(), 1u);
    EXPECT_EQ(view.received[0].id, kAskToSave);
    ASSERT_NE(MainWindow(), nullptr);
    app->Controller()->modifiedValue = 0;
    app->OnSessionQuitRequest();
    EXPECT_EQ(app->quitFlag, 1u);
    EXPECT_EQ(MainWindow(), nullptr);
    vCCmdTarget::SetViewTarget(nullptr);
    delete app;
    app = nullptr;

    int asked = 0;
    MakeApp().duringSplash = [&] {
        if (asked++ == 0)
            app->OnSessionQuitRequest();
    };
    ASSERT_EQ(Start(), eSuccess);
    EXPECT_EQ(app->quitFlag, 1u) << "the request came back once the start-up had ended";
    EXPECT_EQ(MainWindow(), nullptr);
}

// A failure on the way out (here the preferences, whose folder's place a
// file holds) is an alert when the user quits, but when the session asks
// the program to end (a logout) nobody may be there to answer it: it goes
// to the standard error stream, and the program ends all the same.
TEST_F(AppTest, ASessionQuitIsNotHeldUpByAFailureOnTheWayOut)
{
    const std::string blocker = ConfigFolder() + "/Quillmoor";
    std::filesystem::remove_all(blocker);
    std::filesystem::create_directories(ConfigFolder());
    std::ofstream(blocker) << "not a folder";
    for (bool session : { false, true }) {
        SCOPED_TRACE(session ? "session" : "user");
        platform.ClearAlerts();
        ASSERT_EQ(Start(), eSuccess);
        app->Controller()->modifiedValue = 0;
        testing::internal::CaptureStderr();
        if (session)
            app->OnSessionQuitRequest();
        else
            app->Quit();
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(app->quitFlag, 1u);
        EXPECT_EQ(MainWindow(), nullptr);
        if (session) {
            EXPECT_TRUE(platform.GetAlerts().empty());
            EXPECT_NE(told.find("alert not shown, the session is ending"), std::string::npos) << told;
            EXPECT_NE(told.find(Text(3000001203u)), std::string::npos) << told;
        } else {
            ASSERT_EQ(platform.GetAlerts().size(), 1u);
            EXPECT_NE(platform.GetAlerts()[0].informativeText.find(Text(3000001203u)), std::string::npos);
        }
        EXPECT_FALSE(AreAlertsUnattended()) << "only while the request is answered";
        delete app;
        app = nullptr;
    }
    std::filesystem::remove(blocker);
}

// A logout that finds unsaved work waits on the save question; once the
// painter has answered, what fails on the way out (the preferences) still
// goes to the standard error stream: the session is ending all the same.
// Answered to a question the painter asked for, it is an alert.
TEST_F(AppTest, ASessionEndAnsweredAtTheQuestionIsNotHeldUpByAFailureOnTheWayOut)
{
    const std::string blocker = ConfigFolder() + "/Quillmoor";
    std::filesystem::remove_all(blocker);
    std::filesystem::create_directories(ConfigFolder());
    std::ofstream(blocker) << "not a folder";
    for (bool session : { false, true }) {
        SCOPED_TRACE(session ? "session" : "user");
        platform.ClearAlerts();
        ASSERT_EQ(Start(), eSuccess);
        app->Controller()->modifiedValue = 1;
        if (session)
            app->OnSessionQuitRequest();
        else
            app->Quit();
        ASSERT_EQ(app->quitFlag, 0u) << "the question is up";
        testing::internal::CaptureStderr();
        // The prompt's Don't Save, as it sends it.
        app->SendToView(kPromptDontSaveMessage, app, kPendingQuit);
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(app->quitFlag, 1u);
        EXPECT_EQ(MainWindow(), nullptr);
        if (session) {
            EXPECT_TRUE(platform.GetAlerts().empty());
            EXPECT_NE(told.find(Text(3000001203u)), std::string::npos) << told;
        } else {
            ASSERT_EQ(platform.GetAlerts().size(), 1u);
            EXPECT_NE(platform.GetAlerts()[0].informativeText.find(Text(3000001203u)), std::string::npos);
        }
        EXPECT_FALSE(AreAlertsUnattended());
        delete app;
        app = nullptr;
    }
    std::filesystem::remove(blocker);
}

// Menu commands and menu openings go to the menus' manager; while there is
// none the host's own handling goes on (0), so its quit is not swallowed.
TEST_F(AppTest, CommandsWithoutMenusAreLeftToTheHost)
{
    ASSERT_EQ(Start(), eSuccess);
    const CAppCommandEvent events[] = {
        { MakeOSType('c', 'm', 'd', 's'), 1, 1, MakeOSType('q', 'u', 'i', 't') },
        { MakeOSType('c', 'm', 'd', 's'), 1, 0, MakeOSType('q', 'u', 'i', 't') },
        { MakeOSType('m', 'e', 'n', 'u'), 4, 0, 0 },
        { MakeOSType('k', 'e', 'y', 'b'), 2, 0, 0 },
    };
    for (const CAppCommandEvent& event : events)
        EXPECT_EQ(app->HandleCommand(event), 0u);
    EXPECT_EQ(app->quitFlag, 0u);
}

namespace {

class CountingUpdateClient final : public vCUpdateClient {
public:
    i32 GetState() const override { return 1; }
    eResult GetClientInfo(CUpdateClientInfo&) override { return eSuccess; }
    eResult CheckForUpdate(const vCString&) override { return eSuccess; }
    void Shutdown() override { }
    void DeleteRetiredSessions() override { ++services; }
    int services { 0 };
};

}

// The heartbeat's idle step services the update client only while a check
// runs, as the controller marks it.
TEST_F(AppTest, IdleServicesTheUpdateCheckOnlyWhileItRuns)
{
    ASSERT_EQ(Start(), eSuccess);
    CountingUpdateClient client;
    app->Controller()->SetUpdateClient(&client);
    EXPECT_EQ(app->OnIdle(), eSuccess);
    EXPECT_EQ(client.services, 0);
    app->Controller()->updateRunning = 1;
    EXPECT_EQ(app->OnIdle(), eSuccess);
    EXPECT_EQ(client.services, 1);
    app->Controller()->updateRunning = 0;
    app->Controller()->SetUpdateClient(nullptr);
}
