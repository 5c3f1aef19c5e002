/*
 * A buffered stream over a POSIX file descriptor. One buffer holds either bytes read ahead or
 * bytes waiting to be written, and bufferDirty tells which; RawRead and RawWrite change it from
 * one use to the other. Both work with pread and pwrite at `position`, so the descriptor's own
 * offset plays no part and a seek is only an assignment. The text readers fetch whole chunks and
 * then set `position` back to just after the line they return. `length` counts pending bytes as
 * well, so it can be ahead of the file until Flush has run.
 */
#include "Vorlik/FileIO/vCFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Vorlik/Core/MacRoman.h"
#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vFileFailureWatch.h"
#include "Vorlik/FileIO/vFinderInfo.h"
#include "Vorlik/FileIO/vPathText.h"

namespace {

constexpr i32 kBufferBytes = 64 * 1024;
// A read at least this long, of bytes the buffer does not hold, goes
// straight into the caller's memory: passing it through the buffer would
// copy every byte twice for the same one system call. Shorter reads (typed
// values, the text readers' chunks) still fill the buffer for the reads
// after them.
constexpr i64 kDirectReadBytes = 8 * 1024;
constexpr i32 kString8Chunk = 1024;
constexpr i32 kStringChunk = 2048;
constexpr i32 kLineChunk = 4096;
constexpr u16 kLF = 0x0A;
constexpr u16 kCR = 0x0D;

u16 LoadUnit(const u8* p)
{
    // Copied bytewise because the chunk pointer need not be aligned for a 16-bit load.
    u16 unit;
    memcpy(&unit, p, sizeof unit);
    return unit;
}

bool IsLineEnd(u16 unit)
{
    return unit == kLF || unit == kCR;
}

// The other byte of a two-byte line end: LF CR or CR LF.
bool IsPairedEnd(u16 first, u16 second)
{
    return (first == kLF && second == kCR) || (first == kCR && second == kLF);
}

// Errors that say the path cannot be opened as a file. OpenKernelPath answers eInvalidFile for
// them and eFileIOError for others, such as EACCES.
bool IsBadNameError(int error)
{
    return error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP || error == EINVAL || error == EISDIR
        || error == ENXIO || error == ENODEV;
}

}

vCFile::vCFile()
    : vCTypedStream(eStreamFile)
{
}

vCFile::~vCFile()
{
    if (IsOpen()) {
        // A destructor cannot report a failed flush, so a caller who needs to know that the last
        // bytes were written calls Close first.
        Flush();
        close(forkRefNum);
        forkRefNum = -1;
    }
    if (buffer)
        MemHookFree(buffer);
}

void vCFile::ResetState()
{
    // The buffer's memory is kept for the next file, and forkRefNum is left to the caller, who
    // must set it separately.
    position = 0;
    length = 0;
    bufferStart = 0;
    bufferLength = 0;
    bufferDirty = false;
}

eResult vCFile::Open(const vCFPath* path, i32 mode)
{
    if (!path || !path->IsValid())
        return eBadParameter;
    if (mode < 0 || mode > 3) {
        ReportError(eBadParameter, "Unknown Access state passed to vCFile.");
        mode = 0;
    }
    // Works on a local reference because the caller's path is const; if the file is created, the
    // resolved path goes into this copy only.
    vCFRef ref(path->GetFullPath());
    // An application-relative path that would leave its base has no full
    // path at all.
    if (!ref.IsValid())
        return eBadParameter;
    // The reference was built from text alone and has no codes yet. The file type is needed when a
    // new file gets its stored info.
    ref.fileType = path->fileType;
    ref.creator = path->creator;
    return OpenKernelPath(ref, mode, true);
}

eResult vCFile::Open(vCFRef* ref, i32 mode)
{
    if (!ref || !ref->IsValid())
        return eBadParameter;
    if (mode < 0 || mode > 3)
        mode = 0;
    // The caller's own reference is passed on, so creating the file can replace its path with the
    // resolved one. With false, a failed truncation leaves the descriptor open, and Close must
    // still be called.
    return OpenKernelPath(*ref, mode, false);
}

eResult vCFile::OpenKernelPath(vCFRef& ref, i32 mode, bool closeOnTruncateFailure)
{
    if (IsOpen())
        Close();
    if (IsOpen()) {
        // The pending bytes could not be written; drop the old file anyway,
        // as a new Open always does.
        close(forkRefNum);
        forkRefNum = -1;
    }
    ResetState();
    if (!buffer) {
        // A failed allocation does not stop the open: with a capacity of 0, RawRead and RawWrite
        // pass every request straight to the kernel.
        buffer = static_cast<u8*>(MemHookAlloc(kBufferBytes));
        bufferCapacity = buffer ? kBufferBytes : 0;
    }

    vCString full = ref.GetFullPath();
    char* kernel = NewKernelPath(full);
    if (!kernel)
        return eInvalidFile;

    // Mode 0 reads and writes, 1 only reads, and 2 and 3 only write. Modes 0 and 2 may create a
    // missing file, and mode 2 also empties an existing one, so 3 writes into an existing file and
    // keeps its content.
    static const int kAccess[4] = { O_RDWR, O_RDONLY, O_WRONLY, O_WRONLY };
    // Non-blocking only while opening, so a pipe or device never hangs us;
    // anything but a plain file is refused below.
    int flags = kAccess[mode] | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = open(kernel, flags);
    bool created = false;
    if (fd < 0 && errno == ENOENT && (mode == 0 || mode == 2)) {
        // Only a file whose folder exists is created; the folder itself is
        // never made here.
        vCString folder = ref.GetFolderPath();
        char* folderKernel = NewKernelPath(folder);
        struct stat info;
        bool folderExists = folderKernel && stat(folderKernel, &info) == 0 && S_ISDIR(info.st_mode);
        if (folderKernel)
            MemHookFree(folderKernel);
        if (folderExists) {
            // O_EXCL makes `created` true only when this call made the file. If another process
            // made it in between, the open fails with EEXIST and the file is opened as an existing
            // one.
            fd = open(kernel, flags | O_CREAT | O_EXCL, 0666);
            if (fd >= 0)
                created = true;
            else if (errno == EEXIST)
                fd = open(kernel, flags);
        }
        if (fd < 0) {
            NoteFileFailure(folderExists ? errno : ENOENT);
            MemHookFree(kernel);
            return eInvalidFile;
        }
    }
    if (fd < 0) {
        // Saved at once, since the calls that follow may change errno.
        int error = errno;
        NoteFileFailure(error);
        MemHookFree(kernel);
        return error == ENOENT || IsBadNameError(error) ? eInvalidFile : eFileIOError;
    }

    struct stat info;
    // Asks the descriptor and not the path, so the answer is about the very file that was opened
    // even if the name has been replaced since.
    bool statted = fstat(fd, &info) == 0;
    if (!statted || !S_ISREG(info.st_mode)) {
        // A folder is what the kernel refuses to write as a file.
        NoteFileFailure(!statted ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0);
        close(fd);
        MemHookFree(kernel);
        return eInvalidFile;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    forkRefNum = fd;
    length = i64(info.st_size);

    if (created) {
        StoreNewFileInfo(fd, ref.fileType);
        FSRef made;
        // The reference can be resolved only now that the file exists; `ref` then takes over the
        // resolved path.
        if (PathToFSRef(full, &made) == 0)
            ref.SetFromFSRef(&made);
    }
    MemHookFree(kernel);

    if (mode == 2) {
        // Truncating here and not with O_TRUNC means that nothing is cut before the file has
        // passed the plain-file check.
        if (ftruncate(fd, 0) != 0) {
            NoteFileFailure(errno);
            if (closeOnTruncateFailure) {
                close(fd);
                forkRefNum = -1;
            }
            return eInvalidFile;
        }
        // The size taken from fstat above was that of the old content.
        length = 0;
    }
    return eSuccess;
}

eResult vCFile::Flush()
{
    // A buffer that is not dirty holds bytes read ahead, which must not be written back.
    if (!IsOpen() || !bufferDirty)
        return eSuccess;
    i32 done = 0;
    while (done < bufferLength) {
        // pwrite may take only part of the bytes. With bufferStart 100 and 10 bytes pending, a
        // first write of 4 is followed by one of 6 bytes at offset 104.
        ssize_t wrote = pwrite(forkRefNum, buffer + done, size_t(bufferLength - done), bufferStart + done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            NoteFileFailure(wrote < 0 ? errno : 0);
            // The refused bytes are dropped, as an unbuffered write would
            // have lost them: kept, they would land at some later flush,
            // after the caller was told they had failed. The length is the
            // file's again.
            bufferDirty = false;
            bufferLength = 0;
            // Has to follow the clearing of bufferDirty, because RefreshLength does nothing while
            // bytes are pending.
            RefreshLength();
            return eFileIOError;
        }
        done += i32(wrote);
    }
    bufferDirty = false;
    bufferLength = 0;
    return eSuccess;
}

eResult vCFile::Sync()
{
    if (!IsOpen())
        return eInvalidFile;
    if (Flush() != eSuccess)
        return eFileIOError;
    // Flush only hands the bytes to the kernel; fdatasync waits until they have reached the
    // storage device.
    if (fdatasync(forkRefNum) == 0)
        return eSuccess;
    NoteFileFailure(errno);
    return eFileIOError;
}

// Takes over a descriptor opened elsewhere; on success Close or the destructor will close it. On
// eInvalidFile the descriptor stays the caller's, though the file open before has already been
// given up. Reading starts at 0, whatever offset the descriptor had.
eResult vCFile::Adopt(i32 fd)
{
    if (IsOpen())
        Close();
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return eInvalidFile;
    ResetState();
    if (!buffer) {
        buffer = static_cast<u8*>(MemHookAlloc(kBufferBytes));
        bufferCapacity = buffer ? kBufferBytes : 0;
    }
    forkRefNum = fd;
    length = i64(info.st_size);
    return eSuccess;
}

eResult vCFile::Release()
{
    // The descriptor is given up without being closed, even if the flush fails. It is not
    // returned, so the caller must already know it and close it.
    eResult result = Flush();
    forkRefNum = -1;
    ResetState();
    return result;
}

eResult vCFile::Close()
{
    if (!IsOpen())
        return eSuccess;
    // After a failed flush the file stays open, but Flush has dropped the pending bytes, so a
    // second Close can go through.
    if (Flush() != eSuccess)
        return eFileCloseError;
    int fd = forkRefNum;
    forkRefNum = -1;
    ResetState();
    // The descriptor is released even when close reports an error; the
    // error still means the data may not have reached the file.
    if (close(fd) == 0)
        return eSuccess;
    NoteFileFailure(errno);
    return eFileCloseError;
}

void vCFile::RefreshLength()
{
    // With pending writes the file's size is behind the stream's: 100 bytes in the file and 20
    // appended in the buffer make length 120, which fstat would set back to 100.
    if (!IsOpen() || bufferDirty)
        return;
    struct stat info;
    if (fstat(forkRefNum, &info) == 0)
        length = i64(info.st_size);
}

// Reads from `position` until the request is met or the data ends. Reaching the end is not a
// failure: the result is true and *got is smaller than asked, so callers that need a full count
// must compare it. After a failure *got still tells how much was delivered.
bool vCFile::RawRead(void* destination, i64 bytes, i64* got)
{
    *got = 0;
    // The buffer is about to serve reading, and the read must see what was just written, so
    // pending bytes go to the file first.
    if (bufferDirty && Flush() != eSuccess)
        return false;
    u8* out = static_cast<u8*>(destination);
    while (bytes > 0) {
        i64 offset = position - bufferStart;
        if (bufferLength > 0 && offset >= 0 && offset < bufferLength) {
            // With bufferStart 1000, bufferLength 500 and position 1400, a request for 200 bytes
            // takes 100 here; the next turn goes to the file at 1500 for the rest.
            i64 take = bufferLength - offset;
            if (take > bytes)
                take = bytes;
            memcpy(out, buffer + offset, size_t(take));
            out += take;
            bytes -= take;
            position += take;
            *got += take;
            continue;
        }
        // The capacity test also catches a missing buffer, where the capacity is 0. A direct read
        // leaves the buffer and its range untouched.
        if (bytes >= kDirectReadBytes || bytes >= bufferCapacity) {
            ssize_t read = pread(forkRefNum, out, size_t(bytes), position);
            if (read < 0 && errno == EINTR)
                continue;
            if (read < 0) {
                NoteFileFailure(errno);
                return false;
            }
            if (read == 0)
                break;
            out += read;
            bytes -= read;
            position += read;
            *got += read;
            continue;
        }
        // Fills the whole buffer from `position` but delivers nothing yet; the next turn of the
        // loop copies from it.
        ssize_t read = pread(forkRefNum, buffer, size_t(bufferCapacity), position);
        if (read < 0 && errno == EINTR)
            continue;
        bufferStart = position;
        // Set to 0 on failure too, so that the range held before is not served from memory that
        // may have been overwritten.
        bufferLength = read > 0 ? i32(read) : 0;
        if (read < 0) {
            NoteFileFailure(errno);
            return false;
        }
        if (read == 0)
            break;
    }
    if (position > length)
        length = position;
    return true;
}

// Small writes are gathered in the buffer, so true does not mean that the bytes are in the file; a
// disk error can appear only at a later Flush, Close or read. On failure `position` does not move.
bool vCFile::RawWrite(const void* source, i64 bytes)
{
    if (bytes <= 0)
        return true;
    if (!bufferDirty) {
        // Drops bytes read ahead: the buffer is needed for writing, and they could be out of date
        // once this write is done.
        bufferLength = 0;
    } else if (position != bufferStart + bufferLength || bytes > bufferCapacity - bufferLength) {
        // Pending bytes form one unbroken run. A write elsewhere, as after a Seek, or one that
        // does not fit sends the run out first: with 65000 of 65536 bytes used, a write of 1000
        // flushes and then starts a new run.
        if (Flush() != eSuccess)
            return false;
    }
    const u8* in = static_cast<const u8*>(source);
    // No pending bytes are left at this point, since a block this large never fits behind them, so
    // writing directly cannot overtake older data.
    if (bytes >= bufferCapacity) {
        i64 done = 0;
        while (done < bytes) {
            ssize_t wrote = pwrite(forkRefNum, in + done, size_t(bytes - done), position + done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0) {
                NoteFileFailure(wrote < 0 ? errno : 0);
                // Part of the block may be in the file already.
                if (position + done > length)
                    length = position + done;
                return false;
            }
            done += wrote;
        }
    } else {
        if (!bufferDirty) {
            // The first write of a new run fixes the file offset at which Flush will put it.
            bufferStart = position;
            bufferLength = 0;
            bufferDirty = true;
        }
        memcpy(buffer + bufferLength, in, size_t(bytes));
        bufferLength += i32(bytes);
    }
    position += bytes;
    if (position > length)
        length = position;
    return true;
}

eResult vCFile::Read(void* destination, i32 bytes, i32* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (bytes < 0 || (!destination && bytes > 0))
        return eBadParameter;
    if (!IsOpen())
        return eInvalidFile;
    // Standing at the end is an error here, even for 0 bytes, but a read that only runs into the
    // end succeeds with a smaller count.
    if (IsEOF())
        return eFileIOError;
    i64 got = 0;
    bool ok = RawRead(destination, bytes, &got);
    if (bytesRead)
        *bytesRead = i32(got);
    return ok ? eSuccess : eFileIOError;
}

// Gives no sign of a short read: at the end of the data it succeeds and leaves the rest of the
// destination as it was. ReadAvailable returns the count as well.
eResult vCFile::ReadBytes(void* destination, i32 bytes)
{
    if (!IsOpen() || bytes < 0 || (!destination && bytes > 0))
        return eBadParameter;
    i64 got = 0;
    return RawRead(destination, bytes, &got) ? eSuccess : eFileIOError;
}

eResult vCFile::ReadAvailable(void* destination, i32 bytes, i32* read)
{
    if (read)
        *read = 0;
    if (!IsOpen() || bytes < 0 || (!destination && bytes > 0))
        return eBadParameter;
    i64 got = 0;
    bool ok = RawRead(destination, bytes, &got);
    // At the end of the data this is 0 with eSuccess, where Read would answer eFileIOError.
    if (read)
        *read = i32(got);
    return ok ? eSuccess : eFileIOError;
}

eResult vCFile::Write(const void* source, i32 bytes)
{
    if (bytes < 0 || (!source && bytes > 0))
        return eBadParameter;
    if (!IsOpen())
        return eInvalidFile;
    return RawWrite(source, bytes) ? eSuccess : eFileIOError;
}

// Differs from Write only for a closed stream, which is a bad parameter here and an invalid file
// there.
eResult vCFile::WriteBytes(const void* source, i32 bytes)
{
    if (!IsOpen() || bytes < 0 || (!source && bytes > 0))
        return eBadParameter;
    return RawWrite(source, bytes) ? eSuccess : eFileIOError;
}

template<typename T>
eResult vCFile::ReadValue(T& value)
{
    if (!IsOpen())
        return eInvalidFile;
    // The common case straight from the buffer.
    i64 offset = position - bufferStart;
    // The whole value must lie in the buffer. A 4-byte value at offset 65534 of 65536 would end at
    // 65538, so it goes to RawRead, which joins its two halves across a refill.
    if (!bufferDirty && offset >= 0 && offset + i64(sizeof(T)) <= bufferLength) {
        memcpy(&value, buffer + offset, sizeof(T));
        position += i64(sizeof(T));
        return eSuccess;
    }
    if (IsEOF())
        return eFileIOError;
    T read;
    i64 got = 0;
    if (!RawRead(&read, i64(sizeof(T)), &got))
        return eFileIOError;
    // Fewer bytes than the value's width: the value stays as it was.
    if (got != i64(sizeof(T)))
        return eFileIOError;
    value = read;
    return eSuccess;
}

template<typename T>
eResult vCFile::WriteValue(T value)
{
    if (!IsOpen())
        return eInvalidFile;
    // Only extends a run that is already pending and has room; RawWrite handles starting a run,
    // flushing and a missing buffer.
    if (bufferDirty && position == bufferStart + bufferLength
        && bufferLength + i32(sizeof(T)) <= bufferCapacity) {
        memcpy(buffer + bufferLength, &value, sizeof(T));
        bufferLength += i32(sizeof(T));
        position += i64(sizeof(T));
        if (position > length)
            length = position;
        return eSuccess;
    }
    return RawWrite(&value, i64(sizeof(T))) ? eSuccess : eFileIOError;
}

eResult vCFile::WriteString8(const vCString& text, bool newline)
{
    if (!IsOpen())
        return eInvalidFile;
    vCString line(text);
    if (newline) {
        // The line end is LF followed by CR, and the 0 terminates the array for the append.
        const u16 ends[3] = { kLF, kCR, 0 };
        line += ends;
    }
    const char* converted = line.GetCString();
    // strlen sets the number of bytes, so the output stops at the first NUL and no terminator is
    // written.
    return RawWrite(converted, i64(strlen(converted))) ? eSuccess : eFileIOError;
}

eResult vCFile::WriteString(const vCString& text, bool newline)
{
    if (narrowText)
        return WriteString8(text, newline);
    if (!IsOpen())
        return eInvalidFile;
    // Units are written as they lie in memory, two bytes each, with no byte order mark or
    // terminator. Without `newline` nothing separates this text from the next one when it is read
    // back.
    if (text.length > 0 && !RawWrite(text.chars, i64(text.length) * 2))
        return eFileIOError;
    if (newline) {
        const u16 ends[2] = { kLF, kCR };
        if (!RawWrite(ends, sizeof ends))
            return eFileIOError;
    }
    return eSuccess;
}

void vCFile::AppendMacRoman(vCString& text, const u8* bytes, i32 count)
{
    // Room for one chunk, so `count` must not exceed kString8Chunk; ReadString8 never passes more
    // than it read into a chunk.
    u16 units[kString8Chunk];
    for (i32 i = 0; i < count; ++i)
        units[i] = MacRomanToUnicode(bytes[i]);
    AppendUnits(text, units, count);
}

eResult vCFile::StartTextRead(vCString& text)
{
    if (!IsOpen())
        return eInvalidFile;
    if (IsEOF())
        return eFileIOError;
    // The text is touched only after both checks, so a closed stream or the end of the file leaves
    // the caller's text as it was.
    text.SetBufferSize(1);
    return eSuccess;
}

// Reads up to a NUL or a line end. The first line-end byte is kept in the text, its partner is
// passed over, and a NUL is dropped. From the bytes "ab", LF, CR, "cd" at position 0 the text is
// "ab" plus LF, and the position becomes 4.
eResult vCFile::ReadString8(vCString& text)
{
    eResult result = StartTextRead(text);
    if (result != eSuccess)
        return result;
    u8 chunk[kString8Chunk + 1];
    for (;;) {
        // RawRead moves the position past the whole chunk, so the place just after the line is
        // worked out from this start.
        i64 chunkStart = position;
        i64 got = 0;
        if (!RawRead(chunk, kString8Chunk, &got))
            return eFileIOError;
        i32 end = 0;
        while (end < got && chunk[end] && !IsLineEnd(chunk[end]))
            ++end;
        if (end == got) {
            AppendMacRoman(text, chunk, i32(got));
            // A full chunk without an end means the line may go on; a shorter one means the data
            // has ended, which completes the line.
            if (got == kString8Chunk)
                continue;
            return eSuccess;
        }
        if (chunk[end] == 0) {
            AppendMacRoman(text, chunk, end);
            position = chunkStart + end + 1;
            return eSuccess;
        }
        AppendMacRoman(text, chunk, end + 1);
        // The byte after the line end may lie in the next chunk.
        i64 next = chunkStart + end + 1;
        u8 follower = 0;
        i64 one = 0;
        if (end + 1 < got) {
            follower = chunk[end + 1];
            one = 1;
        } else {
            position = next;
            if (!RawRead(&follower, 1, &one))
                return eFileIOError;
        }
        // Only unlike bytes pair up. LF LF stays two line ends, so the empty line between them is
        // not lost.
        position = next + (one == 1 && IsPairedEnd(chunk[end], follower) ? 1 : 0);
        return eSuccess;
    }
}

eResult vCFile::ReadString(vCString& text)
{
    if (narrowText)
        return ReadString8(text);
    eResult result = StartTextRead(text);
    if (result != eSuccess)
        return result;
    u8 chunk[kStringChunk];
    u16 units[kStringChunk / 2];
    for (;;) {
        i64 chunkStart = position;
        i64 got = 0;
        if (!RawRead(chunk, kStringChunk, &got))
            return eFileIOError;
        i32 count = i32(got / 2);
        i32 kept = 0;
        for (i32 i = 0; i < count; ++i) {
            u16 raw = LoadUnit(chunk + 2 * i);
            // A byte order mark is recognised at any place and left out of the text. The order it
            // sets is kept in the stream and holds for later reads too.
            if (raw == kSwappedByteOrderMark || raw == kByteOrderMark) {
                swapBytes = raw == kSwappedByteOrderMark ? 1 : 0;
                continue;
            }
            u16 unit = TakeTextUnit(raw, swapBytes);
            if (unit != 0 && !IsLineEnd(unit)) {
                units[kept++] = unit;
                continue;
            }
            AppendUnits(text, units, kept);
            // The offset just after the unit at i: with chunkStart 100 and i = 2 it is 106.
            i64 next = chunkStart + 2 * (i + 1);
            if (unit == 0) {
                position = next;
                return eSuccess;
            }
            // Whichever unit ended the line, the text receives LF, unlike ReadString8, which keeps
            // the byte it found.
            AppendUnit(text, kLF);
            // The unit after the line end may lie in the next chunk.
            u8 follower[2];
            i64 two = 0;
            if (i + 1 < count) {
                memcpy(follower, chunk + 2 * (i + 1), 2);
                two = 2;
            } else {
                position = next;
                if (!RawRead(follower, 2, &two))
                    return eFileIOError;
            }
            // The follower needs the same byte-order treatment as the line end, or a swapped file
            // would never show a pair.
            bool paired = two == 2 && IsPairedEnd(unit, TakeTextUnit(LoadUnit(follower), swapBytes));
            position = next + (paired ? 2 : 0);
            return eSuccess;
        }
        AppendUnits(text, units, kept);
        if (got == kStringChunk)
            continue;
        // The end of the data completes the line; an odd last byte is left.
        return eSuccess;
    }
}

eResult vCFile::ReadLine(vCString& text)
{
    if (narrowText)
        return ReadString8(text);
    eResult result = StartTextRead(text);
    if (result != eSuccess)
        return result;
    u8 chunk[kLineChunk];
    u16 units[kLineChunk / 2];
    for (;;) {
        i64 chunkStart = position;
        i64 got = 0;
        if (!RawRead(chunk, kLineChunk, &got))
            return eFileIOError;
        i32 count = i32(got / 2);
        i32 kept = 0;
        for (i32 i = 0; i < count; ++i) {
            u16 raw = LoadUnit(chunk + 2 * i);
            // Unlike in ReadString, a mark counts only as the first unit of a chunk.
            if (i == 0 && (raw == kSwappedByteOrderMark || raw == kByteOrderMark)) {
                swapBytes = raw == kSwappedByteOrderMark ? 1 : 0;
                continue;
            }
            u16 unit = TakeTextUnit(raw, swapBytes);
            // The LF that follows the previous line's CR opens the chunk.
            if (i == 0 && unit == kLF)
                continue;
            // Only CR or NUL ends the line, and neither is stored; an LF inside a line is kept as
            // text. The position stops right after the CR, so in a CR LF file the LF is left for
            // the next call to skip.
            if (unit == kCR || unit == 0) {
                AppendUnits(text, units, kept);
                position = chunkStart + 2 * (i + 1);
                return eSuccess;
            }
            units[kept++] = unit;
        }
        AppendUnits(text, units, kept);
        if (got == kLineChunk)
            continue;
        return eSuccess;
    }
}

eResult vCFile::SeekToStart()
{
    if (!IsOpen())
        return eInvalidFile;
    return Seek(0);
}

eResult vCFile::SeekToEnd()
{
    if (!IsOpen())
        return eInvalidFile;
    Seek(GetLength());
    return eSuccess;
}

eResult vCFile::GetPosition32(i32& value)
{
    if (!IsOpen())
        return eInvalidFile;
    // Keeps only the low 32 bits: position 0x80000000 comes out negative. Files of 2 GB or more
    // need GetPosition64.
    value = i32(u32(u64(position)));
    return eSuccess;
}

eResult vCFile::GetPosition64(i64& value)
{
    if (!IsOpen())
        return eInvalidFile;
    value = position;
    return eSuccess;
}

i64 vCFile::GetPosition()
{
    if (!IsOpen())
        return eInvalidFile;
    return position;
}

eResult vCFile::Seek(i64 newPosition)
{
    if (!IsOpen())
        return eInvalidFile;
    if (newPosition < 0)
        return eFileIOError;
    // Another writer may have extended the file, so its size is asked for again before the target
    // is refused.
    if (newPosition > length)
        RefreshLength();
    if (newPosition > length) {
        // A target past the end moves to the end and still fails: with length 100, Seek(150)
        // leaves position 100 and answers eFileIOError. A negative target does not move at all.
        position = length;
        return eFileIOError;
    }
    position = newPosition;
    return eSuccess;
}

bool vCFile::IsEOF()
{
    if (!IsOpen())
        return true;
    if (position < length)
        return false;
    // Another writer may have made the file longer meanwhile.
    RefreshLength();
    return position >= length;
}

i64 vCFile::GetLength()
{
    if (!IsOpen())
        return 1;
    return length;
}

i64 vCFile::GetSize()
{
    return GetLength();
}

// Instantiated here because the bodies of ReadValue and WriteValue are defined in this source and
// are not visible to others.
template class vCTypedStream<vCFile>;
