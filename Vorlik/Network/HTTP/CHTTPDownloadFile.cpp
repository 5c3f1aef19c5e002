/*
 * Writes a download to a temporary file and swaps it in by rename. Open builds both names, creates
 * the temporary file and may seed it through CopyPrefix; Write appends; Commit or Abandon ends the
 * download. A non-negative m_fd marks one in progress, and m_written counts copied and new bytes
 * alike.
 */
#include "Vorlik/Network/HTTP/CHTTPDownloadFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Vorlik/Core/eResult.h"
#include "Vorlik/Network/HTTP/CReplacedFile.h"

namespace {

bool IsSafeComponent(const char* name)
{
    if (!name || !*name || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return false;
    for (const char* p = name; *p; ++p) {
        // Compared as u8 because a signed char would make UTF-8 bytes negative, and so below 0x20.
        if (*p == '/' || u8(*p) < 0x20 || *p == 0x7F)
            return false;
    }
    return true;
}

bool Join(CMemBlockT<char>& out, const char* a, const char* b, const char* c)
{
    // The 1 is for the terminating NUL, so the longest path has 4095 characters.
    size_t total = strlen(a) + strlen(b) + strlen(c) + 1;
    if (total > 4096 || !out.SetSize(i32(total), false))
        return false;
    strcpy(out.data, a);
    strcat(out.data, b);
    strcat(out.data, c);
    return true;
}

bool WriteAll(int fd, const char* bytes, size_t count)
{
    while (count > 0) {
        ssize_t written = write(fd, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, since a write that makes no progress could repeat for ever.
        if (written <= 0)
            return false;
        bytes += written;
        count -= size_t(written);
    }
    return true;
}

}

CHTTPDownloadFile::~CHTTPDownloadFile()
{
    Abandon();
}

u32 CHTTPDownloadFile::Open(const char* folder, const char* name, u64 resumeFrom)
{
    Abandon();
    if (!folder || !*folder || !IsSafeComponent(name))
        return eBadParameter;
    const char* slash = folder[strlen(folder) - 1] == '/' ? "" : "/";
    if (!Join(m_target, folder, slash, name))
        return eOutOfMemory;
    CMemBlockT<char> prefix;
    // Folder "/d" and name "a.bin" give "/d/.a.bin.part-XXXXXX". mkostemp then replaces the X's
    // inside m_temp itself, so Commit and Abandon find the real name there.
    if (!Join(prefix, folder, slash, ".") || !Join(m_temp, prefix.data, name, ".part-XXXXXX"))
        return eOutOfMemory;
    m_fd = mkostemp(m_temp.data, O_CLOEXEC);
    if (m_fd < 0)
        return eInvalidFile;
    m_written = 0;
    m_syncStarted = 0;
    if (resumeFrom > 0) {
        u32 copied = CopyPrefix(resumeFrom);
        if (copied != eSuccess) {
            Abandon();
            return copied;
        }
    }
    return eSuccess;
}

u32 CHTTPDownloadFile::CopyPrefix(u64 bytes)
{
    int source = open(m_target.data, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (source < 0)
        return eInvalidFile;
    struct stat info {};
    if (fstat(source, &info) != 0 || !S_ISREG(info.st_mode) || u64(info.st_size) < bytes) {
        close(source);
        return eInvalidFile;
    }
    CMemBlockT<char> buffer(1 << 16, false);
    u32 result = buffer.data ? u32(eSuccess) : u32(eOutOfMemory);
    while (result == eSuccess && m_written < bytes) {
        u64 want = bytes - m_written;
        size_t take = want < u64(buffer.count) ? size_t(want) : size_t(buffer.count);
        ssize_t got = read(source, buffer.data, take);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 means the file shrank after fstat; the prefix would be short, so the copy
        // fails.
        if (got <= 0 || !WriteAll(m_fd, buffer.data, size_t(got)))
            result = eFileIOError;
        else
            m_written += u64(got);
    }
    close(source);
    return result;
}

u32 CHTTPDownloadFile::Write(const char* bytes, u32 count)
{
    if (m_fd < 0)
        return eFileIOError;
    if (!WriteAll(m_fd, bytes, count))
        return eFileIOError;
    m_written += count;
    // Writeback starts as the file grows, so the flush before the rename
    // does not stall the caller's loop on the whole file at once.
    if (m_written - m_syncStarted >= kSyncStep) {
        // After a resume m_syncStarted is still 0, so the first range started here includes the
        // copied prefix.
        sync_file_range(m_fd, off64_t(m_syncStarted), off64_t(m_written - m_syncStarted), SYNC_FILE_RANGE_WRITE);
        m_syncStarted = m_written;
    }
    return eSuccess;
}

u32 CHTTPDownloadFile::Commit()
{
    if (m_fd < 0)
        return eFileIOError;
    // mkostemp creates the file with mode 0600, hence the fchmod. The fsync must come before the
    // rename, or a crash could leave the target's name on data that had not reached the disk.
    bool ok = fchmod(m_fd, 0644) == 0 && fsync(m_fd) == 0;
    // close stands first so that it runs even when ok is already false.
    ok = close(m_fd) == 0 && ok;
    m_fd = -1;
    CReplacedFile old;
    if (ok)
        old.Hold(m_target.data);
    if (!ok || rename(m_temp.data, m_target.data) != 0) {
        unlink(m_temp.data);
        m_temp.SetSize(0, false);
        return eFileIOError;
    }
    old.Replaced();
    m_temp.SetSize(0, false);
    return eSuccess;
}

// Does nothing when no file is open and no name is held, so Open and the destructor call it
// unconditionally.
void CHTTPDownloadFile::Abandon()
{
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (m_temp.data) {
        unlink(m_temp.data);
        m_temp.SetSize(0, false);
    }
}
