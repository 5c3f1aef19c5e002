/*
 * Runs the path functions for existence, folder creation, removal, listing, copying and moving on
 * real temporary folders. Paths go in as 16-bit characters with a length, and small wrappers
 * convert them from UTF-8; an answer of 1 means success and 0 failure or absence. Where a shell
 * command does the same job, one item goes through the function and its twin through ls, cp or mv,
 * and the two results are compared. A shared set of awkward names runs through many of the tests,
 * to show that names are taken literally.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/FileIO/vFileManager.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"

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

// Holds the converted text in a named object, so the `chars` pointer handed to a function stays
// valid for the whole call.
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
    std::vector<u8> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void Put(const std::string& path, const std::string& text)
{
    WriteFileBytes(path, std::vector<u8>(text.begin(), text.end()));
}

}

TEST(FileManager, ExistsSeesEveryKindOfItem)
{
    TempFolder folder;
    for (const std::string& name : kNames)
        Put(folder.Path(name), name);
    mkdir(folder.Path("sub dir").c_str(), 0700);
    // The link's target does not exist, so a check that followed links would answer 0. The
    // expected 1 means the link itself counts as an item.
    ASSERT_EQ(symlink("nowhere", folder.Path("dangling").c_str()), 0);
    for (const std::string& name : kNames)
        EXPECT_EQ(Exists(folder.Path(name)), 1u) << name;
    EXPECT_EQ(Exists(folder.Path("sub dir")), 1u);
    EXPECT_EQ(Exists(folder.Path("dangling")), 1u);
    // "%41" is not an escape for "A".
    EXPECT_EQ(Exists(folder.Path("aA.txt")), 0u);
    EXPECT_EQ(Exists(folder.Path("missing")), 0u);
    // All 6 characters count. If the path were cut at the zero it would read "/tmp", which exists
    // on an ordinary Linux system, and the answer would wrongly be 1.
    const u16 withNul[] = { '/', 't', 'm', 'p', 0, 'x' };
    EXPECT_EQ(NSPathExists(withNul, 6), 0u);
    EXPECT_EQ(NSPathExists(nullptr, 0), 0u);
}

TEST(FileManager, CreateDirectoryOneLevel)
{
    TempFolder folder;
    Put(folder.Path("file"), "x");
    Path file(folder.Path("file"));
    // An existing plain file also gives 1, so this answer does not prove that a folder is there.
    // The stat below shows the file was left as it was.
    EXPECT_EQ(NSCreateDirectory(file.text.chars, file.text.length), 1u);
    struct stat info;
    ASSERT_EQ(stat(folder.Path("file").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));

    Path deep(folder.Path("a/b"));
    // Only the last part of a path is created. With "a" missing the call fails, and "a" must not
    // appear as a side effect.
    EXPECT_EQ(NSCreateDirectory(deep.text.chars, deep.text.length), 0u);
    EXPECT_FALSE(PathExists(folder.Path("a")));

    for (const std::string& name : kNames) {
        Path made(folder.Path("dir " + name));
        EXPECT_EQ(NSCreateDirectory(made.text.chars, made.text.length), 1u) << name;
        EXPECT_EQ(stat(folder.Path("dir " + name).c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
    }
}

TEST(FileManager, RemoveFilesAndOnlyEmptyFolders)
{
    TempFolder folder;
    Put(folder.Path("a:b.txt"), "x");
    mkdir(folder.Path("empty").c_str(), 0700);
    mkdir(folder.Path("full").c_str(), 0700);
    Put(folder.Path("full/inside"), "y");
    struct Case {
        const char* name;
        u32 answer;
        bool gone;
    };
    // A missing item counts as removed, because the wanted state already holds. A folder with
    // something in it is refused and stays.
    for (Case c : { Case { "a:b.txt", 1, true }, Case { "missing", 1, true }, Case { "empty", 1, true },
             Case { "full", 0, false } }) {
        Path path(folder.Path(c.name));
        EXPECT_EQ(NSRemovePath(path.text.chars, path.text.length), c.answer) << c.name;
        EXPECT_EQ(!PathExists(folder.Path(c.name)), c.gone) << c.name;
    }
    // The refusal must come before any of the contents are deleted.
    EXPECT_EQ(Text(folder.Path("full/inside")), "y");
}

TEST(FileManager, ListingMatchesLs)
{
    TempFolder folder;
    for (const std::string& name : kNames)
        Put(folder.Path(name), name);
    mkdir(folder.Path(".config dir").c_str(), 0700);
    // The target is relative to the link's own folder, so this link leads to ".config dir".
    ASSERT_EQ(symlink(".config dir", folder.Path("link to dir").c_str()), 0);

    Path path(folder.Path());
    u16** names = nullptr;
    u8* isFolder = nullptr;
    // Starting at -1 shows that the count was set by the call.
    i32 count = -1;
    ASSERT_EQ(NSListDirectory(path.text.chars, path.text.length, &names, &isFolder, &count), 1u);
    std::set<std::string> ours;
    std::set<std::string> folders;
    for (i32 i = 0; i < count; ++i) {
        ASSERT_NE(names[i], nullptr);
        // Each name is read up to its terminator, as no length comes with it. The copy into a
        // std::string outlives the listing, which is freed after the loop.
        std::string name = Utf8Of(vCString(names[i]));
        ours.insert(name);
        if (isFolder[i])
            folders.insert(name);
    }
    // Takes the addresses of all three variables so that it can reset them, leaving no stale
    // pointer behind.
    NSFreeDirectoryListing(&names, &isFolder, &count);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(count, 0);

    int status = 0;
    // -A includes names with a leading dot but leaves out "." and "..", and -1 puts one name on
    // each line. Splitting by line works because none of the names contains a newline.
    std::istringstream ls(RunCommand("ls -A -1 " + Quote(folder.Path()), &status));
    ASSERT_EQ(status, 0);
    std::set<std::string> theirs;
    for (std::string line; std::getline(ls, line);)
        theirs.insert(line);
    // Sets are compared because the order of a listing carries no meaning here.
    EXPECT_EQ(ours, theirs);
    // The link is flagged as a folder too, so the flag describes what a link leads to, not the
    // link.
    EXPECT_EQ(folders, (std::set<std::string> { ".config dir", "link to dir" }));
}

TEST(FileManager, ListingOfFilesMissingPathsAndEmptyFolders)
{
    TempFolder folder;
    Put(folder.Path("file"), "x");
    mkdir(folder.Path("empty").c_str(), 0700);
    // Junk values go in to show that a failed call resets all three outputs and does not leave
    // them as they were.
    u16** names = reinterpret_cast<u16**>(1);
    u8* isFolder = reinterpret_cast<u8*>(1);
    i32 count = 5;
    for (const char* name : { "file", "missing" }) {
        Path path(folder.Path(name));
        EXPECT_EQ(NSListDirectory(path.text.chars, path.text.length, &names, &isFolder, &count), 0u) << name;
        EXPECT_EQ(names, nullptr);
        EXPECT_EQ(isFolder, nullptr);
        EXPECT_EQ(count, 0);
    }
    Path empty(folder.Path("empty"));
    // An empty folder also gives null arrays and a count of 0, just like a failure. Only the
    // answer, 1 against 0, tells the two apart.
    EXPECT_EQ(NSListDirectory(empty.text.chars, empty.text.length, &names, &isFolder, &count), 1u);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(isFolder, nullptr);
}

TEST(FileManager, CopyAgreesWithCp)
{
    TempFolder folder;
    for (const std::string& name : kNames) {
        Put(folder.Path(name), "source " + name);
        // Onto a new name: both copies hold the source.
        EXPECT_EQ(Copy(folder.Path(name), folder.Path("ours " + name), true), 1u) << name;
        RunCommand("cp -- " + Quote(folder.Path(name)) + " " + Quote(folder.Path("cp " + name)));
        EXPECT_EQ(Text(folder.Path("ours " + name)), Text(folder.Path("cp " + name))) << name;
    }
    // Under the common umask 022 a newly made file would get 0644, so 0640 on the copy shows that
    // the mode was carried over.
    chmod(folder.Path(".hidden").c_str(), 0640);
    Copy(folder.Path(".hidden"), folder.Path("mode copy"), true);
    struct stat info;
    ASSERT_EQ(stat(folder.Path("mode copy").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // Onto an existing file: failIfExists refuses like cp -n; otherwise the
    // copy replaces like cp.
    Put(folder.Path("old ours"), "old");
    Put(folder.Path("old cp"), "old");
    EXPECT_EQ(Copy(folder.Path("a:b.txt"), folder.Path("old ours"), true), 0u);
    RunCommand("cp -n -- " + Quote(folder.Path("a:b.txt")) + " " + Quote(folder.Path("old cp")) + " 2>/dev/null");
    // Both targets must still hold "old" at this point; after the next pair of copies both hold
    // the source's text.
    EXPECT_EQ(Text(folder.Path("old ours")), Text(folder.Path("old cp")));
    EXPECT_EQ(Copy(folder.Path("a:b.txt"), folder.Path("old ours"), false), 1u);
    RunCommand("cp -- " + Quote(folder.Path("a:b.txt")) + " " + Quote(folder.Path("old cp")));
    EXPECT_EQ(Text(folder.Path("old ours")), Text(folder.Path("old cp")));

    EXPECT_EQ(Copy(folder.Path("missing"), folder.Path("anything"), false), 0u);
    // A failed copy must not leave an empty target behind.
    EXPECT_FALSE(PathExists(folder.Path("anything")));

    // No temporary file is left behind.
    std::string listing = RunCommand("ls -A " + Quote(folder.Path()) + " | grep -c vtmp");
    // grep -c prints a count even when nothing matches, so "0" and its newline are the whole
    // output.
    EXPECT_EQ(listing, "0\n");
}

TEST(FileManager, CopyFoldersAgreesWithCpR)
{
    TempFolder folder;
    std::string tree = folder.Path("tree %20:");
    mkdir(tree.c_str(), 0755);
    mkdir((tree + "/.inner").c_str(), 0755);
    Put(tree + "/a b.txt", "one");
    Put(tree + "/.inner/c:d", "two");
    // A relative link inside the tree has to be copied as a link. With --no-dereference, diff
    // compares the links themselves, so a copy that had followed it would be reported.
    ASSERT_EQ(symlink("a b.txt", (tree + "/link").c_str()), 0);
    EXPECT_EQ(Copy(tree, folder.Path("ours"), true), 1u);
    RunCommand("cp -r -- " + Quote(tree) + " " + Quote(folder.Path("theirs")));
    // diff exits with 0 only when the trees match. The starting -1 cannot pass for that.
    int status = -1;
    std::string diff = RunCommand("diff -r --no-dereference " + Quote(folder.Path("ours")) + " " + Quote(folder.Path("theirs")), &status);
    EXPECT_EQ(status, 0) << diff;

    // A folder never goes into itself.
    EXPECT_EQ(Copy(tree, tree + "/.inner/again", true), 0u);
    // The refusal has to come before the target folder is made, since the copy would otherwise
    // find its own output inside the source.
    EXPECT_FALSE(PathExists(tree + "/.inner/again"));
    // Nor over an existing folder.
    EXPECT_EQ(Copy(tree, folder.Path("ours"), false), 0u);
}

TEST(FileManager, MoveNeverReplacesLikeMvN)
{
    TempFolder folder;
    for (const std::string& name : kNames) {
        Put(folder.Path(name), name);
        EXPECT_EQ(Move(folder.Path(name), folder.Path("moved " + name)), 1u) << name;
        EXPECT_FALSE(PathExists(folder.Path(name)));
        EXPECT_EQ(Text(folder.Path("moved " + name)), name);
    }

    Put(folder.Path("src ours"), "new");
    Put(folder.Path("dst ours"), "old");
    Put(folder.Path("src mv"), "new");
    Put(folder.Path("dst mv"), "old");
    // Move has no flag to allow replacing: an existing target gives 0, and both files stay.
    EXPECT_EQ(Move(folder.Path("src ours"), folder.Path("dst ours")), 0u);
    RunCommand("mv -n -- " + Quote(folder.Path("src mv")) + " " + Quote(folder.Path("dst mv")) + " 2>/dev/null");
    EXPECT_EQ(Text(folder.Path("dst ours")), Text(folder.Path("dst mv")));
    // The source must survive the refusal, or its contents would be lost.
    EXPECT_EQ(PathExists(folder.Path("src ours")), PathExists(folder.Path("src mv")));

    EXPECT_EQ(Move(folder.Path("missing"), folder.Path("elsewhere")), 0u);

    mkdir(folder.Path("a folder").c_str(), 0700);
    Put(folder.Path("a folder/x"), "x");
    // A folder moves together with its contents, unlike removal, which only accepts an empty one.
    EXPECT_EQ(Move(folder.Path("a folder"), folder.Path("renamed folder")), 1u);
    EXPECT_EQ(Text(folder.Path("renamed folder/x")), "x");
}

TEST(FileManager, MoveAcrossFileSystemsCopiesAndRemoves)
{
    TempFolder folder;
    // If no folder can be made in /dev/shm the output is empty, and the next line skips the test.
    std::string other = RunCommand("mktemp -d -p /dev/shm velmora-XXXXXX 2>/dev/null");
    SKIP_IF_MISSING(other.empty() ? "a second file system at /dev/shm" : "");
    // Drops the newline that ends mktemp's output. The emptiness check has to come first, because
    // pop_back on an empty string is undefined.
    other.pop_back();
    struct stat a, b;
    stat(folder.Path().c_str(), &a);
    stat(other.c_str(), &b);
    // Equal device numbers mean a plain rename would do, and the copying path would go untested.
    // The folder is deleted before the skip leaves the test.
    if (a.st_dev == b.st_dev) {
        RunCommand("rm -rf " + Quote(other));
        SKIP_IF_MISSING("a /dev/shm on a file system of its own");
    }
    Put(folder.Path("file"), "payload");
    mkdir(folder.Path("dir").c_str(), 0700);
    Put(folder.Path("dir/inner"), "inner");
    Put(other + "/taken", "keep");
    // A rename cannot cross file systems, so the move has to copy the item and then remove the
    // source. A file, a folder and the opposite direction are each tried.
    EXPECT_EQ(Move(folder.Path("file"), other + "/file"), 1u);
    EXPECT_EQ(Move(folder.Path("dir"), other + "/dir"), 1u);
    EXPECT_EQ(Move(other + "/taken", folder.Path("file2")), 1u);
    EXPECT_FALSE(PathExists(folder.Path("file")));
    EXPECT_FALSE(PathExists(folder.Path("dir")));
    EXPECT_EQ(Text(other + "/file"), "payload");
    EXPECT_EQ(Text(other + "/dir/inner"), "inner");
    Put(folder.Path("clash"), "mine");
    Put(other + "/clash", "theirs");
    // The rule against replacing must hold on the copying path as well, where no rename is there
    // to refuse.
    EXPECT_EQ(Move(folder.Path("clash"), other + "/clash"), 0u);
    EXPECT_EQ(Text(other + "/clash"), "theirs");
    // This folder is not owned by a TempFolder, so it has to be removed by hand.
    RunCommand("rm -rf " + Quote(other));
}
