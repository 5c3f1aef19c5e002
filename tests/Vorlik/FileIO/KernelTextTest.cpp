#include <gtest/gtest.h>

#include <string>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/FileIO/vFileManager.h"
#include "Vorlik/FileIO/vKernelText.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"

namespace {

std::string BackToBytes(const vCString& text)
{
    u64 length = 0;
    char* bytes = NewKernelBytes(text.chars, u64(text.length), &length);
    std::string out(bytes, length);
    MemHookFree(bytes);
    return out;
}

}

TEST(KernelText, EveryByteSequenceSurvivesTheRoundTrip)
{
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        { "plain.txt", u"plain.txt" },
        { "Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DFe" },
        { "\xF0\x9F\x8E\xA8", u"\U0001F3A8" },
        // Latin-1 bytes are no UTF-8: each becomes its escape.
        { "caf\xE9.png", u"caf\xDCE9.png" },
        { "\xFF\xFE", u"\xDCFF\xDCFE" },
        // An encoded surrogate and an overlong form are ill-formed too.
        { "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80" },
        { "\xC0\xAF", u"\xDCC0\xDCAF" },
        // A sequence cut short.
        { "a\xE2\x82", u"a\xDCE2\xDC82" },
    };
    for (const Case& c : cases) {
        vCString text;
        ASSERT_EQ(KernelBytesToText(c.bytes.data(), c.bytes.size(), text), eSuccess);
        EXPECT_EQ(TextOf(text), c.text) << c.bytes;
        EXPECT_EQ(BackToBytes(text), c.bytes);
    }
    // A lone surrogate that is no escape goes out as U+FFFD.
    EXPECT_EQ(BackToBytes(MakeString(u"a\xD800z")), "a\xEF\xBF\xBDz");
}

TEST(KernelText, ANameThatIsNoUtf8StillNamesItsFile)
{
    TempFolder folder;
    const std::string name = "caf\xE9 %41:.txt";
    WriteFileBytes(folder.Path(name), { 'h', 'i' });

    vCString path = Utf8String(folder.Path());
    u16** names = nullptr;
    u8* isFolder = nullptr;
    i32 count = 0;
    ASSERT_EQ(NSListDirectory(path.chars, path.length, &names, &isFolder, &count), 1u);
    ASSERT_EQ(count, 1);
    vCString listed(names[0]);
    NSFreeDirectoryListing(&names, &isFolder, &count);
    EXPECT_EQ(BackToBytes(listed), name);

    vCString full = path;
    full += MakeString(u"/");
    full += listed;
    vCFRef ref(full);
    EXPECT_EQ(ref.Exists(), 1u);
    vCFile file;
    ASSERT_EQ(file.Open(&ref, 1), eSuccess);
    u8 first = 0;
    EXPECT_EQ(file.ReadUChar(first), eSuccess);
    EXPECT_EQ(first, 'h');
    file.Close();

    vCString moved = path;
    moved += MakeString(u"/moved");
    EXPECT_EQ(NSMovePath(full.chars, full.length, moved.chars, moved.length), 1u);
    EXPECT_FALSE(PathExists(folder.Path(name)));
    EXPECT_TRUE(PathExists(folder.Path("moved")));
}
