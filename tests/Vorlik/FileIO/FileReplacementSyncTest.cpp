#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <string>
#include <utility>
#include <vector>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vFileManager.h"
#include "Vorlik/FileIO/vFileSystem.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"

// A replaced file is durable only when its folder reaches the disk after the
// rename, it must keep the old file's permissions, and while it is written
// it has no name where the file system allows. The kernel calls are watched
// through stand-ins for fsync, fchmod and open, defined in this program,
// that pass every call on to the C library's own.

namespace {

struct KernelWatch {
    bool active { false };
    // The file being replaced.
    std::string path;
    // For every folder synced: the folder's inode and the inode `path` named
    // at that moment (0 for none).
    std::vector<std::pair<ino_t, ino_t>> folderSyncs;
    // The error fchmod fails with, 0 to let it work.
    int fchmodError { 0 };
    // Unnamed files (O_TMPFILE) refused, as some file systems do.
    bool refuseUnnamed { false };
};

KernelWatch g_watch;

template<typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

ino_t InodeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class Watching {
public:
    explicit Watching(const std::string& path)
    {
        g_watch = KernelWatch();
        g_watch.path = path;
        g_watch.active = true;
    }
    ~Watching() { g_watch = KernelWatch(); }
};

std::vector<u8> Bytes(const std::string& text)
{
    return std::vector<u8>(text.begin(), text.end());
}

u32 CopyPath(const std::string& from, const std::string& to)
{
    vCString a = Utf8String(from), b = Utf8String(to);
    return NSCopyPath(a.chars, a.length, b.chars, b.length, false);
}

} // namespace

extern "C" int fsync(int fd)
{
    static auto next = Next<int (*)(int)>("fsync");
    struct stat info;
    if (g_watch.active && fstat(fd, &info) == 0 && S_ISDIR(info.st_mode))
        g_watch.folderSyncs.emplace_back(info.st_ino, InodeOf(g_watch.path));
    return next(fd);
}

extern "C" int fchmod(int fd, mode_t mode) noexcept
{
    static auto next = Next<int (*)(int, mode_t)>("fchmod");
    if (g_watch.active && g_watch.fchmodError) {
        errno = g_watch.fchmodError;
        return -1;
    }
    return next(fd, mode);
}

extern "C" int open(const char* path, int flags, ...)
{
    static auto next = Next<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if (g_watch.active && g_watch.refuseUnnamed && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return next(path, flags, mode);
}

TEST(FileReplacementSync, TheFolderIsSyncedAfterTheNewFileTakesTheName)
{
    TempFolder temp;
    const ino_t folder = InodeOf(temp.Path());
    struct Case {
        const char* name;
        bool exists;
    };
    for (const Case& c : { Case { "saved.dat", true }, Case { "made.dat", false }, Case { "copied.dat", true } }) {
        SCOPED_TRACE(c.name);
        const std::string path = temp.Path(c.name);
        if (c.exists) {
            ASSERT_TRUE(WriteFileBytes(path, Bytes("the old contents")));
        }
        const ino_t old = InodeOf(path);
        {
            Watching watch(path);
            if (std::string(c.name) == "copied.dat") {
                ASSERT_TRUE(WriteFileBytes(temp.Path("source.dat"), Bytes("copied anew")));
                ASSERT_EQ(CopyPath(temp.Path("source.dat"), path), 1u);
            } else {
                vCMemFile memory;
                ASSERT_EQ(memory.Write("saved anew", 10), eSuccess);
                vCFRef ref(Utf8String(path));
                ASSERT_EQ(SaveMemFile(memory, &ref), eSuccess);
            }
            const ino_t now = InodeOf(path);
            ASSERT_NE(now, 0u);
            ASSERT_NE(now, old);
            bool synced = false;
            for (const auto& [synced_folder, named] : g_watch.folderSyncs)
                synced = synced || (synced_folder == folder && named == now);
            EXPECT_TRUE(synced) << "no sync of the folder once the name was the new file's";
        }
    }
}

TEST(FileReplacementSync, PermissionsThatCannotBeKeptLeaveTheOldFile)
{
    TempFolder temp;
    const std::string path = temp.Path("private.dat");
    ASSERT_TRUE(WriteFileBytes(path, Bytes("kept private")));
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    vCMemFile memory;
    ASSERT_EQ(memory.Write("replacement", 11), eSuccess);
    vCFRef ref(Utf8String(path));
    for (int error : { EPERM, EIO }) {
        Watching watch(path);
        g_watch.fchmodError = error;
        EXPECT_EQ(SaveMemFile(memory, &ref), eFileIOError);
        EXPECT_EQ(CopyPath(path, temp.Path("copy.dat")), 0u);
        EXPECT_EQ(ReadFileBytes(path), Bytes("kept private"));
    }
    // Neither a half-made replacement nor a copy without them is left.
    std::vector<std::string> names;
    DIR* dir = opendir(temp.Path().c_str());
    ASSERT_NE(dir, nullptr);
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.' || std::string(entry->d_name).size() > 2)
            names.push_back(entry->d_name);
    }
    closedir(dir);
    EXPECT_EQ(names, std::vector<std::string> { "private.dat" });
}

namespace {

struct Lister {
    std::string folder;
    std::vector<std::string> seen;
};

std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Writes a little, then notes what the folder holds while the save is
// under way.
eResult WriteAndList(vCStream* stream, void* context)
{
    auto* lister = static_cast<Lister*>(context);
    eResult result = stream->Write("half", 4);
    lister->seen = Listing(lister->folder);
    return result;
}

}

// While a save writes, the new file has no name: a process killed then
// leaves nothing. Where the file system refuses unnamed files, a sibling
// named after the target stands in, and goes again when the save fails.
TEST(FileReplacementSync, TheNewFileHasNoNameWhileItIsWritten)
{
    TempFolder temp;
    const std::string path = temp.Path("painting.vlm");
    ASSERT_TRUE(WriteFileBytes(path, Bytes("old")));
    vCFRef ref(Utf8String(path));
    Lister lister { temp.Path(), {} };
    {
        Watching watch(path);
        ASSERT_EQ(SaveThroughStream(&ref, WriteAndList, &lister), eSuccess);
    }
    EXPECT_EQ(lister.seen, std::vector<std::string> { "painting.vlm" });
    EXPECT_EQ(ReadFileBytes(path), Bytes("half"));

    for (bool fails : { false, true }) {
        SCOPED_TRACE(fails);
        Watching watch(path);
        g_watch.refuseUnnamed = true;
        g_watch.fchmodError = 0;
        ASSERT_EQ(SaveThroughStream(&ref, WriteAndList, &lister), eSuccess);
        ASSERT_EQ(lister.seen.size(), 2u) << "a named sibling while the file is written";
        EXPECT_EQ(lister.seen[0], "painting.vlm");
        EXPECT_EQ(lister.seen[1].rfind("painting.vlm.", 0), 0u) << lister.seen[1];
        if (fails) {
            g_watch.fchmodError = EIO;
            vCMemFile memory;
            ASSERT_EQ(memory.Write("lost", 4), eSuccess);
            EXPECT_EQ(SaveMemFile(memory, &ref), eFileIOError);
        }
        EXPECT_EQ(Listing(temp.Path()), std::vector<std::string> { "painting.vlm" });
        EXPECT_EQ(ReadFileBytes(path), Bytes("half"));
    }
}
