/*
 * Sends the eleven fields of a TypedValues through a stream, one typed call each, and reports the
 * first failure as text. Writing and reading keep the same order, so what one function writes the
 * other can read back; a change to one list needs the same change in the other. A failed call does
 * not stop the ones after it.
 */
#include "support/TypedValues.h"

#include "Vorlik/Core/vCStream.h"

namespace {

// Remembers the first call that failed.
class Calls {
public:
    void operator()(const char* name, eResult result)
    {
        // Once a failure is noted later results are ignored, as they may only follow from it.
        if (m_failure.empty() && result != eSuccess)
            m_failure = std::string(name) + " " + std::to_string(i32(result));
    }
    const std::string& Failure() const { return m_failure; }

private:
    std::string m_failure;
};

}

std::ostream& operator<<(std::ostream& out, const TypedValues& v)
{
    // The char and the u8 are cast because a stream prints them as characters: 65 would show as A.
    return out << "{ " << v.l << ", " << i32(v.c) << ", " << v.s << ", " << v.ll << ", " << u32(v.uc) << ", " << v.us
               << ", " << v.ul << ", " << v.ull << ", " << v.f << ", " << v.d << ", " << v.b << " }";
}

std::string WriteTypedValues(vCStream& stream, const TypedValues& v)
{
    Calls call;
    call("WriteLong", stream.WriteLong(v.l));
    call("WriteChar", stream.WriteChar(v.c));
    call("WriteShort", stream.WriteShort(v.s));
    call("WriteLongLong", stream.WriteLongLong(v.ll));
    call("WriteUChar", stream.WriteUChar(v.uc));
    call("WriteUShort", stream.WriteUShort(v.us));
    call("WriteULong", stream.WriteULong(v.ul));
    call("WriteULongLong", stream.WriteULongLong(v.ull));
    call("WriteFloat", stream.WriteFloat(v.f));
    call("WriteDouble", stream.WriteDouble(v.d));
    call("WriteBool", stream.WriteBool(v.b));
    return call.Failure();
}

std::string ReadTypedValues(vCStream& stream, TypedValues& v)
{
    Calls call;
    call("ReadLong", stream.ReadLong(v.l));
    call("ReadChar", stream.ReadChar(v.c));
    call("ReadShort", stream.ReadShort(v.s));
    call("ReadLongLong", stream.ReadLongLong(v.ll));
    call("ReadUChar", stream.ReadUChar(v.uc));
    call("ReadUShort", stream.ReadUShort(v.us));
    call("ReadULong", stream.ReadULong(v.ul));
    call("ReadULongLong", stream.ReadULongLong(v.ull));
    call("ReadFloat", stream.ReadFloat(v.f));
    call("ReadDouble", stream.ReadDouble(v.d));
    call("ReadBool", stream.ReadBool(v.b));
    return call.Failure();
}
