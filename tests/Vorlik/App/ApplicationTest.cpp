#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Vorlik/App/CAppMac.h"
#include "Vorlik/App/CSound.h"
#include "Vorlik/App/CSoundVoice.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/FileIO/vAppFolders.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Platform/Backends/vWindowHeadless.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/TabletIO/CTabletState.h"
#include "Vorlik/TabletIO/PressureCurve.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/CMacWindow.h"
#include "support/RecordingOutput.h"
#include "support/TempFolder.h"

namespace {

const char* const kBuiltContents = VELMORA_BINARY_DIR "/Velmora 2.app/Contents/";

// An application whose start-up makes a main window of one tile on a
// headless screen, and which records what the toolkit asks of it.
class TestApp final : public CApp {
public:
    explicit TestApp(vAudioOutput* audio)
        : CApp(audio)
    {
    }

    eResult InitInstance(const vCString&) override
    {
        if (failStart)
            return eCreateFailed;
        auto* root = new CBackdrop;
        root->name.Set("Test Tiles");
        tile = new CCoWidget;
        tile->SetPosition(20, 20, 0);
        tile->SetSize(50, 50, 0);
        tile->SetVisible(1, 0);
        tile->SetOpaqueThreshold(1);
        root->AddChild(tile, 0);
        return CreateMainWindow(root, 0xFFFFFFFF, 6, CFloatPoint(640.0f, 480.0f), CFloatPoint(-1.0f, -1.0f),
            nullptr, 1);
    }
    eResult OnIdle() override
    {
        ++idles;
        return idleResult;
    }
    void PollSockets() override { ++polls; }
    eResult OpenDocuments(const vCArray<vCString>& paths) override
    {
        opened.clear();
        for (i32 i = 0; i < paths.count; ++i)
            opened.push_back(paths[i].GetCString());
        return eSuccess;
    }

    bool failStart { false };
    CCoWidget* tile { nullptr };
    int idles { 0 };
    int polls { 0 };
    eResult idleResult { eSuccess };
    std::vector<std::string> opened;
};

CMacWindow* Main() { return static_cast<CMacWindow*>(CAppBase::GetMainWindow()); }
vWindowHeadless& MainHost() { return *static_cast<vWindowHeadless*>(Main()->GetHost()); }

class Application : public ::testing::Test {
protected:
    void SetUp() override
    {
        vPlatform::Install(&platform);
        vInputRouter::Get().Reset();
        SetAppFolders(vCString(kBuiltContents), vCString(VELMORA_BINARY_DIR "/"));
        app = new TestApp(&output);
    }
    void TearDown() override
    {
        delete app;
        vInputRouter::Get().Reset();
        vPlatform::Install(nullptr);
        SetEraserInProximity(0);
    }
    void Start()
    {
        ASSERT_EQ(app->Start(vCString("")), eSuccess);
        ASSERT_NE(Main(), nullptr);
        app->Enable();
    }

    vPlatformHeadless platform;
    RecordingOutput output;
    TestApp* app { nullptr };
};

eResult CountHeartbeat(void* count, CWidget*)
{
    ++*static_cast<int*>(count);
    return eSuccess;
}

}

TEST_F(Application, StartsWithItsResourcesAndShowsTheRootsName)
{
    Start();
    EXPECT_EQ(app->startState, 2u);
    EXPECT_NE(app->GetTabletState(), nullptr);
    EXPECT_TRUE(app->resourceFile.IsOpen());
    EXPECT_GT(app->resourceDirectory.entries.count, 0);
    EXPECT_EQ(MainHost().GetTitle(), "Test Tiles");
    EXPECT_TRUE(MainHost().IsVisible());
    // Centred on the default 1280 × 1024 screen.
    EXPECT_EQ(MainHost().GetContentOrigin(), CIntPoint(320, 272));
    EXPECT_EQ(platform.GetMainWindowHost(), Main()->GetHost());
    EXPECT_TRUE(platform.GetAlerts().empty());
}

// Without its resource file the start-up reports 17, naming the file, and
// the launch ends with status 1; a failing instance start disposes its window the same way.
TEST_F(Application, FailedStartUpIsShownAndEndsTheProcess)
{
    TempFolder empty;
    SetAppFolders(vCString((empty.Path() + "/").c_str()), vCString((empty.Path() + "/").c_str()));
    TestApp bare(&output);
    EXPECT_EQ(bare.InitResources(), eInvalidFile);
    bare.OnLaunch(vCString(""));
    EXPECT_EQ(bare.exitStatus, 1);
    EXPECT_EQ(bare.quitFlag, 1u);
    ASSERT_EQ(platform.GetAlerts().size(), 1u);
    EXPECT_NE(platform.GetAlerts()[0].informativeText.find("The file being accessed is invalid."), std::string::npos)
        << platform.GetAlerts()[0].informativeText;
    // The user learns which file is at fault.
    EXPECT_NE(platform.GetAlerts()[0].informativeText.find("Resources/system.vrf is missing."), std::string::npos)
        << platform.GetAlerts()[0].informativeText;
}

TEST_F(Application, FailedInstanceDisposesTheMainWindow)
{
    app->failStart = true;
    EXPECT_EQ(app->Start(vCString("")), eCreateFailed);
    EXPECT_EQ(app->startState, 1u);
    EXPECT_EQ(Main(), nullptr);
    EXPECT_EQ(CWindowBase::GetWindowList().count, 0);
    EXPECT_EQ(platform.GetAlerts().size(), 1u);
}

// Disabled, the heartbeat answers 2 (Yield 0) and gives no window its
// heartbeat, while the widget cursor still follows the pointer.
TEST_F(Application, DisabledHeartbeatStillMovesTheCursor)
{
    Start();
    CBackdrop* root = Main()->GetRootWidget();
    int beats = 0;
    app->tile->SetHeartbeatProc(CountHeartbeat, &beats);
    auto* cursor = new CCoWidget;
    cursor->SetSize(8, 8, 0);
    cursor->SetVisible(1, 0);
    root->cursorWidget = cursor;
    root->cursorHotSpot = CIntPoint(3, 2);

    ASSERT_EQ(app->Heartbeat(0), eSuccess);
    EXPECT_EQ(beats, 1);
    int idles = app->idles;
    app->Disable();
    MainHost().InjectMotion(100, 90);
    EXPECT_EQ(app->Heartbeat(0), eHandled);
    EXPECT_EQ(app->Yield(), eSuccess);
    EXPECT_EQ(beats, 1);
    EXPECT_EQ(app->idles, idles);
    EXPECT_EQ(cursor->rect.left, 97);
    EXPECT_EQ(cursor->rect.top, 88);
    root->cursorWidget = nullptr;
    delete cursor;
}

// Idle and windows run only while enabled; an error stops the pass; sockets
// are polled only once networking made them active; nothing but the cursor
// and sounds after quitting.
TEST_F(Application, HeartbeatSteps)
{
    Start();
    EXPECT_EQ(app->Heartbeat(0), eSuccess);
    EXPECT_EQ(app->polls, 0);
    app->sockets.socketsActive = 1;
    app->idleResult = eBadParameter;
    EXPECT_EQ(app->Heartbeat(0), eBadParameter);
    EXPECT_EQ(app->Yield(), eBadParameter);
    EXPECT_EQ(app->polls, 2);
    app->sockets.socketsActive = 0;
    app->idleResult = eSuccess;
    app->quitFlag = 1;
    int idles = app->idles;
    EXPECT_EQ(app->Heartbeat(0), eSuccess);
    EXPECT_EQ(app->idles, idles);
    app->quitFlag = 0;
}

// A window the pass destroyed is not visited; the pass goes on with the next.
TEST_F(Application, WindowDestroyedDuringAPassIsSkipped)
{
    Start();
    auto* second = new CAppWindow;
    auto* third = new CAppWindow;
    third->PrepareHost();
    ASSERT_NE(third->MakeWindowWithHandler(0, CFloatPoint(100.0f, 100.0f), CFloatPoint(0.0f, 0.0f), vCString("c"), 0),
        0u);
    int beats = 0;
    third->GetRootWidget()->SetHeartbeatProc(CountHeartbeat, &beats);
    struct Killer {
        static eResult Beat(void* window, CWidget*)
        {
            static_cast<CWindowBase*>(window)->Dispose();
            return eSuccess;
        }
    };
    app->tile->SetHeartbeatProc(Killer::Beat, second);
    app->Enable();
    EXPECT_EQ(app->Heartbeat(0), eSuccess);
    EXPECT_FALSE(CWindowBase::IsRegistered(second));
    EXPECT_EQ(beats, 1);
    app->tile->SetHeartbeatProc(CountHeartbeat, &beats);
    third->Dispose();
}

// The sound player is tidied on every 256th heartbeat, not before.
TEST_F(Application, SoundIdleOnTheTwoHundredFiftySixthTick)
{
    CSound sound;
    sound.SetFormat(16, false, 22050, 0);
    ASSERT_EQ(sound.SetLengthFrames(64), eSuccess);
    ASSERT_GE(app->soundPlayer.Play(&sound, 0), 0);
    ASSERT_EQ(output.sources.size(), 1u);
    output.Drain(output.sources[0].source);
    for (int tick = 1; tick < 256; ++tick) {
        app->Heartbeat(0);
        ASSERT_EQ(app->soundPlayer.voices.count, 1) << "tick " << tick;
    }
    app->Heartbeat(0);
    EXPECT_EQ(app->soundPlayer.voices.count, 0);
    EXPECT_EQ(GetAppSoundPlayer(), &app->soundPlayer);
}

// What a pointer event leaves in the pointer state: a mouse's screen
// position without pen data, a pen's window-local sample with its tilt.
TEST_F(Application, PointerSamplesAndProximity)
{
    Start();
    MainHost().InjectMotion(30.0, 40.0);
    const CStrokePoint& stored = app->GetTabletState()->sample;
    EXPECT_EQ(stored.pressure, kNoPenPressure);
    EXPECT_EQ(stored.position.x, 320.0f + 30.0f);
    EXPECT_EQ(stored.position.y, 272.0f + 40.0f);
    EXPECT_EQ(app->GetMousePosition(), CIntPoint(350, 312));

    // A pen tilted fully along both axes, then upright.
    MainHost().InjectPen(eInputKind::kMotion, 30.0, 40.0, 0.3, 1.0, 1.0);
    const CStrokePoint& pen = app->GetTabletState()->sample;
    EXPECT_NEAR(pen.pressure, 0.3f, 1e-6);
    EXPECT_EQ(pen.position.x, 30.0f);
    EXPECT_EQ(pen.position.y, 40.0f);
    EXPECT_NEAR(pen.tilt, 0.29290f, 1e-4);
    EXPECT_NEAR(pen.tiltDirection, 1.125f, 1e-5);
    MainHost().InjectPen(eInputKind::kMotion, 30.0, 40.0, 0.3, 0.0, 0.0);
    EXPECT_EQ(pen.tilt, 1.0f);
    EXPECT_EQ(pen.tiltDirection, 1.25f);
    // An eraser stroke says so; the pen's next sample clears it.
    MainHost().InjectPen(eInputKind::kMotion, 30.0, 40.0, 0.3, 0.0, 0.0, true);
    EXPECT_EQ(EraserInProximity, 1u);
    MainHost().InjectPen(eInputKind::kMotion, 30.0, 40.0, 0.3, 0.0, 0.0, false);
    EXPECT_EQ(EraserInProximity, 0u);
    MainHost().InjectProximity(true);
    EXPECT_EQ(EraserInProximity, 1u);
    MainHost().InjectProximity(false);
    EXPECT_EQ(EraserInProximity, 0u);
}

// Keys and buttons held, as the platform's input state records them.
TEST_F(Application, HeldKeysAndButtons)
{
    Start();
    MainHost().InjectKey(GDK_KEY_Alt_L, true, kModOption);
    EXPECT_EQ(app->IsKeyDown(131), 0x800u);
    EXPECT_EQ(app->IsOptionDown(), 0x800u);
    MainHost().InjectKey(GDK_KEY_Alt_L, false);
    EXPECT_EQ(app->IsKeyDown(131), 0u);
    EXPECT_EQ(app->IsKeyDown(500), 0u);
    MainHost().InjectButton(1, true, 5, 5, kModControl);
    EXPECT_EQ(app->IsLButtonDown(), 0u);
    EXPECT_EQ(app->IsRButtonDown(), 1u);
    EXPECT_EQ(app->IsSecondaryDown(), 1u);
    MainHost().InjectButton(1, false, 5, 5);
    EXPECT_EQ(app->IsSecondaryDown(), 0u);
}

// Closing asks the application to quit: every window goes and so does the
// main-window pointer. Dropped files reach OpenDocuments in order.
TEST_F(Application, CloseQuitsAndDropsOpenDocuments)
{
    Start();
    // A text dragged along is no file and is left out.
    MainHost().InjectDrop("file:///tmp/a%20b.png\r\nhttp://example.org/page\r\nfile:///tmp/c.png\r\n");
    EXPECT_EQ(app->opened, (std::vector<std::string> { "/tmp/a b.png", "/tmp/c.png" }));
    MainHost().InjectClose();
    EXPECT_EQ(app->quitFlag, 1u);
    EXPECT_EQ(CAppBase::GetMainWindow(), nullptr);
    EXPECT_EQ(CWindowBase::GetWindowList().count, 0);
}

// A full-size request on a 1280 × 800 screen fills it and sets the
// application's full-screen flag.
TEST_F(Application, FullSizeRequestGoesFullScreen)
{
    Start();
    MainHost().SetScreen(CIntRect(0, 0, 1280, 800), CIntRect(0, 0, 1280, 800));
    ASSERT_EQ(Main()->SetContentSize(5000, 5000, 1), eSuccess);
    EXPECT_EQ(MainHost().GetContentOrigin(), CIntPoint(0, 0));
    EXPECT_EQ(MainHost().GetContentWidth(), 1280);
    EXPECT_EQ(MainHost().GetContentHeight(), 800);
    EXPECT_EQ(app->IsFullScreen(), 1u);
}

TEST_F(Application, ClipboardRoundTrip)
{
    vCString text;
    text.SetFromUtf8("caf\xC3\xA9 \xE2\x82\xAC");
    ASSERT_EQ(app->CopyTextToClipboard(text), eSuccess);
    vCString back("unchanged");
    ASSERT_EQ(app->GetTextFromClipboard(back), eSuccess);
    EXPECT_EQ(back, text);
}

// Suspensions do not nest: the first saved state wins and a second resume
// does nothing.
TEST_F(Application, SuspendAndResumeTheCursor)
{
    Start();
    app->HideSystemCursor();
    EXPECT_FALSE(platform.IsSystemCursorVisible());
    app->SuspendCursor();
    EXPECT_TRUE(platform.IsSystemCursorVisible());
    app->HideSystemCursor();
    app->SuspendCursor();
    app->ResumeCursor();
    // The first suspension saw it hidden, and without a cursor widget the
    // root hides the system arrow again.
    EXPECT_EQ(app->systemCursorVisible, 0u);
    app->UseSystemCursor();
    app->ResumeCursor();
    EXPECT_EQ(app->systemCursorVisible, 1u);
    EXPECT_TRUE(platform.IsSystemCursorVisible());
}

// A broadcast goes to the application, then the hub, then the main
// window's tree; the first answer ends it.
TEST_F(Application, SendMessageOrder)
{
    Start();
    struct Receiver : vCCmdTarget {
        std::vector<std::string>* log;
        const char* name;
        u32 answer { 0 };
        u32 Notify(vMessageID, vCCmdTarget*, i64) override
        {
            log->push_back(name);
            return answer;
        }
    };
    std::vector<std::string> log;
    Receiver hub;
    hub.log = &log;
    hub.name = "hub";
    ASSERT_EQ(app->AddMessageReceiver(&hub), eSuccess);
    struct Tree {
        static eResult Message(void* log, CWidget*, vMessageID, vCCmdTarget*, i64)
        {
            static_cast<std::vector<std::string>*>(log)->push_back("tree");
            return eSuccess;
        }
    };
    app->tile->SetMessageProc(Tree::Message, &log);
    EXPECT_EQ(app->SendMessage(0xF1000001, nullptr, 0), 0u);
    EXPECT_EQ(log, (std::vector<std::string> { "hub", "tree" }));
    log.clear();
    hub.answer = 2;
    EXPECT_EQ(app->SendMessage(0xF1000001, nullptr, 0), 2u);
    EXPECT_EQ(log, (std::vector<std::string> { "hub" }));
    app->RemoveMessageReceiver(&hub);
}

// A window made without a size takes its root's; registering twice and
// removing once leaves none.
TEST_F(Application, CreateWindowTakesTheRootsSize)
{
    auto* root = new CBackdrop;
    root->name.Set("Sized");
    root->axisX.size = 333.7f;
    root->axisY.size = 222.2f;
    ASSERT_EQ(app->CreateWindow(root, 0, 0, 0, nullptr, 1), eSuccess);
    EXPECT_EQ(MainHost().GetContentWidth(), 333);
    EXPECT_EQ(MainHost().GetContentHeight(), 222);
    EXPECT_EQ(MainHost().GetTitle(), "Sized");

    CWindowBase* window = Main();
    CAppBase::RegisterWindow(window, 1);
    EXPECT_EQ(CWindowBase::GetWindowList().count, 2);
    CAppBase::RegisterWindow(window, 0);
    EXPECT_EQ(CWindowBase::GetWindowList().count, 0);
    CAppBase::RegisterWindow(window, 1);
}

// Every toggle flips the flag, also when the window cannot enter full
// screen.
TEST_F(Application, ToggleFullScreenTwiceReturns)
{
    Start();
    EXPECT_EQ(app->ToggleFullScreen(), 1u);
    EXPECT_EQ(app->ToggleFullScreen(), 0u);
    EXPECT_EQ(app->IsFullScreen(), 0u);
}

TEST_F(Application, StandardAlertShowsMessageAndDetail)
{
    vCString detail;
    detail.SetFromUtf8("Straße");
    app->ShowStandardAlert(detail, vCString("Look"));
    ASSERT_EQ(platform.GetAlerts().size(), 1u);
    EXPECT_EQ(platform.GetAlerts()[0].mainText, "Look");
    EXPECT_EQ(platform.GetAlerts()[0].informativeText, "Stra\xC3\x9F" "e");
}

// A Quit from inside a widget's own click, and a window disposed by its own
// heartbeat: each window goes at once from the list and the screen and is
// freed when the call that holds it returns.
TEST_F(Application, WindowsDisposedFromInsideTheirOwnCalls)
{
    Start();
    struct Handlers {
        static eResult QuitNow(void* app, CWidget*, vHandled* handled, CIntPoint*)
        {
            *handled = 1;
            static_cast<CAppBase*>(app)->Quit();
            EXPECT_EQ(CAppBase::GetMainWindow(), nullptr);
            return eSuccess;
        }
        static eResult DisposeOwn(void* window, CWidget*)
        {
            static_cast<CWindowBase*>(window)->Dispose();
            return eSuccess;
        }
    };
    auto* other = new CAppWindow;
    other->PrepareHost();
    ASSERT_NE(other->MakeWindowWithHandler(0, CFloatPoint(80.0f, 60.0f), CFloatPoint(0.0f, 0.0f), vCString("o"), 0),
        0u);
    other->GetRootWidget()->SetHeartbeatProc(Handlers::DisposeOwn, other);
    app->Enable();
    EXPECT_EQ(app->Heartbeat(0), eSuccess);
    EXPECT_FALSE(CWindowBase::IsRegistered(other));
    EXPECT_EQ(CWindowBase::GetWindowList().count, 1);

    app->tile->SetLButtonDownProc(Handlers::QuitNow, app);
    MainHost().InjectButton(1, true, 30.0, 30.0);
    EXPECT_EQ(app->quitFlag, 1u);
    EXPECT_EQ(CWindowBase::GetWindowList().count, 0);
}

// A timer tick that comes while a heartbeat runs (here from inside a
// widget's own heartbeat) is dropped, not nested.
TEST_F(Application, TimerTickDuringAHeartbeatIsDropped)
{
    Start();
    struct Nest {
        static eResult Beat(void* app, CWidget*)
        {
            CAppMac::HeartbeatTimerProc(app);
            return eSuccess;
        }
    };
    app->tile->SetHeartbeatProc(Nest::Beat, app);
    int idles = app->idles;
    CAppMac::HeartbeatTimerProc(app);
    EXPECT_EQ(app->idles, idles + 1);
    EXPECT_EQ(app->inHeartbeatTimer, 0u);
}

// Focus moves are told through the application's broadcast: the focus-out
// with the widget that had it, then the focus-in with the new one; the
// root forgets a focused widget that is deleted.
TEST_F(Application, FocusMessagesAndForgettingADeletedWidget)
{
    Start();
    struct Receiver : vCCmdTarget {
        std::vector<std::pair<vMessageID, vCCmdTarget*>> seen;
        u32 Notify(vMessageID id, vCCmdTarget* sender, i64) override
        {
            seen.push_back({ id, sender });
            return 0;
        }
    };
    Receiver hub;
    ASSERT_EQ(app->AddMessageReceiver(&hub), eSuccess);
    CBackdrop* root = Main()->GetRootWidget();
    auto* field = new CCoWidget;
    field->SetVisible(1, 0);
    root->AddChild(field, 0);
    field->RequestFocus(1);
    ASSERT_EQ(hub.seen.size(), 2u);
    EXPECT_EQ(hub.seen[0], std::make_pair(vMessageID(0xF0000001), static_cast<vCCmdTarget*>(nullptr)));
    EXPECT_EQ(hub.seen[1], std::make_pair(vMessageID(0xF0000000), static_cast<vCCmdTarget*>(field)));
    EXPECT_EQ(root->focused, field);
    root->rollover = field;
    ASSERT_EQ(root->DeleteChild(field, 0), eSuccess);
    EXPECT_EQ(root->focused, nullptr);
    EXPECT_EQ(root->GetRollover(), nullptr);
    app->RemoveMessageReceiver(&hub);
}

#ifndef NDEBUG
// In a debug build F11 switches the heartbeat's work off and on.
TEST_F(Application, DebugF11TogglesTheHeartbeat)
{
    Start();
    MainHost().InjectKey(GDK_KEY_F11, true);
    EXPECT_EQ(app->GetHeartbeatEnabled(), 0u);
    EXPECT_EQ(app->Heartbeat(0), eHandled);
    MainHost().InjectKey(GDK_KEY_F11, false);
    MainHost().InjectKey(GDK_KEY_F11, true);
    EXPECT_EQ(app->GetHeartbeatEnabled(), 1u);
}
#endif

// A widget that deletes itself in its own click waits, detached, and is
// freed by the next heartbeat, also while the heartbeat's work is off.
TEST_F(Application, SelfDeletedWidgetIsFreedByTheNextHeartbeat)
{
    Start();
    struct Self {
        static eResult Delete(void*, CWidget* widget, vHandled* handled, CIntPoint*)
        {
            *handled = 1;
            widget->GetParent()->DeleteChild(widget, 0);
            return eSuccess;
        }
    };
    app->tile->SetLButtonDownProc(Self::Delete, nullptr);
    i32 waiting = CWidget::DeferredWidgetCount();
    MainHost().InjectButton(1, true, 30.0, 30.0);
    EXPECT_EQ(Main()->GetRootWidget()->GetChildCount(), 0);
    EXPECT_EQ(CWidget::DeferredWidgetCount(), waiting + 1);
    app->Disable();
    EXPECT_EQ(app->Heartbeat(0), eHandled);
    EXPECT_EQ(CWidget::DeferredWidgetCount(), 0);
}

// The rollover is the widget under the pointer's screen position, found
// through the window's content origin, and none once the pointer is out.
TEST_F(Application, RolloverFollowsThePointer)
{
    Start();
    CBackdrop* root = Main()->GetRootWidget();
    root->SetWidgetRollover(1);
    MainHost().InjectMotion(25.0, 30.0);
    ASSERT_EQ(app->Heartbeat(0), eSuccess);
    EXPECT_EQ(root->GetRollover(), app->tile);
    MainHost().InjectMotion(200.0, 200.0);
    ASSERT_EQ(app->Heartbeat(0), eSuccess);
    EXPECT_EQ(root->GetRollover(), root);
    MainHost().InjectMotion(-30.0, 10.0);
    ASSERT_EQ(app->Heartbeat(0), eSuccess);
    EXPECT_EQ(root->GetRollover(), nullptr);
}

namespace {

// Heartbeats of the application until the demand lets the timer rest; 0
// when it never does within 20.
int BeatsUntilRest(CAppBase& app)
{
    // A Keep left over from earlier work counts for nothing here.
    vHeartbeatDemand::EndBeat();
    vHeartbeatDemand::Restart();
    for (int beat = 1; beat <= 20; ++beat) {
        app.Heartbeat(0);
        if (vHeartbeatDemand::EndBeat())
            return beat;
    }
    return 0;
}

}

// With nothing under way the heartbeat may rest after a few beats; what the
// application itself has under way keeps it going for as long as it lasts.
TEST_F(Application, HeartbeatRestsOnlyWhileNothingIsUnderWay)
{
    Start();
    const int quiet = int(vHeartbeatDemand::kQuietBeats);
    EXPECT_EQ(BeatsUntilRest(*app), quiet);
    struct Case {
        const char* name;
        std::function<void()> begin, end;
    } cases[] = {
        { "sockets in use", [&] { app->sockets.socketsActive = 1; }, [&] { app->sockets.socketsActive = 0; } },
        { "heartbeat work switched off", [&] { app->Disable(); }, [&] { app->Enable(); } },
        { "quitting", [&] { app->quitFlag = 1; }, [&] { app->quitFlag = 0; } },
        { "a widget with a heartbeat procedure of its own",
            [&] { app->tile->SetHeartbeatProc([](void*, CWidget*) { return eSuccess; }, nullptr); },
            [&] { app->tile->SetHeartbeatProc(nullptr, nullptr); } },
    };
    for (const Case& c : cases) {
        c.begin();
        EXPECT_EQ(BeatsUntilRest(*app), 0) << c.name;
        c.end();
        EXPECT_EQ(BeatsUntilRest(*app), quiet) << "after " << c.name;
    }
}

// The platform's timer with the application's tick: it rests once the
// beats are quiet, input wakes it at once, and a widget that needs beats
// keeps it going.
TEST_F(Application, HeartbeatTimerRestsAndInputWakesIt)
{
    Start();
    platform.StartHeartbeat(&CAppMac::HeartbeatTimerProc, app);
    const vHeartbeatTimer& timer = platform.GetHeartbeatTimer();
    auto runUntil = [](const std::function<bool()>& done) {
        gint64 until = g_get_monotonic_time() + 20000000;
        while (!done() && g_get_monotonic_time() < until)
            g_main_context_iteration(nullptr, TRUE);
        return done();
    };
    ASSERT_TRUE(runUntil([&] { return timer.IsResting(); }));
    MainHost().InjectMotion(30, 30);
    EXPECT_FALSE(timer.IsResting()) << "input ends the rest at once";
    int beats = 0;
    app->tile->SetHeartbeatProc(CountHeartbeat, &beats);
    EXPECT_TRUE(runUntil([&] { return beats >= 10; }));
    EXPECT_FALSE(timer.IsResting()) << "a procedure that may need every beat has them";
    app->tile->SetHeartbeatProc(nullptr, nullptr);
    EXPECT_TRUE(runUntil([&] { return timer.IsResting(); }));
    platform.StopHeartbeat();
}
