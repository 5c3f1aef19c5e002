#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCString.h"
#include "support/CountingHooks.h"
#include "support/TestText.h"

namespace {

std::vector<u8> BytesOf(vCMemFile& stream)
{
    return std::vector<u8>(stream.block->data, stream.block->data + stream.length);
}

}

TEST(vCMemFile, NewStreamIsEmptyAndAtItsEnd)
{
    vCMemFile stream;
    EXPECT_EQ(stream.kind, 2);
    EXPECT_EQ(stream.GetLength(), 0);
    EXPECT_TRUE(stream.IsEOF());
    EXPECT_EQ(stream.block->count, 2048);
    i32 value = 99;
    EXPECT_EQ(stream.ReadLong(value), eFileIOError);
    EXPECT_EQ(value, 99);
}

TEST(vCMemFile, TypedValuesRoundTripInHostOrder)
{
    vCMemFile stream;
    ASSERT_EQ(stream.WriteLong(7), eSuccess);
    ASSERT_EQ(stream.WriteChar('x'), eSuccess);
    ASSERT_EQ(stream.WriteShort(-2), eSuccess);
    ASSERT_EQ(stream.WriteLongLong(-5000000000LL), eSuccess);
    ASSERT_EQ(stream.WriteUChar(200), eSuccess);
    ASSERT_EQ(stream.WriteUShort(0xBEEF), eSuccess);
    ASSERT_EQ(stream.WriteULong(0xDEADBEEF), eSuccess);
    ASSERT_EQ(stream.WriteULongLong(0x0123456789ABCDEFULL), eSuccess);
    ASSERT_EQ(stream.WriteFloat(1.5f), eSuccess);
    ASSERT_EQ(stream.WriteDouble(-0.25), eSuccess);
    ASSERT_EQ(stream.WriteBool(1), eSuccess);
    EXPECT_EQ(stream.GetLength(), 4 + 1 + 2 + 8 + 1 + 2 + 4 + 8 + 4 + 8 + 4);
    EXPECT_EQ(BytesOf(stream)[0], 7);
    EXPECT_EQ(BytesOf(stream)[1], 0);

    ASSERT_EQ(stream.SeekToStart(), eSuccess);
    i32 l = 0;
    char c = 0;
    i16 s = 0;
    i64 ll = 0;
    u8 uc = 0;
    u16 us = 0;
    u32 ul = 0;
    u64 ull = 0;
    f32 f = 0;
    f64 d = 0;
    u32 b = 0;
    EXPECT_EQ(stream.ReadLong(l), eSuccess);
    EXPECT_EQ(stream.ReadChar(c), eSuccess);
    EXPECT_EQ(stream.ReadShort(s), eSuccess);
    EXPECT_EQ(stream.ReadLongLong(ll), eSuccess);
    EXPECT_EQ(stream.ReadUChar(uc), eSuccess);
    EXPECT_EQ(stream.ReadUShort(us), eSuccess);
    EXPECT_EQ(stream.ReadULong(ul), eSuccess);
    EXPECT_EQ(stream.ReadULongLong(ull), eSuccess);
    EXPECT_EQ(stream.ReadFloat(f), eSuccess);
    EXPECT_EQ(stream.ReadDouble(d), eSuccess);
    EXPECT_EQ(stream.ReadBool(b), eSuccess);
    EXPECT_EQ(l, 7);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(s, -2);
    EXPECT_EQ(ll, -5000000000LL);
    EXPECT_EQ(uc, 200);
    EXPECT_EQ(us, 0xBEEF);
    EXPECT_EQ(ul, 0xDEADBEEFu);
    EXPECT_EQ(ull, 0x0123456789ABCDEFULL);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, -0.25);
    EXPECT_EQ(b, 1u);
    EXPECT_TRUE(stream.IsEOF());
}

TEST(vCMemFile, GrowthKeepsSpareBytesAndZeroesTheLastOne)
{
    struct Case {
        i32 bytes;
        i32 blockBytes;
    };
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
    EXPECT_EQ(sized.ExtendSize(100), eSuccess);
    EXPECT_EQ(sized.GetLength(), 100);
    EXPECT_EQ(sized.block->count, 2048);
}

TEST(vCMemFile, ReadPastTheEndParksOnTheLastByte)
{
    vCMemFile stream;
    const u8 bytes[6] = { 1, 2, 3, 4, 5, 6 };
    stream.Write(bytes, 6);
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
    EXPECT_EQ(stream.Seek(10), eSuccess);
    EXPECT_TRUE(stream.IsEOF());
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
    stream.WriteString8(vCString("AB"), true);
    stream.WriteString(MakeString(u"\u00E9t\u00E9"), false);
    stream.SeekToStart();
    vCString text;
    ASSERT_EQ(stream.ReadString8(text), eSuccess);
    EXPECT_EQ(TextOf(text), u"AB\n\r");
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
    EXPECT_EQ(stream.ReadString8(text), eFileIOError);
    EXPECT_EQ(TextOf(text), u"xyz");
    EXPECT_EQ(stream.GetPosition(), 2);
}

TEST(vCMemFile, NarrowTextHandsOverToEightBit)
{
    vCMemFile stream;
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
    EXPECT_EQ(stream.GetPosition(), 6);
    ASSERT_EQ(stream.ReadLine(line), eSuccess);
    EXPECT_EQ(TextOf(line), u"CD");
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
    EXPECT_EQ(stream.swapBytes, 1u);
}

TEST(vCMemFile, BorrowedBlockIsLeftToItsOwner)
{
    CMemBlock block(10, true);
    {
        vCMemFile stream(&block);
        EXPECT_EQ(stream.kind, 0);
        EXPECT_EQ(stream.GetLength(), 10);
        stream.WriteLong(0x01020304);
    }
    EXPECT_EQ(block.data[0], 0x04);
    EXPECT_EQ(block.count, 10);
}

TEST(vCMemFile, WithoutABlockEveryAccessFails)
{
    CMemBlock empty(0, false);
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
    EXPECT_EQ(stream.Seek(0), eBadParameter);
    EXPECT_EQ(stream.ExtendSize(4), eBadParameter);
    EXPECT_TRUE(stream.IsEOF());
    EXPECT_EQ(stream.SeekToEnd(), eSuccess);
}

TEST(vCMemFile, FailedGrowthChangesNothing)
{
    vCMemFile stream;
    stream.Write("abcd", 4);
    CountingHooks hooks;
    hooks.failAfter = 0;
    std::vector<u8> big(4096, 1);
    EXPECT_EQ(stream.Write(big.data(), 4096), eOutOfMemory);
    EXPECT_EQ(stream.GetLength(), 4);
    EXPECT_EQ(stream.GetPosition(), 4);
    EXPECT_EQ(stream.block->count, 2048);
}
