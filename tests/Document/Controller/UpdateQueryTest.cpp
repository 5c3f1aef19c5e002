/*
 * Checks how the address of an update check is put together and how the backbone starts, stops and
 * ends a check. The first two tests call the escaping and target functions directly. The other two
 * send CDVXBackbone message numbers: 0xFF001052 starts a check, 0xFF001056 stops one and
 * 0xFF0F0001 reports its end. The backbone's stub client holds the state and results a test
 * presets and counts requests and shutdowns, so the tests can tell whether the client was reached.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Document/Controller/CDVXBackbone.h"
#include "Document/Controller/UpdateQuery.h"
#include "Vorlik/Core/vCStringTable.h"
#include "support/FakeAppServices.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TestText.h"

namespace {

std::string Utf8Text(const vCString& s)
{
    return Utf8Of(s);
}

}

TEST(UpdateQuery, ValuesAreEscapedAsPythonQuotesThem)
{
    SKIP_IF_MISSING(MissingPython());
    // Covers reserved characters, multi-byte UTF-8, characters that stay as they are, and empty
    // text. With safe='' Python escapes the slash too, so "d/e" must become "d%2Fe".
    const char* const samples[] = { "2.0.1", "en", "a b&c=d/e?f#g%h+i", "Ünïcödé ✓", "~safe_-.", "" };
    for (const char* sample : samples) {
        // The "x" is there before the call and in Python's output, so overwriting the string
        // instead of appending to it would show.
        vCString out("x");
        ASSERT_EQ(AppendPercentEscaped(out, Utf8String(sample)), eSuccess);
        int status = -1;
        std::string expected = RunPythonCode("import sys, urllib.parse\n"
                                             "sys.stdout.write('x' + urllib.parse.quote(sys.argv[1], safe=''))\n",
            { sample }, &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(Utf8Text(out), expected) << sample;
    }
}

TEST(UpdateQuery, TargetJoinsHostPathAndFields)
{
    // Each value is escaped by itself: the ampersand in "b&42" becomes %26 and cannot begin a new
    // field, while the separators between fields stay plain.
    CUpdateClientInfo info { Utf8String("2.1 beta"), Utf8String("fr"), Utf8String("b&42"), Utf8String("Debian 12") };
    vCString target;
    ASSERT_EQ(BuildUpdateTarget(Utf8String("host.example|/check?"), info, target), eSuccess);
    EXPECT_EQ(Utf8Text(target),
        "host.example|/check?lang=fr&version=2.1%20beta&buildtype=Linux&buildstring=b%2642&platform=Debian%2012");
    // Without both parts there is no target.
    EXPECT_EQ(BuildUpdateTarget(Utf8String("host.example"), info, target), eBadParameter);
    EXPECT_EQ(BuildUpdateTarget(vCString(), info, target), eBadParameter);
}

TEST(UpdateQuery, ARunningCheckIsNotStartedAgain)
{
    CDVXBackbone backbone;
    // State 1 makes the client count as busy, although updateRunning is still 0: the client's
    // state alone turns the start away.
    backbone.stubUpdateClient.state = 1;
    EXPECT_EQ(backbone.HandleMessage(0xFF001052, nullptr, 0, 1), 0u);
    EXPECT_EQ(backbone.stubUpdateClient.requests, 0);
    EXPECT_EQ(backbone.updateRunning, 0u);
    // Stopping a running check shuts the client down; its end clears the
    // flag too.
    backbone.updateRunning = 1;
    backbone.HandleMessage(0xFF001056, nullptr, 0, 1);
    EXPECT_EQ(backbone.updateRunning, 0u);
    EXPECT_EQ(backbone.stubUpdateClient.shutdowns, 1);
    // At state -1 the shutdown count stays at 1 even with updateRunning set, so the flag alone
    // does not cause a shutdown.
    backbone.stubUpdateClient.state = -1;
    backbone.updateRunning = 1;
    backbone.HandleMessage(0xFF001056, nullptr, 0, 1);
    EXPECT_EQ(backbone.stubUpdateClient.shutdowns, 1) << "nothing to stop";
    backbone.HandleMessage(0xFF0F0001, nullptr, 0, 1);
    EXPECT_EQ(backbone.updateRunning, 0u);
}

// A check that cannot start has ended at once: the running flag goes and
// the failure is passed on to the view, where the update pane waits for
// the outcome (it used to wait for ever).
TEST(UpdateQuery, ACheckThatCannotStartEndsAsAFailure)
{
    struct Recorder final : public vCCmdTarget {
        u32 HandleMessage(vMessageID id, vCCmdTarget*, i64, u32 isSet) override
        {
            if (id == 0xFF0F0001 && isSet)
                ++failures;
            return 0;
        }
        int failures { 0 };
    } view;
    vCCmdTarget::SetViewTarget(&view);
    FakeAppServices app;
    std::unique_ptr<vCStringTable> table(vCStringTable::Create(false));
    ASSERT_EQ(table->AddString(3000000072u, Utf8String("host.example|/check?"), vCString()), eSuccess);
    struct Case {
        const char* name;
        eResult info;
        eResult check;
        // The service setting; null: no string table.
        const char* service;
        // Both the value the start message must return and, by being eSuccess or not, what the
        // flag and the view must show.
        eResult expected;
        int requests;
    };
    // The first four cases fail before the client is asked, hence 0 requests; a refused request
    // has still been made and counts as 1.
    const Case cases[] = {
        { "no client information", eGenericFailure, eSuccess, "host.example|/check?", eGenericFailure, 0 },
        { "no service address", eSuccess, eSuccess, nullptr, eBadParameter, 0 },
        { "no server configured", eSuccess, eSuccess, "", eBadParameter, 0 },
        { "a path without a host", eSuccess, eSuccess, " |/check?", eBadParameter, 0 },
        { "request refused", eSuccess, eCreateFailed, "host.example|/check?", eCreateFailed, 1 },
        { "started", eSuccess, eSuccess, "host.example|/check?", eSuccess, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.service) {
            ASSERT_EQ(table->SetString(3000000072u, Utf8String(c.service)), eSuccess);
        }
        app.stringTable = c.service ? table.get() : nullptr;
        // The view outlives the cases and its count keeps growing, so each case compares against
        // the count before it.
        int failuresBefore = view.failures;
        CDVXBackbone backbone;
        backbone.stubUpdateClient.infoResult = c.info;
        backbone.stubUpdateClient.checkResult = c.check;
        EXPECT_EQ(backbone.HandleMessage(0xFF001052, nullptr, 0, 1), u32(c.expected));
        EXPECT_EQ(backbone.stubUpdateClient.requests, c.requests);
        EXPECT_EQ(backbone.updateRunning, c.expected == eSuccess ? 1u : 0u);
        EXPECT_EQ(view.failures - failuresBefore, c.expected == eSuccess ? 0 : 1);
    }
    // The table and the view are locals: the pointers to them are cleared before they are
    // destroyed.
    app.stringTable = nullptr;
    vCCmdTarget::SetViewTarget(nullptr);
}
