/*
 * Writes fields as tag, 64-bit length and payload, and checks the tag when a chunk is read back.
 * Fixed-size values share WriteTaggedValues, which knows the length before the first payload byte.
 * A string's length is only an estimate until WriteString has run, so WriteTaggedString measures
 * the payload and goes back to correct the length, which needs a stream that can seek when the two
 * differ.
 */
#include "Vorlik/Core/vTaggedField.h"

#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vCString.h"

namespace {

eResult WriteHeader(vCStream* stream, u32 tag, i64 length)
{
    eResult result = stream->WriteLong(i32(tag));
    if (result != eSuccess)
        return result;
    return stream->WriteLongLong(length);
}

// The header, then each value through the stream's typed write `write`.
template<typename T, size_t N>
eResult WriteTaggedValues(vCStream* stream, u32 tag, const T (&values)[N], eResult (vCStream::*write)(T))
{
    if (!stream)
        return eBadParameter;
    // The length comes from the array's type: two i32 values declare 8 bytes, four f32 values 16.
    // Each typed write must therefore put exactly sizeof(T) bytes.
    eResult result = WriteHeader(stream, tag, i64(N * sizeof(T)));
    for (size_t i = 0; i < N && result == eSuccess; ++i)
        result = (stream->*write)(values[i]);
    return result;
}

}

// The braces make an array of one, so N is 1. T is deduced from both the value and the writer, so
// the two types must match exactly.
#define VORLIK_TAGGED_SCALAR(name, type, writer)                              \
    eResult name(vCStream* stream, u32 tag, type value)                       \
    {                                                                         \
        return WriteTaggedValues(stream, tag, { value }, &vCStream::writer); \
    }

VORLIK_TAGGED_SCALAR(WriteTaggedFloat, f32, WriteFloat)
VORLIK_TAGGED_SCALAR(WriteTaggedDouble, f64, WriteDouble)
VORLIK_TAGGED_SCALAR(WriteTaggedChar, char, WriteChar)
VORLIK_TAGGED_SCALAR(WriteTaggedLong, i32, WriteLong)
VORLIK_TAGGED_SCALAR(WriteTaggedLongLong, i64, WriteLongLong)
VORLIK_TAGGED_SCALAR(WriteTaggedUChar, u8, WriteUChar)
VORLIK_TAGGED_SCALAR(WriteTaggedULong, u32, WriteULong)
VORLIK_TAGGED_SCALAR(WriteTaggedULongLong, u64, WriteULongLong)

#undef VORLIK_TAGGED_SCALAR

eResult WriteTaggedIntPoint(vCStream* stream, u32 tag, const CIntPoint& point)
{
    return WriteTaggedValues(stream, tag, { point.x, point.y }, &vCStream::WriteLong);
}

eResult WriteTaggedFloatPoint(vCStream* stream, u32 tag, const CFloatPoint& point)
{
    return WriteTaggedValues(stream, tag, { point.x, point.y }, &vCStream::WriteFloat);
}

eResult WriteTaggedFloatVector3(vCStream* stream, u32 tag, const CFloatVector3& vector)
{
    return WriteTaggedValues(stream, tag, { vector.x, vector.y, vector.z }, &vCStream::WriteFloat);
}

eResult WriteTaggedIntRect(vCStream* stream, u32 tag, const CIntRect& rect)
{
    return WriteTaggedValues(stream, tag, { rect.top, rect.left, rect.bottom, rect.right }, &vCStream::WriteLong);
}

eResult WriteTaggedFloatRect(vCStream* stream, u32 tag, const CFloatRect& rect)
{
    return WriteTaggedValues(stream, tag, { rect.top, rect.left, rect.bottom, rect.right }, &vCStream::WriteFloat);
}

eResult WriteTaggedBytes(vCStream* stream, u32 tag, const void* data, i32 bytes)
{
    // Zero bytes with a non-null pointer pass: the field is then a header with length 0.
    if (!stream || !data || bytes < 0)
        return eBadParameter;
    eResult result = WriteHeader(stream, tag, i64(bytes));
    if (result != eSuccess)
        return result;
    return stream->Write(data, bytes);
}

eResult WriteTaggedString(vCStream* stream, u32 tag, const vCString& text)
{
    if (!stream)
        return eBadParameter;
    vCString copy(text);
    // Widened before doubling, so a long text cannot overflow 32 bits. Five units declare 14
    // bytes, or 7 in narrow mode.
    i64 declared = stream->narrowText ? i64(copy.length) + 2 : 2 * i64(copy.length) + 4;
    eResult result = stream->WriteLong(i32(tag));
    if (result != eSuccess)
        return result;
    i64 lengthAt = 0;
    result = stream->GetPosition64(lengthAt);
    if (result == eSuccess)
        result = stream->WriteLongLong(declared);
    if (result == eSuccess)
        result = stream->WriteString(copy, true);
    if (result != eSuccess)
        return result;
    i64 end = 0;
    result = stream->GetPosition64(end);
    if (result != eSuccess)
        return result;
    // The 8 is the length field itself, which starts at lengthAt: with lengthAt 104 and end 126,
    // the payload is 14 bytes.
    i64 actual = end - lengthAt - 8;
    if (actual == declared)
        return eSuccess;
    // Overwrites the length in place, then returns to the end so the next field follows the
    // payload. A failure in between leaves the position short of the end.
    result = stream->Seek(lengthAt);
    if (result == eSuccess)
        result = stream->WriteLongLong(actual);
    if (result == eSuccess)
        result = stream->Seek(end);
    return result;
}

eResult ReadChunkTag(vCStream* stream, u32 expected)
{
    if (!stream)
        return eBadParameter;
    u32 tag = 0;
    eResult result = stream->ReadULong(tag);
    if (result != eSuccess)
        return result;
    // The four bytes are consumed even when the tag differs, so a caller wanting to try another
    // tag must seek back first.
    return tag == expected ? eSuccess : eBadParameter;
}
