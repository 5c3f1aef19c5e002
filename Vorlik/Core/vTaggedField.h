#pragma once

#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/CFloatRect.h"
#include "Vorlik/Core/CFloatVector3.h"
#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

class vCStream;
class vCString;

// The record the program's own files are built from: a 32-bit tag, the
// payload's length as a 64-bit count, then the payload; the next field
// starts right after it. Each format picks its tags.
struct vTaggedField {
    u32 tag { 0 };
    i64 length { 0 };
};

constexpr i64 kTaggedFieldHeaderBytes = 12;

// Each writer puts the tag (WriteLong), the length (WriteLongLong) and the
// payload through the stream's typed writes, and stops at the first write
// that fails, answering its code. A null stream answers 6 and writes nothing.
eResult WriteTaggedFloat(vCStream* stream, u32 tag, f32 value);
eResult WriteTaggedDouble(vCStream* stream, u32 tag, f64 value);
eResult WriteTaggedChar(vCStream* stream, u32 tag, char value);
eResult WriteTaggedLong(vCStream* stream, u32 tag, i32 value);
eResult WriteTaggedLongLong(vCStream* stream, u32 tag, i64 value);
eResult WriteTaggedUChar(vCStream* stream, u32 tag, u8 value);
eResult WriteTaggedULong(vCStream* stream, u32 tag, u32 value);
eResult WriteTaggedULongLong(vCStream* stream, u32 tag, u64 value);
// x, y.
eResult WriteTaggedIntPoint(vCStream* stream, u32 tag, const CIntPoint& point);
eResult WriteTaggedFloatPoint(vCStream* stream, u32 tag, const CFloatPoint& point);
// x, y, z.
eResult WriteTaggedFloatVector3(vCStream* stream, u32 tag, const CFloatVector3& vector);
// Written top, left, bottom, right.
eResult WriteTaggedIntRect(vCStream* stream, u32 tag, const CIntRect& rect);
eResult WriteTaggedFloatRect(vCStream* stream, u32 tag, const CFloatRect& rect);
// The bytes as they stand; 6 also without data (a negative count too).
eResult WriteTaggedBytes(vCStream* stream, u32 tag, const void* data, i32 bytes);
// The text through WriteString with its line end. The declared length is
// the number of payload bytes the stream actually took: 2n + 4 on a file
// (n + 2 in narrow mode), less when the 8-bit conversion stops early, and
// the NUL terminator included on a memory stream, so a reader that steps
// over the field by its length always lands on the next one.
eResult WriteTaggedString(vCStream* stream, u32 tag, const vCString& text);

// Reads the 4-byte tag a chunk starts with (ReadULong): 6 on a null stream or
// when the tag is not `expected`, the read's code when it fails.
eResult ReadChunkTag(vCStream* stream, u32 expected);
