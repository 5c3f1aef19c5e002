/*
 * Runs the file and folder operations against real files in a TempFolder: existence checks,
 * copying, moving, listing, folder creation, and loading and saving memory streams. Results are
 * checked on disk with plain system calls and small helpers, so a test sees both the bytes written
 * and stray files left behind. Several tests force a failure, through a file size limit,
 * permission bits or capped memory, and then require the old content to be intact. Some tests
 * change state shared by the whole process, such as the application folders, the installed
 * platform or the memory hooks, so the order of set-up, checks and closing calls matters there.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/FileIO/vAppFolders.h"
#include "Vorlik/FileIO/vCFPath.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/FileIO/vCFolderRef.h"
#include "Vorlik/FileIO/vFileSystem.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"

namespace {

// SetPath supplies the closing slash, so callers can pass temp.Path("into") as it is.
vCFolderRef FolderAtPath(const std::string& text)
{
    vCFolderRef folder;
    folder.SetPath(Utf8String(text));
    return folder;
}

// The constructor keeps the text as given, so this can also point at a folder, which several tests
// use on purpose.
vCFRef File(const std::string& text)
{
    return vCFRef(Utf8String(text));
}

bool IsDirectoryAt(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A memory stream that remembers the size of every write.
class RecordingStream : public vCMemFile {
public:
    // The size is noted before the write is passed on, so the list shows each attempt, whether or
    // not it succeeds.
    eResult Write(const void* buffer, i32 bytes) override
    {
        writes.push_back(bytes);
        return vCMemFile::Write(buffer, bytes);
    }
    std::vector<i32> writes;
};

// Byte i depends on i alone, so two calls with the same size give equal data and a shorter pattern
// is the start of a longer one. For i = 1, 7919 >> 3 is 989, which is cut to 221.
std::vector<u8> Pattern(size_t size)
{
    std::vector<u8> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = u8((i * 7919) >> 3);
    return bytes;
}

// Names starting with a dot are listed too, so hidden leftovers show up; only "." and ".." are
// skipped. A folder that cannot be opened gives an empty list.
std::vector<std::string> ListNames(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

// readdir promises no order, so lists with more than one name are sorted before they are compared.
// The argument is a copy and the caller's list keeps its order.
std::vector<std::string> Sorted(std::vector<std::string> items)
{
    std::sort(items.begin(), items.end());
    return items;
}

}

TEST(FileSystem, ExistenceSeesAnyKindOfItem)
{
    TempFolder temp;
    WriteFileBytes(temp.Path("a.txt"), { 'a' });
    // Neither function looks at the kind of item: FileExists accepts a folder, and FolderExists
    // accepts a file.
    EXPECT_EQ(FileExists(File(temp.Path())), 1u);
    EXPECT_EQ(FolderExists(File(temp.Path("a.txt"))), 1u);
    EXPECT_EQ(FileExists(File(temp.Path("missing"))), 0u);

    SetAppFolders(Utf8String(temp.Path() + "/"), Utf8String("/"));
    mkdir(temp.Path("Sub").c_str(), 0700);
    mkdir(temp.Path("Sub/Dir").c_str(), 0700);
    // Kept in a variable because FolderExists rewrites its argument: the leading colon goes and
    // the other becomes a slash, giving "Sub/Dir".
    vCString relative = Utf8String(":Sub:Dir");
    EXPECT_EQ(FolderExists(relative, 0), 1u);
    EXPECT_EQ(Utf8Of(relative), "Sub/Dir");
    // Climbing out of the base folder is answered with 0, even though the folder two levels up
    // exists.
    vCString escaping = Utf8String("../..");
    EXPECT_EQ(FolderExists(escaping, 0), 0u);
    EXPECT_EQ(FileExists(Utf8String("Sub:Dir"), 0), 1u);
    BuildAppFolders();
}

TEST(FileSystem, DeletingAndCopyingAndMoving)
{
    TempFolder temp;
    WriteFileBytes(temp.Path("a.txt"), { 'a' });
    WriteFileBytes(temp.Path("b.txt"), { 'b' });
    // Deleting something that is not there counts as success.
    EXPECT_EQ(DeleteFile(File(temp.Path("missing"))), eSuccess);
    vCFolderRef folder = FolderAtPath(temp.Path());
    EXPECT_EQ(DeleteFileInFolder(folder, Utf8String("missing")), eSuccess);

    // With true as the last argument an existing target is refused and keeps its content; with
    // false it is replaced.
    EXPECT_EQ(CopyFile(File(temp.Path("a.txt")), File(temp.Path("b.txt")), true), eBadParameter);
    EXPECT_EQ(ReadFileBytes(temp.Path("b.txt")), std::vector<u8> { 'b' });
    EXPECT_EQ(CopyFile(File(temp.Path("none")), File(temp.Path("c.txt")), false), eBadParameter);
    // A copy over a file replaces it only when whole: one the disk cannot
    // take leaves the old file and nothing else.
    WriteFileBytes(temp.Path("big.bin"), Pattern(5000));
    {
        // The limit of 1000 bytes makes the copy of 5000 fail part of the way through. The block
        // ends it before the same copy is tried again and succeeds.
        FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.set);
        EXPECT_EQ(CopyFile(File(temp.Path("big.bin")), File(temp.Path("b.txt")), false), eBadParameter);
    }
    EXPECT_EQ(ReadFileBytes(temp.Path("b.txt")), std::vector<u8> { 'b' });
    // The exact list shows that the failed copy left no partial file under another name.
    EXPECT_EQ(Sorted(ListNames(temp.Path())), (std::vector<std::string> { "a.txt", "b.txt", "big.bin" }));
    EXPECT_EQ(CopyFile(File(temp.Path("big.bin")), File(temp.Path("b.txt")), false), eSuccess);
    EXPECT_EQ(ReadFileBytes(temp.Path("b.txt")), Pattern(5000));
    // Puts back the one-byte file, since the move checks below compare against it.
    WriteFileBytes(temp.Path("b.txt"), { 'b' });
    DeleteFile(File(temp.Path("big.bin")));
    EXPECT_EQ(MoveFile(File(temp.Path("none")), File(temp.Path("c.txt"))), eBadParameter);
    // MoveFile has no overwrite switch: an existing target is refused, and both files stay as they
    // were.
    EXPECT_EQ(MoveFile(File(temp.Path("a.txt")), File(temp.Path("b.txt"))), eBadParameter);
    EXPECT_TRUE(PathExists(temp.Path("a.txt")));
    EXPECT_EQ(ReadFileBytes(temp.Path("b.txt")), std::vector<u8> { 'b' });

    mkdir(temp.Path("into").c_str(), 0700);
    vCFolderRef into = FolderAtPath(temp.Path("into"));
    EXPECT_EQ(CopyFileToFolder(File(temp.Path("a.txt")), into, true), eSuccess);
    EXPECT_EQ(ReadFileBytes(temp.Path("into/a.txt")), std::vector<u8> { 'a' });
    EXPECT_EQ(MoveFileToFolder(File(temp.Path("b.txt")), into, Utf8String("renamed.txt")), eSuccess);
    EXPECT_EQ(ReadFileBytes(temp.Path("into/renamed.txt")), std::vector<u8> { 'b' });
    // The new name must be a single, non-empty name. A refused move leaves the source where it
    // was, which the check on a.txt confirms.
    EXPECT_EQ(MoveFileToFolder(File(temp.Path("a.txt")), into, Utf8String("../out.txt")), eBadParameter);
    EXPECT_EQ(MoveFileToFolder(File(temp.Path("a.txt")), into, vCString()), eBadParameter);
    EXPECT_TRUE(PathExists(temp.Path("a.txt")));

    EXPECT_EQ(DeleteFileInFolder(into, Utf8String("a.txt")), eSuccess);
    EXPECT_FALSE(PathExists(temp.Path("into/a.txt")));
    EXPECT_EQ(DeleteFile(File(temp.Path("a.txt"))), eSuccess);
    EXPECT_FALSE(PathExists(temp.Path("a.txt")));
}

TEST(FileSystem, CreatingOneFolder)
{
    TempFolder temp;
    // The dot belongs to the folder's name and must not be cut off as an extension.
    vCFolderRef dotted = FolderAtPath(temp.Path("Brushes.bak"));
    EXPECT_EQ(CreateFolder(dotted), eSuccess);
    EXPECT_TRUE(IsDirectoryAt(temp.Path("Brushes.bak")));
    EXPECT_EQ(CreateFolder(dotted), eSuccess);
    vCFolderRef orphan = FolderAtPath(temp.Path("missing/child"));
    // CreateFolder makes just the last level. With "missing" absent it fails and does not make
    // that parent, unlike vCFolderRef::Create.
    EXPECT_EQ(CreateFolder(orphan), eCreateFailed);
    EXPECT_FALSE(PathExists(temp.Path("missing")));
    WriteFileBytes(temp.Path("taken"), { 'x' });
    vCFolderRef taken = FolderAtPath(temp.Path("taken"));
    EXPECT_EQ(CreateFolder(taken), eCreateFailed);
}

TEST(FileSystem, CreatingARelativeFolderMakesItsParents)
{
    TempFolder temp;
    SetAppFolders(Utf8String(temp.Path() + "/"), Utf8String("/"));
    // The colons separate levels, so three folders are made below base 0, although none of them
    // existed.
    EXPECT_EQ(CreateFolderRelative(Utf8String("Support:Presets:Canvas"), 0), eSuccess);
    EXPECT_TRUE(IsDirectoryAt(temp.Path("Support/Presets/Canvas")));
    EXPECT_EQ(CreateFolderRelative(Utf8String("../escape"), 0), eBadParameter);
    BuildAppFolders();
}

TEST(FileSystem, ListingMakesFileAndFolderReferences)
{
    TempFolder temp;
    vCFolderRef folder = FolderAtPath(temp.Path());
    vCArray<vCFRef*> files;
    vCArray<vCFolderRef*> folders;
    // A missing folder is reported as success with nothing added to either array.
    EXPECT_EQ(GetFolderContents(FolderAtPath(temp.Path("missing")), &files, &folders), eSuccess);
    EXPECT_EQ(files.count + folders.count, 0);

    WriteFileBytes(temp.Path("a.txt"), { 'a' });
    // The colon and the backslash are part of this name. The listing must return it unchanged
    // instead of splitting it into levels.
    WriteFileBytes(temp.Path("odd:name\\x.txt"), { 'o' });
    mkdir(temp.Path("b").c_str(), 0700);
    EXPECT_EQ(GetFolderContents(folder, &files, &folders), eSuccess);
    std::vector<std::string> fileNames;
    for (vCFRef* file : files)
        fileNames.push_back(Utf8Of(file->GetFullPath()));
    EXPECT_EQ(Sorted(fileNames), Sorted({ temp.Path("a.txt"), temp.Path("odd:name\\x.txt") }));
    ASSERT_EQ(folders.count, 1);
    EXPECT_EQ(Utf8Of(folders[0]->GetPath()), temp.Path("b/"));
    // The arrays hold plain pointers to references made by the listing, and the caller has to
    // delete them.
    for (vCFRef* file : files)
        delete file;
    for (vCFolderRef* item : folders)
        delete item;

    // A null array means that kind of item is not wanted, so the count is the two files without
    // folder "b".
    vCArray<vCFRef*> onlyFiles;
    EXPECT_EQ(GetFolderContents(folder, &onlyFiles, nullptr), eSuccess);
    EXPECT_EQ(onlyFiles.count, 2);
    for (vCFRef* file : onlyFiles)
        delete file;
}

// Chunks hold 262144 bytes: 600000 bytes take two full ones and a rest of 75712. An exact multiple
// must not end with an empty write, and an empty source causes no write at all.
TEST(FileSystem, CopyStreamMovesQuarterMegabyteChunks)
{
    struct Case {
        size_t size;
        std::vector<i32> writes;
    };
    const Case cases[] = {
        { 600000, { 262144, 262144, 75712 } },
        { 262144, { 262144 } },
        { 1, { 1 } },
        { 0, {} },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.size);
        std::vector<u8> bytes = Pattern(test.size);
        vCMemFile source;
        if (!bytes.empty()) {
            ASSERT_EQ(source.Write(bytes.data(), i32(bytes.size())), eSuccess);
        }
        // Leaves the source halfway through, at 300000 for the first case. The full length is
        // still expected, so CopyStream has to start from the beginning by itself.
        source.Seek(i64(bytes.size()) / 2);
        RecordingStream destination;
        EXPECT_EQ(CopyStream(source, destination), eSuccess);
        EXPECT_EQ(destination.writes, test.writes);
        ASSERT_EQ(destination.length, i64(bytes.size()));
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), destination.block->data));
    }
}

TEST(FileSystem, CopyingAFolderTree)
{
    TempFolder temp;
    // An unset source is an error, whereas a source folder that does not exist is a success that
    // copies nothing and does not even create the target.
    EXPECT_EQ(CopyFolderRecursive(vCFolderRef(), FolderAtPath(temp.Path()), true), eGenericFailure);
    EXPECT_EQ(CopyFolderRecursive(FolderAtPath(temp.Path("missing")), FolderAtPath(temp.Path("out")), true), eSuccess);
    EXPECT_FALSE(PathExists(temp.Path("out")));

    mkdir(temp.Path("src").c_str(), 0700);
    mkdir(temp.Path("src/inner").c_str(), 0700);
    mkdir(temp.Path("src/inner/deeper").c_str(), 0700);
    // Large enough to need three quarter-megabyte chunks, of 262144, 262144 and 175712 bytes.
    std::vector<u8> big = Pattern(700000);
    WriteFileBytes(temp.Path("src/top.bin"), big);
    WriteFileBytes(temp.Path("src/inner/a:b.txt"), { 'i' });
    WriteFileBytes(temp.Path("src/inner/deeper/d.txt"), { 'd' });
    // A link back up the tree must not be followed.
    ASSERT_EQ(symlink("..", temp.Path("src/inner/loop").c_str()), 0);

    mkdir(temp.Path("flat").c_str(), 0700);
    // With false as the last argument only the files directly in the folder are copied, and
    // "inner" is left out.
    EXPECT_EQ(CopyFolderRecursive(FolderAtPath(temp.Path("src")), FolderAtPath(temp.Path("flat")), false), eSuccess);
    EXPECT_EQ(ReadFileBytes(temp.Path("flat/top.bin")), big);
    EXPECT_FALSE(PathExists(temp.Path("flat/inner")));

    mkdir(temp.Path("tree").c_str(), 0700);
    EXPECT_EQ(CopyFolderRecursive(FolderAtPath(temp.Path("src")), FolderAtPath(temp.Path("tree")), true), eSuccess);
    EXPECT_EQ(ReadFileBytes(temp.Path("tree/top.bin")), big);
    EXPECT_EQ(ReadFileBytes(temp.Path("tree/inner/a:b.txt")), std::vector<u8> { 'i' });
    EXPECT_EQ(ReadFileBytes(temp.Path("tree/inner/deeper/d.txt")), std::vector<u8> { 'd' });
    // The link is skipped altogether: it is neither followed nor recreated in the copy.
    EXPECT_FALSE(PathExists(temp.Path("tree/inner/loop")));

    // Copying a tree into its own subfolder is refused, since the walk could otherwise meet the
    // files it had just written.
    EXPECT_EQ(CopyFolderRecursive(FolderAtPath(temp.Path("src")), FolderAtPath(temp.Path("src/inner")), true), eBadParameter);

    // Copies replace files of the same name only when complete: a folder
    // copied onto itself keeps its files, and a copy the disk cannot take
    // (a file size limit stands in for a full one) leaves the old file.
    EXPECT_EQ(CopyFolderRecursive(FolderAtPath(temp.Path("src")), FolderAtPath(temp.Path("src")), false), eSuccess);
    EXPECT_EQ(ReadFileBytes(temp.Path("src/top.bin")), big);
    // The old file differs in length from the new one, so a replaced or half-written target would
    // be noticed.
    WriteFileBytes(temp.Path("flat/top.bin"), Pattern(50));
    {
        FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.set);
        // Running into the limit is reported as eFileIOError here, whereas CopyFile answers
        // eBadParameter in the same situation.
        EXPECT_EQ(CopyFolderRecursive(FolderAtPath(temp.Path("src")), FolderAtPath(temp.Path("flat")), false), eFileIOError);
    }
    EXPECT_EQ(ReadFileBytes(temp.Path("flat/top.bin")), Pattern(50));
    EXPECT_EQ(ListNames(temp.Path("flat")), std::vector<std::string> { "top.bin" });
}

TEST(FileSystem, WritabilityProbeLeavesTheFolderAsItWas)
{
    TempFolder temp;
    // The probe may neither change a file that is already there nor leave one of its own, so both
    // the content and the count of one file are checked afterwards.
    WriteFileBytes(temp.Path("test.tst"), { 'k', 'e', 'e', 'p' });
    vCFolderRef folder = FolderAtPath(temp.Path());
    EXPECT_EQ(folder.IsWritable(), 1u);
    EXPECT_EQ(ReadFileBytes(temp.Path("test.tst")), (std::vector<u8> { 'k', 'e', 'e', 'p' }));
    vCArray<vCFRef*> files;
    GetFolderContents(folder, &files, nullptr);
    EXPECT_EQ(files.count, 1);
    for (vCFRef* file : files)
        delete file;
    EXPECT_EQ(FolderAtPath(temp.Path("missing")).IsWritable(), 0u);
}

namespace {

// The attribute is eight bytes, four for the type and four for the creator, with no closing zero.
// Any other length, a missing attribute or a file system without attributes gives an empty string.
std::string FinderInfoOf(const std::string& path)
{
    char info[8] = {};
    return getxattr(path.c_str(), "user.vorlik.finderinfo", info, sizeof info) == 8 ? std::string(info, 8) : "";
}

// Runs `save` as an unprivileged user when the tests run as root, so that
// permission bits count; its answer comes back through the exit status.
eResult SaveWithoutPrivilege(const std::function<eResult()>& save)
{
    // Permission bits already count for an ordinary user, so no child process is needed.
    if (geteuid() != 0)
        return save();
    // The child works on a copy of the memory. Files it writes are visible to the parent, but
    // changes to the objects that `save` uses are not.
    pid_t child = fork();
    if (child == 0) {
        // The group has to go first, because after giving up root the process may no longer change
        // it.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(100);
        // _exit ends the child without running destructors or exit handlers, so the child's copy
        // of TempFolder does not clean up the folder the parent still uses. An exit status carries
        // eight bits, so the result has to fit in 0 to 255.
        _exit(int(save()));
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit status and is reported as a general failure.
    return WIFEXITED(status) ? eResult(WEXITSTATUS(status)) : eGenericFailure;
}

}

// Replacing a file keeps what an in-place write would have kept: its
// permission bits, its type and creator, and a link in its place; a file its
// owner made read-only is refused and stays as it was.
TEST(FileSystem, ReplacingAFileKeepsWhatWritingIntoItWould)
{
    TempFolder temp;
    vCMemFile fresh;
    ASSERT_EQ(fresh.Write("fresh", 5), eSuccess);
    std::string real = temp.Path("real.dat");
    WriteFileBytes(real, Pattern(4000));
    chmod(real.c_str(), 0640);
    // Not every file system takes user attributes. The type and creator are checked only where
    // setting them worked.
    bool attributes = setxattr(real.c_str(), "user.vorlik.finderinfo", "DATAOLDC", 8, 0) == 0;
    ASSERT_EQ(symlink("real.dat", temp.Path("link.dat").c_str()), 0);
    vCFRef link = File(temp.Path("link.dat"));
    EXPECT_EQ(SaveMemFile(fresh, &link), eSuccess);
    // lstat examines the link itself and shows that it is still a link. The later stat examines
    // the real file, whose mode must still be 0640.
    struct stat info;
    ASSERT_EQ(lstat(temp.Path("link.dat").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadFileBytes(real), (std::vector<u8> { 'f', 'r', 'e', 's', 'h' }));
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (attributes) {
        EXPECT_EQ(FinderInfoOf(real), "DATAOLDC");
    }

    // A new file gets the path's type and, without an application, no creator.
    vCFPath made(Utf8String(temp.Path("made.dat")), ePathKindFile, MakeOSType('D', 'A', 'T', 'A'), kNoOSType);
    EXPECT_EQ(SaveMemFile(fresh, &made), eSuccess);
    if (attributes) {
        EXPECT_EQ(FinderInfoOf(temp.Path("made.dat")), "DATA????");
    }

    // Opens the folder to the unprivileged user, so that the read-only file is the only reason
    // left for the save to fail.
    ASSERT_EQ(chmod(temp.Path().c_str(), 0777), 0);
    std::string locked = temp.Path("locked.dat");
    WriteFileBytes(locked, Pattern(300));
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    vCFRef lockedRef = File(locked);
    EXPECT_EQ(SaveWithoutPrivilege([&] { return SaveMemFile(fresh, &lockedRef); }), eFileIOError);
    EXPECT_EQ(ReadFileBytes(locked), Pattern(300));
    // A writable file in a folder that takes no new file cannot be replaced
    // safely, and is not written into instead.
    ASSERT_EQ(chmod(locked.c_str(), 0666), 0);
    // Now the reverse: the file can be written, but the folder takes no new entry.
    ASSERT_EQ(chmod(temp.Path().c_str(), 0555), 0);
    EXPECT_EQ(SaveWithoutPrivilege([&] { return SaveMemFile(fresh, &lockedRef); }), eFileIOError);
    EXPECT_EQ(ReadFileBytes(locked), Pattern(300));
    // Gives the owner write access again, which is needed to add the link below and to remove the
    // folder's contents later.
    ASSERT_EQ(chmod(temp.Path().c_str(), 0700), 0);

    // A link whose target does not exist is refused. The final list shows the link still in place
    // and no file made under the name it points to.
    ASSERT_EQ(symlink("nothing-here", temp.Path("dangling").c_str()), 0);
    vCFRef dangling = File(temp.Path("dangling"));
    EXPECT_EQ(SaveMemFile(fresh, &dangling), eInvalidFile);
    EXPECT_EQ(Sorted(ListNames(temp.Path())), (std::vector<std::string> { "dangling", "link.dat", "locked.dat", "made.dat", "real.dat" }));
}

TEST(FileSystem, MemoryStreamsAsFiles)
{
    TempFolder temp;
    vPlatformHeadless platform;
    // The headless platform records alerts instead of showing them, which lets the test read them
    // further down.
    vPlatform::Install(&platform);
    SetAppFolders(Utf8String(temp.Path() + "/"), Utf8String("/"));

    vCMemFile memory;
    // An empty name and a missing file give different codes, and an existing empty file loads
    // successfully with length 0.
    EXPECT_EQ(LoadMemFile(memory, vCString()), eCreateFailed);
    EXPECT_EQ(LoadMemFile(memory, Utf8String("missing.bin")), eInvalidFile);
    WriteFileBytes(temp.Path("empty.bin"), {});
    EXPECT_EQ(LoadMemFile(memory, Utf8String("empty.bin")), eSuccess);
    EXPECT_EQ(memory.length, 0);
    // The cast selects the vCFile overload, as a bare nullptr would fit more than one pointer
    // type.
    EXPECT_EQ(LoadMemFile(memory, static_cast<vCFile*>(nullptr)), eBadParameter);

    std::vector<u8> bytes = Pattern(5000);
    WriteFileBytes(temp.Path("data.bin"), bytes);
    vCFRef data = File(temp.Path("data.bin"));
    EXPECT_EQ(LoadMemFile(memory, &data), eSuccess);
    ASSERT_EQ(memory.length, 5000);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), memory.block->data));

    vCMemFile ten;
    ASSERT_EQ(ten.Write("0123456789", 10), eSuccess);
    vCFRef target = File(temp.Path("ten.bin"));
    // The old content is much longer than the ten new bytes, so any tail left from it would show.
    WriteFileBytes(temp.Path("ten.bin"), Pattern(3000));
    chmod(temp.Path("ten.bin").c_str(), 0640);
    EXPECT_EQ(SaveMemFile(ten, &target), eSuccess);
    EXPECT_EQ(ReadFileBytes(temp.Path("ten.bin")), (std::vector<u8> { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9' }));
    struct stat info;
    ASSERT_EQ(stat(temp.Path("ten.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // A plain name is resolved against application folder 0, which was set to the temporary folder
    // above.
    EXPECT_EQ(SaveMemFile(ten, Utf8String("rel.bin")), eSuccess);
    EXPECT_EQ(ReadFileBytes(temp.Path("rel.bin")).size(), 10u);

    // A failed save leaves what was there and no stray file.
    mkdir(temp.Path("folder.bin").c_str(), 0700);
    vCFRef folderTarget = File(temp.Path("folder.bin"));
    EXPECT_NE(SaveMemFile(ten, &folderTarget), eSuccess);
    EXPECT_TRUE(IsDirectoryAt(temp.Path("folder.bin")));
    vCFRef nowhere = File(temp.Path("missing/x.bin"));
    EXPECT_EQ(SaveMemFile(ten, &nowhere), eInvalidFile);
    vCArray<vCFRef*> files;
    GetFolderContents(FolderAtPath(temp.Path()), &files, nullptr);
    // The four are empty.bin, data.bin, ten.bin and rel.bin. The folder folder.bin is not counted,
    // and the failed saves added nothing.
    EXPECT_EQ(files.count, 4);
    for (vCFRef* file : files)
        delete file;

    vCFile closed;
    EXPECT_EQ(SaveMemFile(ten, closed), eBadParameter);
    // Exactly one alert means that the failures before this one were reported by result code
    // alone.
    ASSERT_EQ(platform.GetAlerts().size(), 1u);
    EXPECT_NE(platform.GetAlerts()[0].informativeText.find("Invalid file passed to SaveMemFile."), std::string::npos);

    vCFile open;
    vCFRef appended = File(temp.Path("appended.bin"));
    // The file does not exist yet, so mode 2 has to create it.
    ASSERT_EQ(OpenFile(open, appended, 2), eSuccess);
    EXPECT_EQ(SaveMemFile(ten, open), eSuccess);
    // Closed before the size is checked, so that nothing still waits in a buffer and the object
    // can be used for the next open.
    open.Close();
    EXPECT_EQ(ReadFileBytes(temp.Path("appended.bin")).size(), 10u);
    EXPECT_EQ(OpenFile(open, vCFRef(), 1), eBadParameter);

    // The platform is a local object, so it must be uninstalled before it goes out of scope and
    // leaves a dangling pointer behind.
    vPlatform::Install(nullptr);
    BuildAppFolders();
}

// The file beside a replaced file must itself be a legal name: a name near
// the file system's limit is saved and copied as an in-place write would.
TEST(FileSystem, NamesNearTheLengthLimitAreReplacedAndCopied)
{
    TempFolder temp;
    // The name is 254 bytes, one short of the usual Linux limit of 255. A temporary name made by
    // adding a longer suffix would not be legal.
    const std::string name = std::string(250, 'n') + ".bin";
    mkdir(temp.Path("src").c_str(), 0700);
    mkdir(temp.Path("out").c_str(), 0700);
    WriteFileBytes(temp.Path("src/" + name), Pattern(3000));

    vCMemFile ten;
    ASSERT_EQ(ten.Write("0123456789", 10), eSuccess);
    vCFRef target = File(temp.Path("src/" + name));
    EXPECT_EQ(SaveMemFile(ten, &target), eSuccess);
    EXPECT_EQ(ReadFileBytes(temp.Path("src/" + name)).size(), 10u);

    EXPECT_EQ(CopyFolderRecursive(FolderAtPath(temp.Path("src")), FolderAtPath(temp.Path("out")), false), eSuccess);
    EXPECT_EQ(ReadFileBytes(temp.Path("out/" + name)).size(), 10u);
    // Only the original name remains, so the save left no helper file in the source folder.
    EXPECT_EQ(ListNames(temp.Path("src")), std::vector<std::string> { name });
}

namespace {

// Refuses every request for more than 1 MB while it exists, as a machine
// short of memory would.
class MegabyteCap {
public:
    // The hooks are plain function pointers, so the lambdas cannot capture and reach the former
    // functions through statics. These are set before the hooks are switched, or a request could
    // call a null pointer. Only one object may exist at a time: a second would store the first
    // one's lambda in gAlloc, and that lambda would then call itself without end.
    MegabyteCap()
        : m_alloc(MemHookAlloc)
        , m_realloc(MemHookRealloc)
    {
        gAlloc = m_alloc;
        gRealloc = m_realloc;
        MemHookAlloc = [](size_t bytes) { return bytes > kCap ? nullptr : gAlloc(bytes); };
        MemHookRealloc = [](void* block, size_t bytes) { return bytes > kCap ? nullptr : gRealloc(block, bytes); };
    }
    // Puts back the hooks found at construction, so the cap ends with the scope even when a check
    // leaves it early.
    ~MegabyteCap()
    {
        MemHookAlloc = m_alloc;
        MemHookRealloc = m_realloc;
    }

private:
    // 1048576 bytes. A request of exactly this size still passes, and one byte more gets null.
    static constexpr size_t kCap = 1 << 20;
    static inline MemAllocFunc gAlloc = nullptr;
    static inline MemReallocFunc gRealloc = nullptr;
    MemAllocFunc m_alloc;
    MemReallocFunc m_realloc;
};

}

// A folder copy moves each file through one buffer of a quarter megabyte,
// so a file of any size is copied without holding it in memory.
TEST(FileSystem, CopyingAFolderHoldsNoWholeFile)
{
    TempFolder temp;
    mkdir(temp.Path("src").c_str(), 0700);
    mkdir(temp.Path("out").c_str(), 0700);
    // 3145728 bytes, three times the cap, so reading the file in one piece through the hooks would
    // fail. In quarter-megabyte chunks it takes twelve rounds.
    std::vector<u8> big = Pattern(3 << 20);
    WriteFileBytes(temp.Path("src/big.bin"), big);
    WriteFileBytes(temp.Path("out/big.bin"), Pattern(10));
    // Declared outside the block, so that only the copy runs under the cap and the checks have
    // normal memory again.
    eResult result;
    {
        MegabyteCap cap;
        result = CopyFolderRecursive(FolderAtPath(temp.Path("src")), FolderAtPath(temp.Path("out")), false);
    }
    EXPECT_EQ(result, eSuccess);
    EXPECT_EQ(ReadFileBytes(temp.Path("out/big.bin")), big);
    EXPECT_EQ(ListNames(temp.Path("out")), std::vector<std::string> { "big.bin" });
}
