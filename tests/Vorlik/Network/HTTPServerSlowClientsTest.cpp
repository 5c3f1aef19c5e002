// The file server against clients that are slow on purpose (they send a byte
// and stall, reconnect when dropped, or ask and never read), trickle their
// header, or close their sending side after the request. The clients are
// Python's (http_clients.py), socat and curl, over real loopback sockets.
//
// Timing: the answers these tests wait for come in milliseconds on an idle
// machine. A newcomer shut out, as before, was reset at once or waited for
// the 10 s request timeout of a staller, so "answered within 3 s" still
// tells the two apart while leaving a loaded two-core machine running the
// server under ASan ample room.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/HTTPTestSupport.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

constexpr double kAnswerSeconds = 3.0;

std::string Pattern(size_t size, u32 seed)
{
    std::string bytes(size, '\0');
    u32 x = seed;
    for (char& c : bytes) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    return bytes;
}

// coreutils' digest of a file, the oracle for every body below.
std::string Sha256OfFile(const std::string& path)
{
    std::string line = RunCommand("sha256sum " + Quote(path));
    return line.substr(0, line.find(' '));
}

struct GetOutcome {
    std::string outcome;
    double seconds { -1 };
    std::string what;
};

// "ok SECONDS SHA" or "fail SECONDS WHY".
GetOutcome ParseGet(const std::string& line)
{
    GetOutcome o;
    std::istringstream in(line);
    in >> o.outcome >> o.seconds >> o.what;
    return o;
}

// A served folder with a small file, f.bin, and its digest.
struct Served {
    TempFolder root;
    std::string small;
    std::string smallSha;

    Served()
    {
        small = Pattern(100000, 21);
        WriteFileBytes(root.Path("f.bin"), small.data(), small.size());
        smallSha = Sha256OfFile(root.Path("f.bin"));
    }
};

}

TEST(HTTPServerSlowClients, TwoHundredStallersDoNotShutANewcomerOut)
{
    Served files;
    RootedServer server(files.root.Path());
    ASSERT_TRUE(server.Listening());
    // 200 connections that each send one byte and stall, then one normal
    // request. Each staller past the sixteenth takes the place of the one
    // that has waited longest for its header; so does the newcomer.
    PythonHTTPClients clients;
    ASSERT_TRUE(clients.Start(server.Port(), { "stall", "200" }));
    ASSERT_EQ(clients.Line(60000), "ready");
    GetOutcome get = ParseGet(clients.Line(30000));
    EXPECT_EQ(get.outcome, "ok") << get.what;
    EXPECT_EQ(get.what, files.smallSha);
    EXPECT_LT(get.seconds, kAnswerSeconds);
    EXPECT_EQ(server.m_server.refused, 0u);
    EXPECT_EQ(server.m_server.evicted, 185u);
    EXPECT_LE(server.m_server.SessionCount(), CHTTPListener::kMaxSessions);
    RecordProperty("newcomer_seconds", std::to_string(get.seconds));
}

TEST(HTTPServerSlowClients, StallersThatReconnectDoNotShutNormalClientsOut)
{
    Served files;
    RootedServer server(files.root.Path());
    ASSERT_TRUE(server.Listening());
    // 32 stallers, each replaced by a new one as soon as the server drops
    // it, for 11 s; meanwhile 20 normal requests, 0.4 s apart.
    PythonHTTPClients stallers;
    ASSERT_TRUE(stallers.Start(server.Port(), { "restall", "32", "11" }));
    ASSERT_EQ(stallers.Line(30000), "ready");
    PythonHTTPClients normal;
    ASSERT_TRUE(normal.Start(server.Port(), { "get", "20", "--gap", "0.4", "--limit", "15" }));
    int answered = 0;
    double slowest = 0;
    for (int i = 0; i < 20; ++i) {
        std::string line = normal.Line(30000);
        GetOutcome get = ParseGet(line);
        if (get.outcome == "ok" && get.what == files.smallSha && get.seconds < kAnswerSeconds)
            ++answered;
        else
            ADD_FAILURE() << "request " << i << ": " << line;
        slowest = std::max(slowest, get.seconds);
    }
    std::string dropped = stallers.Line(30000);
    // The stallers did keep the server full: it dropped many of them.
    ASSERT_EQ(dropped.rfind("dropped ", 0), 0u) << dropped;
    EXPECT_GT(std::stoi(dropped.substr(8)), 20);
    // At least 18 of 20 (90 %); a loaded machine may make one or two miss
    // the time limit, never most of them.
    EXPECT_GE(answered, 18);
    RecordProperty("slowest_answer_seconds", std::to_string(slowest));
}

TEST(HTTPServerSlowClients, ClientsThatNeverReadDoNotShutANewcomerOut)
{
    Served files;
    RunCommand("head -c 67108864 /dev/zero > " + Quote(files.root.Path("big.bin")));
    RootedServer server(files.root.Path());
    ASSERT_TRUE(server.Listening());
    PythonHTTPClients nonreaders;
    ASSERT_TRUE(nonreaders.Start(server.Port(), { "nonreaders", "16", "--path", "/big.bin", "--hold", "30" }));
    ASSERT_EQ(nonreaders.Line(30000), "ready");
    ASSERT_TRUE(PumpUntil([&] { return server.m_server.SessionCount() == CHTTPListener::kMaxSessions; }, 10000));
    // A client counts as not reading once the server could send it nothing
    // for a whole second; 2.5 s leave a busy machine time to see that.
    PumpFor(2500);
    PythonHTTPClients newcomer;
    ASSERT_TRUE(newcomer.Start(server.Port(), { "get", "1" }));
    GetOutcome get = ParseGet(newcomer.Line(30000));
    EXPECT_EQ(get.outcome, "ok") << get.what;
    EXPECT_EQ(get.what, files.smallSha);
    EXPECT_LT(get.seconds, kAnswerSeconds);
    EXPECT_EQ(server.m_server.evicted, 1u);
    EXPECT_EQ(server.m_server.refused, 0u);
}

TEST(HTTPServerSlowClients, ReadingClientsAreNeverDroppedForNewcomers)
{
    Served files;
    std::string data = Pattern(16 << 20, 5);
    ASSERT_TRUE(WriteFileBytes(files.root.Path("m.bin"), data.data(), data.size()));
    std::string sha = Sha256OfFile(files.root.Path("m.bin"));
    TempFolder scratch;
    RootedServer server(files.root.Path());
    ASSERT_TRUE(server.Listening());
    // Stallers that reconnect for two seconds, let go once 16 clients that
    // read slowly but steadily fill the server: there is nobody they may
    // replace. (16 MiB read at about 4 MB/s keep a sending session for
    // seconds beyond what the kernel's buffers take of the file at once.)
    PythonHTTPClients stallers;
    std::string go = scratch.Path("go");
    ASSERT_TRUE(stallers.Start(server.Port(), { "restall", "20", "2", "--start-file", go }));
    PythonHTTPClients readers;
    // The readers read slowly until the stallers go: had they read at full
    // pace from the start, the first could finish while a loaded server was
    // still taking the last, and the server would never be full of them.
    ASSERT_TRUE(readers.Start(
        server.Port(), { "slowread", "16", "--path", "/m.bin", "--limit", "120", "--start-file", go }));
    ASSERT_EQ(readers.Line(30000), "ready");
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (server.m_server.SessionCount() != CHTTPListener::kMaxSessions)
                return false;
            for (CHTTPSession* session : server.m_server.sessions) {
                if (!session->bodyPhase)
                    return false;
            }
            return true;
        },
        // The readers' requests wait for this process to take them: on a
        // loaded machine running the server under ASan that took over 20 s.
        50000));
    ASSERT_TRUE(WriteFileText(go, "go"));
    EXPECT_EQ(stallers.Line(30000), "ready");
    EXPECT_EQ(stallers.Line(30000).rfind("dropped ", 0), 0u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(readers.Line(60000), "ok " + sha) << "reader " << i;
    EXPECT_GT(server.m_server.refused, 0u);
    EXPECT_EQ(server.m_server.evicted, 0u);
}

TEST(HTTPServerSlowClients, AHeaderTrickledByteByByteEndsAtItsDeadline)
{
    Served files;
    RootedServer server(files.root.Path());
    // A short deadline keeps the test short; the rule is the same at 10 s.
    server.m_server.listener.requestTimeoutMs = 1500;
    ASSERT_TRUE(server.Listening());
    // A byte every 0.2 s: were the deadline counted from the last byte, the
    // connection would stay open for all 8 s.
    PythonHTTPClients trickler;
    ASSERT_TRUE(trickler.Start(server.Port(), { "trickle", "--gap", "0.2", "--hold", "8" }));
    std::string line = trickler.Line(20000);
    ASSERT_EQ(line.rfind("closed ", 0), 0u) << line;
    double seconds = std::stod(line.substr(7));
    EXPECT_GE(seconds, 1.4);
    EXPECT_LT(seconds, 1.5 + kAnswerSeconds);
}

TEST(HTTPServerSlowClients, ARequestFollowedByAHalfCloseIsAnsweredWhole)
{
    Served files;
    std::string data = Pattern(1 << 20, 17);
    ASSERT_TRUE(WriteFileBytes(files.root.Path("h.bin"), data.data(), data.size()));
    std::string sha = Sha256OfFile(files.root.Path("h.bin"));
    RootedServer server(files.root.Path());
    ASSERT_TRUE(server.Listening());
    PythonHTTPClients clients;
    ASSERT_TRUE(clients.Start(server.Port(), { "halfclose", "20", "--path", "/h.bin" }));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(clients.Line(30000), "ok " + sha) << "try " << i;
    // socat shuts its sending side down when its input ends, as nc -N does.
    SKIP_IF_MISSING(HaveSocat() ? "" : "socat");
    TempFolder scratch;
    std::string request = scratch.Write("request", "GET /h.bin HTTP/1.0\r\n\r\n");
    PeerProcess socat;
    ASSERT_TRUE(socat.Start("socat -t 20 - TCP:127.0.0.1:" + std::to_string(server.Port()) + " < " + Quote(request)
        + " > " + Quote(scratch.Path("reply")) + "; touch " + Quote(scratch.Path("done"))));
    ASSERT_TRUE(PumpUntil([&] { return PathExists(scratch.Path("done")); }, 30000));
    std::string reply = ReadFileText(scratch.Path("reply"));
    size_t end = reply.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_TRUE(reply.substr(end + 4) == data) << reply.size();
}
