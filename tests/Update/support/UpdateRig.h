#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Document/Controller/CDVXBackbone.h"
#include "Update/CVLUTransferManager.h"
#include "Update/UpdateMessages.h"
#include "Vorlik/Core/vCCmdTarget.h"
#include "Vorlik/Core/vCStringTable.h"
#include "support/FakeAppServices.h"
#include "support/FakeResolver.h"
#include "support/NetTestSupport.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"
#include "support/TestText.h"

// Stands where the main root widget stands (the view target): records what
// reaches it, with the status texts carried as senders, the result lists and
// received bodies copied at the call. A test may act on each message in
// `react` (after it is recorded), as the update pane would.
class RecordingView final : public vCCmdTarget {
public:
    struct Message {
        vMessageID id { 0 };
        i64 param { 0 };
        u32 isSet { 0 };
        std::string text;
        std::vector<std::string> results;
        std::string body;
    };

    u32 HandleMessage(vMessageID id, vCCmdTarget* sender, i64 param, u32 isSet) override;

    int Count(vMessageID id) const;
    // The last message of that id; a message of id 0 when there is none.
    Message Last(vMessageID id) const;
    // The texts of every status line, in order.
    std::vector<std::string> StatusTexts() const;
    // Whether a check's outcome (results or failure) has arrived.
    bool HasOutcome() const { return Count(update_messages::kResults) + Count(update_messages::kFailed) > 0; }

    std::vector<Message> messages;
    std::function<u32(const Message&)> react;
};

// A bundle copy (the built system.vrf and system.vsf under
// "<folder>/Velmora 2.app/Contents/Resources") set as the application's
// folders, with its string table as the application's.
class BundleCopy {
public:
    BundleCopy();
    ~BundleCopy();

    std::string Contents() const { return folder.Path("Velmora 2.app/Contents"); }
    std::string Strings() const { return Contents() + "/Resources/system.vsf"; }

    TempFolder folder;
    FakeAppServices app;
    std::unique_ptr<vCStringTable> table;
};

// The real document controller with a real update client, as the
// application wires them: the controller is the application target, a
// recording view the view target, and a test heartbeat services a running
// check as the application's idle step does. Names resolve through a
// stand-in resolver (which knows no name unless told); downloads go to an
// update folder of the test's own.
class UpdateRig : public ::testing::Test {
protected:
    UpdateRig();
    ~UpdateRig() override;

    // Points string 3000000072 at 127.0.0.1:port.
    void ServeChecksOn(u16 port, const std::string& path = "/check?");
    u32 StartCheck() { return backbone.HandleMessage(update_messages::kStartCheck, nullptr, 0, 1); }
    u32 StopCheck() { return backbone.HandleMessage(update_messages::kStopCheck, nullptr, 0, 1); }
    // Pumps the main loop until the view has heard `count` outcomes.
    bool WaitForOutcomes(int count, int timeoutMs = 20000);
    std::string UpdateFolder() const { return cache.Path("velmora/updates"); }

    BundleCopy bundle;
    TempFolder cache;
    ScopedEnvironmentVariable cacheVariable { "XDG_CACHE_HOME", cache.Path() };
    FakeResolver resolver;
    RecordingView view;
    CVLUTransferManager manager;
    CDVXBackbone backbone;
    TestHeartbeat heartbeat;
};

// A check reply's body: "Results:[" + results + "%%]" + between +
// "News:[" + the news items, each written by Python's codecs in the given
// byte order with its mark and "%%" after it, then "]".
std::string ReplyBody(const std::string& results, const std::vector<std::string>& news, bool bigEndian = false,
    const std::string& between = "");

std::string Text(const vCString& text);
