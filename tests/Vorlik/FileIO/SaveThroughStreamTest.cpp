/*
 * Saves files through SaveThroughStream and checks both the new contents and what is left in the
 * folder. WriteWords is the callback that fills the stream, steered by the Writer passed as its
 * context, and Words builds the bytes it should have produced. The failure cases make either the
 * callback or the disk give up part way. FolderEntryNames then shows whether a second file was
 * left beside the target.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "Vorlik/Core/vCStream.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vFileSystem.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"

// A file written through a stream replaces the old one only once complete,
// as a memory file saved whole does.

namespace {

// `answer` is what the callback returns after writing everything, so a test can fail a save whose
// data is already in the stream.
struct Writer {
    i32 words { 0 };
    eResult answer { eSuccess };
};

// `words` little-endian words 0, 1, 2, …, then the first one rewritten
// as 0xCAFE after a seek back, then the writer's answer.
eResult WriteWords(vCStream* stream, void* context)
{
    Writer* writer = static_cast<Writer*>(context);
    for (i32 i = 0; i < writer->words; ++i)
        if (eResult result = stream->WriteLong(i); result != eSuccess)
            return result;
    // With no words there is no first word to rewrite, and seeking back to write one would add
    // four bytes.
    if (writer->words > 0) {
        eResult result = stream->Seek(0);
        if (result == eSuccess)
            result = stream->WriteLong(0xCAFE);
        if (result != eSuccess)
            return result;
    }
    return writer->answer;
}

// Must mirror WriteWords byte for byte, lowest byte first: word 0 is 0xCAFE, so the file begins FE
// CA 00 00.
std::vector<u8> Words(i32 count)
{
    std::vector<u8> bytes;
    for (i32 i = 0; i < count; ++i) {
        u32 value = i == 0 ? 0xCAFE : u32(i);
        for (int b = 0; b < 4; ++b)
            bytes.push_back(u8(value >> (8 * b)));
    }
    return bytes;
}

// A folder that cannot be opened gives an empty list, which differs from the one-name list the
// tests expect.
std::vector<std::string> FolderEntryNames(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            names.push_back(entry->d_name);
    closedir(dir);
    return names;
}

TEST(SaveThroughStream, ReplacesTheFileKeepingItsPermissions)
{
    TempFolder temp;
    const std::string path = temp.Path("painting.dat");
    ASSERT_TRUE(WriteFileText(path, "old"));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    vCFRef ref(Utf8String(path));
    // More than the stream's own buffer, so it is flushed on the way.
    Writer writer { 100000, eSuccess };
    ASSERT_EQ(SaveThroughStream(&ref, WriteWords, &writer), eSuccess);
    EXPECT_EQ(ReadFileBytes(path), Words(100000));
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(FolderEntryNames(temp.Path()), std::vector<std::string> { "painting.dat" });
}

TEST(SaveThroughStream, AFailureLeavesTheOldFileAndNothingBesideIt)
{
    TempFolder temp;
    const std::string path = temp.Path("painting.dat");
    ASSERT_TRUE(WriteFileText(path, "old contents"));
    vCFRef ref(Utf8String(path));
    // All 1000 words are written before the error is returned, and SaveThroughStream must pass
    // that same error on.
    Writer refused { 1000, eInvalidFile };
    EXPECT_EQ(SaveThroughStream(&ref, WriteWords, &refused), eInvalidFile);
    EXPECT_EQ(ReadFileText(path), "old contents");
    {
        // The disk fills up while the stream writes.
        FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.set);
        // 200000 words are 800000 bytes, far past the limit of 65536. The block ends before the
        // checks below, so the limit object is gone by then.
        Writer large { 200000, eSuccess };
        EXPECT_EQ(SaveThroughStream(&ref, WriteWords, &large), eFileIOError);
    }
    EXPECT_EQ(ReadFileText(path), "old contents");
    EXPECT_EQ(FolderEntryNames(temp.Path()), std::vector<std::string> { "painting.dat" });
    EXPECT_EQ(SaveThroughStream(&ref, nullptr, nullptr), eBadParameter);
}

}
