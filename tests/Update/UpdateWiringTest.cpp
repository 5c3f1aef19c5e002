#include <gtest/gtest.h>

#include <string>

#include "Interface/App/AppFixture.h"
#include "Interface/Panes/Base/CVL2Pane.h"
#include "Interface/UpdateClientMaker.h"
#include "Interface/UpdatePaneMaker.h"
#include "Update/CVLUHTTPSession.h"
#include "Update/CVLUTransferManager.h"
#include "Update/RegisterUpdate.h"
#include "Update/UpdateMessages.h"
#include "support/HTTPTestSupport.h"
#include "support/NginxServer.h"
#include "support/Oracles.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"

using namespace app_tests;
using namespace update_messages;

namespace {

// The product's application with the update library registered, as main
// does it.
class UpdateWiring : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        RegisterUpdate();
    }
    void TearDown() override
    {
        AppTest::TearDown();
        SetUpdateClientMaker(nullptr);
        SetUpdatePaneMaker(nullptr);
    }
    void ServeChecksOn(u16 port)
    {
        std::string service = "127.0.0.1:" + std::to_string(port) + "|/check?";
        MakeApp().editStrings = [service](vCStringTable& table) {
            table.SetString(3000000072u, Utf8String(service));
        };
    }
};

}

// The application asks the update library for its client once it has the
// controller, and the controller checks through it: the result comes back
// through the controller, polled by the application's own idle step.
TEST_F(UpdateWiring, TheControllerChecksThroughTheRegisteredClient)
{
    SKIP_IF_MISSING(NginxServer::Available() ? "" : "nginx (Debian's nginx-light)");
    NginxServer nginx;
    ASSERT_TRUE(nginx.Start());
    ASSERT_TRUE(WriteFileText(nginx.Root() + "/check", "Results:[UPTODATE:YES,LATESTVER:2.5%%]News:["));
    ServeChecksOn(nginx.Port());
    ASSERT_EQ(Start(), eSuccess);
    RecordingBackbone& controller = *app->Controller();
    ASSERT_NE(app->updateClient, nullptr);
    EXPECT_EQ(controller.updateClient, app->updateClient);
    EXPECT_EQ(app->updateClient->GetState(), -1);

    EXPECT_EQ(controller.HandleMessage(kStartCheck, nullptr, 0, 1), 0u);
    EXPECT_EQ(controller.updateRunning, 1u);
    ASSERT_TRUE(PumpUntil([&] { return !controller.Of(kResults).empty() || !controller.Of(kFailed).empty(); }, 20000));
    EXPECT_EQ(controller.Of(kResults).size(), 1u);
    EXPECT_EQ(controller.updateRunning, 0u);
    EXPECT_EQ(app->updateClient->GetState(), 5);
}

// Without an update library the controller keeps its stand-in, which never
// runs.
TEST_F(UpdateWiring, WithoutTheLibraryTheStandInStays)
{
    SetUpdateClientMaker(nullptr);
    ASSERT_EQ(Start(), eSuccess);
    EXPECT_EQ(app->updateClient, nullptr);
    EXPECT_EQ(app->Controller()->updateClient, &app->Controller()->stubUpdateClient);
}

// The application goes while a check waits on a server that never answers:
// the controller first, then the client with its session, and nothing of
// the check reaches the controller that is gone.
TEST_F(UpdateWiring, TheApplicationGoesWhileACheckRuns)
{
    SKIP_IF_MISSING(MissingPython());
    PythonHTTPPeer peer;
    ASSERT_TRUE(peer.Start({ "silent", "--hold", "20" }));
    ServeChecksOn(peer.port);
    ASSERT_EQ(Start(), eSuccess);
    RecordingBackbone& controller = *app->Controller();
    EXPECT_EQ(controller.HandleMessage(kStartCheck, nullptr, 0, 1), 0u);
    auto* manager = static_cast<CVLUTransferManager*>(app->updateClient);
    ASSERT_NE(manager->session, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return manager->session->state == eSocketConnected; }, 10000));
    delete app;
    app = nullptr;
    EXPECT_EQ(vCCmdTarget::GetAppTarget(), nullptr);
}

// The update library also gives the main root widget its update pane, made
// the first time the user checks for updates; it hears the root's
// messages.
TEST_F(UpdateWiring, TheRootMakesTheRegisteredUpdatePane)
{
    ASSERT_EQ(Start(), eSuccess);
    auto* root = static_cast<CDVXBackdrop*>(MainWindow()->GetRootWidget());
    EXPECT_EQ(root->update, nullptr);
    EXPECT_EQ(root->CheckForUpdates(), eSuccess);
    ASSERT_NE(root->update, nullptr);
    EXPECT_EQ(root->update->resourceID, 107000u);
    EXPECT_EQ(root->listeners[kListenerUpdate], root->update);
    EXPECT_TRUE(app->Controller()->Of(kStartCheck).empty()) << "not before the pane has shown";
}
