/*
 * Checks, byte for byte, what the tagged-field writers put on a stream: a 4-byte tag, an 8-byte
 * length, then the payload, all little-endian. Small helpers build the expected bytes, which are
 * compared with the contents of a memory stream. Fixed-size values and raw bytes share one table,
 * while text has tests of its own because its length depends on whether the stream holds narrow or
 * wide characters. The remaining tests use a stream with a size limit to find where a writer stops
 * after an error, and read a chunk's tag back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Core/vTaggedField.h"
#include "support/TestText.h"

namespace {

// Takes the first `length` bytes from the start of the block, wherever the stream's position
// stands, so no rewind is needed after writing.
std::vector<u8> FieldBytesOf(vCMemFile& stream)
{
    return std::vector<u8>(stream.block->data, stream.block->data + stream.length);
}

// Shifting fixes the byte order whatever the host's is: 0xA1B2C3D4 gives D4 C3 B2 A1.
std::vector<u8> Le32(u32 v)
{
    return { u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24) };
}

std::vector<u8> Le64(u64 v)
{
    std::vector<u8> out;
    for (int i = 0; i < 8; ++i)
        out.push_back(u8(v >> (8 * i)));
    return out;
}

std::vector<u8> Cat(std::initializer_list<std::vector<u8>> parts)
{
    std::vector<u8> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

u32 FloatBits(f32 f)
{
    u32 bits;
    // Copying the bytes is the defined way to see a float's bits; reading it through a u32 pointer
    // would break the aliasing rules. 0.5f gives 0x3F000000.
    memcpy(&bits, &f, 4);
    return bits;
}

}

TEST(TaggedField, ScalarRecordsAreTagLengthPayload)
{
    struct Case {
        const char* name;
        std::function<eResult(vCStream*)> write;
        std::vector<u8> bytes;
    };
    // The first row is spelled out by hand, tag 1, length 4 in eight bytes and value 5, so the
    // layout is pinned once without Le32 and Le64.
    const Case cases[] = {
        { "long", [](vCStream* s) { return WriteTaggedLong(s, 1, 5); },
            { 1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0 } },
        { "char", [](vCStream* s) { return WriteTaggedChar(s, 0xFF003001, 'A'); },
            Cat({ Le32(0xFF003001), Le64(1), { 0x41 } }) },
        { "uchar", [](vCStream* s) { return WriteTaggedUChar(s, 2, 0xFE); }, Cat({ Le32(2), Le64(1), { 0xFE } }) },
        { "ulong", [](vCStream* s) { return WriteTaggedULong(s, 3, 0xA1B2C3D4); },
            Cat({ Le32(3), Le64(4), Le32(0xA1B2C3D4) }) },
        { "longlong", [](vCStream* s) { return WriteTaggedLongLong(s, 4, -2); },
            Cat({ Le32(4), Le64(8), Le64(u64(-2)) }) },
        { "ulonglong", [](vCStream* s) { return WriteTaggedULongLong(s, 5, 0x1122334455667788ULL); },
            Cat({ Le32(5), Le64(8), Le64(0x1122334455667788ULL) }) },
        { "float", [](vCStream* s) { return WriteTaggedFloat(s, MakeOSType('s', 'c', 'a', 'l'), 0.5f); },
            Cat({ Le32(MakeOSType('s', 'c', 'a', 'l')), Le64(4), Le32(FloatBits(0.5f)) }) },
        { "double", [](vCStream* s) { return WriteTaggedDouble(s, 6, 1.0); },
            Cat({ Le32(6), Le64(8), Le64(0x3FF0000000000000ULL) }) },
        { "int point", [](vCStream* s) { return WriteTaggedIntPoint(s, 7, CIntPoint(-1, 2)); },
            Cat({ Le32(7), Le64(8), Le32(u32(-1)), Le32(2) }) },
        { "float point", [](vCStream* s) { return WriteTaggedFloatPoint(s, 8, CFloatPoint(1.0f, 2.0f)); },
            Cat({ Le32(8), Le64(8), Le32(FloatBits(1.0f)), Le32(FloatBits(2.0f)) }) },
        { "vector", [](vCStream* s) { return WriteTaggedFloatVector3(s, 9, CFloatVector3 { 1.0f, 2.0f, 3.0f }); },
            Cat({ Le32(9), Le64(12), Le32(FloatBits(1.0f)), Le32(FloatBits(2.0f)), Le32(FloatBits(3.0f)) }) },
        // Held as left, top, right, bottom; written top first.
        { "int rect", [](vCStream* s) { return WriteTaggedIntRect(s, 10, CIntRect(1, 2, 3, 4)); },
            Cat({ Le32(10), Le64(16), Le32(2), Le32(1), Le32(4), Le32(3) }) },
        { "float rect", [](vCStream* s) { return WriteTaggedFloatRect(s, 11, CFloatRect(1.0f, 2.0f, 3.0f, 4.0f)); },
            Cat({ Le32(11), Le64(16), Le32(FloatBits(2.0f)), Le32(FloatBits(1.0f)), Le32(FloatBits(4.0f)),
                Le32(FloatBits(3.0f)) }) },
        { "bytes", [](vCStream* s) { return WriteTaggedBytes(s, 12, "xyz", 3); }, Cat({ Le32(12), Le64(3), { 'x', 'y', 'z' } }) },
        { "no bytes", [](vCStream* s) { return WriteTaggedBytes(s, 13, "", 0); }, Cat({ Le32(13), Le64(0) }) },
    };
    for (const Case& c : cases) {
        // A new stream for each case makes the record start at offset 0 with nothing before it.
        vCMemFile stream;
        ASSERT_EQ(c.write(&stream), eSuccess) << c.name;
        EXPECT_EQ(FieldBytesOf(stream), c.bytes) << c.name;
        // The same writer must turn down a null stream with an error instead of using it.
        EXPECT_EQ(c.write(nullptr), eBadParameter) << c.name;
    }
}

TEST(TaggedField, BytesWithoutDataAreRefusedBeforeAnythingIsWritten)
{
    vCMemFile stream;
    EXPECT_EQ(WriteTaggedBytes(&stream, 1, nullptr, 4), eBadParameter);
    // A negative length is refused even with data present. Zero with a non-null pointer is valid,
    // as the "no bytes" row above shows.
    EXPECT_EQ(WriteTaggedBytes(&stream, 1, "abc", -1), eBadParameter);
    // Had the arguments been checked after the tag went out, 4 stray bytes would be here.
    EXPECT_EQ(stream.GetLength(), 0);
}

TEST(TaggedField, TextLengthCountsTheTerminatorOnAMemoryStream)
{
    // The length covers every byte written, so stepping over the field by
    // its length lands on the next field.
    vCMemFile stream;
    ASSERT_EQ(WriteTaggedString(&stream, 1, vCString("AB")), eSuccess);
    ASSERT_EQ(WriteTaggedLong(&stream, 2, 9), eSuccess);
    // "AB" becomes five two-byte characters: A, B, the line end 0x0A 0x0D and the terminator. That
    // makes the declared length 5 * 2 = 10.
    EXPECT_EQ(FieldBytesOf(stream),
        Cat({ Le32(1), Le64(10), { 0x41, 0, 0x42, 0, 0x0A, 0, 0x0D, 0, 0, 0 }, Le32(2), Le64(4), Le32(9) }));

    stream.SeekToStart();
    u32 tag = 0;
    i64 length = 0;
    stream.ReadULong(tag);
    stream.ReadLongLong(length);
    // The header takes 4 + 8 = 12 bytes, so the seek goes to 12 + 10 = 22, counted from the start
    // of the stream, where the second tag begins.
    ASSERT_EQ(stream.Seek(12 + length), eSuccess);
    stream.ReadULong(tag);
    EXPECT_EQ(tag, 2u);
}

TEST(TaggedField, NarrowTextOnAMemoryStream)
{
    vCMemFile stream;
    stream.SetNarrowText(true);
    ASSERT_EQ(WriteTaggedString(&stream, 1, vCString("AB")), eSuccess);
    // Narrow text takes one byte a character, so the same five characters now declare 5 instead of
    // 10.
    EXPECT_EQ(FieldBytesOf(stream), Cat({ Le32(1), Le64(5), { 0x41, 0x42, 0x0A, 0x0D, 0 } }));
}

TEST(TaggedField, NarrowTextThatStopsEarlyDeclaresWhatWasWritten)
{
    // U+4E2D has no Mac OS Roman byte: the conversion stops there, line end
    // included.
    vCMemFile stream;
    stream.SetNarrowText(true);
    ASSERT_EQ(WriteTaggedString(&stream, 7, MakeString(u"A\u4E2DB")), eSuccess);
    // Only 'A' and the terminator are written. The length must be that 2, not the 6 that three
    // characters, the line end and the terminator would take, or a reader skipping by length would
    // overshoot.
    EXPECT_EQ(FieldBytesOf(stream), Cat({ Le32(7), Le64(2), { 0x41, 0 } }));
}

TEST(TaggedField, TextLeavesTheCallersStringAlone)
{
    vCMemFile stream;
    vCString text("keep");
    WriteTaggedString(&stream, 1, text);
    // The line end belongs to the field alone; appended to the caller's string in place, it would
    // show up here.
    EXPECT_EQ(TextOf(text), u"keep");
}

namespace {

// Refuses every write that would reach past `limit` bytes.
class LimitedStream : public vCMemFile {
public:
    explicit LimitedStream(i64 limit_)
        : limit(limit_)
    {
    }
    eResult Write(const void* buffer, i32 bytes) override
    {
        // A write that ends exactly at the limit passes. One that would cross it is refused whole,
        // so the stream's length afterwards is the sum of the accepted writes.
        if (GetPosition() + bytes > limit)
            return eFileIOError;
        return vCMemFile::Write(buffer, bytes);
    }
    i64 limit;
};

}

TEST(TaggedField, WritersStopAtTheFirstRefusedWrite)
{
    // Room for the tag and 6 more bytes: the 8-byte length is refused, and a
    // writer that went on would still fit a 4-byte value after the tag.
    // With room for the header and 3 more bytes, the first value is refused.
    const std::function<eResult(vCStream*)> writers[] = {
        [](vCStream* s) { return WriteTaggedLong(s, 1, 5); },
        [](vCStream* s) { return WriteTaggedFloat(s, 1, 0.5f); },
        [](vCStream* s) { return WriteTaggedIntPoint(s, 1, CIntPoint(1, 2)); },
        [](vCStream* s) { return WriteTaggedFloatVector3(s, 1, CFloatVector3 { 1.0f, 2.0f, 3.0f }); },
        [](vCStream* s) { return WriteTaggedIntRect(s, 1, CIntRect(1, 2, 3, 4)); },
        [](vCStream* s) { return WriteTaggedFloatRect(s, 1, CFloatRect(1.0f, 2.0f, 3.0f, 4.0f)); },
    };
    // With limit 10 the tag ends at 4 and the length would end at 12, so 4 bytes remain. With
    // limit 15 the header ends at 12 and even a single 4-byte value would end at 16, so 12 remain.
    const struct {
        i64 limit;
        i64 written;
    } limits[] = { { 10, 4 }, { 15, 12 } };
    for (size_t i = 0; i < std::size(writers); ++i) {
        for (const auto& l : limits) {
            LimitedStream stream(l.limit);
            EXPECT_EQ(writers[i](&stream), eFileIOError) << "writer " << i << " limit " << l.limit;
            EXPECT_EQ(stream.GetLength(), l.written) << "writer " << i << " limit " << l.limit;
        }
    }
}

TEST(TaggedField, ChunkTagIsReadAndChecked)
{
    const u32 tag = MakeOSType('g', 'r', 'a', 'd');
    struct Case {
        const char* name;
        std::vector<u8> bytes;
        eResult result;
    };
    // The extra byte 9 after the tag lets position 4 be told from the end of the stream. Two bytes
    // cannot fill a tag, so that case must report the read error and not a mismatch.
    const Case cases[] = {
        { "matching tag", Cat({ Le32(tag), { 9 } }), eSuccess },
        { "other tag", Cat({ Le32(MakeOSType('n', 'o', 'i', 's')), { 9 } }), eBadParameter },
        { "cut short", { 0x64, 0x61 }, eFileIOError },
    };
    for (const Case& c : cases) {
        vCMemFile stream;
        ASSERT_EQ(stream.Write(c.bytes.data(), i32(c.bytes.size())), eSuccess) << c.name;
        stream.SeekToStart();
        EXPECT_EQ(ReadChunkTag(&stream, tag), c.result) << c.name;
        if (c.result != eFileIOError) {
            // The tag is consumed even when it is the wrong one, so a caller that wants to try
            // another tag has to seek back.
            EXPECT_EQ(stream.GetPosition(), 4) << c.name;
        }
    }
    EXPECT_EQ(ReadChunkTag(nullptr, tag), eBadParameter);
}
