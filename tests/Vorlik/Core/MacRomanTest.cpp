/*
 * Compares the MacRoman table with the one in the iconv program, byte by byte, and then checks the
 * way back. All 256 byte values go through a temporary file to iconv, and its UTF-16 output is the
 * expected list. The other tests need no tool: they convert each byte there and back and try units
 * that have a second form or no byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Vorlik/Core/MacRoman.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

// glibc's MACINTOSH table, read through the iconv program, is the oracle.
std::vector<u16> IconvMacRoman()
{
    TempFolder folder;
    std::vector<u8> all(256);
    for (int b = 0; b < 256; ++b)
        all[size_t(b)] = u8(b);
    std::string path = folder.Path("macroman_all.bin");
    std::vector<u16> units;
    // An empty list makes the caller's size check fail.
    if (!WriteFileBytes(path, all))
        return units;
    std::string out = RunCommand("iconv -f MACINTOSH -t UTF-16LE " + Quote(path));
    // Each unit arrives low byte first, so 1E E0 is 0xE01E. The cast to u8 keeps a signed char
    // from spreading its sign over the other half.
    for (size_t i = 0; i + 1 < out.size(); i += 2)
        units.push_back(u16(u8(out[i]) | (u8(out[i + 1]) << 8)));
    return units;
}

}

TEST(MacRoman, AgreesWithGlibcExceptForTheAppleLogo)
{
    SKIP_IF_MISSING(MissingTool("iconv"));
    std::vector<u16> expected = IconvMacRoman();
    ASSERT_EQ(expected.size(), 256u) << "iconv could not convert from MACINTOSH";
    for (int b = 0; b < 256; ++b) {
        u16 unit = MacRomanToUnicode(u8(b));
        if (b == 0xF0) {
            // glibc uses a private-use point; the platform's table, U+F8FF.
            EXPECT_EQ(expected[b], 0xE01E);
            EXPECT_EQ(unit, 0xF8FF);
        } else {
            EXPECT_EQ(unit, expected[b]) << "byte " << b;
        }
    }
}

TEST(MacRoman, EveryByteRoundTrips)
{
    for (int b = 0; b < 256; ++b) {
        u8 back = 0;
        ASSERT_TRUE(UnicodeToMacRoman(MacRomanToUnicode(u8(b)), back)) << b;
        EXPECT_EQ(back, b);
    }
}

TEST(MacRoman, AlternativeFormsAndUnmappableUnits)
{
    u8 byte = 0;
    // Both points for the logo, this one and U+F8FF, lead back to byte 0xF0.
    EXPECT_TRUE(UnicodeToMacRoman(0xE01E, byte));
    EXPECT_EQ(byte, 0xF0);
    EXPECT_TRUE(UnicodeToMacRoman(0x2206, byte));
    EXPECT_EQ(byte, 0xC6);
    EXPECT_FALSE(UnicodeToMacRoman(0x4E2D, byte));
    EXPECT_FALSE(UnicodeToMacRoman(0x00A4, byte));
}
