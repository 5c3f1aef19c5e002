/*
 * Feeds byte streams to the pipe frame reader and checks which frames reach a callback. A frame is
 * five 32-bit words (marker, code, marker, length, marker) followed by the payload. For valid
 * streams, Python prints a listing and the Describe callback builds the same listing from what the
 * reader delivers, so one string comparison covers codes, lengths, contents and order. Frames
 * built by hand cover broken headers, the length cap, memory growth and a callback that refuses.
 */
#include <gtest/gtest.h>

#include <glib.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Network/Pipe/CPipeFrameReader.h"
#include "support/CountingHooks.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

// Python writes a stream of random frames with struct and lists each frame as
// "code length sha256" of its payload.
const char* const kMakeStream = R"(
import hashlib, random, struct, sys
rng = random.Random(int(sys.argv[2]))
out = open(sys.argv[1], 'wb')
for i in range(int(sys.argv[3])):
    length = rng.choice([0, 0, 1, 19, 20, 21, rng.randrange(0, 3000), rng.randrange(60000, 70000)])
    payload = bytes(rng.randrange(256) for _ in range(length))
    code = rng.randrange(1 << 32)
    out.write(struct.pack('<5I', 0xFB91746A, code, 0xFB92746A, length, 0xFB93746A) + payload)
    print(code, length, hashlib.sha256(payload).hexdigest())
)";

// Appends one line in the form the Python script prints, newline included. Returning 0 lets the
// reader go on to the next frame.
u32 Describe(u32 code, vCMemFile* payload, void* context)
{
    i64 size = payload->GetDataSize();
    // The block is read only when there are bytes. An empty payload passes length 0 with a valid
    // pointer and still gets the digest of no bytes, which Python prints too.
    gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256,
        size > 0 ? payload->block->data : reinterpret_cast<const guchar*>(""), gsize(size));
    *static_cast<std::string*>(context) += std::to_string(code) + " " + std::to_string(size) + " " + digest + "\n";
    // GLib allocates the digest string and the caller must free it.
    g_free(digest);
    return 0;
}

u32 Count(u32, vCMemFile*, void* context)
{
    ++*static_cast<int*>(context);
    return 0;
}

std::string Header(u32 m1, u32 code, u32 m2, u32 length, u32 m3)
{
    // The words are copied in the machine's own byte order, which matches the script's '<5I' on a
    // little-endian machine. The result is 20 bytes long.
    u32 words[5] = { m1, code, m2, length, m3 };
    return std::string(reinterpret_cast<const char*>(words), sizeof words);
}

}

TEST(PipeFrameReader, DeliversPythonsFramesHoweverTheStreamIsCut)
{
    TempFolder folder;
    std::string path = folder.Path("stream.bin");
    int status = -1;
    // The script takes the path, the random seed 5 and the frame count 60; what it prints is the
    // expected listing.
    std::string expected = RunPythonCode(kMakeStream, { path, "5", "60" }, &status);
    ASSERT_EQ(status, 0);
    std::vector<u8> stream;
    ASSERT_TRUE(ReadFileBytes(path, &stream));
    std::mt19937 random(3);
    // Whole, byte by byte, and at random points.
    for (int trial = 0; trial < 8; ++trial) {
        CPipeFrameReader reader;
        std::string got;
        size_t at = 0;
        while (at < stream.size()) {
            // From trial 2 on a piece has 1 to 70000 bytes, so it may hold many small frames or
            // end inside a header or payload.
            size_t piece = trial == 0 ? stream.size() : trial == 1 ? 1 : 1 + random() % 70000;
            piece = std::min(piece, stream.size() - at);
            ASSERT_EQ(reader.Feed(stream.data() + at, u32(piece), &Describe, &got), 0u);
            at += piece;
        }
        EXPECT_EQ(got, expected) << "trial " << trial;
        // The stream ends on a frame boundary, so nothing may be left waiting.
        EXPECT_FALSE(reader.HasPartialFrame());
    }
}

TEST(PipeFrameReader, TakesLargePayloadsInPlaceAsWellAsThroughPieces)
{
    TempFolder folder;
    std::string path = folder.Path("stream.bin");
    int status = -1;
    std::string expected = RunPythonCode(kMakeStream, { path, "11", "80" }, &status);
    ASSERT_EQ(status, 0);
    std::vector<u8> stream;
    ASSERT_TRUE(ReadFileBytes(path, &stream));
    std::mt19937 random(5);
    CPipeFrameReader reader;
    std::string got;
    size_t at = 0;
    int inPlace = 0;
    while (at < stream.size()) {
        u32 want = u32(1 + random() % 70000);
        u32 room = 0;
        // While a payload is being collected the reader can lend space for its next bytes, at most
        // want of them. A null answer sends the bytes through Feed instead, so both routes must
        // keep the same position in the stream.
        u8* space = reader.PayloadSpace(1000, want, &room);
        if (space) {
            ASSERT_LE(room, want);
            u32 n = u32(std::min<size_t>(room, stream.size() - at));
            memcpy(space, stream.data() + at, n);
            // Commit must be told exactly how many bytes were copied, which near the end of the
            // stream can be less than room.
            ASSERT_EQ(reader.Commit(n, &Describe, &got), 0u);
            at += n;
            ++inPlace;
            continue;
        }
        size_t piece = std::min<size_t>(want, stream.size() - at);
        ASSERT_EQ(reader.Feed(stream.data() + at, u32(piece), &Describe, &got), 0u);
        at += piece;
    }
    EXPECT_EQ(got, expected);
    // Without this check the test could pass through Feed alone.
    EXPECT_GT(inPlace, 0);
    u32 room = 0;
    EXPECT_EQ(reader.PayloadSpace(1, 10, &room), nullptr) << "no payload is being collected";
    EXPECT_EQ(reader.Commit(1, &Describe, &got), u32(eBadParameter));
}

TEST(PipeFrameReader, RefusesABrokenHeaderAndEverythingAfterIt)
{
    const u32 m1 = kPipeMarker1, m2 = kPipeMarker2, m3 = kPipeMarker3;
    const std::string good = Header(m1, 1, m2, 2, m3) + "ok";
    // The first three spoil one marker each. The last two have good markers but claim too long a
    // payload, one of them by a single byte.
    const std::string broken[] = {
        Header(m1 ^ 0x100, 2, m2, 0, m3),
        Header(m1, 2, m2 + 1, 0, m3),
        Header(m1, 2, m2, 0, 0),
        Header(m1, 2, m2, 0xFFFFFFFF, m3),
        Header(m1, 2, m2, kPipeDefaultMaxPayload + 1, m3),
    };
    for (const std::string& bad : broken) {
        std::string bytes = good + bad + good;
        CPipeFrameReader reader;
        int delivered = 0;
        EXPECT_EQ(reader.Feed(reinterpret_cast<const u8*>(bytes.data()), u32(bytes.size()), &Count, &delivered),
            u32(eInvalidFile));
        // The good frame before the broken header is delivered, the one after it is not.
        EXPECT_EQ(delivered, 1);
        EXPECT_TRUE(reader.IsBroken());
        // A good frame in a new call is refused as well: the broken state lasts.
        EXPECT_EQ(reader.Feed(reinterpret_cast<const u8*>(good.data()), u32(good.size()), &Count, &delivered),
            u32(eInvalidFile));
        EXPECT_EQ(delivered, 1);
    }
    // The cap itself is allowed.
    std::string atCap = Header(m1, 3, m2, 100, m3);
    CPipeFrameReader reader;
    reader.maxPayload = 100;
    int delivered = 0;
    // Only the header is fed, so a claimed length equal to maxPayload is accepted and the reader
    // waits for 100 bytes.
    EXPECT_EQ(reader.Feed(reinterpret_cast<const u8*>(atCap.data()), u32(atCap.size()), &Count, &delivered), 0u);
    EXPECT_TRUE(reader.HasPartialFrame());
}

TEST(PipeFrameReader, GrowsThePayloadWithWhatArrivesNotWithWhatIsClaimed)
{
    std::string header = Header(kPipeMarker1, 1, kPipeMarker2, kPipeDefaultMaxPayload, kPipeMarker3);
    std::string bytes = header + std::string(1000, 'x');
    CPipeFrameReader reader;
    int delivered = 0;
    size_t largest = 0;
    {
        // The inner block ends the hooks' life right after Feed, so largestSize is copied out
        // before they go.
        CountingHooks hooks;
        EXPECT_EQ(reader.Feed(reinterpret_cast<const u8*>(bytes.data()), u32(bytes.size()), &Count, &delivered), 0u);
        largest = hooks.largestSize;
    }
    EXPECT_EQ(delivered, 0);
    // Only payload bytes are counted here, not the 20 of the header.
    EXPECT_EQ(reader.received, 1000u);
    EXPECT_LT(largest, size_t(64 * 1024));
}

TEST(PipeFrameReader, StopsAtTheFirstMessageItsOwnerRefuses)
{
    std::string one = Header(kPipeMarker1, 1, kPipeMarker2, 0, kPipeMarker3);
    std::string bytes = one + one + one;
    CPipeFrameReader reader;
    int delivered = 0;
    // The callback returns 9 on its second call. Feed must hand back that same value and leave the
    // third frame undelivered.
    u32 result = reader.Feed(reinterpret_cast<const u8*>(bytes.data()), u32(bytes.size()),
        [](u32, vCMemFile*, void* count) -> u32 { return ++*static_cast<int*>(count) == 2 ? 9 : 0; }, &delivered);
    EXPECT_EQ(result, 9u);
    EXPECT_EQ(delivered, 2);
}
