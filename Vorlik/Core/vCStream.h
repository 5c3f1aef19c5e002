#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCBaseObject.h"

class vCString;

// The toolkit's byte stream. Every reader and writer of the program's own
// data works against it. Values travel in the host byte order (little-endian
// here), so every file written through a stream holds little-endian values;
// only 16-bit text reads follow a byte-swapped byte-order mark. A "long" is
// 32 bits and a boolean a 32-bit word.
//
// Typed reads answer 16 and leave the value untouched when fewer bytes than
// its width remain. A raw Read may fill less than asked (the file stream
// keeps what it found); `bytesRead`, when given, receives how many bytes were
// stored.
//
// Two implementations: vCFile over a file (text is line-oriented, no
// terminator is written) and vCMemFile over memory (text is NUL-terminated).
class vCStream : public vCBaseObject {
public:
    enum eStreamKind : i32 {
        eStreamOverBlock = 0,
        eStreamFile = 1,
        eStreamMemory = 2,
    };

    explicit vCStream(i32 kind_)
        : kind(kind_)
    {
    }
    virtual ~vCStream() = default;
    vCStream(const vCStream&) = delete;
    vCStream& operator=(const vCStream&) = delete;

    // The typed operations keep this order (Long, Char, Short, LongLong,
    // UChar, UShort, ULong, ULongLong, Float, Double, Bool) in every stream.
    virtual eResult ReadLong(i32& value) = 0;
    virtual eResult ReadChar(char& value) = 0;
    virtual eResult ReadShort(i16& value) = 0;
    virtual eResult ReadLongLong(i64& value) = 0;
    virtual eResult ReadUChar(u8& value) = 0;
    virtual eResult ReadUShort(u16& value) = 0;
    virtual eResult ReadULong(u32& value) = 0;
    virtual eResult ReadULongLong(u64& value) = 0;
    virtual eResult ReadFloat(f32& value) = 0;
    virtual eResult ReadDouble(f64& value) = 0;
    virtual eResult ReadBool(u32& value) = 0;
    // One line of 8-bit Mac OS Roman text.
    virtual eResult ReadString8(vCString& text) = 0;
    // One line of 16-bit text.
    virtual eResult ReadString(vCString& text) = 0;
    // One 16-bit line ended by CR.
    virtual eResult ReadLine(vCString& text) = 0;
    // A negative count answers 6.
    virtual eResult Read(void* buffer, i32 bytes, i32* bytesRead = nullptr) = 0;

    virtual eResult WriteLong(i32 value) = 0;
    virtual eResult WriteChar(char value) = 0;
    virtual eResult WriteShort(i16 value) = 0;
    virtual eResult WriteLongLong(i64 value) = 0;
    virtual eResult WriteUChar(u8 value) = 0;
    virtual eResult WriteUShort(u16 value) = 0;
    virtual eResult WriteULong(u32 value) = 0;
    virtual eResult WriteULongLong(u64 value) = 0;
    virtual eResult WriteFloat(f32 value) = 0;
    virtual eResult WriteDouble(f64 value) = 0;
    virtual eResult WriteBool(u32 value) = 0;
    // The text as Mac OS Roman (at most 4095 bytes), then LF CR when
    // `newline` is set.
    virtual eResult WriteString8(const vCString& text, bool newline) = 0;
    // The 16-bit units, then LF CR when `newline` is set.
    virtual eResult WriteString(const vCString& text, bool newline) = 0;
    // A negative count answers 6.
    virtual eResult Write(const void* buffer, i32 bytes) = 0;

    // The byte-order mark FF FE.
    virtual eResult WriteBOM() { return WriteUShort(0xFEFF); }
    virtual eResult SeekToStart() = 0;
    virtual eResult SeekToEnd() = 0;
    virtual eResult GetPosition32(i32& position) = 0;
    virtual eResult GetPosition64(i64& position) = 0;
    // The position itself (not a code).
    virtual i64 GetPosition() = 0;
    virtual eResult Seek(i64 position) = 0;
    virtual bool IsEOF() = 0;
    // The length in bytes (not a code).
    virtual i64 GetLength() = 0;
    // While set, the 16-bit text operations hand over to the 8-bit ones.
    virtual void SetNarrowText(bool narrow) { narrowText = narrow ? 1 : 0; }

    // 1 a file stream, 2 a memory stream with its own block, 0 a memory
    // stream over a borrowed block.
    i32 kind { eStreamFile };
    // Set by a 16-bit text read that meets 0xFFFE, cleared by one that meets
    // 0xFEFF; while set, those reads swap the bytes of units up to 0xFEFE.
    u32 swapBytes { 0 };
    u32 narrowText { 0 };
};

// The byte-order mark as a 16-bit unit, and as it reads with swapped bytes.
constexpr u16 kByteOrderMark = 0xFEFF;
constexpr u16 kSwappedByteOrderMark = 0xFFFE;

// A unit as a 16-bit text read takes it: swapped while the stream swaps,
// except the units 0xFEFF to 0xFFFF.
inline u16 TakeTextUnit(u16 unit, u32 swapBytes)
{
    if (swapBytes && unit <= 0xFEFE)
        return u16((unit >> 8) | (unit << 8));
    return unit;
}
