/*
 * Keeps a single descriptor and its own byte position, and reads and writes with pread and pwrite
 * at that position, so the descriptor's own offset plays no part. Create or Open must succeed
 * before reads, writes and seeks work; on a closed stream they return eInvalidFile. The text calls
 * are built on the binary ones and share the same position. Values and writes move the position
 * only when whole, while a plain Read keeps what it got. CDVXUndoManager seeks before each record
 * access and reads lastError's kind of failure through the results returned here.
 */
#include "Document/Undo/CUndoPageFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/MemHooks.h"

namespace {

// Bounds the loop in Create, which goes round again only when the name is already taken.
constexpr i32 kNameTries = 16;
constexpr i32 kRandomLetters = 12;
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool RandomSuffix(char* out)
{
    u8 bytes[kRandomLetters];
    // A short answer counts as failure too, so no letter is ever taken from an unfilled byte.
    if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
        return false;
    // sizeof counts the closing zero of kLetters, hence the - 1: the remainder runs 0 to 61, so a
    // byte of 64 gives index 2, 'C'.
    for (i32 i = 0; i < kRandomLetters; ++i)
        out[i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
    out[kRandomLetters] = 0;
    return true;
}

}

// ReadValue and WriteValue are templates with their bodies only in this file, so the base that
// reaches them as a friend is instantiated here.
template class vCTypedStream<CUndoPageFile>;

CUndoPageFile::CUndoPageFile()
    : vCTypedStream(eStreamFile)
{
}

CUndoPageFile::~CUndoPageFile()
{
    Close();
}

// The file open before is closed first, whatever follows, unlike in Open. `name` is set only on
// success and holds the leaf without the folder; the manager joins the two again when it reopens
// the page.
eResult CUndoPageFile::Create(const vCString& folder, vCString& name)
{
    Close();
    char* base = folder.NewUtf8();
    if (!base)
        return eOutOfMemory;
    eResult result = eFileIOError;
    for (i32 attempt = 0; attempt < kNameTries; ++attempt) {
        char suffix[kRandomLetters + 1];
        if (!RandomSuffix(suffix))
            break;
        char leaf[64];
        snprintf(leaf, sizeof leaf, "VLU%s.tmp", suffix);
        size_t length = strlen(base) + strlen(leaf) + 1;
        char* path = static_cast<char*>(MemHookAlloc(length));
        if (!path) {
            result = eOutOfMemory;
            break;
        }
        snprintf(path, length, "%s%s", base, leaf);
        int made = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        // Kept at once, since freeing the path may change errno before it is looked at.
        int error = errno;
        MemHookFree(path);
        if (made >= 0) {
            fd = made;
            position = 0;
            name.SetFromUtf8(leaf);
            result = eSuccess;
            break;
        }
        // Only a taken name is worth another try; a full disk or a missing folder would refuse the
        // next name as well.
        if (error != EEXIST) {
            lastError = error;
            break;
        }
    }
    MemHookFree(base);
    return result;
}

eResult CUndoPageFile::Open(const vCString& path)
{
    char* text = path.NewUtf8();
    if (!text)
        return eOutOfMemory;
    eResult result = Open(text);
    MemHookFree(text);
    return result;
}

eResult CUndoPageFile::Open(const char* path)
{
    const int opened = open(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (opened < 0) {
        lastError = errno;
        // Memory is told apart because the manager then keeps its place for another try, while
        // other failures make it give up the step.
        return lastError == ENOMEM ? eOutOfMemory : eFileIOError;
    }
    Close();
    fd = opened;
    position = 0;
    return eSuccess;
}

void CUndoPageFile::Close()
{
    if (fd >= 0)
        close(fd);
    fd = -1;
    position = 0;
}

// The position may be left past the new end, so a caller that goes on writing seeks first, as
// CutBack does.
eResult CUndoPageFile::Truncate(i64 length)
{
    if (fd < 0)
        return eInvalidFile;
    if (ftruncate(fd, off_t(length)) == 0)
        return eSuccess;
    lastError = errno;
    return eFileIOError;
}

// All or nothing for the position: at the end of the file or on an error it stays, though part of
// the buffer may be filled.
bool CUndoPageFile::ReadExactly(void* buffer, i64 bytes)
{
    u8* out = static_cast<u8*>(buffer);
    i64 done = 0;
    while (done < bytes) {
        ssize_t got = pread(fd, out + done, size_t(bytes - done), off_t(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += got;
    }
    position += done;
    return true;
}

// When a later part is refused, the parts already taken stay in the file while the position does
// not move; the owner cuts them off with Truncate.
bool CUndoPageFile::WriteExactly(const void* buffer, i64 bytes)
{
    const u8* in = static_cast<const u8*>(buffer);
    i64 done = 0;
    while (done < bytes) {
        ssize_t wrote = pwrite(fd, in + done, size_t(bytes - done), off_t(position + done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            // A write that takes nothing without saying why: the disk is full.
            lastError = wrote < 0 ? errno : ENOSPC;
            return false;
        }
        done += wrote;
    }
    position += done;
    return true;
}

template<typename T>
eResult CUndoPageFile::ReadValue(T& value)
{
    if (fd < 0)
        return eInvalidFile;
    T read;
    i64 start = position;
    if (!ReadExactly(&read, sizeof read)) {
        position = start;
        return eFileIOError;
    }
    value = read;
    return eSuccess;
}

template<typename T>
eResult CUndoPageFile::WriteValue(T value)
{
    if (fd < 0)
        return eInvalidFile;
    return WriteExactly(&value, sizeof value) ? eSuccess : eFileIOError;
}

// A short read still counts: asked for 10 bytes with 4 left, it fills 4, moves the position by 4,
// sets bytesRead to 4 and returns eFileIOError.
eResult CUndoPageFile::Read(void* buffer, i32 bytes, i32* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (bytes < 0 || (!buffer && bytes > 0))
        return eBadParameter;
    if (fd < 0)
        return eInvalidFile;
    i64 start = position;
    u8* out = static_cast<u8*>(buffer);
    i64 done = 0;
    while (done < bytes) {
        ssize_t got = pread(fd, out + done, size_t(bytes - done), off_t(start + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    position = start + done;
    if (bytesRead)
        *bytesRead = i32(done);
    return done == bytes ? eSuccess : eFileIOError;
}

eResult CUndoPageFile::Write(const void* buffer, i32 bytes)
{
    if (bytes < 0 || (!buffer && bytes > 0))
        return eBadParameter;
    if (fd < 0)
        return eInvalidFile;
    return WriteExactly(buffer, bytes) ? eSuccess : eFileIOError;
}

// Fails only when not one unit could be read, leaving `text` as it was. A last line without an end
// is returned as it stands, and an empty line is a success.
eResult CUndoPageFile::ReadUnits(vCString& text, bool crOnly)
{
    vCString line;
    bool any = false;
    while (true) {
        u16 unit = 0;
        if (ReadValue(unit) != eSuccess)
            break;
        any = true;
        unit = TakeTextUnit(unit, swapBytes);
        if (unit == 0x000D || (!crOnly && unit == 0x000A)) {
            // LF CR and CR LF end one line.
            u16 next = 0;
            // The unit after the end is read to see whether it completes a pair; if not, the
            // position goes back to it. In CR CR the second CR is thus left to end a line of its
            // own.
            i64 mark = position;
            if (!crOnly && ReadValue(next) == eSuccess) {
                next = TakeTextUnit(next, swapBytes);
                if (!((unit == 0x000A && next == 0x000D) || (unit == 0x000D && next == 0x000A)))
                    position = mark;
            }
            if (!crOnly)
                line += u16(0x000A);
            break;
        }
        line += unit;
    }
    if (!any)
        return eFileIOError;
    text = line;
    return eSuccess;
}

eResult CUndoPageFile::ReadString(vCString& text)
{
    return ReadUnits(text, false);
}

eResult CUndoPageFile::ReadLine(vCString& text)
{
    return ReadUnits(text, true);
}

eResult CUndoPageFile::ReadString8(vCString& text)
{
    CMemBlockT<char> bytes { 4096 };
    if (!bytes.data)
        return eOutOfMemory;
    i32 n = 0;
    // One byte is held back from the block's count; a longer line comes in pieces, the next call
    // going on where this one stopped.
    while (n < bytes.count - 1) {
        char c = 0;
        if (ReadValue(c) != eSuccess)
            break;
        bytes.data[n++] = c;
        if (c == '\n' || c == '\r')
            break;
    }
    if (n == 0)
        return eFileIOError;
    return text.SetFromText(bytes.data, n);
}

eResult CUndoPageFile::WriteString8(const vCString& text, bool newline)
{
    const char* bytes = text.GetCString();
    // At most 4095 bytes of the converted text are written, the line end not counted.
    eResult result = Write(bytes, i32(strnlen(bytes, 4095)));
    if (result == eSuccess && newline)
        result = Write("\n\r", 2);
    return result;
}

eResult CUndoPageFile::WriteString(const vCString& text, bool newline)
{
    eResult result = text.length > 0 ? Write(text.chars, text.length * 2) : eSuccess;
    const u16 end[2] = { 0x000A, 0x000D };
    if (result == eSuccess && newline)
        result = Write(end, sizeof end);
    return result;
}

eResult CUndoPageFile::SeekToStart()
{
    return Seek(0);
}

eResult CUndoPageFile::SeekToEnd()
{
    return Seek(GetLength());
}

eResult CUndoPageFile::GetPosition32(i32& value)
{
    // Just the low 32 bits: position 4294967301 comes out as 5. GetPosition64 gives it whole.
    value = i32(u32(u64(position)));
    return fd >= 0 ? eSuccess : eInvalidFile;
}

eResult CUndoPageFile::GetPosition64(i64& value)
{
    value = position;
    return fd >= 0 ? eSuccess : eInvalidFile;
}

eResult CUndoPageFile::Seek(i64 newPosition)
{
    if (fd < 0)
        return eInvalidFile;
    if (newPosition < 0)
        return eFileIOError;
    i64 length = GetLength();
    // Seeking to the length itself is allowed, which is how a page is appended to. With 100 bytes,
    // Seek(120) fails and leaves the position at 100, so a write cannot open a gap.
    if (newPosition > length) {
        position = length;
        return eFileIOError;
    }
    position = newPosition;
    return eSuccess;
}

bool CUndoPageFile::IsEOF()
{
    return fd < 0 || position >= GetLength();
}

i64 CUndoPageFile::GetLength()
{
    // Asked of the system each time, so it follows every write and cut; 0 also stands for a closed
    // file or a failed query.
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0)
        return 0;
    return i64(info.st_size);
}
