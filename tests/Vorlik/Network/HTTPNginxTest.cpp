/*
 * Runs the HTTP client session against a real nginx on the loopback address and compares what
 * arrives with the served files or with curl's answer. The tests start an nginx, put content under
 * its root and call Download, which starts GetURL on a RecordingClient and runs it until the
 * exchange ends. The client's state, counters and body are checked afterwards. Download only tells
 * that the exchange ended, so a 404 or an abort still gives true and shows up in those fields
 * instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/HTTPTestSupport.h"
#include "support/NginxServer.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

// Downloads http://127.0.0.1:port/path with a fresh session, to folder/name
// (or into memory for an empty name); answers whether the exchange ended.
bool Download(RecordingClient& client, u16 port, const std::string& path, const std::string& folder,
    const std::string& name, u64 rangeStart = 0, int timeoutMs = 120000)
{
    vCString where, local;
    where.SetFromUtf8(folder.c_str());
    local.SetFromUtf8(name.c_str());
    vCString host(("127.0.0.1:" + std::to_string(port)).c_str());
    if (client.session->GetURL(1, host, vCString(path.c_str()), where, local, rangeStart) != 0)
        return false;
    return client.RunToEnd(timeoutMs);
}

// The exit status of cmp carries the whole answer, 0 for equal bytes. Starting from -1 makes a run
// that sets no status count as different.
bool SameFiles(const std::string& a, const std::string& b)
{
    int status = -1;
    RunCommand("cmp -s " + Quote(a) + " " + Quote(b), &status);
    return status == 0;
}

// Blocks until curl is done, which works because nginx is a process of its own and needs nothing
// from this one.
std::string CurlBody(u16 port, const std::string& path, const std::string& options = "")
{
    return RunCommand("curl -s --max-time 20 " + options + " " + Quote("http://127.0.0.1:" + std::to_string(port) + path));
}

std::string EchoLocations()
{
    // The echo_flush after every echo sends the text on at once, so the body can arrive in many
    // small parts. It reads piece0piece1 and so on to piece999: 5000 letters and 2890 digits, 7890
    // bytes.
    std::string flush = "    location /flush {\n";
    for (int i = 0; i < 1000; ++i)
        flush += "      echo -n piece" + std::to_string(i) + ";\n      echo_flush;\n";
    flush += "    }\n";
    return "    location /ssi/ { ssi on; }\n" + flush
        + "    location /sleep { echo -n start; echo_flush; echo_sleep 3; echo -n end; }\n";
}

}

TEST(HTTPNginx, FilesOfEverySizeArriveEqual)
{
    SKIP_IF_MISSING(NginxServer::Available() ? "" : "nginx (Debian's nginx-light)");
    NginxServer nginx;
    ASSERT_TRUE(nginx.Start());
    TempFolder downloads;
    // The list holds the empty file, a single byte and a pair one byte apart at 64000. The largest
    // size stays below 2^32, so the cast to u32 in the check loses nothing.
    const std::vector<std::pair<std::string, u64>> files = { { "zero.bin", 0 }, { "one.bin", 1 }, { "p.bin", 64000 },
        { "p1.bin", 64001 }, { "mib.bin", 1 << 20 }, { "big.bin", 100000000 } };
    for (const auto& [name, size] : files) {
        RunCommand("head -c " + std::to_string(size) + " /dev/urandom > " + Quote(nginx.Root() + "/" + name));
        RecordingClient client;
        ASSERT_TRUE(Download(client, nginx.Port(), "/" + name, downloads.Path(), name)) << name;
        EXPECT_EQ(client.session->state, eSocketClosed) << name;
        ASSERT_EQ(client.downloads.size(), 1u) << name;
        EXPECT_EQ(client.downloads[0], std::make_pair(1u, u32(size))) << name;
        EXPECT_TRUE(SameFiles(nginx.Root() + "/" + name, downloads.Path(name))) << name;
    }
    // grep -c prints 0 when nothing matches. No served name contains "part", so a match could only
    // be a leftover of a download.
    EXPECT_EQ(RunCommand("ls -A " + Quote(downloads.Path()) + " | grep -c part"), "0\n");
}

TEST(HTTPNginx, ResumeCompletesAndA404KeepsTheOldFile)
{
    SKIP_IF_MISSING(NginxServer::Available() ? "" : "nginx (Debian's nginx-light)");
    NginxServer nginx;
    ASSERT_TRUE(nginx.Start());
    TempFolder downloads;
    RunCommand("head -c 200000 /dev/urandom > " + Quote(nginx.Root() + "/r.bin"));
    // The local file starts as the true first 1000 bytes. Only if the other 199000 land right
    // behind them does the comparison hold.
    RunCommand("head -c 1000 " + Quote(nginx.Root() + "/r.bin") + " > " + Quote(downloads.Path("r.bin")));
    {
        RecordingClient client;
        ASSERT_TRUE(Download(client, nginx.Port(), "/r.bin", downloads.Path(), "r.bin", 1000));
        EXPECT_EQ(client.session->state, eSocketClosed);
        EXPECT_TRUE(SameFiles(nginx.Root() + "/r.bin", downloads.Path("r.bin")));
    }
    {
        ASSERT_TRUE(WriteFileText(downloads.Path("keep.bin"), "old"));
        RecordingClient client;
        ASSERT_TRUE(Download(client, nginx.Port(), "/missing.bin", downloads.Path(), "keep.bin"));
        EXPECT_EQ(client.failed, 1u);
        EXPECT_EQ(ReadFileText(downloads.Path("keep.bin")), "old");
    }
}

TEST(HTTPNginx, GeneratedBodiesEqualCurls)
{
    SKIP_IF_MISSING(NginxServer::Available() ? "" : "nginx (Debian's nginx-light)");
    NginxServer nginx;
    ASSERT_TRUE(nginx.Start(EchoLocations()));
    RunCommand("mkdir -p " + Quote(nginx.Root() + "/ssi"));
    ASSERT_TRUE(WriteFileText(nginx.Root() + "/ssi/page.html",
        "<p>a</p><!--# include virtual=\"/part.html\" -->\n<!--# echo var=\"document_uri\" --><p>b</p>"));
    ASSERT_TRUE(WriteFileText(nginx.Root() + "/part.html", std::string(70000, 'i')));
    struct Case {
        const char* path;
        const char* version;
        const char* curlOptions;
    };
    const Case cases[] = {
        { "/ssi/page.html", "1.1", "" },
        { "/flush", "1.1", "" },
        { "/flush", "1.0", "--http1.0" },
    };
    for (const Case& c : cases) {
        std::string expected = CurlBody(nginx.Port(), c.path, c.curlOptions);
        // Without this guard, a failed curl and a failed session would both give an empty body and
        // pass as equal.
        ASSERT_FALSE(expected.empty()) << c.path;
        RecordingClient client;
        client.session->httpVersion = vCString(c.version);
        ASSERT_TRUE(Download(client, nginx.Port(), c.path, "", ""));
        EXPECT_EQ(client.session->state, eSocketClosed) << c.path << " " << c.version;
        EXPECT_TRUE(client.Body() == expected) << c.path << " " << c.version << ": " << client.Body().size() << " vs "
                                               << expected.size();
    }
}

TEST(HTTPNginx, ABodyThatStallsPastItsTimeoutAborts)
{
    SKIP_IF_MISSING(NginxServer::Available() ? "" : "nginx (Debian's nginx-light)");
    NginxServer nginx;
    ASSERT_TRUE(nginx.Start(EchoLocations()));
    RecordingClient client;
    // One second is shorter than the 3 s pause of /sleep, so the session must give up between
    // "start" and "end". The 10 s passed to Download only bound the wait.
    client.session->bodyTimeoutMs = 1000;
    ASSERT_TRUE(Download(client, nginx.Port(), "/sleep", "", "", 0, 10000));
    EXPECT_EQ(client.session->state, eSocketAborted);
    EXPECT_EQ(client.aborted, 1u);
    EXPECT_EQ(client.Body(), "start");
}
