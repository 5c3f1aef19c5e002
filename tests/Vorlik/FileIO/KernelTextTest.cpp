/*
 * Checks the conversion between the bytes of file names and the toolkit's UTF-16 text, which must
 * lose nothing even when a name is not valid UTF-8. A table of chosen cases comes first, then a
 * broad sweep of byte sequences with Python's decoder as the judge. The last test takes such a
 * name through listing, opening, reading and moving a real file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/FileIO/vFileManager.h"
#include "Vorlik/FileIO/vKernelText.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"

namespace {

// The buffer comes with its length, so the string is built from both and does not depend on a
// terminator. The buffer belongs to the caller and goes back through MemHookFree.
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
    // An invalid byte b becomes the single unit 0xDC00 + b, so E9 turns into DCE9 and can be
    // turned back. Some literals are split, as in "\x9F" "e", because a hex escape would otherwise
    // swallow the following letter as another digit.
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

TEST(KernelText, LeadAndSecondByteRangesAgreeWithPythonsSurrogateEscape)
{
    // Python's UTF-8 decoder with surrogateescape turns each byte of an
    // ill-formed sequence into the same escape, so it judges every lead and
    // second byte here independently: the edges of the narrowed second-byte
    // ranges after E0, ED, F0 and F4, the leads that are never valid, and
    // sequences cut short or running on.
    const u8 seconds[] = { 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0 };
    const std::string tails[] = { "", "\x80", "\x80\x80", "\xBF\xBF\xBF", "\x80" "A" };
    std::vector<std::string> cases;
    // 129 leads, 9 second bytes and 5 tails make 5805 sequences. One of them is E0 80 80, an
    // overlong form, for which dce0 dc80 dc80 is expected.
    for (u32 lead = 0x7F; lead <= 0xFF; ++lead)
        for (u8 second : seconds)
            for (const std::string& tail : tails)
                cases.push_back(std::string { char(lead), char(second) } + tail);
    std::vector<std::string> hex;
    for (const std::string& bytes : cases) {
        std::string h;
        // Taken as unsigned char: a negative char would be widened with its sign and 80 would
        // print as ffffff80, cut to fit the buffer.
        for (unsigned char b : bytes) {
            char two[3];
            snprintf(two, sizeof(two), "%02x", b);
            h += two;
        }
        hex.push_back(h);
    }
    // Prints one line for each argument, holding its UTF-16 units as four hex digits.
    // surrogatepass is needed because the escapes are lone surrogates, which the encoder would
    // otherwise refuse.
    const std::string script = "import sys\n"
                               "for h in sys.argv[1:]:\n"
                               "    s = bytes.fromhex(h).decode('utf-8', 'surrogateescape')\n"
                               "    print(' '.join('%04x' % u for u in memoryview(s.encode('utf-16-le', 'surrogatepass')).cast('H')))\n";
    int status = 0;
    std::string out = RunPythonCode(script, hex, &status);
    ASSERT_EQ(status, 0) << out;
    size_t at = 0;
    // The output has one line per case in the order of cases, so both are walked together. A
    // missing line stops the test before a wrong pair is compared.
    for (size_t i = 0; i < cases.size(); ++i) {
        size_t end = out.find('\n', at);
        ASSERT_NE(end, std::string::npos) << hex[i];
        const std::string expected = out.substr(at, end - at);
        at = end + 1;
        vCString text;
        ASSERT_EQ(KernelBytesToText(cases[i].data(), cases[i].size(), text), eSuccess) << hex[i];
        std::string got;
        for (i32 k = 0; k < text.length; ++k) {
            // Room for a space, four digits and the terminator.
            char four[6];
            snprintf(four, sizeof(four), k ? " %04x" : "%04x", text.chars[k]);
            got += four;
        }
        EXPECT_EQ(got, expected) << hex[i];
        EXPECT_EQ(BackToBytes(text), cases[i]) << hex[i];
    }
}

TEST(KernelText, ANameThatIsNoUtf8StillNamesItsFile)
{
    TempFolder folder;
    // Besides the Latin-1 byte, the name carries "%41" and ":", which must stay as they are and
    // not be decoded or taken as a separator.
    const std::string name = "caf\xE9 %41:.txt";
    WriteFileBytes(folder.Path(name), { 'h', 'i' });

    vCString path = Utf8String(folder.Path());
    u16** names = nullptr;
    u8* isFolder = nullptr;
    i32 count = 0;
    ASSERT_EQ(NSListDirectory(path.chars, path.length, &names, &isFolder, &count), 1u);
    ASSERT_EQ(count, 1);
    // The name is taken before the listing is freed and used after it, so listed has to hold text
    // of its own.
    vCString listed(names[0]);
    NSFreeDirectoryListing(&names, &isFolder, &count);
    EXPECT_EQ(BackToBytes(listed), name);

    // The path is put together from toolkit text, so the unit DCE9 from the listing has to become
    // the byte E9 again for the file to be found.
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
    // The move gets the same escaped text as its source. Looking up both names by their raw bytes
    // afterwards shows that this very file was moved.
    EXPECT_EQ(NSMovePath(full.chars, full.length, moved.chars, moved.length), 1u);
    EXPECT_FALSE(PathExists(folder.Path(name)));
    EXPECT_TRUE(PathExists(folder.Path("moved")));
}
