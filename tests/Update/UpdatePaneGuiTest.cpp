// The update pane in a real window under the X server, with the real
// controller and update client against a loopback server that takes its
// time: Ctrl+U dissolves in the checking pane, the answer replaces it, the
// close button glows under the pointer, Escape takes the pane away; each
// time the window shows exactly the root's image.
#include <gtest/gtest.h>

#include <string>

#include "Interface/UpdatePaneMaker.h"
#include "Update/CVL2Update.h"
#include "Update/CVLUTransferManager.h"
#include "Vorlik/Widgets/CWidgetEffectBase.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/HTTPTestSupport.h"
#include "support/NetTestSupport.h"
#include "support/Oracles.h"
#include "support/PaneWindowRig.h"
#include "support/TempFolder.h"
#include "support/UpdateRig.h"

namespace {

class UpdatePaneWindow : public PaneWindowRig {
protected:
    void SetUp() override
    {
        SetUpdatePaneMaker([]() -> CVL2Pane* { return new CVL2Update; });
        ASSERT_NO_FATAL_FAILURE(PaneWindowRig::SetUp());
        backbone.SetUpdateClient(&manager);
        MoveTo(CIntPoint(1000, 12));
        Pump(100);
    }
    void TearDown() override
    {
        backbone.SetUpdateClient(nullptr);
        PaneWindowRig::TearDown();
        SetUpdatePaneMaker(nullptr);
    }
    void Key(const std::string& key)
    {
        Gesture("windowfocus --sync " + windowID + " key --clearmodifiers " + key);
    }
    CVL2Update* Pane() { return static_cast<CVL2Update*>(Root().update); }
    std::string Title()
    {
        return Utf8Of(static_cast<CTxWidget*>(Pane()->root->FindByID(CVL2Update::kTitleID))->GetText());
    }
    bool Showing(u32 titleText)
    {
        return Pane() && Pane()->IsVisible() && Title() == Utf8Of(app->stringTable.GetString(titleText));
    }

    CVLUTransferManager manager;
    // The application's idle step, which polls a running check.
    TestHeartbeat idle { [this] {
        if (backbone.updateRunning)
            backbone.ServiceUpdateCheck();
    } };
};

}

TEST_F(UpdatePaneWindow, CtrlUShowsTheCheckThenTheAnswer)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    // The reply's first bytes, then two seconds of silence, then the rest.
    TempFolder files;
    std::string reply = files.Write("reply", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n"
            + ReplyBody("UPTODATE:no,LATESTVER:2.5,UPDATEURL:https://a.test/get",
                { "Read {https://a.test/x}", "This one is important: please update soon." }));
    PythonHTTPPeer peer;
    ASSERT_TRUE(peer.Start({ "respond", reply, "--cuts", "20", "--gap", "2500" }));
    std::string service = "127.0.0.1:" + std::to_string(peer.port) + "|/check?";
    ASSERT_EQ(app->stringTable.SetString(3000000072u, Utf8String(service)), eSuccess);
    std::string before = SettledShot("before");

    Key("ctrl+u");
    ASSERT_TRUE(PumpUntil([&] { return Showing(3000000269u) && manager.GetState() == 1; }, 10000));
    Pump(300);
    ASSERT_EQ(manager.GetState(), 1) << "the server is still silent";
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the checking pane";
    std::string checking = Shot("checking");
    EXPECT_GT(ShotsDiffer(before, checking), 20000);

    ASSERT_TRUE(PumpUntil([&] { return Pane()->items.count == 2; }, 20000));
    Pump(300);
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the answer";
    std::string answer = Shot("answer");
    EXPECT_GT(ShotsDiffer(checking, answer), 2000);

    CWidget* close = Pane()->root->FindByID(CVL2Update::kCloseID);
    CWidgetEffectBase* glow = Pane()->root->FindByID(CVL2Update::kContentID)->GetEffect2(CVL2Update::kGlowSlot);
    MoveTo(Middle(close));
    ASSERT_TRUE(PumpUntil([&] { return glow->GetOpacity() == 80; }, 5000));
    Pump(200);
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the lit close button";
    EXPECT_GT(ShotsDiffer(answer, Shot("lit")), 500);
    MoveTo(CIntPoint(1000, 12));
    ASSERT_TRUE(PumpUntil([&] { return glow->GetOpacity() == 0; }, 5000));

    Key("Escape");
    ASSERT_TRUE(PumpUntil([&] { return !Pane()->IsVisible(); }, 5000));
    Pump(600);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    // The brush outline comes back with the pointer's next move over the
    // canvas, where it was before the pane came.
    MoveTo(CIntPoint(1001, 12));
    Pump(100);
    MoveTo(CIntPoint(1000, 12));
    Pump(600);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    // The outline leans with the pointer's recent steps, which differ from
    // those before the pane came; the window matching the root shows it
    // drawn right, so its box is left out of this comparison.
    CIntRect outline(1000 - 40, 0, 1000 + 40, 12 + 40);
    EXPECT_EQ(ShotsDiffer(before, SettledShot("after"), outline), 0) << "the window as it was";
}
