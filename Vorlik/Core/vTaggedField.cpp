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

}

#define VORLIK_TAGGED_SCALAR(name, type, writer)                     \
    eResult name(vCStream* stream, u32 tag, type value)              \
    {                                                                \
        if (!stream)                                                 \
            return eBadParameter;                                    \
        eResult result = WriteHeader(stream, tag, i64(sizeof(value))); \
        if (result != eSuccess)                                      \
            return result;                                           \
        return stream->writer(value);                                \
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
    if (!stream)
        return eBadParameter;
    eResult result = WriteHeader(stream, tag, 8);
    if (result == eSuccess)
        result = stream->WriteLong(point.x);
    if (result == eSuccess)
        result = stream->WriteLong(point.y);
    return result;
}

eResult WriteTaggedFloatPoint(vCStream* stream, u32 tag, const CFloatPoint& point)
{
    if (!stream)
        return eBadParameter;
    eResult result = WriteHeader(stream, tag, 8);
    if (result == eSuccess)
        result = stream->WriteFloat(point.x);
    if (result == eSuccess)
        result = stream->WriteFloat(point.y);
    return result;
}

eResult WriteTaggedFloatVector3(vCStream* stream, u32 tag, const CFloatVector3& vector)
{
    if (!stream)
        return eBadParameter;
    eResult result = WriteHeader(stream, tag, 12);
    if (result == eSuccess)
        result = stream->WriteFloat(vector.x);
    if (result == eSuccess)
        result = stream->WriteFloat(vector.y);
    if (result == eSuccess)
        result = stream->WriteFloat(vector.z);
    return result;
}

eResult WriteTaggedIntRect(vCStream* stream, u32 tag, const CIntRect& rect)
{
    if (!stream)
        return eBadParameter;
    eResult result = WriteHeader(stream, tag, 16);
    const i32 values[4] = { rect.top, rect.left, rect.bottom, rect.right };
    for (i32 i = 0; i < 4 && result == eSuccess; ++i)
        result = stream->WriteLong(values[i]);
    return result;
}

eResult WriteTaggedFloatRect(vCStream* stream, u32 tag, const CFloatRect& rect)
{
    if (!stream)
        return eBadParameter;
    eResult result = WriteHeader(stream, tag, 16);
    const f32 values[4] = { rect.top, rect.left, rect.bottom, rect.right };
    for (i32 i = 0; i < 4 && result == eSuccess; ++i)
        result = stream->WriteFloat(values[i]);
    return result;
}

eResult WriteTaggedBytes(vCStream* stream, u32 tag, const void* data, i32 bytes)
{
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
    i64 actual = end - lengthAt - 8;
    if (actual == declared)
        return eSuccess;
    result = stream->Seek(lengthAt);
    if (result == eSuccess)
        result = stream->WriteLongLong(actual);
    if (result == eSuccess)
        result = stream->Seek(end);
    return result;
}
