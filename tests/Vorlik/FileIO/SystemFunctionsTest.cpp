/*
 * Checks copying a tagged memory block into a caller's buffer, and reading the process's working
 * folder as text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "Vorlik/FileIO/vSystemFunctions.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/TestText.h"

TEST(SystemFunctions, CopyHandleToBufferTakesTheSmallerSize)
{
    CMemBlock block(6, false);
    memcpy(block.data, "abcdef", 6);
    vTaggedHandle record { 0x54455854, &block };
    struct Case {
        u32 maxBytes;
        u32 copied;
    };
    for (Case c : { Case { 4, 4 }, Case { 6, 6 }, Case { 100, 6 }, Case { 0, 0 } }) {
        // Seven dashes and the terminator fill the buffer, so the byte after the copy shows
        // whether anything was written past it. With 4 bytes copied, buffer[4] must still be '-',
        // which also means that no terminator is added.
        char buffer[8] = "-------";
        u32 tag = 0;
        // A starting value that no row expects, so a count left unwritten is noticed, even for the
        // row that copies 0 bytes.
        u32 copied = 99;
        EXPECT_EQ(CopyHandleToBuffer(&record, &tag, buffer, c.maxBytes, &copied), 0u);
        EXPECT_EQ(tag, 0x54455854u);
        EXPECT_EQ(copied, c.copied);
        EXPECT_EQ(std::string(buffer, c.copied), std::string("abcdef", c.copied));
        EXPECT_EQ(buffer[c.copied], c.copied < 7 ? '-' : 0);
    }
    CMemBlock empty(0, false);
    vTaggedHandle none { 1, &empty };
    u32 copied = 99;
    char buffer[4] = "xyz";
    EXPECT_EQ(CopyHandleToBuffer(&none, nullptr, buffer, 4, &copied), 0u);
    EXPECT_EQ(copied, 0u);
    EXPECT_EQ(CopyHandleToBuffer(&record, nullptr, buffer, 2, nullptr), 0u);
    EXPECT_EQ(std::string(buffer, 2), "ab");
}

TEST(SystemFunctions, WorkingFolderAsTheKernelHasIt)
{
    TempFolder folder;
    std::string odd = folder.Path("work dir %41 \xC3\xA9");
    ASSERT_EQ(RunCommand("mkdir " + Quote(odd) + " && echo ok"), "ok\n");
    // The working folder belongs to the whole process. It is saved here and restored at the end,
    // before the TempFolder is deleted.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(odd.c_str()), 0);
    vCString out("unchanged");
    EXPECT_EQ(GetWorkingFolder(out), eSuccess);
    // The temporary folder may be reached through a symbolic link, so the expected text is the
    // resolved path and not `odd` itself.
    char* resolved = realpath(odd.c_str(), nullptr);
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(Utf8Of(out), std::string(resolved));
    free(resolved);
    ASSERT_EQ(chdir(previous), 0);
}
