/*
 * Feeds bytes straight into the HTTP readers, without sockets, and checks bodies, header limits,
 * request paths, ranges and the session's text helpers. Response bodies are judged by Python's
 * http.client, which parses the same bytes from a file; the other tests use tables of expected
 * answers. Most inputs go in whole and in small pieces, because a reader must give the same result
 * wherever the network happens to split the data. Feed reports through its used argument how much
 * it took, and the loops here depend on that count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Vorlik/Network/HTTP/CHTTPRequestReader.h"
#include "Vorlik/Network/HTTP/CHTTPResponseReader.h"
#include "Vorlik/Network/HTTP/CHTTPSession.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

// The context is the std::string that ReadBody passes to Feed, so body bytes pile up there in the
// order the reader releases them.
u32 Collect(const char* bytes, u32 count, void* context)
{
    static_cast<std::string*>(context)->append(bytes, count);
    return 0;
}

// Our reader's body, fed in pieces of `piece` bytes, then the close.
std::string ReadBody(const std::string& response, size_t piece, bool* complete)
{
    CHTTPResponseReader reader;
    std::string body;
    size_t at = 0;
    while (at < response.size() && reader.Stage() != CHTTPResponseReader::eStageDone
        && reader.Stage() != CHTTPResponseReader::eStageFailed) {
        size_t end = std::min(response.size(), at + piece);
        // Feed may take only part of what it is given, so the rest of the piece is offered again
        // until it is used up or the reader takes nothing.
        while (at < end) {
            u32 used = 0;
            reader.Feed(response.data() + at, u32(end - at), used, &Collect, &body);
            at += used;
            if (used == 0)
                break;
        }
        // Moving to the end of the piece even when Feed took nothing keeps the outer loop going
        // forward, so it cannot spin.
        at = end;
    }
    *complete = reader.EndOfInput();
    return body;
}

// Python's http.client reads the same bytes: the body in hex, or "error".
std::string PythonBody(const std::string& path)
{
    // HTTPResponse only needs an object with makefile, so a small class around BytesIO stands in
    // for the socket. The body is printed as hex to pass binary bytes through text output, and
    // print adds the line end that the test expects.
    return RunPythonCode("import http.client, io, sys\n"
                         "class S:\n"
                         "    def __init__(self, b): self.f = io.BytesIO(b)\n"
                         "    def makefile(self, *a, **k): return self.f\n"
                         "r = http.client.HTTPResponse(S(open(sys.argv[1], 'rb').read()))\n"
                         "try:\n"
                         "    r.begin(); print(r.read().hex())\n"
                         "except Exception as e:\n"
                         "    print('error')\n",
        { path });
}

// Lower case digits match Python's hex(). The loop variable is unsigned so that a byte such as
// 0xE9 indexes digits 14 and 9, giving "e9"; a signed char would index below the table.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}

TEST(HTTPReaders, BodiesAgreeWithPythonsHTTPClient)
{
    // The bytes follow a fixed formula, so each run sees the same data. At i = 8 it is 1048 ^ 1 =
    // 1049, whose low byte is 25.
    std::string random(3000, '\0');
    for (size_t i = 0; i < random.size(); ++i)
        random[i] = char((i * 131) ^ (i >> 3));
    std::string chunks;
    // Chunk sizes grow as 1, 4, 13, 40, 121, 364, 1093, which makes 1636 bytes; the eighth would
    // be 3280 but is cut to the remaining 1364 and written as 554 in hex. The step adds the old
    // size before computing the next one. Each size line also carries an extension that the reader
    // has to skip.
    for (size_t at = 0, size = 1; at < random.size(); at += size, size = size * 3 + 1) {
        size_t n = std::min(size, random.size() - at);
        char line[32];
        snprintf(line, sizeof line, "%zx;ext=\"v\"\r\n", n);
        chunks += line + random.substr(at, n) + "\r\n";
    }
    // The fourth response names both chunked coding and a Content-Length of 2: the chunks win and
    // the body is "abcd". The fifth has neither, so its body runs to the close of the connection.
    const std::string cases[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + random,
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks + "0\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks + "0\r\nX-A: 1\r\nX-B: 2\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n4\r\nabcd\r\n0\r\n\r\n",
        "HTTP/1.0 200 OK\r\nContent-Type: x\r\n\r\n" + random,
        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
    };
    TempFolder folder;
    for (const std::string& response : cases) {
        std::string path = folder.Write("r", response);
        std::string expected = PythonBody(path);
        // If Python refused the input there would be nothing to measure against, so the test stops
        // rather than compare with the word error.
        ASSERT_NE(expected, "error\n") << response.substr(0, 60);
        // Pieces of 1 and 7 bytes cut through line ends, size lines and chunk data; the last size
        // hands over the whole response at once.
        for (size_t piece : { size_t(1), size_t(7), size_t(4096), response.size() }) {
            bool complete = false;
            EXPECT_EQ(Hex(ReadBody(response, piece, &complete)) + "\n", expected) << response.substr(0, 60) << " " << piece;
            EXPECT_TRUE(complete) << response.substr(0, 60);
        }
    }
}

TEST(HTTPReaders, HeaderBlockBoundsAndLineEnds)
{
    struct Case {
        std::string bytes;
        CHTTPHeaderBlock::eStatus status;
    };
    // The limit counts the first line too. Dropping 6 bytes removes one "X: 1" line, leaving 99
    // header lines and 100 in total, which is complete; with all hundred the total is 101 and the
    // block is too large.
    std::string hundredLines;
    for (int i = 0; i < 100; ++i)
        hundredLines += "X: 1\r\n";
    // A line must end in CR LF: a lone LF or a doubled CR is malformed, and so is a control byte
    // such as 0x01 in a value. A tab is allowed, so the last case merely waits for its blank line.
    const Case cases[] = {
        { "HTTP/1.1 200 OK\r\n\r\nbody", CHTTPHeaderBlock::eComplete },
        { "HTTP/1.1 200 OK\r\n" + hundredLines.substr(6) + "\r\n", CHTTPHeaderBlock::eComplete },
        { "HTTP/1.1 200 OK\r\n" + hundredLines + "\r\n", CHTTPHeaderBlock::eTooLarge },
        { "HTTP/1.1 200 OK\r\nX: " + std::string(16 * 1024, 'a') + "\r\n\r\n", CHTTPHeaderBlock::eTooLarge },
        { "HTTP/1.1 200 OK\n\n", CHTTPHeaderBlock::eMalformed },
        { "HTTP/1.1 200 OK\r\r\n", CHTTPHeaderBlock::eMalformed },
        { "HTTP/1.1 200 OK\r\nX: a\x01\r\n\r\n", CHTTPHeaderBlock::eMalformed },
        { "HTTP/1.1 200 OK\r\nX: a\tb\r\n", CHTTPHeaderBlock::eNeedMore },
    };
    for (const Case& c : cases) {
        for (size_t piece : { size_t(1), size_t(5), c.bytes.size() }) {
            CHTTPHeaderBlock block;
            CHTTPHeaderBlock::eStatus status = CHTTPHeaderBlock::eNeedMore;
            size_t at = 0;
            u32 taken = 0;
            while (at < c.bytes.size() && status == CHTTPHeaderBlock::eNeedMore) {
                u32 used = 0;
                u32 n = u32(std::min(piece, c.bytes.size() - at));
                status = block.Feed(c.bytes.data() + at, n, used);
                at += n;
                // Only the bytes the block took are summed, not those offered. In the first case
                // one piece of 23 bytes gives 19, as "body" lies behind the blank line, and the
                // four bytes before that point must be the closing line ends.
                taken += used;
            }
            EXPECT_EQ(status, c.status) << c.bytes.substr(0, 40) << " in pieces of " << piece;
            if (status == CHTTPHeaderBlock::eComplete) {
                EXPECT_EQ(c.bytes.substr(taken - 4, 4), "\r\n\r\n");
            }
            // Holds for the refused blocks too: an oversized header must not make the block keep
            // more than its limit.
            EXPECT_LE(block.Length(), CHTTPHeaderBlock::kMaxBytes);
        }
    }
}

// Bytes fed one at a time take a shorter road inside a line; it must keep
// the same bytes and stop at the same place as a whole piece, across the
// block's growth and at the edge of a shortened budget.
TEST(HTTPReaders, HeaderBlockFedByteByByteKeepsBytesAndBudget)
{
    struct Case {
        std::string bytes;
        u32 budget;
        CHTTPHeaderBlock::eStatus status;
        u32 length;
    };
    // The line is long enough to make the block grow, and it ends in 0xE9 to show that bytes above
    // 0x7F are accepted. The whole header is 17 + 8 + 3000 + 1 + 4 = 3030 bytes.
    const std::string longLine = "HTTP/1.1 200 OK\r\nX-Long: " + std::string(3000, 'q') + "\xE9\r\n\r\n";
    // The short header is exactly 8 bytes. With a budget of 8 its last byte both fills the budget
    // and ends the block, and completion wins; with 7 the block stops one byte early. In the
    // malformed case the bad byte is counted as kept: 3 + 2000 + 1 = 2004.
    const Case cases[] = {
        { longLine, CHTTPHeaderBlock::kMaxBytes, CHTTPHeaderBlock::eComplete, u32(longLine.size()) },
        // Stops on the byte that fills the budget, not one later.
        { std::string(40, 'a'), 30, CHTTPHeaderBlock::eTooLarge, 30 },
        { "X: 1\r\n\r\n", 7, CHTTPHeaderBlock::eTooLarge, 7 },
        { "X: 1\r\n\r\n", 8, CHTTPHeaderBlock::eComplete, 8 },
        // A control byte deep in a long line still breaks the header.
        { "X: " + std::string(2000, 'b') + "\x7F\r\n\r\n", CHTTPHeaderBlock::kMaxBytes, CHTTPHeaderBlock::eMalformed, 2004 },
    };
    for (const Case& c : cases) {
        CHTTPHeaderBlock block;
        block.Restart(c.budget);
        CHTTPHeaderBlock::eStatus status = CHTTPHeaderBlock::eNeedMore;
        for (size_t at = 0; at < c.bytes.size() && status == CHTTPHeaderBlock::eNeedMore; ++at) {
            u32 used = 0;
            status = block.Feed(c.bytes.data() + at, 1, used);
            EXPECT_LE(used, 1u);
        }
        EXPECT_EQ(status, c.status) << c.bytes.substr(0, 20);
        ASSERT_EQ(block.Length(), c.length) << c.bytes.substr(0, 20);
        EXPECT_EQ(std::string(block.Bytes(), block.Length()), c.bytes.substr(0, c.length));
        u32 used = 0;
        EXPECT_EQ(block.Feed("a", 1, used), c.status) << "a finished block takes nothing more";
        EXPECT_EQ(used, 0u);
    }
    // The reader split from a byte-fed header sees the long value whole.
    CHTTPResponseReader reader;
    // The loop ends with the header, so no body byte is ever fed and the missing body callback is
    // not needed.
    for (size_t at = 0; at < longLine.size() && !reader.HeaderDone(); ++at) {
        u32 used = 0;
        ASSERT_EQ(reader.Feed(longLine.data() + at, 1, used, nullptr, nullptr), 0u);
        ASSERT_EQ(used, 1u);
    }
    ASSERT_TRUE(reader.HeaderDone());
    ASSERT_EQ(reader.keys.count, 1);
    // The value is 3000 letters and the final byte. Index 3000 must read as 0xE9, so the byte is
    // kept as one character of that code and does not turn negative.
    EXPECT_EQ(reader.values[0].length, 3001);
    EXPECT_EQ(reader.values[0].chars[3000], 0xE9);
}

TEST(HTTPReaders, RequestPathsDecodeOnceAndStayInside)
{
    struct Case {
        const char* raw;
        u32 answer;
        const char* clean;
    };
    // Decoding happens once: %2541 becomes the text %41 and not the letter A. The checks apply to
    // the decoded path, so an encoded dot pair, slash, backslash or zero byte is refused like a
    // plain one. %ff is refused because it is not valid UTF-8, and the query after the question
    // mark is cut off.
    const Case cases[] = {
        { "/index.html", 0, "index.html" },
        { "/a/b.bin", 0, "a/b.bin" },
        { "/my%20file.txt", 0, "my file.txt" },
        { "/%2541", 0, "%41" },
        { "/caf%C3%A9?q=1", 0, "caf\xC3\xA9" },
        { "/", 0, "" },
        { "/%4", 404, "" },
        { "/..", 404, "" },
        { "/a/../b", 404, "" },
        { "/%2e%2E/x", 404, "" },
        { "/a%2f..%2fb", 404, "" },
        { "/a%5cb", 404, "" },
        { "/a%00b", 404, "" },
        { "//etc/passwd", 404, "" },
        { "/a//b", 404, "" },
        { "/%ff", 404, "" },
        { "/./a", 404, "" },
    };
    for (const Case& c : cases) {
        vCString clean;
        EXPECT_EQ(CHTTPRequestReader::DecodePath(vCString(c.raw), clean), c.answer) << c.raw;
        if (c.answer == 0) {
            vCString expected;
            expected.SetFromUtf8(c.clean);
            EXPECT_TRUE(clean == expected) << c.raw;
        }
    }
}

TEST(HTTPReaders, RequestLinesRangesAndTheirResolution)
{
    // A status of 0 means the reader accepted the request; length is then the size of the
    // resource, and the other fields say what ResolveRange must make of it. Rows with an error
    // status never get that far, so their remaining numbers are unused.
    struct Case {
        std::string request;
        u32 status;
        u64 length;
        u32 resolved;
        u64 first, last;
    };
    // For 1000 bytes, a suffix of 100 starts at 1000 - 100 = 900, and one of 5000 is cut to the
    // whole file but still answers 206. A start at 1000 is past the last byte, 999, and gives 416,
    // as does any range of an empty file. Several ranges, an unknown unit or a reversed pair are
    // ignored, and the whole file is sent with 200.
    const Case cases[] = {
        { "GET /a HTTP/1.1\r\n\r\n", 0, 1000, 200, 0, 999 },
        { "GET /a HTTP/1.1\r\nRange: bytes=100-199\r\n\r\n", 0, 1000, 206, 100, 199 },
        { "GET /a HTTP/1.1\r\nrange: BYTES=100-\r\n\r\n", 0, 1000, 206, 100, 999 },
        { "GET /a HTTP/1.1\r\nRange: bytes=-100\r\n\r\n", 0, 1000, 206, 900, 999 },
        { "GET /a HTTP/1.1\r\nRange: bytes=-5000\r\n\r\n", 0, 1000, 206, 0, 999 },
        { "GET /a HTTP/1.1\r\nRange: bytes=1000-\r\n\r\n", 0, 1000, 416, 0, 999 },
        { "GET /a HTTP/1.1\r\nRange: bytes=0-0\r\n\r\n", 0, 0, 416, 0, 0 },
        { "GET /a HTTP/1.1\r\nRange: bytes=0-1,4-5\r\n\r\n", 0, 1000, 200, 0, 999 },
        { "GET /a HTTP/1.1\r\nRange: items=0-1\r\n\r\n", 0, 1000, 200, 0, 999 },
        { "GET /a HTTP/1.1\r\nRange: bytes=9-3\r\n\r\n", 0, 1000, 200, 0, 999 },
        { "POST /a HTTP/1.1\r\n\r\n", 405, 0, 0, 0, 0 },
        { "GET /a\r\n\r\n", 400, 0, 0, 0, 0 },
        { "GET a HTTP/1.1\r\n\r\n", 400, 0, 0, 0, 0 },
        { "GET /a HTTP/1.1\nHost: x\n\n", 400, 0, 0, 0, 0 },
        { "GET /a HTTP/2\r\n\r\n", 400, 0, 0, 0, 0 },
        { "GET  /a HTTP/1.1\r\n\r\n", 400, 0, 0, 0, 0 },
        // A reader on its own knows no address of its own: the absolute
        // form is served only when the Host header names its authority.
        { "GET http://a.example/a HTTP/1.1\r\nHost: A.EXAMPLE:80\r\n\r\n", 0, 1000, 200, 0, 999 },
        { "GET http://a.example/a HTTP/1.1\r\n\r\n", 400, 0, 0, 0, 0 },
        { "GET http://a.example:0/a HTTP/1.1\r\nHost: a.example:0\r\n\r\n", 400, 0, 0, 0, 0 },
        { "GET http://[::1]/a HTTP/1.1\r\nHost: [::1]\r\n\r\n", 400, 0, 0, 0, 0 },
        { "GET ftp://a.example/a HTTP/1.1\r\nHost: a.example\r\n\r\n", 400, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        CHTTPRequestReader reader;
        u32 used = 0;
        reader.Feed(c.request.data(), u32(c.request.size()), used);
        ASSERT_NE(reader.Stage(), CHTTPRequestReader::eStageHeader) << c.request;
        EXPECT_EQ(reader.status, c.status) << c.request;
        if (c.status != 0)
            continue;
        u64 first = 0, last = 0;
        EXPECT_EQ(ResolveRange(reader, c.length, first, last), c.resolved) << c.request;
        // With 416 there is no range to send, so first and last are not compared.
        if (c.resolved != 416) {
            EXPECT_EQ(first, c.first) << c.request;
            EXPECT_EQ(last, c.last) << c.request;
        }
    }
}

TEST(HTTPReaders, SessionHeaderTextOperations)
{
    HTTPHeaderList keys, values;
    vCString first;
    // Keys come back in upper case whatever the input, a line without a colon gets an empty value,
    // and the text behind the blank line is not taken as a header.
    EXPECT_EQ(CHTTPSession::SplitHeaderBlock(vCString("HTTP/1.1 200 OK\r\ncontent-length: 5\r\nX\r\n\r\nhello"), first, keys,
                  values),
        0u);
    EXPECT_TRUE(first == "HTTP/1.1 200 OK");
    ASSERT_EQ(keys.count, 2);
    EXPECT_TRUE(keys[0] == "CONTENT-LENGTH");
    EXPECT_TRUE(values[0] == "5");
    EXPECT_TRUE(keys[1] == "X");
    EXPECT_TRUE(values[1].IsEmpty());
    HTTPHeaderList k2, v2;
    EXPECT_EQ(CHTTPSession::SplitHeaderBlock(vCString("no line end"), first, k2, v2), 1u);
    EXPECT_EQ(CHTTPSession::SplitHeaderBlock(vCString("HTTP/1.1 200 OK\r\n\r\n"), first, k2, v2), 0u);
    EXPECT_EQ(k2.count, 0);

    // Three keys against two values cannot be paired. The call must fail and leave the text as it
    // was, without appending the pairs that do match.
    HTTPHeaderList three, two;
    three.Add(vCString("a"));
    three.Add(vCString("b"));
    three.Add(vCString("c"));
    two.Add(vCString("1"));
    two.Add(vCString("2"));
    vCString text("x");
    EXPECT_EQ(CHTTPSession::AppendHeaderLines(three, two, text), 1u);
    EXPECT_TRUE(text == "x");

    // The ending is compared without regard to case, and an empty name counts as text. Both arrays
    // run in step, and the loop bound of 7 is their length.
    const char* texts[] = { "index.html", "README.TXT", "a.htm", "a.", "noext", "a.bin", "" };
    const u32 isText[] = { 1, 1, 1, 0, 0, 0, 1 };
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(CHTTPSession::IsTextExtension(vCString(texts[i])), isText[i]) << texts[i];

    // Broken escapes such as %4 or %zz stay as they are and are no error. An escaped zero byte is
    // dropped here, so "a%00b" becomes "ab", whereas DecodePath answers 404 for it.
    const char* escaped[][2] = { { "my%20file.txt", "my file.txt" }, { "%2541", "%41" }, { "a%4", "a%4" },
        { "%zz%41", "%zzA" }, { "a%00b", "ab" } };
    for (const auto& pair : escaped) {
        vCString text(pair[0]);
        EXPECT_EQ(CHTTPSession::DecodePercentEscapes(text), 0u);
        EXPECT_TRUE(text == pair[1]) << pair[0];
    }

    CHTTPSession session;
    const char five[] = "12345";
    ASSERT_EQ(session.AppendToSendBlock(five, 5), 0u);
    ASSERT_EQ(session.AppendToSendBlock("abc", 3), 0u);
    // The count sets the length of the compared text, 5 + 3 = 8, so nothing here relies on a zero
    // after the data.
    EXPECT_EQ(std::string(session.sendBlock.data, size_t(session.sendBlock.count)), "12345abc");
}
