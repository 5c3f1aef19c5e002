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
