// The update pane with the real document controller and a real update
// client against loopback servers, on the headless platform: Ctrl+U shows
// the pane checking and then the server's answer, a news link reaches the
// desktop's handler, hiding the pane cancels a check, and Escape during the
// second the pane waits inside the session's own callback is safe.
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Interface/UpdatePaneMaker.h"
#include "Update/CVL2Update.h"
#include "Update/CVLUHTTPSession.h"
#include "Update/CVLUTransferManager.h"
#include "Update/UpdateMessages.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/HTTPTestSupport.h"
#include "support/NetTestSupport.h"
#include "support/NginxServer.h"
#include "support/Oracles.h"
#include "support/RealControllerRig.h"
#include "support/TempFolder.h"
#include "support/UpdateRig.h"
#include "support/WholeFiles.h"

using namespace update_messages;

namespace {

class UpdatePaneCheck : public RealControllerRig<vPlatformHeadless> {
protected:
    void SetUp() override
    {
        SetUpdatePaneMaker([]() -> CVL2Pane* { return new CVL2Update; });
        ASSERT_NO_FATAL_FAILURE(StartWithPainting());
        app->Enable();
        // The program's heartbeat, on GLib's timer, as the application runs it.
        platform.StartHeartbeat(&CAppMac::HeartbeatTimerProc, app);
        backbone.SetUpdateClient(&manager);
    }
    void TearDown() override
    {
        platform.StopHeartbeat();
        backbone.SetUpdateClient(nullptr);
        RealControllerRig::TearDown();
        SetUpdatePaneMaker(nullptr);
    }
    void ServeChecksOn(u16 port)
    {
        std::string service = "127.0.0.1:" + std::to_string(port) + "|/check?";
        ASSERT_EQ(app->stringTable.SetString(3000000072u, Utf8String(service)), eSuccess);
    }
    bool StartNginx(const std::string& reply)
    {
        if (!nginx.Start())
            return false;
        ServeChecksOn(nginx.Port());
        return WriteFileText(nginx.Root() + "/check", reply);
    }
    void PressKey(u32 keyval, u32 modifiers = 0)
    {
        Host().InjectKey(keyval, true, modifiers);
        Host().InjectKey(keyval, false, modifiers);
    }
    CVL2Update* Pane() { return static_cast<CVL2Update*>(Root().update); }
    std::string TextOf(u32 id)
    {
        return Utf8Of(static_cast<CTxWidget*>(Pane()->root->FindByID(id))->GetText());
    }
    std::string String(u32 id) { return Utf8Of(app->stringTable.GetString(id)); }
    bool Showing(u32 titleText)
    {
        return Pane() && Pane()->IsVisible() && TextOf(CVL2Update::kTitleID) == String(titleText);
    }
    // A press and release at a root point; the release comes inside the
    // press's tracking loop.
    void ClickAt(CIntPoint at)
    {
        Host().InjectMotion(at.x, at.y);
        PumpUntil([] { return false; }, 50);
        bool released = false;
        app->onYield = [&] {
            if (!released)
                Host().InjectButton(1, false, at.x, at.y);
            released = true;
        };
        Host().InjectButton(1, true, at.x, at.y);
        app->onYield = nullptr;
        vInputRouter::Get().DeliverQueued();
    }
    static CIntPoint Middle(const CWidget* widget)
    {
        CIntRect r = widget->rect;
        widget->GetParent()->LocalToRoot(r);
        return CIntPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    CVLUTransferManager manager;
    // The application's idle step, which polls a running check.
    TestHeartbeat idle { [this] {
        if (backbone.updateRunning)
            backbone.ServiceUpdateCheck();
    } };
    NginxServer nginx;
};

}

TEST_F(UpdatePaneCheck, CtrlUShowsTheCheckThenTheAnswerAndItsLinksOpen)
{
    SKIP_IF_MISSING(MissingPython() + (NginxServer::Available() ? "" : "nginx (Debian's nginx-light)"));
    ASSERT_TRUE(StartNginx(
        ReplyBody("UPTODATE:no,LATESTVER:2.5,UPDATEURL:https://a.test/get", { "Read {https://a.test/x}", "Other" })));
    PressKey(GDK_KEY_u, kModCommand);
    ASSERT_NE(Pane(), nullptr);
    bool sawChecking = false;
    ASSERT_TRUE(PumpUntil([&] {
        sawChecking = sawChecking || Showing(3000000269u);
        return Pane()->items.count == 2;
    }, 20000));
    EXPECT_TRUE(sawChecking);
    EXPECT_EQ(manager.GetState(), 5);
    EXPECT_EQ(backbone.updateRunning, 0u);
    EXPECT_EQ(TextOf(CVL2Update::kTitleID), "A newer version, Velmora 2.5, is available.");
    EXPECT_EQ(Utf8Of(Pane()->address), "https://a.test/get");

    ClickAt(Middle(Pane()->items[0]));
    ClickAt(Middle(Pane()->root->FindByID(CVL2Update::kLinkID)));
    EXPECT_EQ(platform.GetLaunches(), (std::vector<std::string> { "https://a.test/x", "https://a.test/get" }));
    PressKey(GDK_KEY_Escape);
    ASSERT_TRUE(PumpUntil([&] { return !Pane()->IsVisible(); }, 5000));
    EXPECT_TRUE(app->errors.empty());
}

// Escape pressed during the second the pane waits inside the session's
// callback waits for it, then closes the pane; hiding the pane from inside
// the wait (as input delivered there would) is safe too. Each time the next
// check runs.
TEST_F(UpdatePaneCheck, EscapeDuringTheWaitIsSafe)
{
    SKIP_IF_MISSING(MissingPython() + (NginxServer::Available() ? "" : "nginx (Debian's nginx-light)"));
    ASSERT_TRUE(StartNginx(ReplyBody("UPTODATE:YES,LATESTVER:2.5", { "news" })));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "Escape" : "hidden inside the wait");
        bool acted = false;
        app->onYield = [&] {
            if (acted || manager.GetState() != 5 || !Showing(3000000269u))
                return;
            acted = true;
            if (round == 0)
                PressKey(GDK_KEY_Escape);
            else
                Pane()->Hide(1, 1, 0);
        };
        PressKey(GDK_KEY_u, kModCommand);
        ASSERT_TRUE(PumpUntil([&] { return acted && !Pane()->IsVisible(); }, 20000));
        app->onYield = nullptr;
        EXPECT_EQ(TextOf(CVL2Update::kTitleID), String(3000000268u)) << "the wait ended with the results";
        EXPECT_EQ(backbone.updateRunning, 0u);
        PumpUntil([] { return false; }, 300);
    }
    PressKey(GDK_KEY_u, kModCommand);
    ASSERT_TRUE(PumpUntil([&] { return Showing(3000000268u) && Pane()->items.count == 1; }, 20000));
    EXPECT_EQ(manager.GetState(), 5);
}

// Hiding the pane while the server keeps silent cancels the check; the
// failure that ends it does not refresh the pane.
TEST_F(UpdatePaneCheck, HidingCancelsARunningCheck)
{
    SKIP_IF_MISSING(MissingPython());
    PythonHTTPPeer peer;
    ASSERT_TRUE(peer.Start({ "silent", "--hold", "20" }));
    ServeChecksOn(peer.port);
    PressKey(GDK_KEY_u, kModCommand);
    ASSERT_TRUE(PumpUntil([&] { return manager.session && manager.session->state == eSocketConnected; }, 10000));
    EXPECT_TRUE(Showing(3000000269u));
    EXPECT_EQ(backbone.updateRunning, 1u);
    PressKey(GDK_KEY_Escape);
    EXPECT_EQ(backbone.updateRunning, 0u);
    EXPECT_EQ(manager.GetState(), 4);
    EXPECT_EQ(TextOf(CVL2Update::kTitleID), String(3000000269u)) << "the cancel's failure is not shown";
    ASSERT_TRUE(PumpUntil([&] { return !Pane()->IsVisible(); }, 5000));
}

// A check that cannot start (a host the session refuses) shows the failure
// after the pane's second, and a later check runs.
TEST_F(UpdatePaneCheck, ACheckThatCannotStartShowsTheFailure)
{
    SKIP_IF_MISSING(MissingPython() + (NginxServer::Available() ? "" : "nginx (Debian's nginx-light)"));
    ASSERT_TRUE(StartNginx(ReplyBody("UPTODATE:YES,LATESTVER:2.5", {})));
    ASSERT_EQ(app->stringTable.SetString(3000000072u, Utf8String("bad host!|/check?")), eSuccess);
    PressKey(GDK_KEY_u, kModCommand);
    ASSERT_TRUE(PumpUntil([&] { return Showing(3000000270u); }, 10000));
    EXPECT_EQ(backbone.updateRunning, 0u);
    PressKey(GDK_KEY_Return);
    ASSERT_TRUE(PumpUntil([&] { return !Pane()->IsVisible(); }, 5000));
    // The fade out holds the keys until it ends.
    PumpUntil([] { return false; }, 400);
    ServeChecksOn(nginx.Port());
    PressKey(GDK_KEY_u, kModCommand);
    ASSERT_TRUE(PumpUntil([&] { return Showing(3000000268u); }, 20000));
}
