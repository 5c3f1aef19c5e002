#include <gtest/gtest.h>

#include <string>

#include "Update/CVLUTransferManager.h"
#include "Update/UpdateMessages.h"
#include "support/NetTestSupport.h"
#include "support/NginxServer.h"
#include "support/Oracles.h"
#include "support/RealControllerRig.h"
#include "support/WholeFiles.h"

using namespace update_messages;

namespace {

// The product's main root widget and panes with the real controller and a
// real update client: everything a check announces, status lines with
// their texts in the sender's place included, goes through the controller
// to the root widget and on to every pane.
class UpdateThroughTheInterface : public RealControllerRig<vPlatformHeadless> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartWithPainting());
        backbone.SetUpdateClient(&manager);
    }
    void TearDown() override
    {
        backbone.SetUpdateClient(nullptr);
        RealControllerRig::TearDown();
    }
    // A check to completion, the idle step polling it as the application's
    // does.
    bool RunCheck()
    {
        if (backbone.HandleMessage(kStartCheck, nullptr, 0, 1) != 0 || backbone.updateRunning != 1)
            return false;
        return PumpUntil(
            [&] {
                if (backbone.updateRunning)
                    backbone.ServiceUpdateCheck();
                return backbone.updateRunning == 0;
            },
            20000);
    }

    CVLUTransferManager manager;
};

}

TEST_F(UpdateThroughTheInterface, OutcomesAndStatusLinesPassThroughEveryPane)
{
    SKIP_IF_MISSING(NginxServer::Available() ? "" : "nginx (Debian's nginx-light)");
    NginxServer nginx;
    ASSERT_TRUE(nginx.Start());
    std::string service = "127.0.0.1:" + std::to_string(nginx.Port()) + "|/check?";
    ASSERT_EQ(app->stringTable.SetString(3000000072u, Utf8String(service)), eSuccess);
    const std::string reply = std::string("Results:[UPTODATE:YES,LATESTVER:2.5%%]News:[") + "\xFF\xFE"
        + std::string("h\0i\0", 4) + "%%]";
    ASSERT_TRUE(WriteFileText(nginx.Root() + "/check", reply));
    ASSERT_TRUE(RunCheck());
    EXPECT_EQ(manager.GetState(), 5);
    ASSERT_EQ(remove((nginx.Root() + "/check").c_str()), 0);
    ASSERT_TRUE(RunCheck());
    EXPECT_EQ(manager.GetState(), 4) << "404";
    EXPECT_TRUE(app->errors.empty());
}
