#include "Vorlik/FileIO/vReplacementFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/FileIO/vFileManager.h"

namespace {

// The bytes of a target's last component kept in a sibling's name: with the
// suffix that name stays well below the 255 bytes a component may have,
// however long the target's own name is.
constexpr int kSiblingBaseBytes = 200;
constexpr int kSiblingTries = 100;
// Room for ".<pid>-<attempt>.tmp" and the terminator.
constexpr size_t kSuffixRoom = 32;

char* CopyText(const char* text, size_t extra)
{
    size_t length = strlen(text);
    auto* copy = static_cast<char*>(MemHookAlloc(length + extra + 1));
    if (copy)
        memcpy(copy, text, length + 1);
    return copy;
}

// The folder of a path: up to its last slash, "/" keeping its one.
char* FolderOf(const char* path)
{
    const char* slash = strrchr(path, '/');
    if (!slash)
        return CopyText(".", 0);
    char* folder = CopyText(path, 0);
    if (folder)
        folder[slash == path ? 1 : slash - path] = 0;
    return folder;
}

// The process in a sibling's name "<base>.<pid>-<attempt>.tmp"; 0 for a
// name of any other form.
long SiblingProcess(const char* name, const char* base, size_t baseBytes)
{
    if (strncmp(name, base, baseBytes) != 0 || name[baseBytes] != '.')
        return 0;
    const char* at = name + baseBytes + 1;
    char* end = nullptr;
    long pid = strtol(at, &end, 10);
    if (end == at || *end != '-' || !isdigit(static_cast<unsigned char>(end[1])))
        return 0;
    strtol(end + 1, &end, 10);
    return strcmp(end, ".tmp") == 0 ? pid : 0;
}

// A kernel without O_TMPFILE sees a folder opened for writing (EISDIR); a
// file system without it says so.
bool RefusesUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

}

vReplacementFile::~vReplacementFile()
{
    Discard();
}

bool vReplacementFile::Open(const char* target, mode_t mode)
{
    Discard();
    m_target = CopyText(target, 0);
    m_name = static_cast<char*>(MemHookAlloc(strlen(target) + kSuffixRoom));
    char* folder = FolderOf(target);
    if (!m_target || !m_name || !folder) {
        if (folder)
            MemHookFree(folder);
        Reset();
        errno = ENOMEM;
        return false;
    }
    m_fd = open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    int error = errno;
    MemHookFree(folder);
    if (m_fd >= 0)
        return true;
    if (RefusesUnnamedFiles(error))
        return OpenSibling(mode);
    Reset();
    errno = error;
    return false;
}

void vReplacementFile::MakeSiblingName(int attempt)
{
    const char* slash = strrchr(m_target, '/');
    int folderBytes = slash ? int(slash + 1 - m_target) : 0;
    int baseBytes = int(strnlen(m_target + folderBytes, kSiblingBaseBytes));
    snprintf(m_name, strlen(m_target) + kSuffixRoom, "%.*s.%d-%d.tmp", folderBytes + baseBytes, m_target,
        int(getpid()), attempt);
}

bool vReplacementFile::OpenSibling(mode_t mode)
{
    int error = EEXIST;
    for (int attempt = 0; attempt < kSiblingTries; ++attempt) {
        MakeSiblingName(attempt);
        m_fd = open(m_name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (m_fd >= 0) {
            m_named = true;
            return true;
        }
        error = errno;
        if (error != EEXIST)
            break;
    }
    Reset();
    errno = error;
    return false;
}

bool vReplacementFile::Commit(bool replace)
{
    if (m_fd < 0)
        return false;
    if (fsync(m_fd) != 0 || !Place(replace)) {
        int error = errno;
        Discard();
        errno = error;
        return false;
    }
    bool synced = SyncFolderOf(m_target);
    RemoveDeadSiblings();
    Reset();
    return synced;
}

// The one step that can leave a name behind is a kill between a link to a
// sibling name and the rename over the target, two system calls apart.
// Such a sibling is recognised by the name it was given: the target's, a
// process that no longer runs, an attempt number.
void vReplacementFile::RemoveDeadSiblings() const
{
    const char* slash = strrchr(m_target, '/');
    char* folder = FolderOf(m_target);
    DIR* dir = folder ? opendir(folder) : nullptr;
    if (!dir) {
        if (folder)
            MemHookFree(folder);
        return;
    }
    const char* base = slash ? slash + 1 : m_target;
    size_t baseBytes = strnlen(base, kSiblingBaseBytes);
    while (dirent* entry = readdir(dir)) {
        long pid = SiblingProcess(entry->d_name, base, baseBytes);
        if (pid <= 0 || pid == long(getpid()) || kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
    MemHookFree(folder);
}

bool vReplacementFile::Place(bool replace)
{
    return m_named ? PlaceNamed(replace) : PlaceUnnamed(replace);
}

bool vReplacementFile::PlaceNamed(bool replace)
{
    int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0)
        return false;
    if (replace) {
        if (rename(m_name, m_target) != 0)
            return false;
    } else if (renameat2(AT_FDCWD, m_name, AT_FDCWD, m_target, RENAME_NOREPLACE) != 0) {
        // Without the no-replace rename a hard link refuses a name that is
        // taken just as atomically.
        if ((errno != EINVAL && errno != ENOSYS) || link(m_name, m_target) != 0)
            return false;
        unlink(m_name);
    }
    m_named = false;
    return true;
}

// A new name is given at once. Over an existing file the link goes to a
// sibling name first and is renamed over the target from there: a link
// cannot replace, and the rename is what keeps the target whole throughout.
bool vReplacementFile::PlaceUnnamed(bool replace)
{
    if (LinkUnnamed(m_target))
        return true;
    if (errno != EEXIST || !replace)
        return false;
    for (int attempt = 0; attempt < kSiblingTries; ++attempt) {
        MakeSiblingName(attempt);
        if (LinkUnnamed(m_name)) {
            m_named = true;
            if (rename(m_name, m_target) != 0)
                return false;
            m_named = false;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Through /proc an unnamed file is linked without privileges; the empty
// path form needs none of /proc but a capability.
bool vReplacementFile::LinkUnnamed(const char* name) const
{
    char self[40];
    snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd);
    if (linkat(AT_FDCWD, self, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    return linkat(m_fd, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0;
}

void vReplacementFile::Discard()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    if (m_named)
        unlink(m_name);
    m_named = false;
    Reset();
}

void vReplacementFile::Reset()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    if (m_target)
        MemHookFree(m_target);
    if (m_name)
        MemHookFree(m_name);
    m_target = nullptr;
    m_name = nullptr;
    m_named = false;
}
