/*
 * Runs the file server inside the test process and questions it from outside with curl, Python and
 * raw requests over loopback. The server only makes progress while this process pumps its main
 * loop, so clients run in the background and the tests wait with PumpUntil or PumpFor; a blocking
 * call to a client would leave it without an answer. RootedServer serves a temporary folder and
 * records the paths it was asked to open, while two tests use a bare CHTTPListener with their own
 * callbacks. Limits and callbacks are set on the listener before the first client connects.
 */
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "support/HTTPTestSupport.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

struct CurlResult {
    std::string status;
    std::string headers;
    std::string body;
};

// Runs curl against the server in the background while the main loop keeps
// serving, and collects what it wrote.
CurlResult Curl(const TempFolder& scratch, u16 port, const std::string& path, const std::string& options = "")
{
    // Numbers the output files of each run. Without it, the second call in a test would find the
    // done file of the first and read its results before curl had finished.
    static int run = 0;
    std::string tag = std::to_string(++run);
    std::string done = scratch.Path("done" + tag);
    // The body goes to one file, the headers to another, and the status code, which -w prints to
    // standard output, to a third. The done file follows a semicolon, not &&, so it appears even
    // when curl fails, as it does for a body that is cut short.
    std::string command = "curl -s -o " + Quote(scratch.Path("body" + tag)) + " -D " + Quote(scratch.Path("head" + tag))
        + " -w '%{http_code}' --max-time 20 " + options + " " + Quote("http://127.0.0.1:" + std::to_string(port) + path)
        + " > " + Quote(scratch.Path("code" + tag)) + "; touch " + Quote(done);
    PeerProcess curl;
    CurlResult result;
    // The result is still empty here, so a curl that did not start shows up as a wrong status in
    // the caller.
    if (!curl.Start(command))
        return result;
    // 30 s outlast curl's own limit of 20 s, so a hanging request ends with curl giving up and not
    // with this wait.
    PumpUntil([&] { return PathExists(done); }, 30000);
    curl.Wait(5000);
    result.status = ReadFileText(scratch.Path("code" + tag));
    result.headers = ReadFileText(scratch.Path("head" + tag));
    result.body = ReadFileText(scratch.Path("body" + tag));
    return result;
}

// The same size and seed give the same bytes, so a test can build the expected body again instead
// of keeping it. The state runs modulo 2^32 and the top byte is used, because the lowest bits of
// such a generator repeat quickly. From seed 0 the first state is 0x3C6EF35F and the first byte
// 0x3C.
std::string PatternedBody(size_t size, u32 seed)
{
    std::string bytes(size, '\0');
    u32 x = seed;
    for (char& c : bytes) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    return bytes;
}

// The line end is part of the search, so a length of 7000 does not match a header that says 70000.
// Upper and lower case must agree.
bool HasHeader(const std::string& headers, const std::string& line)
{
    return headers.find(line + "\r\n") != std::string::npos;
}

}

TEST(HTTPServer, ServesFilesWithTheirTypesToCurl)
{
    TempFolder root, scratch;
    root.Write("index.html", "<html>hello</html>");
    // 70000 bytes are more than the 64000 the server sends in one piece, so this body takes two.
    std::string binary = PatternedBody(70000, 5);
    ASSERT_TRUE(WriteFileBytes(root.Path("a.bin"), binary.data(), binary.size()));
    root.Write("my file.txt", "spaced");
    RootedServer server(root.Path());
    ASSERT_TRUE(server.Listening());

    CurlResult html = Curl(scratch, server.Port(), "/index.html");
    EXPECT_EQ(html.status, "200");
    EXPECT_EQ(html.body, "<html>hello</html>");
    EXPECT_TRUE(HasHeader(html.headers, "Content-type: text/html")) << html.headers;
    EXPECT_TRUE(HasHeader(html.headers, "Connection: close")) << html.headers;
    EXPECT_EQ(html.headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << html.headers;

    CurlResult bin = Curl(scratch, server.Port(), "/a.bin");
    EXPECT_EQ(bin.status, "200");
    EXPECT_TRUE(bin.body == binary);
    EXPECT_TRUE(HasHeader(bin.headers, "Content-type: application/binary")) << bin.headers;
    EXPECT_TRUE(HasHeader(bin.headers, "Content-length: 70000")) << bin.headers;

    CurlResult spaced = Curl(scratch, server.Port(), "/my%20file.txt");
    EXPECT_EQ(spaced.status, "200");
    EXPECT_EQ(spaced.body, "spaced");
    // curl can be done before the server has let go of the last session, so the count gets up to 5
    // s to reach zero.
    PumpUntil([&] { return server.m_server.SessionCount() == 0; }, 5000);
    EXPECT_EQ(server.m_server.SessionCount(), 0);
}

TEST(HTTPServer, RangesAsCurlAsksForThem)
{
    TempFolder root, scratch;
    std::string data = PatternedBody(1000, 9);
    ASSERT_TRUE(WriteFileBytes(root.Path("d.bin"), data.data(), data.size()));
    RootedServer server(root.Path());
    ASSERT_TRUE(server.Listening());
    struct Case {
        const char* range;
        const char* status;
        size_t first, count;
        const char* contentRange;
    };
    // first and count cut the expected body out of the file. "900-5000" ends at byte 999, so it
    // gives 100 bytes, the same as the suffix "-100". "0-" covers the whole file but is still
    // answered with 206. A start past the end gets 416, no body and the bare size in
    // Content-Range. Two ranges at once are answered with the full file and without that header,
    // which the empty string marks.
    const Case cases[] = {
        { "100-199", "206", 100, 100, "Content-Range: bytes 100-199/1000" },
        { "100-", "206", 100, 900, "Content-Range: bytes 100-999/1000" },
        { "900-5000", "206", 900, 100, "Content-Range: bytes 900-999/1000" },
        { "-100", "206", 900, 100, "Content-Range: bytes 900-999/1000" },
        { "0-", "206", 0, 1000, "Content-Range: bytes 0-999/1000" },
        { "2000-", "416", 0, 0, "Content-Range: bytes */1000" },
        { "0-1,5-6", "200", 0, 1000, "" },
    };
    for (const Case& c : cases) {
        CurlResult r = Curl(scratch, server.Port(), "/d.bin", std::string("-r ") + c.range);
        EXPECT_EQ(r.status, c.status) << c.range;
        EXPECT_TRUE(r.body == data.substr(c.first, c.count)) << c.range << " got " << r.body.size();
        if (*c.contentRange) {
            EXPECT_TRUE(HasHeader(r.headers, c.contentRange)) << c.range << "\n" << r.headers;
        }
        EXPECT_TRUE(HasHeader(r.headers, "Content-length: " + std::to_string(c.count))) << c.range << "\n" << r.headers;
    }
}

TEST(HTTPServer, PathsOutsideTheRootAreNeverOpened)
{
    TempFolder top, scratch;
    std::string root = top.MakeFolder("root");
    top.Write("secret", "outside");
    top.Write("root/inside.txt", "inside");
    // The link lies inside the root and its name is harmless; only where it leads is outside.
    // Checking the text of the path alone could not catch it.
    ASSERT_EQ(symlink(top.Path("secret").c_str(), top.Path("root/link").c_str()), 0);
    RootedServer server(root);
    ASSERT_TRUE(server.Listening());
    // "/%252e%252e/secret" is decoded once, to a folder literally named %2e%2e, so it passes the
    // path rules and is looked up under the root. The paths with real parent steps are refused
    // before any lookup.
    const char* paths[] = { "/../secret", "/%2e%2e/secret", "/%2E%2E/secret", "/%252e%252e/secret", "/a%00b",
        "/a%5cb", "/..%2fsecret", "//etc/passwd", "/link", "/inside.txt/../../secret" };
    for (const char* path : paths) {
        // Without --path-as-is curl would resolve the dot segments itself and the server would
        // never see them.
        CurlResult r = Curl(scratch, server.Port(), path, "--path-as-is");
        EXPECT_EQ(r.status, "404") << path;
        EXPECT_EQ(r.body.find("outside"), std::string::npos) << path;
    }
    // Only the link and the literally named "%2e%2e" folder reached the
    // owner, which refused both: nothing else was asked for.
    ASSERT_EQ(server.asked.size(), 2u);
    EXPECT_EQ(server.asked[0], root + "/%2e%2e/secret");
    EXPECT_EQ(server.asked[1], root + "/link");
    // Comes after the checks of the asked list, because this request adds an entry of its own.
    CurlResult good = Curl(scratch, server.Port(), "/inside.txt");
    EXPECT_EQ(good.body, "inside");
}

TEST(HTTPServer, AbsoluteFormTargetsThatNameThisServer)
{
    TempFolder top, scratch;
    std::string root = top.MakeFolder("root");
    top.Write("secret", "outside");
    top.Write("root/f.txt", "absolute");
    RootedServer server(root);
    ASSERT_TRUE(server.Listening());
    std::string own = "127.0.0.1:" + std::to_string(server.Port());
    // curl sends the absolute form to a proxy, and as told.
    CurlResult proxied = Curl(scratch, server.Port(), "/f.txt", "-x " + Quote("http://" + own));
    EXPECT_EQ(proxied.status, "200");
    EXPECT_EQ(proxied.body, "absolute");
    // curl still sends a Host header for the address it connects to, which does not match the
    // files.invalid in the target, so the request is refused.
    CurlResult elsewhere = Curl(scratch, server.Port(), "/f.txt", "--request-target http://files.invalid/f.txt");
    EXPECT_EQ(elsewhere.status, "400");
    EXPECT_EQ(elsewhere.body, "");
    // The rest as Python sends them, byte for byte; the refusals of lines
    // that end in LF alone, of folded lines, of HTTP/0.9 and of versions
    // other than 1.0 and 1.1 stand as before.
    struct Case {
        std::string request;
        const char* status;
    };
    // These are four plain characters, backslashes and letters, not a real CR LF. The request
    // travels as a command argument and its line ends are written as escapes.
    const std::string end = "\\r\\n";
    // The target may name the server by its own address and port, or by another name if the Host
    // header agrees, without regard to case. A right Host does not help a target that names
    // someone else. Another address, port or scheme, or a user name before the address, gives 400.
    // The neighbouring port is cut to u16, so 65535 + 1 becomes 0 and still differs.
    const Case cases[] = {
        { "GET http://" + own + "/f.txt HTTP/1.1" + end + "Host: " + own + end + end, "HTTP/1.1 200 OK" },
        { "GET HTTP://" + own + "/f.txt?q=1 HTTP/1.0" + end + end, "HTTP/1.1 200 OK" },
        { "GET http://files.example:8080/f.txt HTTP/1.1" + end + "Host: FILES.example:8080" + end + end, "HTTP/1.1 200 OK" },
        { "GET http://files.example/f.txt HTTP/1.1" + end + "Host: " + own + end + end, "HTTP/1.1 400 Bad Request" },
        { "GET http://127.0.0.2:" + std::to_string(server.Port()) + "/f.txt HTTP/1.1" + end + end,
            "HTTP/1.1 400 Bad Request" },
        { "GET http://127.0.0.1:" + std::to_string(u16(server.Port() + 1)) + "/f.txt HTTP/1.1" + end + end,
            "HTTP/1.1 400 Bad Request" },
        { "GET https://" + own + "/f.txt HTTP/1.1" + end + end, "HTTP/1.1 400 Bad Request" },
        { "GET http://me@" + own + "/f.txt HTTP/1.1" + end + end, "HTTP/1.1 400 Bad Request" },
        { "GET http://" + own + "/../secret HTTP/1.1" + end + end, "HTTP/1.1 404 Not Found" },
        { "GET http://" + own + "/%2e%2e/secret HTTP/1.1" + end + end, "HTTP/1.1 404 Not Found" },
        { "GET /f.txt HTTP/1.1\\nHost: x\\n\\n", "HTTP/1.1 400 Bad Request" },
        { "GET /f.txt HTTP/1.1" + end + "X-A: 1" + end + " folded" + end + end, "HTTP/1.1 400 Bad Request" },
        { "GET /f.txt" + end + end, "HTTP/1.1 400 Bad Request" },
        { "GET /f.txt HTTP/1.2" + end + end, "HTTP/1.1 400 Bad Request" },
        { "GET /f.txt HTTP/2.0" + end + end, "HTTP/1.1 400 Bad Request" },
    };
    for (const Case& c : cases) {
        PythonHTTPClients client;
        ASSERT_TRUE(client.Start(server.Port(), { "raw", c.request }));
        EXPECT_EQ(client.Line(20000), c.status) << c.request;
    }
    // Only the four requests that named this server reached the owner, and
    // each for the file inside the root.
    EXPECT_EQ(server.asked, std::vector<std::string>(4, root + "/f.txt"));
}

TEST(HTTPServer, OtherMethodsAndMalformedRequestsAreAnswered)
{
    TempFolder root, scratch;
    root.Write("x.txt", "x");
    RootedServer server(root.Path());
    ASSERT_TRUE(server.Listening());
    CurlResult post = Curl(scratch, server.Port(), "/x.txt", "-X POST");
    EXPECT_EQ(post.status, "405");
    EXPECT_EQ(post.body, "");
    CurlResult missing = Curl(scratch, server.Port(), "/nothing.txt");
    EXPECT_EQ(missing.status, "404");
    // A header line of 20000 bytes is beyond what the header block may hold, so the request is
    // refused before its path matters.
    CurlResult huge = Curl(scratch, server.Port(), "/x.txt", "-H " + Quote("X-Big: " + std::string(20000, 'b')));
    EXPECT_EQ(huge.status, "400");
}

namespace {

// The progress callback is a plain function and ignores its context argument, so it leaves its
// records in globals. A test must clear them before its request.
std::vector<u32> g_progress;
std::vector<i32> g_pieces;

u32 RecordProgress(CHTTPSession* session, u32 perMille, void*)
{
    g_progress.push_back(perMille);
    g_pieces.push_back(session->sendBlock.count);
    return 0;
}

// Answers success without setting a stream, so the body has to come from the body provider
// callback.
u32 MemoryOnly(vCString*, void*, CHTTPSession*, vCStream**, u32*, u32*, vCString*)
{
    return 0;
}

u32 FiveThousand(vCMemFile* body, u32* isBinary, void*)
{
    std::string data = PatternedBody(5000, 3);
    *isBinary = 1;
    return body->Write(data.data(), i32(data.size()));
}

}

TEST(HTTPServer, PiecesAndProgressOfALargeFile)
{
    TempFolder root, scratch;
    std::string data = PatternedBody(150000, 4);
    ASSERT_TRUE(WriteFileBytes(root.Path("big.bin"), data.data(), data.size()));
    RootedServer server(root.Path());
    server.m_server.listener.callbacks.progressCallback = &RecordProgress;
    ASSERT_TRUE(server.Listening());
    g_progress.clear();
    g_pieces.clear();
    CurlResult r = Curl(scratch, server.Port(), "/big.bin");
    EXPECT_TRUE(r.body == data);
    // The file goes out as 64000, 64000 and 22000 bytes, and progress is the sum so far in
    // thousandths, rounded down: 64000 of 150000 is 426.6, which gives 426, then 128000 gives 853,
    // and the end gives 1000.
    EXPECT_EQ(g_progress, (std::vector<u32> { 426, 853, 1000 }));
    EXPECT_EQ(g_pieces, (std::vector<i32> { 64000, 64000, 22000 }));
}

TEST(HTTPServer, MemoryBodySendsItsDataLength)
{
    TempFolder scratch;
    CHTTPListener server;
    server.listener.callbacks.openResourceCallback = &MemoryOnly;
    server.listener.callbacks.bodyProviderCallback = &FiveThousand;
    ASSERT_EQ(server.Listen(0), 0u);
    // Polls the server whenever the main loop runs, which happens inside Curl. It is declared
    // after the server and so is destroyed first; the other way round it could poll a server that
    // is gone.
    TestHeartbeat beat([&] { server.Poll(); });
    CurlResult r = Curl(scratch, server.Port(), "/anything");
    EXPECT_EQ(r.status, "200");
    EXPECT_TRUE(r.body == PatternedBody(5000, 3));
    EXPECT_TRUE(HasHeader(r.headers, "Content-length: 5000")) << r.headers;
}

TEST(HTTPServer, SixteenClientsAtOnce)
{
    TempFolder root, scratch;
    std::string data = PatternedBody(300000, 8);
    ASSERT_TRUE(WriteFileBytes(root.Path("s.bin"), data.data(), data.size()));
    RootedServer server(root.Path());
    ASSERT_TRUE(server.Listening());
    std::string url = Quote("http://127.0.0.1:" + std::to_string(server.Port()) + "/s.bin");
    // $i stays outside the quotes so that the shell replaces it, giving out1 to out16. The
    // downloads run side by side, and the shell waits for the last of them before it creates the
    // file the test looks for.
    std::string command = "for i in $(seq 1 16); do curl -s --max-time 30 -o " + Quote(scratch.Path("out")) + "$i " + url
        + " & done; wait; touch " + Quote(scratch.Path("all"));
    PeerProcess curls;
    ASSERT_TRUE(curls.Start(command));
    ASSERT_TRUE(PumpUntil([&] { return PathExists(scratch.Path("all")); }, 60000));
    // One copy is compared with the source, then the digests are counted without repeats; a result
    // of 1 means that the copies are alike. If the comparison fails nothing is printed and the
    // check fails too.
    std::string sums = RunCommand("cd " + Quote(scratch.Path()) + " && cmp -s out1 " + Quote(root.Path("s.bin"))
        + " && sha256sum out* | cut -d' ' -f1 | sort -u | wc -l");
    EXPECT_EQ(sums, "1\n");
    // Needed beside the digest count, which would also be 1 if some downloads had left no file.
    EXPECT_EQ(RunCommand("ls " + Quote(scratch.Path()) + " | grep -c '^out'"), "16\n");
}

TEST(HTTPServer, IdleConnectionsAreClosedAndAtMostSixteenKept)
{
    TempFolder root;
    RootedServer server(root.Path());
    // 4 s lie between the two counts of the Python client, taken about 0.5 s and 5.5 s after it
    // connected. The first count therefore sees only the connections pushed out, 20 - 16 = 4, and
    // the second also those that timed out.
    server.m_server.listener.requestTimeoutMs = 4000;
    ASSERT_TRUE(server.Listening());
    // 20 connections that never send a request: the four that waited
    // longest make room for the last four at once, the rest are closed when
    // their request does not come in time.
    std::string code = "import socket, sys, time\n"
                       "s = [socket.create_connection(('127.0.0.1', int(sys.argv[1]))) for i in range(20)]\n"
                       "def closed(c):\n"
                       "    c.setblocking(False)\n"
                       "    try:\n"
                       "        return c.recv(1) == b''\n"
                       "    except BlockingIOError:\n"
                       "        return False\n"
                       "    except OSError:\n"
                       "        return True\n"
                       "time.sleep(0.5)\n"
                       "print(sum(closed(c) for c in s), flush=True)\n"
                       "time.sleep(5)\n"
                       "print(sum(closed(c) for c in s), flush=True)\n";
    PeerProcess peer;
    ASSERT_TRUE(peer.Start("exec " + std::string(kPython3) + " -c " + Quote(code) + " " + std::to_string(server.Port())));
    std::string early, late;
    // The server has to be pumped for as long as the client counts. Reading the lines afterwards
    // only collects what is already printed.
    PumpFor(9000);
    early = peer.ReadLine(5000);
    late = peer.ReadLine(5000);
    EXPECT_EQ(early, "4");
    EXPECT_EQ(late, "20");
    EXPECT_EQ(server.m_server.evicted, 4u);
    EXPECT_EQ(server.m_server.refused, 0u);
}

TEST(HTTPServer, AReaderThatStopsReadingIsDroppedAfterTheIdleTimeout)
{
    TempFolder root;
    // 50 MB are far more than the socket buffers hold, so the server's sending must stall once the
    // client stops reading.
    RunCommand("head -c 50000000 /dev/zero > " + Quote(root.Path("big.bin")));
    RootedServer server(root.Path());
    server.m_server.listener.idleTimeoutMs = 1000;
    ASSERT_TRUE(server.Listening());
    // The client asks for the file and then sleeps for 8 s with its socket open and never reads.
    // That is longer than the 6 s the test allows, so the session should end through the idle
    // timeout and not because the client left.
    std::string code = "import socket, sys, time\n"
                       "c = socket.create_connection(('127.0.0.1', int(sys.argv[1])))\n"
                       "c.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)\n"
                       "c.sendall(b'GET /big.bin HTTP/1.1\\r\\nHost: x\\r\\n\\r\\n')\n"
                       "time.sleep(8)\n";
    PeerProcess peer;
    ASSERT_TRUE(peer.Start("exec " + std::string(kPython3) + " -c " + Quote(code) + " " + std::to_string(server.Port())));
    ASSERT_TRUE(PumpUntil([&] { return server.m_server.SessionCount() == 1; }, 5000));
    EXPECT_TRUE(PumpUntil([&] { return server.m_server.SessionCount() == 0; }, 6000));
}

namespace {

// A source that claims more bytes than it can give.
class ShortStream : public vCMemFile {
public:
    // The claimed length goes into the header, while the stream really holds the 70000 bytes that
    // OpenShort writes.
    i64 GetLength() override { return 200000; }
};

u32 OpenShort(vCString*, void*, CHTTPSession*, vCStream** stream, u32*, u32*, vCString*)
{
    ShortStream* source = new ShortStream;
    std::string data(70000, 'q');
    source->Write(data.data(), i32(data.size()));
    // Writing leaves the position at the end, so without the rewind the first read would find
    // nothing.
    source->Seek(0);
    *stream = source;
    return 0;
}

}

TEST(HTTPServer, ABodyThatCannotBeReadIsCutShortNotPadded)
{
    TempFolder scratch;
    CHTTPListener server;
    server.listener.callbacks.openResourceCallback = &OpenShort;
    ASSERT_EQ(server.Listen(0), 0u);
    TestHeartbeat beat([&] { server.Poll(); });
    CurlResult r = Curl(scratch, server.Port(), "/short.bin");
    EXPECT_TRUE(HasHeader(r.headers, "Content-length: 200000")) << r.headers;
    // The first piece was read whole; the second could not be, and nothing
    // stands in for it.
    EXPECT_EQ(r.body, std::string(64000, 'q'));
}
