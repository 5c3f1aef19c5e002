/*
 * Reads and writes a stream of bytes held in a memory block that grows as data is written. Typed
 * values and strings go through Read and Write, or scan the block directly after StartRead, and
 * all share one position for both directions. The length counts the bytes of data, while the block
 * is usually larger because of its spare bytes. A read or seek that would pass the end fails and
 * leaves the position on the last byte of data.
 */
#include "Vorlik/Core/vCMemFile.h"

#include <algorithm>
#include <cstring>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/vCString.h"

namespace {

constexpr i32 kSpareBytes = 2048;

// Copies the two bytes out because a string may start at an odd position, where a direct u16 load
// would be misaligned.
u16 LoadUnit(const u8* p)
{
    u16 unit;
    memcpy(&unit, p, sizeof unit);
    return unit;
}

}

vCMemFile::vCMemFile()
    : vCTypedStream(eStreamMemory)
    , ownsBlock(1)
    , block(new CMemBlock(kSpareBytes, false))
{
}

// Works over the caller's block, whose whole size counts as data from the start. The destructor
// leaves that block alone, but writing past the end still resizes it.
vCMemFile::vCMemFile(CMemBlock* block_)
    : vCTypedStream(eStreamOverBlock)
    , length(block_ ? block_->count : 0)
    , ownsBlock(0)
    , block(block_)
{
}

vCMemFile::~vCMemFile()
{
    if (ownsBlock)
        delete block;
}

// A block resized outside the stream may have become shorter than the recorded length; clipping
// keeps later copies inside it.
void vCMemFile::ClipLength()
{
    if (length > block->count)
        length = block->count;
}

void vCMemFile::Park()
{
    // Without this floor an empty stream would park at -1 and the next write
    // would land before the block.
    position = length > 0 ? length - 1 : 0;
}

eResult vCMemFile::StartRead()
{
    // Tested before IsEOF, which also answers true without a block and would hide this error code.
    if (!HasBlock())
        return eInvalidFile;
    if (IsEOF())
        return eFileIOError;
    ClipLength();
    return eSuccess;
}

// Checks that the bytes fit before the end, and parks the position if they don't. With length 10
// and position 8, asking for 4 fails and leaves the position at 9.
bool vCMemFile::Holds(i64 bytes)
{
    if (position + bytes <= length)
        return true;
    Park();
    return false;
}

eResult vCMemFile::Read(void* buffer, i32 bytes, i32* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (bytes < 0 || (!buffer && bytes > 0))
        return eBadParameter;
    // Even a read of zero bytes fails at the end of the data.
    eResult result = StartRead();
    if (result != eSuccess)
        return result;
    if (!Holds(bytes))
        return eFileIOError;
    if (bytes > 0)
        memcpy(buffer, block->data + position, size_t(bytes));
    position += bytes;
    if (bytesRead)
        *bytesRead = bytes;
    return eSuccess;
}

// Reads into a local first, so a failed read leaves the caller's value unchanged.
template<typename T>
eResult vCMemFile::ReadValue(T& value)
{
    // Read checks the block and the end, with the same codes.
    T read;
    eResult result = Read(&read, i32(sizeof(T)));
    if (result == eSuccess)
        value = read;
    return result;
}

eResult vCMemFile::ExtendSize(i32 bytes)
{
    if (!HasBlock() || bytes < 0)
        return eBadParameter;
    ClipLength();
    i64 newLength = length + bytes;
    // Equality also grows the block, so it stays at least one byte longer than the data after an
    // extension.
    if (newLength >= block->count) {
        // At least half as large again: a stream written in pieces is then
        // copied a few times in all, not once per piece. When that much
        // cannot be had, the length and its spare bytes are enough.
        i64 needed = newLength + kSpareBytes;
        // A full block of 2048 bytes extended by 100 needs 2148 + 2048 = 4196, more than half
        // again (3072), so it gets 4196. At 100000 bytes the half-again size wins.
        i64 grown = std::min<i64>(std::max<i64>(needed, i64(block->count) + block->count / 2), 0x7FFFFFFF);
        if (needed > 0x7FFFFFFF)
            return eOutOfMemory;
        if (!block->SetSize(i32(grown), false) && !block->SetSize(i32(needed), false))
            return eOutOfMemory;
        block->data[block->count - 1] = 0;
    }
    length = newLength;
    return eSuccess;
}

eResult vCMemFile::Write(const void* buffer, i32 bytes)
{
    if (bytes < 0 || (!buffer && bytes > 0))
        return eBadParameter;
    if (!HasBlock())
        return WriteWithoutBlock();
    // Only the part past the end extends the stream: with length 10 and position 8, writing 5
    // bytes adds 3 and overwrites 2. A write that ends earlier never shortens the data.
    if (position + bytes > length) {
        i64 more = position + bytes - length;
        if (more > 0x7FFFFFFF)
            return eOutOfMemory;
        eResult result = ExtendSize(i32(more));
        if (result != eSuccess)
            return result;
    }
    // The block's data pointer is taken after ExtendSize, since growing may have moved the bytes.
    if (bytes > 0)
        memcpy(block->data + position, buffer, size_t(bytes));
    position += bytes;
    return eSuccess;
}

template<typename T>
eResult vCMemFile::WriteValue(T value)
{
    if (!HasBlock())
        return WriteWithoutBlock();
    return Write(&value, i32(sizeof(T)));
}

eResult vCMemFile::WriteString8(const vCString& text, bool newline)
{
    if (!HasBlock())
        return WriteWithoutBlock();
    vCString line(text);
    if (newline) {
        const u16 ends[3] = { 0x0A, 0x0D, 0 };
        line += ends;
    }
    const char* converted = line.GetCString();
    // The terminating NUL is written too; ReadString8 finds the end of the text by it.
    return Write(converted, i32(strlen(converted)) + 1);
}

eResult vCMemFile::WriteString(const vCString& text, bool newline)
{
    if (narrowText)
        return WriteString8(text, newline);
    if (!HasBlock())
        return WriteWithoutBlock();
    // Counted in 64 bits so that doubling cannot overflow before the check. Two characters with a
    // newline make 5 units, or 10 bytes.
    i64 units = i64(text.length) + (newline ? 2 : 0) + 1;
    if (units * 2 > 0x7FFFFFFF)
        return eBadParameter;
    u16* line = static_cast<u16*>(MemHookAllocArray(u64(units), sizeof(u16)));
    if (!line)
        return eOutOfMemory;
    i64 n = 0;
    for (i32 i = 0; i < text.length; ++i)
        line[n++] = text.chars[i];
    if (newline) {
        line[n++] = 0x0A;
        line[n++] = 0x0D;
    }
    line[n++] = 0;
    // The text, line end and NUL go out in a single write, so a failure to grow leaves no partial
    // string in the stream.
    eResult result = Write(line, i32(n * 2));
    MemHookFree(line);
    return result;
}

eResult vCMemFile::ReadString8(vCString& text)
{
    eResult result = StartRead();
    if (result != eSuccess)
        return result;
    const u8* start = block->data + position;
    i64 available = length - position;
    i64 n = 0;
    while (n < available && start[n])
        ++n;
    if (n > 0x7FFFFFFF / 3)
        return eOutOfMemory;
    // The text is set before the end check below, so a text without a NUL is delivered even though
    // the call then fails.
    result = text.SetFromText(reinterpret_cast<const char*>(start), i32(n));
    if (result != eSuccess)
        return result;
    // Past the NUL; a text that runs to the end of the data has none.
    if (!Holds(n + 1))
        return eFileIOError;
    position += n + 1;
    return eSuccess;
}

eResult vCMemFile::ReadString(vCString& text)
{
    if (narrowText)
        return ReadString8(text);
    eResult result = StartRead();
    if (result != eSuccess)
        return result;
    const u8* start = block->data + position;
    // Rounded down, so an odd last byte is never read as half a unit.
    i64 available = (length - position) / 2;
    i64 n = 0;
    while (n < available && LoadUnit(start + 2 * n))
        ++n;
    if (n >= 0x7FFFFFF0 - 32)
        return eOutOfMemory;
    result = text.SetBufferSize(i32(n) + 1);
    if (result != eSuccess)
        return result;
    if (n > 0)
        memcpy(text.chars, start, size_t(n) * 2);
    if (!Holds(2 * (n + 1)))
        return eFileIOError;
    // Steps over the text and its NUL: 3 units move the position by 8 bytes.
    position += 2 * (n + 1);
    return eSuccess;
}

// Takes two units per turn and counts those before the terminator in examined, from which the
// final position is computed. A line ends at 0x0D or NUL.
eResult vCMemFile::ReadLine(vCString& text)
{
    if (narrowText)
        return ReadString8(text);
    if (!HasBlock())
        return eInvalidFile;
    if (IsEOF())
        return eFileIOError;
    i64 start = position;
    text.SetBufferSize(1);
    i64 examined = 0;
    for (;;) {
        u8 pair[4];
        eResult result = Read(pair, 4);
        if (result != eSuccess)
            return result;
        for (i32 i = 0; i < 2; ++i) {
            u16 raw = LoadUnit(pair + 2 * i);
            // A byte order mark sets the order for the units after it and is counted but not
            // stored. The setting outlasts this call.
            if (i == 0 && raw == kSwappedByteOrderMark) {
                swapBytes = 1;
                ++examined;
                continue;
            }
            if (i == 0 && raw == kByteOrderMark) {
                swapBytes = 0;
                ++examined;
                continue;
            }
            u16 unit = TakeTextUnit(raw, swapBytes);
            // After a 0x0D 0x0A pair the previous call stopped behind the 0x0D, so the 0x0A comes
            // first here and is dropped.
            if (i == 0 && unit == 0x0A) {
                ++examined;
                continue;
            }
            if (unit == 0x0D || unit == 0) {
                // The pair may reach beyond the terminator, so the position is set again: "abc"
                // and 0x0D from 0 give 2 * 3 + 2 = 8.
                Seek(start + 2 * examined + 2);
                return eSuccess;
            }
            text += unit;
            ++examined;
        }
        if (IsEOF()) {
            // Without a terminator this target lies past the end, so Seek parks on the last byte;
            // its error is ignored because the line is complete.
            Seek(start + 2 * examined + 2);
            return eSuccess;
        }
    }
}

eResult vCMemFile::SeekToStart()
{
    if (!HasBlock())
        return eInvalidFile;
    position = 0;
    return eSuccess;
}

eResult vCMemFile::SeekToEnd()
{
    position = length;
    return eSuccess;
}

eResult vCMemFile::GetPosition32(i32& value)
{
    if (!HasBlock())
        return eInvalidFile;
    value = i32(u32(u64(position)));
    return eSuccess;
}

eResult vCMemFile::GetPosition64(i64& value)
{
    if (!HasBlock())
        return eInvalidFile;
    value = position;
    return eSuccess;
}

i64 vCMemFile::GetPosition()
{
    return position;
}

eResult vCMemFile::Seek(i64 newPosition)
{
    if (newPosition < 0 || !HasBlock())
        return eBadParameter;
    ClipLength();
    // The end itself is a valid position, where the next write appends. With length 10, Seek(10)
    // succeeds, while Seek(11) fails and leaves the position at 9.
    if (newPosition > length) {
        Park();
        return eFileIOError;
    }
    position = newPosition;
    return eSuccess;
}

bool vCMemFile::IsEOF()
{
    if (!HasBlock())
        return true;
    return position > length - 1;
}

i64 vCMemFile::GetLength()
{
    return GetDataSize();
}

i64 vCMemFile::GetDataSize()
{
    return length;
}

// The bodies of ReadValue and WriteValue are visible only in this source, so the typed layer is
// instantiated here.
template class vCTypedStream<vCMemFile>;
