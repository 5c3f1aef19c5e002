/*
 * Keeps downloaded bytes as new files in one private folder under the user's cache. Open makes and
 * checks the folder and holds its descriptor, and names are looked up, created and removed
 * relative to it. FreeName and WriteNewFile call Open themselves, so callers need no set order.
 * WriteNewFile tries names until WriteAs creates one that did not exist, and a file that cannot be
 * filled is removed again.
 */
#include "Update/CVLUUpdateFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/Platform/vDesktop.h"

namespace {

constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kPrivateFile = 0600;

// Makes every missing folder of an absolute path, each private.
bool MakeFolders(const std::string& path)
{
    // Starting at 1 skips the leading slash, and running up to size() includes the last folder:
    // "/a/b" makes "/a", then "/a/b".
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        std::string part = path.substr(0, at);
        // EEXIST passes whatever stands there; Open checks the last folder itself.
        if (mkdir(part.c_str(), kPrivateFolder) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

std::string Numbered(const char* prefix, u32 n, const char* suffix)
{
    return std::string(prefix) + std::to_string(n) + suffix;
}

}

CVLUUpdateFolder::~CVLUUpdateFolder()
{
    Close();
}

std::string CVLUUpdateFolder::Location()
{
    std::string cache = vDesktop::GetCacheFolder();
    return cache.empty() ? cache : cache + "/velmora/updates";
}

eResult CVLUUpdateFolder::Open()
{
    std::string path = Location();
    // The location is worked out anew on each call, so a changed environment closes the old folder
    // and opens the new one.
    if (IsOpen() && path == m_path)
        return eSuccess;
    Close();
    if (path.empty() || !MakeFolders(path))
        return eCreateFailed;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return eCreateFailed;
    struct stat info;
    // The checks go through the descriptor, so they hold for the very folder that was opened, even
    // if the path is changed afterwards.
    if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()
        || ((info.st_mode & 0777) != kPrivateFolder && fchmod(fd, kPrivateFolder) != 0)) {
        close(fd);
        return eCreateFailed;
    }
    m_fd = fd;
    m_path = path;
    return eSuccess;
}

void CVLUUpdateFolder::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_path.clear();
}

vCString CVLUUpdateFolder::FreeName(const char* prefix, const char* suffix)
{
    if (Open() != eSuccess)
        return vCString();
    for (u32 n = 1; n <= kMaxTries; ++n) {
        std::string name = Numbered(prefix, n, suffix);
        struct stat info;
        // Only ENOENT means free. Because links are not followed, a link to nowhere counts as
        // taken; any other error just moves on to the next number.
        if (fstatat(m_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            return vCString(name.c_str());
    }
    return vCString();
}

vCString CVLUUpdateFolder::FullPath(const vCString& name) const
{
    vCString full;
    full.SetFromUtf8((m_path + "/").c_str());
    full += name;
    return full;
}

int CVLUUpdateFolder::WriteAs(const std::string& name, const void* bytes, i64 count)
{
    // O_EXCL makes the check and the creation one step, so an existing file is not opened or cut
    // short.
    int fd = openat(m_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFile);
    if (fd < 0)
        return errno;
    const char* at = static_cast<const char*>(bytes);
    i64 left = count;
    // write may take only part of the bytes, or be interrupted before taking any, so the loop goes
    // on from where it stopped. A count of 0 leaves an empty file.
    while (left > 0) {
        ssize_t written = write(fd, at, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        at += written;
        left -= written;
    }
    // A failing close counts as a failed write, since some errors show up only then. The
    // descriptor is closed once: here when all was written, below when not.
    bool ok = left == 0 && close(fd) == 0;
    if (left != 0)
        close(fd);
    if (ok)
        return 0;
    unlinkat(m_fd, name.c_str(), 0);
    return -1;
}

eResult CVLUUpdateFolder::WriteNewFile(const char* prefix, const char* suffix, const char* exactName,
    const void* bytes, i64 count, vCFRef& path)
{
    if (count < 0 || Open() != eSuccess)
        return eCreateFailed;
    // The exact name first, then numbered ones; a name taken meanwhile by
    // someone else is passed over, never written through.
    for (u32 n = exactName ? 0 : 1; n <= kMaxTries; ++n) {
        std::string name = n == 0 ? std::string(exactName) : Numbered(prefix, n, suffix);
        int outcome = WriteAs(name, bytes, count);
        if (outcome == EEXIST)
            continue;
        if (outcome != 0)
            return outcome < 0 ? eFileIOError : eCreateFailed;
        vCString full;
        full.SetFromUtf8((m_path + "/" + name).c_str());
        path = vCFRef(full);
        return eSuccess;
    }
    return eCreateFailed;
}
