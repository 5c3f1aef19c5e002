/*
 * Checks a file-like stream kept in memory: typed values, text, seeking, growth of the block and
 * error codes. The stream tracks a length and a position apart from the size of its block, and
 * most tests look at all three, since a failed call must not disturb them. Reading starts where
 * the last write ended, so the tests seek back before they read. Both kinds of stream appear: one
 * with a block of its own, which grows, and one over a caller's block, which outlives it. Byte
 * patterns assume a little-endian host.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCString.h"
#include "support/CountingHooks.h"
#include "support/TestText.h"
#include "support/TypedValues.h"

namespace {

// Copies the bytes up to the stream's length and not the spare ones behind it. The stream must
// have a block.
std::vector<u8> BytesOf(vCMemFile& stream)
{
    return std::vector<u8>(stream.block->data, stream.block->data + stream.length);
}

}

TEST(vCMemFile, NewStreamIsEmptyAndAtItsEnd)
{
    vCMemFile stream;
    // A stream that made its own block has kind 2; one over a caller's block has kind 0, as a
    // later test shows.
    EXPECT_EQ(stream.kind, 2);
    EXPECT_EQ(stream.GetLength(), 0);
    EXPECT_TRUE(stream.IsEOF());
    // The block is there before the first write, although the length is 0.
    EXPECT_EQ(stream.block->count, 2048);
    i32 value = 99;
    EXPECT_EQ(stream.ReadLong(value), eFileIOError);
    // A failed read must leave the caller's variable alone.
    EXPECT_EQ(value, 99);
}

TEST(vCMemFile, TypedValuesRoundTripInHostOrder)
{
    const TypedValues written { 7, 'x', -2, -5000000000LL, 200, 0xBEEF, 0xDEADBEEF, 0x0123456789ABCDEFULL, 1.5f, -0.25, 1 };
    vCMemFile stream;
    ASSERT_EQ(WriteTypedValues(stream, written), "");
    // The values are packed without padding or type marks, 46 bytes in all, so the reader must ask
    // for them in the same order.
    EXPECT_EQ(stream.GetLength(), 4 + 1 + 2 + 8 + 1 + 2 + 4 + 8 + 4 + 8 + 4);
    EXPECT_EQ(BytesOf(stream)[0], 7);
    EXPECT_EQ(BytesOf(stream)[1], 0);

    ASSERT_EQ(stream.SeekToStart(), eSuccess);
    TypedValues read;
    EXPECT_EQ(ReadTypedValues(stream, read), "");
    EXPECT_EQ(read, written);
    EXPECT_TRUE(stream.IsEOF());
}

TEST(vCMemFile, GrowthKeepsSpareBytesAndZeroesTheLastOne)
{
    struct Case {
        i32 bytes;
        i32 blockBytes;
    };
    // 2047 bytes fit with one to spare. 2048 would fill the block, so it grows to the new length
    // plus 2048 spare bytes, 4096. For 2049 that makes 4097. Half as much again would be just
    // 3072, so the larger size counts.
    for (Case c : { Case { 2047, 2048 }, Case { 2048, 4096 }, Case { 2049, 4097 } }) {
        vCMemFile stream;
        std::vector<u8> data(size_t(c.bytes), 0xAB);
        ASSERT_EQ(stream.Write(data.data(), c.bytes), eSuccess);
        EXPECT_EQ(stream.block->count, c.blockBytes) << c.bytes;
        EXPECT_EQ(stream.GetLength(), c.bytes);
        if (c.blockBytes > 2048) {
            EXPECT_EQ(stream.block->data[c.blockBytes - 1], 0);
        }
        // The contents survive the growth.
        EXPECT_EQ(std::memcmp(stream.block->data, data.data(), data.size()), 0);
    }

    vCMemFile sized;
    // Lengthens the stream by 100 bytes without a write. They fit in the first block, so its size
    // stays.
    EXPECT_EQ(sized.ExtendSize(100), eSuccess);
    EXPECT_EQ(sized.GetLength(), 100);
    EXPECT_EQ(sized.block->count, 2048);
}

// A stream written in small pieces grows its block by half at least, so 4
// MB written 100 bytes at a time reallocate a few dozen times, not 2000;
// length, position and contents are those of the writes, and after each
// growth the block still ends in a 0 byte past the data's spare bytes.
TEST(vCMemFile, GrowthIsGeometric)
{
    vCMemFile stream;
    std::vector<u8> written;
    // Set up after the stream, so that the first block is not counted.
    CountingHooks hooks;
    u8 piece[100];
    i32 lastCount = stream.block->count;
    for (i32 i = 0; i < 40000; ++i) {
        for (i32 k = 0; k < 100; ++k)
            piece[k] = u8(i * 7 + k);
        // Each piece starts with a different value from the one before it, so a piece lost or put
        // in the wrong place would show in the final comparison.
        ASSERT_EQ(stream.Write(piece, 100), eSuccess);
        written.insert(written.end(), piece, piece + 100);
        if (stream.block->count != lastCount) {
            EXPECT_GE(stream.block->count, lastCount + lastCount / 2);
            EXPECT_GE(stream.block->count, stream.length + 2048);
            EXPECT_EQ(stream.block->data[stream.block->count - 1], 0);
            lastCount = stream.block->count;
        }
    }
    // Nineteen steps of one half take 2048 past 4,000,000, so 30 leaves some margin, while growth
    // by a fixed 2048 would need about 2000 steps.
    EXPECT_LE(hooks.reallocations, 30);
    EXPECT_EQ(stream.GetLength(), 4000000);
    EXPECT_EQ(stream.GetPosition(), 4000000);
    EXPECT_EQ(BytesOf(stream), written);
}

// When half as much again cannot be had, the bare growth (the new length
// and its spare bytes) is taken; when that cannot be had either, nothing
// changes.
TEST(vCMemFile, GrowthFallsBackToTheSpareBytes)
{
    // Static, because the hook is a plain function pointer and its lambda cannot capture anything.
    static size_t limit = 0;
    struct RefusingLargeBlocks {
        // Puts a limit on single reallocations while it is in scope and restores the previous hook
        // at the end, even when an assertion leaves the test early.
        RefusingLargeBlocks()
            : previous(MemHookRealloc)
        {
            MemHookRealloc = [](void* block, size_t bytes) -> void* {
                return bytes > limit ? nullptr : realloc(block, bytes);
            };
        }
        ~RefusingLargeBlocks() { MemHookRealloc = previous; }
        MemReallocFunc previous;
    };
    vCMemFile stream;
    std::vector<u8> big(100000, 3);
    ASSERT_EQ(stream.Write(big.data(), 100000), eSuccess);
    // 100000 + 2048, which is more than half as much again of the first block.
    ASSERT_EQ(stream.block->count, 102048);
    const std::vector<u8> more(3000, 9);
    {
        // The new length is 103000. Half as much again of 102048 is 153072 and is refused; 103000
        // + 2048 = 105048 is under the limit and is taken.
        limit = 110000;
        RefusingLargeBlocks refusing;
        ASSERT_EQ(stream.Write(more.data(), 3000), eSuccess);
    }
    EXPECT_EQ(stream.block->count, 105048);
    EXPECT_EQ(stream.block->data[105047], 0);
    EXPECT_EQ(stream.GetLength(), 103000);
    {
        // 3000 bytes more make 106000, which no longer fits in 105048, and both sizes that could
        // be asked for are above this limit.
        limit = 100000;
        RefusingLargeBlocks refusing;
        EXPECT_EQ(stream.Write(big.data(), 3000), eOutOfMemory);
    }
    EXPECT_EQ(stream.block->count, 105048);
    EXPECT_EQ(stream.GetLength(), 103000);
    EXPECT_EQ(stream.GetPosition(), 103000);
    std::vector<u8> want = big;
    want.insert(want.end(), more.begin(), more.end());
    EXPECT_EQ(BytesOf(stream), want);
}

TEST(vCMemFile, ReadPastTheEndParksOnTheLastByte)
{
    vCMemFile stream;
    const u8 bytes[6] = { 1, 2, 3, 4, 5, 6 };
    stream.Write(bytes, 6);
    // Two bytes are left where ReadLong needs four. The failed read moves the position to 5, the
    // last byte, and not back to 4, so a caller cannot simply retry from where it was.
    stream.Seek(4);
    i32 value = 77;
    EXPECT_EQ(stream.ReadLong(value), eFileIOError);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(stream.GetPosition(), 5);
    char last = 0;
    EXPECT_EQ(stream.ReadChar(last), eSuccess);
    EXPECT_EQ(last, 6);
    EXPECT_TRUE(stream.IsEOF());
}

TEST(vCMemFile, SeekRules)
{
    vCMemFile stream;
    stream.Write("abcdefghij", 10);
    // The position right behind the last byte is valid, since that is where appending starts.
    EXPECT_EQ(stream.Seek(10), eSuccess);
    EXPECT_TRUE(stream.IsEOF());
    // One further is an error, but it still moves the position, to the last byte (9). A negative
    // position is refused and moves nothing.
    EXPECT_EQ(stream.Seek(11), eFileIOError);
    EXPECT_EQ(stream.GetPosition(), 9);
    EXPECT_EQ(stream.Seek(-1), eBadParameter);
    EXPECT_EQ(stream.GetPosition(), 9);
    EXPECT_EQ(stream.SeekToEnd(), eSuccess);
    EXPECT_EQ(stream.GetPosition(), 10);
    i32 low = 0;
    i64 full = 0;
    EXPECT_EQ(stream.GetPosition32(low), eSuccess);
    EXPECT_EQ(stream.GetPosition64(full), eSuccess);
    EXPECT_EQ(low, 10);
    EXPECT_EQ(full, 10);
}

TEST(vCMemFile, AnEmptyStreamNeverParksBeforeItsBlock)
{
    vCMemFile stream;
    // Length less one would be -1 here, so the position has to stop at 0; the write that follows
    // then lands on the first byte.
    EXPECT_EQ(stream.Seek(5), eFileIOError);
    EXPECT_EQ(stream.GetPosition(), 0);
    ASSERT_EQ(stream.WriteUChar(0x42), eSuccess);
    EXPECT_EQ(stream.GetLength(), 1);
    EXPECT_EQ(stream.block->data[0], 0x42);
}

TEST(vCMemFile, NegativeCountsAreRefused)
{
    vCMemFile stream;
    char buffer[4] = {};
    EXPECT_EQ(stream.Write(buffer, -1), eBadParameter);
    stream.Write(buffer, 4);
    // At the start with four bytes ahead, a refused call that still moved the position or changed
    // the length would be seen below.
    stream.SeekToStart();
    EXPECT_EQ(stream.Read(buffer, -4), eBadParameter);
    EXPECT_EQ(stream.ExtendSize(-3), eBadParameter);
    EXPECT_EQ(stream.GetLength(), 4);
    EXPECT_EQ(stream.GetPosition(), 0);
}

TEST(vCMemFile, TextIsNulTerminated)
{
    vCString ab("AB");
    struct Case {
        bool wide;
        bool newline;
        const char* text;
        std::vector<u8> bytes;
    };
    // The line end is written as LF and then CR, followed by the terminating 0. Wide text uses two
    // bytes per unit, low byte first, for the line end and the terminator too, so an empty text
    // still takes two bytes.
    const Case cases[] = {
        { false, true, "AB", { 0x41, 0x42, 0x0A, 0x0D, 0x00 } },
        { true, false, "AB", { 0x41, 0x00, 0x42, 0x00, 0x00, 0x00 } },
        { true, true, "AB", { 0x41, 0x00, 0x42, 0x00, 0x0A, 0x00, 0x0D, 0x00, 0x00, 0x00 } },
        { true, false, "", { 0x00, 0x00 } },
        { false, false, "", { 0x00 } },
    };
    for (const Case& c : cases) {
        vCMemFile stream;
        vCString text(c.text);
        eResult result = c.wide ? stream.WriteString(text, c.newline) : stream.WriteString8(text, c.newline);
        ASSERT_EQ(result, eSuccess);
        EXPECT_EQ(BytesOf(stream), c.bytes) << c.text << c.wide << c.newline;
    }
}

TEST(vCMemFile, TextReadsKeepLineEndsAndStopAtNul)
{
    vCMemFile stream;
    // An 8-bit text followed by a wide one. The first takes 5 bytes with its line end and 0, so
    // the wide units start at an odd offset.
    stream.WriteString8(vCString("AB"), true);
    stream.WriteString(MakeString(u"\u00E9t\u00E9"), false);
    stream.SeekToStart();
    vCString text;
    ASSERT_EQ(stream.ReadString8(text), eSuccess);
    EXPECT_EQ(TextOf(text), u"AB\n\r");
    // The 0 has been consumed though it is not part of the text; otherwise the next read would
    // start on it.
    EXPECT_EQ(stream.GetPosition(), 5);
    ASSERT_EQ(stream.ReadString(text), eSuccess);
    EXPECT_EQ(TextOf(text), u"\u00E9t\u00E9");
    EXPECT_TRUE(stream.IsEOF());
}

TEST(vCMemFile, TextThatRunsToTheEndIsReadAndAnswers16)
{
    vCMemFile stream;
    stream.Write("xyz", 3);
    stream.SeekToStart();
    vCString text;
    // No 0 ends the text, so the read answers an error, yet the characters found are delivered.
    // Callers that drop the text on an error would lose the end of such a stream.
    EXPECT_EQ(stream.ReadString8(text), eFileIOError);
    EXPECT_EQ(TextOf(text), u"xyz");
    // As with other reads past the end, the position goes to the last byte.
    EXPECT_EQ(stream.GetPosition(), 2);
}

TEST(vCMemFile, NarrowTextHandsOverToEightBit)
{
    vCMemFile stream;
    // From here on WriteString and ReadString use the 8-bit form, so the bytes are those
    // WriteString8 gives for the same text.
    stream.SetNarrowText(true);
    stream.WriteString(vCString("AB"), true);
    EXPECT_EQ(BytesOf(stream), (std::vector<u8> { 0x41, 0x42, 0x0A, 0x0D, 0x00 }));
    stream.SeekToStart();
    vCString text;
    EXPECT_EQ(stream.ReadString(text), eSuccess);
    EXPECT_EQ(TextOf(text), u"AB\n\r");
}

TEST(vCMemFile, ReadLineWorksInPairsOfUnits)
{
    // A B CR LF C D CR NUL: the LF that opens the second pair of the next
    // line is dropped.
    const u16 units[] = { 'A', 'B', 0x0D, 0x0A, 'C', 'D', 0x0D, 0x00 };
    vCMemFile stream;
    stream.Write(units, sizeof units);
    stream.SeekToStart();
    vCString line;
    ASSERT_EQ(stream.ReadLine(line), eSuccess);
    EXPECT_EQ(TextOf(line), u"AB");
    // Three units in, just behind the CR. The LF is still unread, and the next ReadLine has to
    // skip it.
    EXPECT_EQ(stream.GetPosition(), 6);
    ASSERT_EQ(stream.ReadLine(line), eSuccess);
    EXPECT_EQ(TextOf(line), u"CD");
    // Seven units in: the second CR is consumed and the closing 0 is not.
    EXPECT_EQ(stream.GetPosition(), 14);
}

TEST(vCMemFile, ReadLineFollowsASwappedByteOrderMark)
{
    // FE FF then big-endian "Hi" and CR, as another machine would write it.
    const u8 bytes[] = { 0xFE, 0xFF, 0x00, 'H', 0x00, 'i', 0x00, 0x0D };
    vCMemFile stream;
    stream.Write(bytes, sizeof bytes);
    stream.SeekToStart();
    vCString line;
    ASSERT_EQ(stream.ReadLine(line), eSuccess);
    EXPECT_EQ(TextOf(line), u"Hi");
    // The stream remembers the order, since lines after the first carry no mark.
    EXPECT_EQ(stream.swapBytes, 1u);
}

TEST(vCMemFile, BorrowedBlockIsLeftToItsOwner)
{
    CMemBlock block(10, true);
    {
        vCMemFile stream(&block);
        EXPECT_EQ(stream.kind, 0);
        // The whole block counts as data from the start, and the position begins at 0, so the
        // write below replaces bytes and adds none.
        EXPECT_EQ(stream.GetLength(), 10);
        stream.WriteLong(0x01020304);
    }
    // Read after the stream is gone: the block must still exist, keep its size and hold the low
    // byte of the value first.
    EXPECT_EQ(block.data[0], 0x04);
    EXPECT_EQ(block.count, 10);
}

// A stream of its own whose block could not be had ran out of memory: its
// writes say so (an encoder writing into it answers 5, not a file fault),
// where a stream over a caller's empty block is not valid (below).
TEST(vCMemFile, AStreamWhoseBlockCouldNotBeHadIsOutOfMemory)
{
    // On the heap, so that the failing hooks can end right after the stream is built while the
    // stream itself lives on. The writes below then fail because of the stream's state and not
    // because of the hooks.
    CountingHooks* hooks = new CountingHooks;
    hooks->failAfter = 0;
    vCMemFile stream;
    delete hooks;
    ASSERT_EQ(stream.block == nullptr || stream.block->data == nullptr, true);
    const u8 bytes[3] = { 1, 2, 3 };
    EXPECT_EQ(stream.Write(bytes, 3), eOutOfMemory);
    EXPECT_EQ(stream.WriteLong(1), eOutOfMemory);
    EXPECT_EQ(stream.WriteString(vCString("a"), true), eOutOfMemory);
    EXPECT_EQ(stream.GetDataSize(), 0);
}

TEST(vCMemFile, WithoutABlockEveryAccessFails)
{
    CMemBlock empty(0, false);
    // Leaves a block object without any bytes, which the stream has to treat as no block.
    empty.SetSize(0, false);
    vCMemFile stream(&empty);
    i32 value = 0;
    vCString text;
    i64 position = 0;
    EXPECT_EQ(stream.ReadLong(value), eInvalidFile);
    EXPECT_EQ(stream.WriteLong(1), eInvalidFile);
    EXPECT_EQ(stream.ReadString(text), eInvalidFile);
    EXPECT_EQ(stream.WriteString(text, true), eInvalidFile);
    EXPECT_EQ(stream.SeekToStart(), eInvalidFile);
    EXPECT_EQ(stream.GetPosition64(position), eInvalidFile);
    // The codes differ by call: Seek and ExtendSize answer eBadParameter where reads and writes
    // answer eInvalidFile, and SeekToEnd even succeeds. Callers may depend on each of them.
    EXPECT_EQ(stream.Seek(0), eBadParameter);
    EXPECT_EQ(stream.ExtendSize(4), eBadParameter);
    EXPECT_TRUE(stream.IsEOF());
    EXPECT_EQ(stream.SeekToEnd(), eSuccess);
}

TEST(vCMemFile, FailedGrowthChangesNothing)
{
    vCMemFile stream;
    stream.Write("abcd", 4);
    // Installed after the first write, so the stream has a good block and just its growth fails.
    CountingHooks hooks;
    hooks.failAfter = 0;
    std::vector<u8> big(4096, 1);
    // 4 + 4096 bytes do not fit in 2048. Length and position must not move before the growth has
    // succeeded, or they would point behind the block.
    EXPECT_EQ(stream.Write(big.data(), 4096), eOutOfMemory);
    EXPECT_EQ(stream.GetLength(), 4);
    EXPECT_EQ(stream.GetPosition(), 4);
    EXPECT_EQ(stream.block->count, 2048);
}
