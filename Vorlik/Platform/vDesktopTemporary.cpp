// The private temporary folder of the process and the sweep of those that
// processes now gone left behind (a kill, a crash, a power cut).
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Vorlik/Platform/vDesktop.h"

namespace vDesktop {

namespace {

constexpr char kFolderPrefix[] = "tmp-";
constexpr char kLockName[] = "lock";
// A folder is given its lock file the moment after it is made: one without
// it for this long lost its process in between.
constexpr time_t kLocklessGraceSeconds = 600;

int gLockFile = -1;

// Made on first use: a child role of a test program may get here from
// another file's static initialisation. Never destroyed: a platform kept in
// a static object made before it is destroyed after it, and removes the
// folder then.
std::string& PrivateFolder()
{
    static std::string& folder = *new std::string;
    return folder;
}

int RemoveOne(const char* path, const struct stat*, int, struct FTW*)
{
    remove(path);
    return 0;
}

void RemoveTree(const std::string& path)
{
    nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

void RemoveAtExit()
{
    RemovePrivateTemporaryFolder();
}

// The lock file, made exclusively in the new folder and locked at once.
int MakeLockFile(const std::string& folder)
{
    std::string path = folder + "/" + kLockName;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

bool IsPrivateFolderName(const char* name)
{
    return strncmp(name, kFolderPrefix, sizeof kFolderPrefix - 1) == 0
        && strlen(name) == sizeof kFolderPrefix - 1 + 6 && !strchr(name, '/');
}

// True when the folder's process is gone. The lock taken to find out is
// kept (in `lock`) while the folder is removed, so that two starts never
// sweep the same folder at once.
bool IsDeadFolder(const std::string& folder, const struct stat& info, int& lock)
{
    std::string path = folder + "/" + kLockName;
    lock = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (lock < 0)
        return errno == ENOENT && time(nullptr) - info.st_mtime > kLocklessGraceSeconds;
    return flock(lock, LOCK_EX | LOCK_NB) == 0;
}

}

std::string GetTemporaryFoldersHome()
{
    const std::string cache = GetCacheFolder();
    return cache.empty() ? cache : cache + "/velmora";
}

bool GetPrivateTemporaryFolder(std::string& folder)
{
    struct stat info;
    if (!PrivateFolder().empty() && stat(PrivateFolder().c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        folder = PrivateFolder();
        return true;
    }
    RemovePrivateTemporaryFolder();
    std::string home = GetTemporaryFoldersHome();
    // A failure names the folders' home, where the user can look, and
    // keeps the system's reason in errno for the alert.
    folder = home;
    if (g_mkdir_with_parents(home.c_str(), 0700) != 0)
        return false;
    // mkdtemp makes the folder with mode 0700, under a name nobody could
    // have prepared in advance.
    std::string pattern = home + "/" + kFolderPrefix + "XXXXXX";
    if (!mkdtemp(pattern.data()))
        return false;
    int lock = MakeLockFile(pattern);
    if (lock < 0) {
        int reason = errno;
        RemoveTree(pattern);
        errno = reason;
        return false;
    }
    static const bool removedAtExit = atexit(RemoveAtExit) == 0;
    (void)removedAtExit;
    PrivateFolder() = pattern;
    gLockFile = lock;
    folder = pattern;
    return true;
}

// The folder goes before its lock: while the lock is held nobody else
// touches the folder.
void RemovePrivateTemporaryFolder()
{
    if (!PrivateFolder().empty())
        RemoveTree(PrivateFolder());
    PrivateFolder().clear();
    if (gLockFile >= 0)
        close(gLockFile);
    gLockFile = -1;
}

int SweepDeadTemporaryFolders()
{
    std::string home = GetTemporaryFoldersHome();
    DIR* dir = opendir(home.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (dirent* entry = readdir(dir)) {
        if (!IsPrivateFolderName(entry->d_name))
            continue;
        std::string folder = home + "/" + entry->d_name;
        struct stat info;
        // Only real folders of this user; a link is never followed.
        if (folder == PrivateFolder() || lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != geteuid())
            continue;
        int lock = -1;
        if (IsDeadFolder(folder, info, lock)) {
            RemoveTree(folder);
            ++removed;
        }
        if (lock >= 0)
            close(lock);
    }
    closedir(dir);
    return removed;
}

}
