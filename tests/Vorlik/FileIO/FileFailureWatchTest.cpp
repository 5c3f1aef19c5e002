/*
 * Provokes real file errors and compares the errno value held by a vFileFailureWatch with the
 * expected one. The fixture prepares a temporary folder with a read-only folder, a plain file and
 * a filled memory stream. A table pairs each failing operation with its error and the conditions
 * it needs, and one loop runs every row under a watch of its own. The last test calls
 * NoteFileFailure directly to check nesting, clearing and the treatment of errno.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/FileIO/vCFolderRef.h"
#include "Vorlik/FileIO/vFileFailureWatch.h"
#include "Vorlik/FileIO/vFileSystem.h"
#include "support/FileFailureConditions.h"
#include "support/TempFolder.h"
#include "support/TestText.h"

// The system's reason for a failed file operation reaches the watch kept
// around it, whatever the operation and however deep the failure.

namespace {

// The cases' steps reach into the fixture, so what they use is public.
class FileFailureWatch : public ::testing::Test {
public:
    void SetUp() override
    {
        // Every user may pass through the temporary folder, so a case run without root's
        // privileges is refused at the read-only folder and not on the way to it.
        std::filesystem::permissions(folder.Path(), std::filesystem::perms(0755));
        readOnly = folder.MakeFolder("ReadOnly");
        // Mode 0555 allows listing and entering but not creating entries.
        std::filesystem::permissions(readOnly, std::filesystem::perms(0555));
        folder.Write("notes", "a file, not a folder");
        // The temporary string lives until the end of the full expression, so its data stays valid
        // during the write.
        memory.Write(std::string(64 * 1024, 'x').data(), 64 * 1024);
    }
    // Runs before the `folder` member is destroyed; an ordinary user could not delete entries
    // inside a 0555 folder.
    void TearDown() override { std::filesystem::permissions(readOnly, std::filesystem::perms(0755)); }

    eResult Save(const std::string& path)
    {
        vCFRef file(Utf8String(path.c_str()));
        return SaveMemFile(memory, &file);
    }

    TempFolder folder;
    std::string readOnly;
    vCMemFile memory;
};

struct WatchCase {
    const char* name;
    std::function<eResult(FileFailureWatch&)> act;
    int error;
    // Root passes over permission bits, so the EACCES rows only fail as expected without its
    // privileges.
    bool unprivileged;
    // The full disk is imitated by a limit on file size, which is why those rows expect EFBIG and
    // not ENOSPC.
    bool fullDisk;
};

// The 300-letter name exceeds the 255 bytes Linux file systems commonly allow for one name.
const WatchCase kCases[] = {
    { "a save into a folder that is gone", [](FileFailureWatch& t) { return t.Save(t.folder.Path("gone/x")); },
        ENOENT, false, false },
    { "a save through a file taken for a folder",
        [](FileFailureWatch& t) { return t.Save(t.folder.Path("notes/x")); }, ENOTDIR, false, false },
    { "a save under a name too long",
        [](FileFailureWatch& t) { return t.Save(t.folder.Path(std::string(300, 'a'))); }, ENAMETOOLONG, false,
        false },
    { "a save over a folder", [](FileFailureWatch& t) { return t.Save(t.readOnly); }, EISDIR, false, false },
    { "a save onto a full disk", [](FileFailureWatch& t) { return t.Save(t.folder.Path("full")); }, EFBIG, false,
        true },
    { "a save into a read-only folder", [](FileFailureWatch& t) { return t.Save(t.readOnly + "/x"); }, EACCES,
        true, false },
    { "a file opened that is not there",
        [](FileFailureWatch& t) {
            vCFile file;
            vCFRef ref(Utf8String(t.folder.Path("missing").c_str()));
            return file.Open(&ref, 1);
        },
        ENOENT, false, false },
    { "a stream's buffer flushed onto a full disk",
        [](FileFailureWatch& t) {
            vCFile file;
            vCFRef ref(Utf8String(t.folder.Path("stream").c_str()));
            eResult result = file.Open(&ref, 2);
            if (result == eSuccess)
                result = file.Write(t.memory.block->data, 4096);
            // A small write may stay in the buffer and succeed, so the failure can first appear
            // when Close flushes it.
            return result == eSuccess ? file.Close() : result;
        },
        EFBIG, false, true },
    { "a folder made inside a read-only one",
        [](FileFailureWatch& t) {
            vCFolderRef made;
            made.SetPath(Utf8String((t.readOnly + "/inner/deeper").c_str()));
            return made.Create();
        },
        EACCES, true, false },
};

}

TEST_F(FileFailureWatch, EachFailureGivesTheSystemsReason)
{
    for (const WatchCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Declared outside the inner block, the watch outlives the conditions and is read once
        // they have ended.
        vFileFailureWatch watch;
        eResult result = eSuccess;
        {
            FileFailureConditions under(c.unprivileged, c.fullDisk);
            ASSERT_TRUE(under.held) << "cannot leave root's privileges or limit the file size";
            result = c.act(*this);
        }
        EXPECT_NE(result, eSuccess);
        EXPECT_EQ(watch.GetError(), c.error) << std::strerror(watch.GetError());
    }
}

// The innermost watch takes a note and keeps the first; an outer watch sees
// only what failed outside the inner one, and nothing is kept without one.
TEST_F(FileFailureWatch, WatchesNestAndKeepTheFirstReason)
{
    NoteFileFailure(EIO);
    vFileFailureWatch outer;
    EXPECT_EQ(outer.GetError(), 0) << "a note made with no watch open is dropped";
    {
        vFileFailureWatch inner;
        NoteFileFailure(ENOSPC);
        NoteFileFailure(EIO);
        NoteFileFailure(0);
        EXPECT_EQ(inner.GetError(), ENOSPC);
        inner.Clear();
        EXPECT_EQ(inner.GetError(), 0);
    }
    // Notes taken while `inner` was open do not pass to `outer` when it closes.
    EXPECT_EQ(outer.GetError(), 0);
    // Set to a value other than the noted one, so an overwritten errno would show.
    errno = EINTR;
    NoteFileFailure(EACCES);
    EXPECT_EQ(errno, EINTR) << "errno is left as it was";
    EXPECT_EQ(outer.GetError(), EACCES);
}
