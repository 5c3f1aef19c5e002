#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Update/CVLUHTTPSession.h"
#include "support/HTTPTestSupport.h"
#include "support/NginxServer.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/UpdateRig.h"
#include "support/WholeFiles.h"

using namespace update_messages;

namespace {

using Results = std::vector<std::string>;

const char* const kGoodReply = "Results:[UPTODATE:YES,LATESTVER:2.5%%]News:[";
const char* const kHostNotFound
    = "Unable to locate the download server - please check your Internet connection, or try again later!";
const char* const kConnectFailed = "Found the location of the download server, but couldn't connect to it. "
                                   "Please check your Internet connection, or try again later!";

bool HasStatus(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class UpdateCheck : public UpdateRig {
protected:
    // nginx serving `reply` as the check script's answer.
    bool StartServer(const std::string& locations = "")
    {
        if (!nginx.Start(locations))
            return false;
        ServeChecksOn(nginx.Port());
        return true;
    }
    void Serve(const std::string& reply) { ASSERT_TRUE(WriteFileText(nginx.Root() + "/check", reply)); }
    // One check from start to outcome; the outcome's message.
    RecordingView::Message RunCheck()
    {
        int before = view.Count(kResults) + view.Count(kFailed);
        EXPECT_EQ(StartCheck(), 0u);
        EXPECT_EQ(backbone.updateRunning, 1u);
        EXPECT_EQ(manager.GetState(), 1);
        EXPECT_TRUE(WaitForOutcomes(before + 1));
        for (auto at = view.messages.rbegin(); at != view.messages.rend(); ++at) {
            if (at->id == kResults || at->id == kFailed)
                return *at;
        }
        return RecordingView::Message();
    }

    NginxServer nginx;
};

}

// The whole road of a check: the controller starts it, the idle step polls
// it, the reply's results reach the view through the controller, and the
// running flag goes.
TEST_F(UpdateCheck, ResultsReachTheViewThroughTheController)
{
    SKIP_IF_MISSING(NginxServer::Available() ? "" : "nginx (Debian's nginx-light)");
    ASSERT_TRUE(StartServer());
    Serve(kGoodReply);
    RecordingView::Message outcome = RunCheck();
    EXPECT_EQ(outcome.id, kResults);
    EXPECT_EQ(outcome.results, (Results { "2.5, YES", "" }));
    EXPECT_EQ(manager.GetState(), 5);
    EXPECT_EQ(backbone.updateRunning, 0u);
    EXPECT_EQ(view.Count(kFailed), 0);
    std::vector<std::string> status = view.StatusTexts();
    EXPECT_TRUE(HasStatus(status, "Server location found, now attempting to contact server."));
    EXPECT_TRUE(HasStatus(status, "Received response from server, download is ready to begin."));
    // Nothing polls a check that is over; a second one runs as the first.
    u32 beats = heartbeat.ticks;
    PumpFor(100);
    EXPECT_GT(heartbeat.ticks, beats);
    EXPECT_EQ(RunCheck().id, kResults);
}

// What goes on the wire: an HTTP/1.0 GET of the path and the escaped
// values of the bundle's string table, answered by a server that sends no
// length and ends the body by closing.
TEST_F(UpdateCheck, RequestCarriesTheClientInformation)
{
    SKIP_IF_MISSING(MissingPython());
    TempFolder files;
    std::string reply = files.Write("reply", std::string("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n")
            + "Results:[UPTODATE:no,LATESTVER:2.5,UPDATEURL:https://a.test/get%%]News:["
            + std::string("\xFF\xFEh\0i\0%%]", 9));
    PythonHTTPPeer peer;
    ASSERT_TRUE(peer.Start({ "respond", reply, "--capture", files.Path("request") }));
    ServeChecksOn(peer.port);
    RecordingView::Message outcome = RunCheck();
    EXPECT_EQ(outcome.results, (Results { "2.5, no", "https://a.test/get", "hi" }));
    std::string request = ReadFileText(files.Path("request"));
    EXPECT_EQ(request.substr(0, request.find("\r\n")),
        "GET /check?lang=en&version=2.0&buildtype=Linux&buildstring=2.0.0-dev&platform=Linux HTTP/1.0");
    EXPECT_NE(request.find("\r\nHost: 127.0.0.1\r\n"), std::string::npos) << request;
}

// A reply that cannot be read ends the check as a failure (it used to
// leave the check running for ever), and the next check runs.
TEST_F(UpdateCheck, MalformedRepliesFailAndTheNextCheckRuns)
{
    SKIP_IF_MISSING(NginxServer::Available() ? "" : "nginx (Debian's nginx-light)");
    ASSERT_TRUE(StartServer());
    const std::string head = "Results:[UPTODATE:YES,LATESTVER:2.5%%]";
    const std::vector<std::pair<const char*, std::string>> replies = {
        { "no %%]", "Results:[UPTODATE:YES,LATESTVER:2.5]News:[" },
        { "no News:[", head },
        { "empty UPTODATE", "Results:[UPTODATE:,LATESTVER:2.5%%]News:[" },
        { "item without its mark", head + "News:[ab%%]" },
        { "item cut before %%", head + "News:[" + std::string("\xFF\xFEh\0i\0", 6) },
        { "over 1 MiB", head + std::string(CVLUTransferManager::kMaxReplyBytes, ' ') + "News:[" },
    };
    for (const auto& [name, reply] : replies) {
        SCOPED_TRACE(name);
        Serve(reply);
        RecordingView::Message outcome = RunCheck();
        EXPECT_EQ(outcome.id, kFailed);
        EXPECT_EQ(outcome.param, 1) << "the state the check failed in";
        EXPECT_EQ(manager.GetState(), 4);
        EXPECT_EQ(backbone.updateRunning, 0u);
        Serve(kGoodReply);
        EXPECT_EQ(RunCheck().id, kResults);
    }
    EXPECT_EQ(view.Count(kFailed), int(replies.size()));
}

// The same cap holds for a body that has no length and runs to the close:
// it is cut off as it arrives.
TEST_F(UpdateCheck, ABodyWithoutLengthIsCutOffPastTheCap)
{
    SKIP_IF_MISSING(MissingPython());
    TempFolder files;
    std::string reply = files.Write("reply", "HTTP/1.0 200 OK\r\n\r\nResults:[UPTODATE:YES%%]"
            + std::string(3 << 20, ' ') + "News:[");
    PythonHTTPPeer peer;
    ASSERT_TRUE(peer.Start({ "respond", reply }));
    ServeChecksOn(peer.port);
    EXPECT_EQ(RunCheck().id, kFailed);
    EXPECT_LE(manager.session->bodyMemFile.GetDataSize(), CVLUTransferManager::kMaxReplyBytes);
}

// While a check runs, asking again changes nothing; cancelling it (the pane
// being hidden) clears the running flag, disconnects from a server that
// never answers, and announces the end once, so that a later check runs.
TEST_F(UpdateCheck, CancelDisconnectsFromASilentServer)
{
    SKIP_IF_MISSING(MissingPython());
    PythonHTTPPeer peer;
    ASSERT_TRUE(peer.Start({ "silent", "--hold", "20" }));
    ServeChecksOn(peer.port);
    ASSERT_EQ(StartCheck(), 0u);
    CVLUHTTPSession* first = manager.session;
    ASSERT_TRUE(PumpUntil([&] { return first->state == eSocketConnected; }, 10000));
    EXPECT_EQ(StartCheck(), 0u);
    EXPECT_EQ(manager.session, first) << "no second request";
    EXPECT_EQ(manager.GetState(), 1);

    EXPECT_EQ(StopCheck(), 0u);
    EXPECT_EQ(backbone.updateRunning, 0u);
    EXPECT_EQ(manager.GetState(), 4);
    ASSERT_EQ(view.Count(kFailed), 1);
    EXPECT_EQ(first->finished, 1u);
    EXPECT_EQ(first->connected, 0u);
    // The kernel's word: our side has sent its end of the connection.
    std::string filter = "( dport = :" + std::to_string(peer.port) + " )";
    EXPECT_TRUE(PumpUntil([&] { return !RunCommand("ss -tnH state fin-wait-2 " + Quote(filter)).empty(); }, 5000));
    PumpFor(200);
    EXPECT_EQ(view.Count(kFailed), 1) << "the end is announced once";
    EXPECT_EQ(view.Count(kResults), 0);
    // Cancelling what is not running does nothing.
    EXPECT_EQ(StopCheck(), 0u);
    EXPECT_EQ(view.Count(kFailed), 1);
}

TEST_F(UpdateCheck, UnknownHostRefusedPortAndRefusedStatusFail)
{
    SKIP_IF_MISSING(NginxServer::Available() ? "" : "nginx (Debian's nginx-light)");
    // A name under .invalid, which no resolver knows.
    ASSERT_EQ(bundle.table->SetString(3000000072u, Utf8String("updates.velmora.invalid|/check?")), eSuccess);
    RecordingView::Message outcome = RunCheck();
    EXPECT_EQ(outcome.id, kFailed);
    EXPECT_EQ(resolver.asked, std::vector<std::string> { "updates.velmora.invalid" });
    std::vector<std::string> status = view.StatusTexts();
    EXPECT_TRUE(HasStatus(status, kHostNotFound));
    EXPECT_FALSE(HasStatus(status, kConnectFailed)) << "the name was not found; no connection was tried";
    EXPECT_EQ(backbone.updateRunning, 0u);

    ServeChecksOn(FreeLoopbackPort());
    view.messages.clear();
    EXPECT_EQ(RunCheck().id, kFailed);
    EXPECT_TRUE(HasStatus(view.StatusTexts(), kConnectFailed));

    ASSERT_TRUE(StartServer());
    view.messages.clear();
    EXPECT_EQ(RunCheck().id, kFailed) << "404";
    Serve(kGoodReply);
    EXPECT_EQ(RunCheck().id, kResults);
}

// A check that cannot start (no string table in the bundle, a host the
// session refuses) used to keep the running flag and leave the pane
// checking for ever: it fails at once, as the view hears, and a later
// check runs.
TEST_F(UpdateCheck, AChecksThatCannotStartFailAtOnce)
{
    SKIP_IF_MISSING(NginxServer::Available() ? "" : "nginx (Debian's nginx-light)");
    ASSERT_TRUE(StartServer());
    Serve(kGoodReply);
    std::string strings = bundle.Strings();
    ASSERT_EQ(rename(strings.c_str(), (strings + ".away").c_str()), 0);
    EXPECT_EQ(StartCheck(), u32(eGenericFailure));
    EXPECT_EQ(backbone.updateRunning, 0u);
    EXPECT_NE(manager.GetState(), 1);
    EXPECT_EQ(view.Count(kFailed), 1);
    ASSERT_EQ(rename((strings + ".away").c_str(), strings.c_str()), 0);
    EXPECT_EQ(RunCheck().id, kResults);

    ASSERT_EQ(bundle.table->SetString(3000000072u, Utf8String("bad host!|/check?")), eSuccess);
    EXPECT_EQ(StartCheck(), u32(eBadParameter));
    EXPECT_EQ(backbone.updateRunning, 0u);
    EXPECT_EQ(manager.GetState(), 4);
    EXPECT_EQ(view.Count(kFailed), 2);
    ServeChecksOn(nginx.Port());
    EXPECT_EQ(RunCheck().id, kResults);
}

// A reply that offers the updater marks the manager; its headers are kept
// and found without regard to case.
TEST_F(UpdateCheck, ResponseHeadersAreKept)
{
    SKIP_IF_MISSING(NginxServer::Available() ? "" : "nginx (Debian's nginx-light)");
    ASSERT_TRUE(StartServer("    location = /check { add_header VLU-UpdaterSend yes; add_header X-Mixed \"a B\"; }\n"));
    Serve(kGoodReply);
    EXPECT_EQ(manager.updaterSend, 0u);
    EXPECT_EQ(RunCheck().id, kResults);
    EXPECT_EQ(manager.updaterSend, 1u);
    EXPECT_EQ(view.Count(kUpdaterOffered), 1);
    vCString value;
    EXPECT_EQ(manager.GetHeaderValue(Utf8String("x-MIXED"), value), 0u);
    EXPECT_EQ(Text(value), "a B");
    EXPECT_EQ(manager.GetHeaderValue(Utf8String("VLU-FailReason"), value), 1u);
}

// Progress goes to the view as the body arrives: every change is shown,
// and 100 at the end.
TEST_F(UpdateCheck, ProgressFollowsTheBody)
{
    SKIP_IF_MISSING(MissingPython());
    TempFolder files;
    std::string body = std::string("Results:[UPTODATE:YES%%]") + std::string(1000 - 30, ' ') + "News:[";
    ASSERT_EQ(body.size(), 1000u);
    std::string header = "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n";
    std::string reply = files.Write("reply", header + body);
    size_t at = header.size();
    std::string cuts = std::to_string(at + 30) + "," + std::to_string(at + 60) + "," + std::to_string(at + 80);
    PythonHTTPPeer peer;
    ASSERT_TRUE(peer.Start({ "respond", reply, "--cuts", cuts, "--gap", "150" }));
    ServeChecksOn(peer.port);
    EXPECT_EQ(RunCheck().id, kResults);
    std::vector<i64> percents;
    for (const RecordingView::Message& message : view.messages) {
        if (message.id == kProgress)
            percents.push_back(message.param);
    }
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    for (i64 percent : percents)
        EXPECT_TRUE(percent == 3 || percent == 6 || percent == 8 || percent == 100) << percent;
}

// The update pane waits a second inside the announcement of an outcome,
// with the interface (and so the sockets and the idle step) running. What
// the user does meanwhile (Escape, which cancels; showing the pane again,
// which starts a new check and retires the announcing session) must leave
// that session alive until its callback has returned.
TEST_F(UpdateCheck, TheAnnouncingSessionOutlivesWhatItsListenerDoes)
{
    SKIP_IF_MISSING(NginxServer::Available() ? "" : "nginx (Debian's nginx-light)");
    ASSERT_TRUE(StartServer());
    for (const char* reply : { kGoodReply, "Results:[UPTODATE:%%]News:[" }) {
        SCOPED_TRACE(reply);
        view.messages.clear();
        Serve(reply);
        int outcomes = 0;
        CVLUHTTPSession* announcing = nullptr;
        view.react = [&](const RecordingView::Message& message) -> u32 {
            if ((message.id != kResults && message.id != kFailed) || ++outcomes > 1)
                return 0;
            announcing = manager.session;
            PumpFor(50);
            StopCheck();
            Serve(kGoodReply);
            EXPECT_EQ(StartCheck(), 0u);
            EXPECT_NE(manager.session, announcing);
            EXPECT_TRUE(PumpUntil([&] { return outcomes >= 2; }, 20000));
            manager.Shutdown();
            manager.DeleteRetiredSessions();
            EXPECT_EQ(announcing->busy, 1u) << "still inside its callback";
            PumpFor(50);
            return 0;
        };
        EXPECT_EQ(StartCheck(), 0u);
        ASSERT_TRUE(PumpUntil([&] { return outcomes >= 2; }, 30000));
        view.react = nullptr;
        EXPECT_EQ(view.Last(kResults).results, (Results { "2.5, YES", "" }));
        EXPECT_EQ(manager.GetState(), 5);
        EXPECT_EQ(backbone.updateRunning, 0u);
        PumpFor(50);
        manager.DeleteRetiredSessions();
        EXPECT_EQ(manager.retiredSessions.count, 0);
    }
}
