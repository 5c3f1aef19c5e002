#include "Vorlik/Network/HTTP/CReplacedFile.h"

#include <cstdio>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Pending {
    int fd;
    i64 size;
};

Pending g_pending[CReplacedFile::kMaxPending];
i32 g_pendingCount = 0;
guint g_source = 0;

int ShrinkOne(void*)
{
    Pending& file = g_pending[0];
    file.size = file.size > CReplacedFile::kSliceBytes ? file.size - CReplacedFile::kSliceBytes : 0;
    if (file.size > 0 && ftruncate(file.fd, off_t(file.size)) == 0)
        return G_SOURCE_CONTINUE;
    // The last slice, or a refused one: closing frees whatever is left.
    close(file.fd);
    for (i32 i = 1; i < g_pendingCount; ++i)
        g_pending[i - 1] = g_pending[i];
    if (--g_pendingCount > 0)
        return G_SOURCE_CONTINUE;
    g_source = 0;
    return G_SOURCE_REMOVE;
}

// A file is ours alone when a write lease can be taken on it: the kernel
// grants one only while no other descriptor has the file open. The lease
// is let go at once, so no one's later open could ever have to break it.
bool IsOnlyOpener(int fd)
{
    if (fcntl(fd, F_SETLEASE, F_WRLCK) != 0)
        return false;
    fcntl(fd, F_SETLEASE, F_UNLCK);
    return true;
}

// The held descriptor is read-only, so nothing opens the named file for
// writing; once nameless, it is opened again for writing through /proc.
int ReopenForWriting(int fd)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return open(path, O_WRONLY | O_CLOEXEC);
}

}

CReplacedFile::~CReplacedFile()
{
    if (m_fd >= 0)
        close(m_fd);
}

void CReplacedFile::Hold(const char* path)
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (m_fd >= 0 && (fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < kMinimumBytes)) {
        close(m_fd);
        m_fd = -1;
    }
}

void CReplacedFile::Replaced()
{
    if (m_fd < 0)
        return;
    int held = m_fd;
    m_fd = -1;
    struct stat info {};
    int writer = -1;
    if (g_pendingCount < kMaxPending && fstat(held, &info) == 0 && info.st_nlink == 0)
        writer = ReopenForWriting(held);
    // Closed before the lease, which the reader would otherwise refuse.
    close(held);
    if (writer < 0)
        return;
    if (!IsOnlyOpener(writer)) {
        close(writer);
        return;
    }
    g_pending[g_pendingCount++] = { writer, i64(info.st_size) };
    // Below the window's drawing and input, like the sockets' watches.
    if (g_source == 0)
        g_source = g_timeout_add_full(G_PRIORITY_DEFAULT_IDLE, 2, &ShrinkOne, nullptr, nullptr);
}

i32 CReplacedFile::PendingCount()
{
    return g_pendingCount;
}
