/*
 * Runs the HTTP client session against peers on the loopback interface that play prepared
 * responses, and checks the state it ends in, the callbacks it made and the body it kept. Most
 * tests go through Exchange, which stores the response, starts the peer, sends the request and
 * pumps the client to its end; tests that need other peer behaviour start the peer themselves. An
 * answer refused before its body is accepted counts in `failed`, whether the state ends as failed
 * or aborted. Trouble after that counts in `aborted` and leaves the state aborted. Session limits
 * are set before GetURL.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "support/CountingHooks.h"
#include "support/HTTPTestSupport.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"
#include "support/Oracles.h"

namespace {

// Serves `response` once through the Python peer and runs a client that keeps
// the body in memory; the peer's capture of the request is returned too.
struct Exchange {
    // Members are destroyed in reverse order, so the client and the peer are gone before the
    // folder their files are in.
    TempFolder folder;
    PythonHTTPPeer peer;
    RecordingClient client;
    std::string request;
    // From the request to the end of the exchange, the peer's start aside.
    double seconds { 0 };

    // `cuts` lists byte offsets into the response, header included, at which the peer breaks its
    // sending. With an empty localName the body stays in memory; otherwise it goes to that name in
    // the folder. False means that the peer did not start, GetURL refused the request or the
    // client did not end in time, and says nothing about whether the download succeeded.
    bool Run(const std::string& response, const std::string& cuts = "", u64 rangeStart = 0,
        const std::string& path = "/a", const std::string& localName = "")
    {
        std::string file = folder.Write("response", response);
        std::vector<std::string> args = { "respond", file, "--capture", folder.Path("request") };
        if (!cuts.empty()) {
            args.push_back("--cuts");
            args.push_back(cuts);
        }
        // The peer has to be started before the host text is built, because its port is read from
        // it.
        if (!peer.Start(args))
            return false;
        vCString host(("127.0.0.1:" + std::to_string(peer.port)).c_str());
        vCString target;
        target.SetFromUtf8(path.c_str());
        vCString name;
        name.SetFromUtf8(localName.c_str());
        vCString where;
        where.SetFromUtf8(folder.Path().c_str());
        auto start = std::chrono::steady_clock::now();
        if (client.session->GetURL(1, host, target, where, name, rangeStart) != 0)
            return false;
        bool ended = client.RunToEnd();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Our end closes too, so the peer need not wait for it.
        client.session->Disconnect();
        // The peer is waited for before its capture is read, so that the file is not read half
        // written.
        peer.Wait(10000);
        request = ReadFileText(folder.Path("request"));
        return ended;
    }
};

}

TEST(HTTPClient, RequestBytesAreExactlyTheDocumentedLines)
{
    Exchange x;
    ASSERT_TRUE(x.Run("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", "", 1000, "/a b/\xC3\xA9"));
    // The space becomes %20 and the two UTF-8 bytes of the last letter become %C3%A9. Host leaves
    // out the port although the request named one. The Range line is there because rangeStart is
    // 1000; a request from 0 has no such line, as the socat test below shows.
    EXPECT_EQ(x.request,
        "GET /a%20b/%C3%A9 HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Vorlik HTTP\r\nConnection: close\r\n"
        "Accept-Encoding:\r\nRange: bytes=1000-\r\n\r\n");
    // A 200 cannot continue a download that asked for byte 1000 on.
    EXPECT_EQ(x.client.failed, 1u);
    EXPECT_EQ(x.client.session->state, eSocketAborted);
}

TEST(HTTPClient, HostPortAndRequestTextChecks)
{
    struct Case {
        const char* host;
        const char* path;
        const char* localName;
        u32 answer;
    };
    // Answer 6 covers a malformed host, a port out of range, control characters in the path and
    // the local names "." and "..". A line break let through in the path would add a header line
    // of its own to the request.
    const Case cases[] = {
        { "my host", "/a", "", 6 },
        { "host_x", "/a", "", 6 },
        { "127.0.0.1:1", "/a\r\nX: y", "", 6 },
        { "127.0.0.1:1", "/a\tb", "", 6 },
        { "127.0.0.1:1", "/a", ".", 6 },
        { "127.0.0.1:1", "/a", "..", 6 },
        { "127.0.0.1:99999", "/a", "", 6 },
    };
    for (const Case& c : cases) {
        CHTTPSession session;
        EXPECT_EQ(session.GetURL(1, vCString(c.host), vCString(c.path), vCString("/tmp"), vCString(c.localName), 0), c.answer)
            << c.host << " " << c.path << " " << c.localName;
        // The refusal comes before any request text is queued for sending.
        EXPECT_EQ(session.sendBlock.count, 0) << c.path;
    }
    CHTTPSession session;
    // Slash, colon and question mark each become an underscore in the local name, while
    // requestName keeps the text as given.
    session.MakeLocalFileName(vCString("a/b:c?.txt"));
    EXPECT_TRUE(session.localName == "a_b_c_.txt");
    EXPECT_TRUE(session.requestName == "a/b:c?.txt");
}

TEST(HTTPClient, DefaultPortIsEightyAndHostLineCarriesNoPort)
{
    // Captured by socat, an independent listener: a host without a port goes
    // to 80, which a test cannot listen on, so the named port case is shown
    // on a free port and the default through requestPort.
    CHTTPSession plain;
    // The answer is ignored, since requestPort is all that is read and nothing has to listen on
    // port 80.
    plain.GetURL(1, vCString("127.0.0.1"), vCString("/a"), vCString(), vCString(), 0);
    EXPECT_EQ(plain.requestPort, 80);
    SKIP_IF_MISSING((!HaveSocat()) ? std::string("socat missing") : std::string());
    TempFolder folder;
    u16 port = FreeLoopbackPort();
    PeerProcess socat;
    // exec puts socat in the shell's place, so the process started here is socat itself and no
    // shell is left in between.
    ASSERT_TRUE(socat.Start("exec socat -u TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr OPEN:"
        + Quote(folder.Path("captured")) + ",creat"));
    ASSERT_TRUE(WaitForListener(port, 5000));
    RecordingClient client;
    // With -u socat only takes bytes in and never answers, so the header timeout is what ends this
    // exchange; a second keeps the test short.
    client.session->headerTimeoutMs = 1000;
    ASSERT_EQ(client.session->GetURL(1, vCString(("localhost:" + std::to_string(port)).c_str()), vCString("/x"),
                  vCString(), vCString(), 0),
        0u);
    EXPECT_EQ(client.session->requestPort, port);
    client.RunToEnd(10000);
    socat.Wait(5000);
    EXPECT_EQ(ReadFileText(folder.Path("captured")),
        "GET /x HTTP/1.1\r\nHost: localhost\r\nUser-Agent: Vorlik HTTP\r\nConnection: close\r\nAccept-Encoding:\r\n\r\n");
}

TEST(HTTPClient, StatusLinesAcceptedAndRefused)
{
    // A status that is read but not taken aborts; a line that is not a
    // status line at all fails the exchange. Either way failedCallback runs
    // once, however many pieces the answer comes in.
    struct Case {
        std::string response;
        eSocketState end;
    };
    // Versions 1.0 and 1.1 are taken, and the reason text may be missing. A readable status such
    // as 404 or 301 ends as aborted. A missing space after the version, version 2.0, a four-digit
    // status or another protocol name ends as failed.
    const Case cases[] = {
        { "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-1/2\r\nContent-Length: 2\r\n\r\nok", eSocketClosed },
        { "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", eSocketClosed },
        { "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", eSocketClosed },
        { "HTTP/1.1 404 Not Found\r\nContent-Length: 200\r\n\r\n" + std::string(200, 'n'), eSocketAborted },
        { "HTTP/1.1 301 Moved\r\nLocation: /b\r\n\r\n", eSocketAborted },
        { "HTTP/1.1200 OK\r\nContent-Length: 2\r\n\r\nok", eSocketFailed },
        { "HTTP/2.0 200 OK\r\nContent-Length: 2\r\n\r\nok", eSocketFailed },
        { "HTTP/1.1 2000 OK\r\nContent-Length: 2\r\n\r\nok", eSocketFailed },
        { "ICY 200 OK\r\n\r\nok", eSocketFailed },
    };
    for (const Case& c : cases) {
        Exchange x;
        ASSERT_TRUE(x.Run(c.response, "30,60,90,120")) << c.response;
        EXPECT_EQ(x.client.session->state, c.end) << c.response;
        if (c.end == eSocketClosed) {
            EXPECT_EQ(x.client.Body(), "ok") << c.response;
            EXPECT_EQ(x.client.failed, 0u) << c.response;
        } else {
            EXPECT_EQ(x.client.failed, 1u) << c.response;
            EXPECT_EQ(x.client.Body(), "") << c.response;
            // The 404 brings a body of 200 bytes, yet a refused answer must neither keep it nor
            // report a download.
            EXPECT_TRUE(x.client.downloads.empty()) << c.response;
        }
    }
}

TEST(HTTPClient, ContentLengthEndsTheBodyAndCloseSetsClosed)
{
    std::string body(500, 'z');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = char('a' + i % 26);
    Exchange x;
    // The header is 40 bytes long, so the cuts fall inside the Content-Length line, after 60 body
    // bytes and after 491. The last piece then carries the final 9 body bytes together with the 13
    // of junk, and the client has to stop between them.
    ASSERT_TRUE(x.Run("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n" + body + "trailing junk", "20,100,531"));
    EXPECT_EQ(x.client.Body(), body);
    ASSERT_EQ(x.client.downloads.size(), 1u);
    // The first number is 1 for a complete download and 0 for one cut short; the second is the
    // byte count.
    EXPECT_EQ(x.client.downloads[0], std::make_pair(1u, 500u));
    EXPECT_EQ(x.client.session->state, eSocketClosed);
    EXPECT_EQ(x.client.session->transferred, 500u);
}

TEST(HTTPClient, HeaderValuesAndFraming)
{
    struct Case {
        std::string response;
        u64 resumeFrom;
        std::string body;
        u64 total, first, last;
        bool chunked;
        eSocketState end;
    };
    // A range that stops short of the full length is an incomplete download.
    const Case cases[] = {
        { "HTTP/1.1 206 P\r\nContent-Length: 100\r\nContent-Range: bytes 100-199/1000\r\n\r\n" + std::string(100, 'r'),
            100, std::string(100, 'r'), 1000, 100, 199, false, eSocketAborted },
        { "HTTP/1.1 206 P\r\nContent-Range: bytes=100-199/1000\r\nContent-Length: 100\r\n\r\n" + std::string(100, 'q'),
            100, std::string(100, 'q'), 1000, 100, 199, false, eSocketAborted },
        { "HTTP/1.1 206 P\r\nContent-Range: BYTES 0-9/10\r\nContent-Length: 10\r\n\r\n" + std::string(10, 'w'),
            0, std::string(10, 'w'), 10, 0, 9, false, eSocketClosed },
        { "HTTP/1.1 200 OK\r\nTransfer-Encoding: ChUnKeD\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 0, "hello", 0, 0, 0, true,
            eSocketClosed },
        { "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n1a;name=value\r\n"
              + std::string(26, 'x') + "\r\n0\r\nX-Trailer: 1\r\n\r\n",
            0, std::string(26, 'x'), 0, 0, 0, true, eSocketClosed },
        { "HTTP/1.0 200 OK\r\n\r\nuntil the close", 0, "until the close", 0, 0, 0, false, eSocketClosed },
        { "HTTP/1.1 200 OK\r\ncontent-length:    3  \r\nContent-Length: 3\r\n\r\nabcdef", 0, "abc", 3, 0, 0, false,
            eSocketClosed },
    };
    for (const Case& c : cases) {
        Exchange x;
        // Offset 17 is just past the status line of the 200 answers and one byte into the second
        // line of the 206 ones, so the header never comes in a single piece.
        ASSERT_TRUE(x.Run(c.response, "17", c.resumeFrom)) << c.response;
        EXPECT_EQ(x.client.Body(), c.body) << c.response;
        EXPECT_EQ(x.client.session->total, c.total) << c.response;
        EXPECT_EQ(x.client.session->rangeStart, c.first) << c.response;
        // rangeEnd is the last byte itself, not one past it: 100-199 is 100 bytes.
        EXPECT_EQ(x.client.session->rangeEnd, c.last) << c.response;
        EXPECT_EQ(x.client.session->chunked, c.chunked ? 1u : 0u) << c.response;
        EXPECT_EQ(x.client.session->state, c.end) << c.response;
        // An incomplete range still counts as an accepted answer, so even the aborted cases leave
        // `failed` at 0.
        EXPECT_EQ(x.client.failed, 0u) << c.response;
    }
}

TEST(HTTPClient, ChunkedCountsDataAndLineEndsAndEndsAtTheLastChunk)
{
    Exchange x;
    // The peer holds the connection after the body: the 0 chunk alone must
    // end the download.
    std::string response = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
    std::string file = x.folder.Write("response", response);
    ASSERT_TRUE(x.peer.Start({ "respond", file, "--hold", "3" }));
    vCString host(("127.0.0.1:" + std::to_string(x.peer.port)).c_str());
    ASSERT_EQ(x.client.session->GetURL(1, host, vCString("/c"), vCString(), vCString(), 0), 0u);
    // The 2500 ms limit is shorter than the peer's 3 s hold, so a client that waited for the close
    // would fail here.
    ASSERT_TRUE(PumpUntil([&] { return x.client.downloads.size() == 1; }, 2500));
    EXPECT_EQ(x.client.Body(), "hello");
    // 9 is the 5 data bytes, the 2 of the line end after them and the 2 of the last line end. The
    // size lines "5" and "0" are not counted.
    EXPECT_EQ(x.client.downloads[0], std::make_pair(1u, 9u));
    EXPECT_TRUE(x.client.RunToEnd());
    EXPECT_EQ(x.client.session->state, eSocketClosed);
}

TEST(HTTPClient, AChunkedBodyCutInsideAChunkCountsTheBytesThatCame)
{
    // A chunk may announce far more than ever comes: what is reported is
    // what arrived, data and the line ends of the chunks that came whole.
    const size_t eightMiB = 8u << 20;
    struct Case {
        std::string before;
        u64 received;
    };
    const Case cases[] = {
        { "", eightMiB },
        { "5\r\nhello\r\n", 5 + 2 + eightMiB },
    };
    for (const Case& c : cases) {
        Exchange x;
        // 7fffffff announces 2147483647 bytes, but only 8388608 follow before the peer closes.
        ASSERT_TRUE(x.Run("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + c.before + "7fffffff\r\n"
            + std::string(eightMiB, 'k')));
        EXPECT_EQ(x.client.session->state, eSocketAborted);
        EXPECT_EQ(x.client.aborted, 1u);
        ASSERT_EQ(x.client.downloads.size(), 1u);
        // In the second case that is 5 + 2 + 8388608 = 8388615; the cut chunk has no line end to
        // add.
        EXPECT_EQ(x.client.downloads[0], std::make_pair(0u, u32(c.received)));
        EXPECT_EQ(x.client.session->transferred, c.received);
    }
}

namespace {

// The process's resident memory in kB, now and at its peak.
u64 StatusKB(const char* field)
{
    std::string status = ReadFileText("/proc/self/status");
    size_t at = status.find(std::string(field) + ":");
    // A line looks like "VmRSS:", blanks, a number and "kB". The offset skips the name and its
    // colon, and stoull passes over the blanks and stops at the unit. A missing field gives 0.
    return at == std::string::npos ? 0 : std::stoull(status.substr(at + strlen(field) + 1));
}

// Starts the peak over from the resident memory of now.
bool ResetPeakMemory()
{
    // Linux takes a 5 written here as the request to reset VmHWM. Where the write fails, the
    // caller leaves out its check of the peak.
    return WriteFileText("/proc/self/clear_refs", "5");
}

}

TEST(HTTPClient, ASixteenMebibyteBodyIntoMemoryGrowsInFewSteps)
{
    // Taken in 64000-byte pieces, a body that grew by each piece's size was
    // copied whole once per piece: 45 s and 342 MB under ASan for 16 MiB.
    // The limits below are the ones it must meet there; an idle machine
    // takes a fraction of a second.
    const size_t size = 16u << 20;
    // i * 131 alone repeats every 256 bytes; the added i >> 12 shifts the pattern by one each 4096
    // bytes, so data landing one such block off does not match.
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = char(i * 131 + (i >> 12));
    struct Case {
        const char* name;
        std::string header;
    };
    const Case cases[] = {
        { "length", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n" },
        { "close", "HTTP/1.0 200 OK\r\n\r\n" },
    };
    for (const Case& c : cases) {
        // What an exchange reallocates besides its body, from one piece.
        int others = 0;
        {
            Exchange x;
            std::string small = "HTTP/1.0 200 OK\r\n\r\n" + body.substr(0, 64000);
            // The hooks go in after the Exchange is built, here and in the large run below, so
            // both counts cover the same work and can be subtracted.
            CountingHooks hooks;
            ASSERT_TRUE(x.Run(small)) << c.name;
            others = hooks.reallocations;
        }
        Exchange x;
        std::string response = c.header + body;
        // The body and the response, 16 MiB each, are already in memory here, so they are part of
        // `before` and not of the rise.
        bool peak = ResetPeakMemory();
        u64 before = StatusKB("VmRSS");
        CountingHooks hooks;
        ASSERT_TRUE(x.Run(response)) << c.name;
        double seconds = x.seconds;
        u64 rise = StatusKB("VmHWM") - before;
        EXPECT_EQ(x.client.session->state, eSocketClosed) << c.name;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 16 MiB strings at a
        // mismatch.
        EXPECT_TRUE(x.client.Body() == body) << c.name;
        EXPECT_EQ(x.client.session->bodyMemFile.GetDataSize(), i64(size)) << c.name;
        EXPECT_LE(seconds, 5.0) << c.name;
        // Growing by half at least, the block goes from 2 KiB to 16 MiB in
        // 23 steps or fewer (one, when the length is given); one per piece
        // would be 263.
        EXPECT_LE(hooks.reallocations - others, 30) << c.name;
        // The transfer's own peak, the freed blocks ASan keeps included.
        if (peak) {
            EXPECT_LE(rise, 100u * 1024) << c.name;
            RecordProperty(std::string(c.name) + "_peak_rise_kB", std::to_string(rise));
        }
        RecordProperty(std::string(c.name) + "_seconds", std::to_string(seconds));
    }
}

TEST(HTTPClient, ProgressIsReportedOnlyWhenItsValueChanges)
{
    // 2000 bytes arriving as 1, 1 and the rest: 0, then 1 (2/2000 -> 1), then
    // 1000 per mille.
    Exchange x;
    std::string header = "HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n";
    size_t h = header.size();
    ASSERT_TRUE(x.Run(header + std::string(2000, 'p'),
        std::to_string(h) + "," + std::to_string(h + 1) + "," + std::to_string(h + 2)));
    // The first byte gives 1 * 1000 / 2000 = 0, the value progress starts from, so it brings no
    // report and the list begins with 1.
    EXPECT_EQ(x.client.perMille, (std::vector<u32> { 1, 1000 }));
}

TEST(HTTPClient, CloseBeforeTheAnnouncedLengthAborts)
{
    TempFolder other;
    Exchange x;
    // A file of the same name is there beforehand, so the test can tell that a broken download
    // leaves it alone.
    ASSERT_TRUE(WriteFileText(x.folder.Path("dl.bin"), "old contents"));
    ASSERT_TRUE(x.Run("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n" + std::string(400, 'c'), "", 0, "/a", "dl.bin"));
    EXPECT_EQ(x.client.session->state, eSocketAborted);
    EXPECT_EQ(x.client.aborted, 1u);
    ASSERT_EQ(x.client.downloads.size(), 1u);
    EXPECT_EQ(x.client.downloads[0], std::make_pair(0u, 400u));
    EXPECT_EQ(ReadFileText(x.folder.Path("dl.bin")), "old contents");
    // grep -c prints 0 when no name contains "part", which shows that no partial file is left
    // behind.
    EXPECT_EQ(RunCommand("ls -A " + Quote(x.folder.Path()) + " | grep -c part"), "0\n");
}

TEST(HTTPClient, DownloadReplacesTheFileOnlyWhenComplete)
{
    Exchange x;
    ASSERT_TRUE(WriteFileText(x.folder.Path("dl.bin"), "old contents"));
    std::string body(100000, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = char(i * 7 + i / 251);
    // The old file is shorter than the new body and differs from it, so neither a leftover nor an
    // append could pass the comparison below.
    ASSERT_TRUE(x.Run("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + body, "1000,70000", 0, "/a", "dl.bin"));
    EXPECT_EQ(x.client.session->state, eSocketClosed);
    EXPECT_EQ(ReadFileText(x.folder.Path("dl.bin")), body);
    EXPECT_EQ(RunCommand("ls -A " + Quote(x.folder.Path()) + " | grep -c part"), "0\n");
}

TEST(HTTPClient, ResumeTakesOnlyARangeStartingWhereTheFileEnds)
{
    std::string whole(3000, '\0');
    for (size_t i = 0; i < whole.size(); ++i)
        whole[i] = char(i % 253);
    {
        Exchange x;
        ASSERT_TRUE(WriteFileBytes(x.folder.Path("r.bin"), whole.data(), 1000));
        ASSERT_TRUE(x.Run("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 1000-2999/3000\r\nContent-Length: 2000\r\n\r\n"
                + whole.substr(1000),
            "", 1000, "/r", "r.bin"));
        EXPECT_EQ(x.client.session->state, eSocketClosed);
        EXPECT_EQ(ReadFileText(x.folder.Path("r.bin")), whole);
        ASSERT_EQ(x.client.downloads.size(), 1u);
        // The size reported is that of the finished file, the 1000 bytes already there and the
        // 2000 received.
        EXPECT_EQ(x.client.downloads[0], std::make_pair(1u, 3000u));
    }
    {
        Exchange x;
        ASSERT_TRUE(WriteFileBytes(x.folder.Path("r.bin"), whole.data(), 1000));
        // The answer starts at byte 0 although 1000 was asked for. Appending it would give 4000
        // bytes with the first 1000 doubled, so it is refused and the file keeps its 1000 bytes.
        ASSERT_TRUE(x.Run("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-2999/3000\r\nContent-Length: 3000\r\n\r\n"
                + whole,
            "", 1000, "/r", "r.bin"));
        EXPECT_EQ(x.client.failed, 1u);
        EXPECT_EQ(ReadFileText(x.folder.Path("r.bin")), whole.substr(0, 1000));
    }
}

TEST(HTTPClient, HostileValuesFailTheExchange)
{
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    struct Case {
        std::string response;
        bool inHeader;
    };
    // The chunk cases include a size of 17 digits whose value is only 1, an empty size, data not
    // followed by a line end, a bare line feed and a body without its 0 chunk. Among the headers,
    // 18446744073709551616 is 2^64, one more than a u64 holds, and 0-10/10 names byte 10 of a body
    // whose last is 9. "5, 5" is refused although two equal lines are accepted above. The text
    // with a NUL is built with an explicit length, as a plain literal would end at the NUL.
    const Case cases[] = {
        { ok + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFF\r\nabc", false },
        { ok + "Transfer-Encoding: chunked\r\n\r\n00000000000000001\r\na\r\n0\r\n\r\n", false },
        { ok + "Transfer-Encoding: chunked\r\n\r\n;ext\r\nabc\r\n0\r\n\r\n", false },
        { ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nabcXY0\r\n\r\n", false },
        { ok + "Transfer-Encoding: chunked\r\n\r\n3\nabc\r\n0\r\n\r\n", false },
        { ok + "Transfer-Encoding: chunked\r\n\r\n" + std::string(5000, '0') + "1\r\na\r\n0\r\n\r\n", false },
        { ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", false },
        { ok + "Content-Length: 5x\r\n\r\nabcde", true },
        { ok + "Content-Length: -1\r\n\r\nabcde", true },
        { ok + "Content-Length: 18446744073709551616\r\n\r\nabcde", true },
        { ok + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nabcdef", true },
        { ok + "Content-Length: 5, 5\r\n\r\nabcde", true },
        { ok + "Content-Range: bytes 5-2/10\r\n\r\nabcde", true },
        { ok + "Content-Range: bytes 0-10/10\r\n\r\nabcde", true },
        { ok + "X: a\nY: b\r\n\r\n", true },
        { ok + " folded: x\r\n\r\n", true },
        { ok + "No colon\r\n\r\n", true },
        { ok + "Bad key: x\r\n\r\n", true },
        { ok + std::string("X: a\0b\r\n\r\n", 11), true },
    };
    for (const Case& c : cases) {
        Exchange x;
        ASSERT_TRUE(x.Run(c.response)) << c.response.substr(0, 80);
        if (c.inHeader) {
            EXPECT_EQ(x.client.failed, 1u) << c.response;
            // A bad header line is refused before the response counts as started, even when a good
            // status line came first.
            EXPECT_EQ(x.client.session->responseStarted, 0u) << c.response;
        } else {
            EXPECT_EQ(x.client.aborted, 1u) << c.response.substr(0, 80);
            EXPECT_EQ(x.client.session->state, eSocketAborted) << c.response.substr(0, 80);
        }
    }
}

TEST(HTTPClient, HugeHeaderFailsWithinItsCapAndBoundedMemory)
{
    TempFolder folder;
    PythonHTTPPeer peer;
    ASSERT_TRUE(peer.Start({ "flood-header" }));
    CountingHooks hooks;
    {
        RecordingClient client;
        vCString host(("127.0.0.1:" + std::to_string(peer.port)).c_str());
        ASSERT_EQ(client.session->GetURL(1, host, vCString("/h"), vCString(), vCString(), 0), 0u);
        ASSERT_TRUE(client.RunToEnd());
        EXPECT_EQ(client.failed, 1u);
        EXPECT_EQ(client.session->state, eSocketFailed);
        // The 16 KiB header cap may be overrun by what one read brings, up to 64000 bytes, so the
        // bound is 16384 + 64000 = 80384.
        EXPECT_LE(client.session->bytesReceived, 16u * 1024 + 64000u);
    }
    // Checked after the client is gone, so the largest block covers its whole life, shutdown
    // included.
    EXPECT_LE(hooks.largestSize, 64u * 1024);
}

TEST(HTTPClient, EndlessChunkedBodyIntoMemoryStopsAtTheCap)
{
    PythonHTTPPeer peer;
    ASSERT_TRUE(peer.Start({ "endless-chunks" }));
    RecordingClient client;
    // The body has no end of its own, so this lowered cap is what has to stop it.
    client.session->maxMemoryBody = 20000;
    vCString host(("127.0.0.1:" + std::to_string(peer.port)).c_str());
    ASSERT_EQ(client.session->GetURL(1, host, vCString("/e"), vCString(), vCString(), 0), 0u);
    ASSERT_TRUE(client.RunToEnd());
    EXPECT_EQ(client.aborted, 1u);
    EXPECT_EQ(client.session->state, eSocketAborted);
    EXPECT_LE(client.session->bodyMemFile.GetDataSize(), 20000);
}

TEST(HTTPClient, AMemoryBodyBeyondTheCapIsCutAtTheCap)
{
    // Read straight into the body's block or through a piece, the bytes up to
    // the cap are kept and the rest refused, whatever the length announced.
    std::string body(100000, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = char(i % 251);
    // The second header announces 100000 bytes, five times the cap. It is not refused at once: the
    // first 20000 bytes are still kept, as they are without a length.
    const std::string headers[] = { "HTTP/1.0 200 OK\r\n\r\n", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" };
    for (const std::string& header : headers) {
        Exchange x;
        x.client.session->maxMemoryBody = 20000;
        // The cut lets 5000 body bytes arrive with the header and the rest after it, so the cap is
        // reached in a later piece.
        ASSERT_TRUE(x.Run(header + body, std::to_string(header.size() + 5000))) << header;
        EXPECT_EQ(x.client.aborted, 1u) << header;
        EXPECT_EQ(x.client.session->state, eSocketAborted) << header;
        EXPECT_TRUE(x.client.Body() == body.substr(0, 20000)) << header << x.client.Body().size();
    }
}

TEST(HTTPClient, SilentAndSlowPeersTimeOut)
{
    {
        PythonHTTPPeer peer;
        ASSERT_TRUE(peer.Start({ "silent", "--hold", "5" }));
        RecordingClient client;
        // 500 ms is well under both the peer's 5 s hold and the 3 s limit of RunToEnd, so only the
        // client's own timeout can end this in time.
        client.session->headerTimeoutMs = 500;
        vCString host(("127.0.0.1:" + std::to_string(peer.port)).c_str());
        ASSERT_EQ(client.session->GetURL(1, host, vCString("/s"), vCString(), vCString(), 0), 0u);
        ASSERT_TRUE(client.RunToEnd(3000));
        EXPECT_EQ(client.session->state, eSocketFailed);
        EXPECT_EQ(client.failed, 1u);
    }
    {
        TempFolder folder;
        std::string file = folder.Write("r", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(100, 'd'));
        PythonHTTPPeer peer;
        ASSERT_TRUE(peer.Start({ "drip", file, "--gap", "400" }));
        RecordingClient client;
        // The peer pauses 400 ms between pieces, longer than the 300 ms allowed. As the answer has
        // been accepted by then, this timeout ends as aborted, where the silent peer above gives
        // failed.
        client.session->bodyTimeoutMs = 300;
        vCString host(("127.0.0.1:" + std::to_string(peer.port)).c_str());
        ASSERT_EQ(client.session->GetURL(1, host, vCString("/d"), vCString(), vCString(), 0), 0u);
        ASSERT_TRUE(client.RunToEnd(60000));
        EXPECT_EQ(client.session->state, eSocketAborted);
        EXPECT_EQ(client.aborted, 1u);
    }
}

TEST(HTTPClient, RefusedConnectionFailsOnce)
{
    RecordingClient refused;
    u16 port = FreeLoopbackPort();
    // GetURL answers 0 although nothing listens on the port; the refusal shows only once the
    // client is pumped.
    ASSERT_EQ(refused.session->GetURL(1, vCString(("127.0.0.1:" + std::to_string(port)).c_str()), vCString("/"),
                  vCString(), vCString(), 0),
        0u);
    ASSERT_TRUE(refused.RunToEnd());
    EXPECT_EQ(refused.failed, 1u);
    EXPECT_EQ(refused.session->state, eSocketFailed);
}

TEST(HTTPClient, AResetIsNotTheEndOfABodyThatRunsToTheClose)
{
    TempFolder folder;
    std::string file = folder.Write("r", "HTTP/1.0 200 OK\r\n\r\npartial body");
    PythonHTTPPeer peer;
    // Without a length the body runs to the close, so an orderly close would make it complete; a
    // reset must not be taken for one.
    ASSERT_TRUE(peer.Start({ "reset", file }));
    RecordingClient client;
    vCString host(("127.0.0.1:" + std::to_string(peer.port)).c_str());
    ASSERT_EQ(client.session->GetURL(1, host, vCString("/r"), vCString(), vCString(), 0), 0u);
    ASSERT_TRUE(client.RunToEnd());
    EXPECT_EQ(client.session->state, eSocketAborted);
    EXPECT_EQ(client.aborted, 1u);
    ASSERT_EQ(client.downloads.size(), 1u);
    // The byte count is left unchecked, since a reset can discard data that was sent but not yet
    // read.
    EXPECT_EQ(client.downloads[0].first, 0u);
}
