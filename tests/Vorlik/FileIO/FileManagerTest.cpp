#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/FileIO/vFileManager.h"
#include "support/FileTestSupport.h"

namespace {

// Names a Linux user may give: spaces, non-ASCII letters, "%", ":", "\" and
// a leading dot.
const std::vector<std::string> kNames = {
    "my file.txt",
    "Gr\xC3\xBC\xC3\x9F" "e.txt",
    "a%41.txt",
    "a:b.txt",
    "back\\slash.txt",
    ".hidden",
};

struct Path {
    explicit Path(const std::string& utf8)
        : text(Utf8String(utf8))
    {
    }
    vCString text;
};

u32 Exists(const std::string& p)
{
    Path path(p);
    return NSPathExists(path.text.chars, path.text.length);
}

u32 Copy(const std::string& from, const std::string& to, bool failIfExists)
{
    Path a(from), b(to);
    return NSCopyPath(a.text.chars, a.text.length, b.text.chars, b.text.length, failIfExists);
}

u32 Move(const std::string& from, const std::string& to)
{
    Path a(from), b(to);
    return NSMovePath(a.text.chars, a.text.length, b.text.chars, b.text.length);
}

std::string Text(const std::string& path)
{
    std::vector<u8> bytes = ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

void Put(const std::string& path, const std::string& text)
{
    WriteWholeFile(path, std::vector<u8>(text.begin(), text.end()));
}

}

TEST(FileManager, ExistsSeesEveryKindOfItem)
{
    TempFolder folder;
    for (const std::string& name : kNames)
        Put(folder / name, name);
    mkdir((folder / "sub dir").c_str(), 0700);
    ASSERT_EQ(symlink("nowhere", (folder / "dangling").c_str()), 0);
    for (const std::string& name : kNames)
        EXPECT_EQ(Exists(folder / name), 1u) << name;
    EXPECT_EQ(Exists(folder / "sub dir"), 1u);
    EXPECT_EQ(Exists(folder / "dangling"), 1u);
    // "%41" is not an escape for "A".
    EXPECT_EQ(Exists(folder / "aA.txt"), 0u);
    EXPECT_EQ(Exists(folder / "missing"), 0u);
    const u16 withNul[] = { '/', 't', 'm', 'p', 0, 'x' };
    EXPECT_EQ(NSPathExists(withNul, 6), 0u);
    EXPECT_EQ(NSPathExists(nullptr, 0), 0u);
}

TEST(FileManager, CreateDirectoryOneLevel)
{
    TempFolder folder;
    Put(folder / "file", "x");
    Path file(folder / "file");
    EXPECT_EQ(NSCreateDirectory(file.text.chars, file.text.length), 1u);
    struct stat info;
    ASSERT_EQ(stat((folder / "file").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));

    Path deep(folder / "a/b");
    EXPECT_EQ(NSCreateDirectory(deep.text.chars, deep.text.length), 0u);
    EXPECT_FALSE(PathExists(folder / "a"));

    for (const std::string& name : kNames) {
        Path made(folder / ("dir " + name));
        EXPECT_EQ(NSCreateDirectory(made.text.chars, made.text.length), 1u) << name;
        EXPECT_EQ(stat((folder / ("dir " + name)).c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
    }
}

TEST(FileManager, RemoveFilesAndOnlyEmptyFolders)
{
    TempFolder folder;
    Put(folder / "a:b.txt", "x");
    mkdir((folder / "empty").c_str(), 0700);
    mkdir((folder / "full").c_str(), 0700);
    Put(folder / "full/inside", "y");
    struct Case {
        const char* name;
        u32 answer;
        bool gone;
    };
    for (Case c : { Case { "a:b.txt", 1, true }, Case { "missing", 1, true }, Case { "empty", 1, true },
             Case { "full", 0, false } }) {
        Path path(folder / c.name);
        EXPECT_EQ(NSRemovePath(path.text.chars, path.text.length), c.answer) << c.name;
        EXPECT_EQ(!PathExists(folder / c.name), c.gone) << c.name;
    }
    EXPECT_EQ(Text(folder / "full/inside"), "y");
}

TEST(FileManager, ListingMatchesLs)
{
    TempFolder folder;
    for (const std::string& name : kNames)
        Put(folder / name, name);
    mkdir((folder / ".config dir").c_str(), 0700);
    ASSERT_EQ(symlink(".config dir", (folder / "link to dir").c_str()), 0);

    Path path(folder.Path());
    u16** names = nullptr;
    u8* isFolder = nullptr;
    i32 count = -1;
    ASSERT_EQ(NSListDirectory(path.text.chars, path.text.length, &names, &isFolder, &count), 1u);
    std::set<std::string> ours;
    std::set<std::string> folders;
    for (i32 i = 0; i < count; ++i) {
        ASSERT_NE(names[i], nullptr);
        std::string name = Utf8Of(vCString(names[i]));
        ours.insert(name);
        if (isFolder[i])
            folders.insert(name);
    }
    NSFreeDirectoryListing(&names, &isFolder, &count);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(count, 0);

    int status = 0;
    std::istringstream ls(RunCommand("ls -A -1 " + Quote(folder.Path()), &status));
    ASSERT_EQ(status, 0);
    std::set<std::string> theirs;
    for (std::string line; std::getline(ls, line);)
        theirs.insert(line);
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(folders, (std::set<std::string> { ".config dir", "link to dir" }));
}

TEST(FileManager, ListingOfFilesMissingPathsAndEmptyFolders)
{
    TempFolder folder;
    Put(folder / "file", "x");
    mkdir((folder / "empty").c_str(), 0700);
    u16** names = reinterpret_cast<u16**>(1);
    u8* isFolder = reinterpret_cast<u8*>(1);
    i32 count = 5;
    for (const char* name : { "file", "missing" }) {
        Path path(folder / name);
        EXPECT_EQ(NSListDirectory(path.text.chars, path.text.length, &names, &isFolder, &count), 0u) << name;
        EXPECT_EQ(names, nullptr);
        EXPECT_EQ(isFolder, nullptr);
        EXPECT_EQ(count, 0);
    }
    Path empty(folder / "empty");
    EXPECT_EQ(NSListDirectory(empty.text.chars, empty.text.length, &names, &isFolder, &count), 1u);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(isFolder, nullptr);
}

TEST(FileManager, CopyAgreesWithCp)
{
    TempFolder folder;
    for (const std::string& name : kNames) {
        Put(folder / name, "source " + name);
        // Onto a new name: both copies hold the source.
        EXPECT_EQ(Copy(folder / name, folder / ("ours " + name), true), 1u) << name;
        RunCommand("cp -- " + Quote(folder / name) + " " + Quote(folder / ("cp " + name)));
        EXPECT_EQ(Text(folder / ("ours " + name)), Text(folder / ("cp " + name))) << name;
    }
    chmod((folder / ".hidden").c_str(), 0640);
    Copy(folder / ".hidden", folder / "mode copy", true);
    struct stat info;
    ASSERT_EQ(stat((folder / "mode copy").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // Onto an existing file: failIfExists refuses like cp -n; otherwise the
    // copy replaces like cp.
    Put(folder / "old ours", "old");
    Put(folder / "old cp", "old");
    EXPECT_EQ(Copy(folder / "a:b.txt", folder / "old ours", true), 0u);
    RunCommand("cp -n -- " + Quote(folder / "a:b.txt") + " " + Quote(folder / "old cp") + " 2>/dev/null");
    EXPECT_EQ(Text(folder / "old ours"), Text(folder / "old cp"));
    EXPECT_EQ(Copy(folder / "a:b.txt", folder / "old ours", false), 1u);
    RunCommand("cp -- " + Quote(folder / "a:b.txt") + " " + Quote(folder / "old cp"));
    EXPECT_EQ(Text(folder / "old ours"), Text(folder / "old cp"));

    EXPECT_EQ(Copy(folder / "missing", folder / "anything", false), 0u);
    EXPECT_FALSE(PathExists(folder / "anything"));

    // No temporary file is left behind.
    std::string listing = RunCommand("ls -A " + Quote(folder.Path()) + " | grep -c vtmp");
    EXPECT_EQ(listing, "0\n");
}

TEST(FileManager, CopyFoldersAgreesWithCpR)
{
    TempFolder folder;
    std::string tree = folder / "tree %20:";
    mkdir(tree.c_str(), 0755);
    mkdir((tree + "/.inner").c_str(), 0755);
    Put(tree + "/a b.txt", "one");
    Put(tree + "/.inner/c:d", "two");
    ASSERT_EQ(symlink("a b.txt", (tree + "/link").c_str()), 0);
    EXPECT_EQ(Copy(tree, folder / "ours", true), 1u);
    RunCommand("cp -r -- " + Quote(tree) + " " + Quote(folder / "theirs"));
    int status = -1;
    std::string diff = RunCommand("diff -r --no-dereference " + Quote(folder / "ours") + " " + Quote(folder / "theirs"), &status);
    EXPECT_EQ(status, 0) << diff;

    // A folder never goes into itself.
    EXPECT_EQ(Copy(tree, tree + "/.inner/again", true), 0u);
    EXPECT_FALSE(PathExists(tree + "/.inner/again"));
    // Nor over an existing folder.
    EXPECT_EQ(Copy(tree, folder / "ours", false), 0u);
}

TEST(FileManager, MoveNeverReplacesLikeMvN)
{
    TempFolder folder;
    for (const std::string& name : kNames) {
        Put(folder / name, name);
        EXPECT_EQ(Move(folder / name, folder / ("moved " + name)), 1u) << name;
        EXPECT_FALSE(PathExists(folder / name));
        EXPECT_EQ(Text(folder / ("moved " + name)), name);
    }

    Put(folder / "src ours", "new");
    Put(folder / "dst ours", "old");
    Put(folder / "src mv", "new");
    Put(folder / "dst mv", "old");
    EXPECT_EQ(Move(folder / "src ours", folder / "dst ours"), 0u);
    RunCommand("mv -n -- " + Quote(folder / "src mv") + " " + Quote(folder / "dst mv") + " 2>/dev/null");
    EXPECT_EQ(Text(folder / "dst ours"), Text(folder / "dst mv"));
    EXPECT_EQ(PathExists(folder / "src ours"), PathExists(folder / "src mv"));

    EXPECT_EQ(Move(folder / "missing", folder / "elsewhere"), 0u);

    mkdir((folder / "a folder").c_str(), 0700);
    Put(folder / "a folder/x", "x");
    EXPECT_EQ(Move(folder / "a folder", folder / "renamed folder"), 1u);
    EXPECT_EQ(Text(folder / "renamed folder/x"), "x");
}

TEST(FileManager, MoveAcrossFileSystemsCopiesAndRemoves)
{
    TempFolder folder;
    std::string other = RunCommand("mktemp -d -p /dev/shm velmora-XXXXXX 2>/dev/null");
    if (other.empty())
        GTEST_SKIP() << "no second file system at /dev/shm";
    other.pop_back();
    struct stat a, b;
    stat(folder.Path().c_str(), &a);
    stat(other.c_str(), &b);
    if (a.st_dev == b.st_dev) {
        RunCommand("rm -rf " + Quote(other));
        GTEST_SKIP() << "/dev/shm is on the same file system";
    }
    Put(folder / "file", "payload");
    mkdir((folder / "dir").c_str(), 0700);
    Put(folder / "dir/inner", "inner");
    Put(other + "/taken", "keep");
    EXPECT_EQ(Move(folder / "file", other + "/file"), 1u);
    EXPECT_EQ(Move(folder / "dir", other + "/dir"), 1u);
    EXPECT_EQ(Move(other + "/taken", folder / "file2"), 1u);
    EXPECT_FALSE(PathExists(folder / "file"));
    EXPECT_FALSE(PathExists(folder / "dir"));
    EXPECT_EQ(Text(other + "/file"), "payload");
    EXPECT_EQ(Text(other + "/dir/inner"), "inner");
    Put(folder / "clash", "mine");
    Put(other + "/clash", "theirs");
    EXPECT_EQ(Move(folder / "clash", other + "/clash"), 0u);
    EXPECT_EQ(Text(other + "/clash"), "theirs");
    RunCommand("rm -rf " + Quote(other));
}
