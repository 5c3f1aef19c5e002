/*
 * Checks what becomes of a large old file when a new one is renamed over its name: the holder
 * keeps it open past the rename and the main loop frees it later, provided that nothing else can
 * reach it. Each case makes a target, holds it, then goes through with the rename or leaves it
 * out, and reports Replaced or drops the holder. The outcome is read from the shared pending
 * count, from the open descriptors and from the file's size and last bytes.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Vorlik/Network/HTTP/CReplacedFile.h"
#include "support/TempFolder.h"

namespace {

// 41943040 bytes, which must not fall below CReplacedFile::kMinimumBytes, or the cases that expect
// a held file would find none.
constexpr i64 kBig = 40 << 20;

// A sparse file of `size` bytes with a marker at each end.
void MakeFile(const std::string& path, i64 size)
{
    int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(size)), 0);
    ASSERT_EQ(pwrite(fd, "head", 4, 0), 4);
    ASSERT_EQ(pwrite(fd, "tail", 4, off_t(size - 4)), 4);
    close(fd);
}

// Descriptors of this process still open on deleted files.
int DeletedOpenFiles()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        char target[4096];
        std::string link = std::string("/proc/self/fd/") + entry->d_name;
        // readlink adds no terminating zero, so the length it returns bounds the string; the
        // kernel marks a target that has lost its name by the suffix searched for below.
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, size_t(n)).find(" (deleted)") != std::string::npos)
            ++count;
    }
    if (dir)
        closedir(dir);
    return count;
}

void RunUntilReleased()
{
    // The clock counts microseconds, so this gives up after ten seconds and leaves the failure to
    // the caller's own check.
    gint64 until = g_get_monotonic_time() + 10000000;
    while (CReplacedFile::PendingCount() > 0 && g_get_monotonic_time() < until)
        g_main_context_iteration(nullptr, TRUE);
}

// Replaces `target` by a small new file while `old` holds it; answers
// whether the rename went through.
bool ReplaceHeld(CReplacedFile& old, const TempFolder& folder, const std::string& target)
{
    std::string fresh = folder.Write("fresh", "new");
    // Hold comes before the rename, since afterwards the path leads to the new file.
    old.Hold(target.c_str());
    bool renamed = rename(fresh.c_str(), target.c_str()) == 0;
    old.Replaced();
    return renamed;
}

}

TEST(ReplacedFile, ALargeFileLosingItsLastNameIsFreedLaterInSlices)
{
    TempFolder folder;
    std::string target = folder.Path("target");
    MakeFile(target, kBig);
    int before = DeletedOpenFiles();
    CReplacedFile old;
    ASSERT_TRUE(ReplaceHeld(old, folder, target));
    EXPECT_EQ(CReplacedFile::PendingCount(), 1);
    EXPECT_EQ(DeletedOpenFiles(), before + 1);
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 3);
    RunUntilReleased();
    EXPECT_EQ(CReplacedFile::PendingCount(), 0);
    EXPECT_EQ(DeletedOpenFiles(), before);
}

// The old file's other readers and other names keep every byte of it, and
// small files are not held at all.
TEST(ReplacedFile, FilesOthersStillReachAreNeverShrunk)
{
    enum class Other { Reader, HardLink, Small };
    for (Other other : { Other::Reader, Other::HardLink, Other::Small }) {
        TempFolder folder;
        std::string target = folder.Path("target");
        // One byte under the limit is the largest size that is left unheld.
        i64 size = other == Other::Small ? CReplacedFile::kMinimumBytes - 1 : kBig;
        MakeFile(target, size);
        int reader = -1;
        std::string link = folder.Path("link");
        if (other == Other::Reader)
            reader = open(target.c_str(), O_RDONLY);
        if (other == Other::HardLink) {
            ASSERT_EQ(::link(target.c_str(), link.c_str()), 0);
        }
        CReplacedFile old;
        ASSERT_TRUE(ReplaceHeld(old, folder, target));
        EXPECT_EQ(CReplacedFile::PendingCount(), 0) << int(other);
        EXPECT_FALSE(old.IsHeld());
        if (reader >= 0 || other == Other::HardLink) {
            // A reader opened before the rename still leads to the old file, while the link is a
            // second name that can be opened now.
            int fd = reader >= 0 ? reader : open(link.c_str(), O_RDONLY);
            struct stat info {};
            ASSERT_EQ(fstat(fd, &info), 0);
            EXPECT_EQ(info.st_size, size) << int(other);
            char tail[4] = {};
            EXPECT_EQ(pread(fd, tail, 4, off_t(size - 4)), 4);
            EXPECT_EQ(std::string(tail, 4), "tail");
            close(fd);
        }
    }
}

// A failed rename leaves the old file where it was, whole, and unheld.
TEST(ReplacedFile, AHeldFileTheRenameDidNotReplaceIsLeftWhole)
{
    TempFolder folder;
    std::string target = folder.Path("target");
    MakeFile(target, kBig);
    {
        CReplacedFile old;
        old.Hold(target.c_str());
        EXPECT_TRUE(old.IsHeld());
    }
    CReplacedFile old;
    old.Hold(target.c_str());
    // No rename took place, so the target still has its name and Replaced must let it go
    // untouched.
    old.Replaced();
    EXPECT_EQ(CReplacedFile::PendingCount(), 0);
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, kBig);
}
