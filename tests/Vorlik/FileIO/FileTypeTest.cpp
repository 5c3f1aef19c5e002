/*
 * Checks the table that ties file extensions, file types, Mac type codes and display names
 * together. The first test feeds extensions in several spellings through both lookups and also
 * checks how each lookup rewrites the string it is given. The second walks the table by index,
 * where marker rows without extension or Mac type enclose the groups of real types.
 */
#include <gtest/gtest.h>

#include "Vorlik/FileIO/eFileType.h"
#include "support/TestText.h"

TEST(FileTypeTable, ExtensionsMapToTypes)
{
    struct Case {
        const char* ext;
        // What the lookup leaves in the caller's string: a missing leading dot is added and ASCII
        // letters go to upper case, so "bmp" becomes ".BMP" and "" becomes ".".
        const char* normalised;
        eFileType type;
        OSType mac;
    };
    const Case cases[] = {
        { "bmp", ".BMP", eFileTypeBMP, MakeOSType('B', 'M', 'P', ' ') },
        { ".BMP", ".BMP", eFileTypeBMP, MakeOSType('B', 'M', 'P', ' ') },
        { ".Bmp", ".BMP", eFileTypeBMP, MakeOSType('B', 'M', 'P', ' ') },
        { "txt", ".TXT", eFileTypeText, MakeOSType('T', 'E', 'X', 'T') },
        { ".jpeg", ".JPEG", eFileTypeNone, kNoOSType },
        { ".tif", ".TIF", eFileTypeNone, kNoOSType },
        { ".vrf", ".VRF", eFileTypeVorlikRes, MakeOSType('V', 'R', 'E', 'S') },
        { ".WAV", ".WAV", eFileTypeWAV, MakeOSType('.', 'W', 'A', 'V') },
        { ".psd", ".PSD", eFileTypePSD, MakeOSType('8', 'B', 'P', 'S') },
        { ".bmp,.jpg,.png,.psd", ".BMP,.JPG,.PNG,.PSD", eFileTypeAllImages, MakeOSType('J', 'P', 'E', 'G') },
        { "", ".", eFileTypeNone, kNoOSType },
        { ".*", ".*", eFileTypeAll, kNoOSType },
        // Non-ASCII letters are not upper-cased.
        { ".\xC3\xA9", ".\xC3\xA9", eFileTypeNone, kNoOSType },
    };
    for (const Case& c : cases) {
        // Each lookup rewrites its argument in place, so each gets a fresh string; with a shared
        // one the second would see text already normalised by the first.
        vCString forType = Utf8String(c.ext);
        vCString forMac = Utf8String(c.ext);
        EXPECT_EQ(GetFileTypeFromExtension(forType), c.type) << c.ext;
        EXPECT_EQ(GetMacTypeFromExtension(forMac), c.mac) << c.ext;
        EXPECT_EQ(Utf8Of(forType), c.normalised) << c.ext;
        EXPECT_EQ(Utf8Of(forMac), c.normalised) << c.ext;
    }
}

TEST(FileTypeTable, GroupsAreClosedByMarkers)
{
    // Index pairs of the opening and closing marker: { 2, 7 } encloses the members 3 to 6.
    const std::pair<int, int> groups[] = { { 2, 7 }, { 8, 12 }, { 13, 16 }, { 17, 19 }, { 20, 22 } };
    for (auto [open, close] : groups) {
        for (int marker : { open, close }) {
            EXPECT_EQ(GetFileTypeExtension(marker).length, 0) << marker;
            EXPECT_EQ(vFileTypeMacTypes[marker], 0u) << marker;
        }
        for (int member = open + 1; member < close; ++member)
            EXPECT_GT(GetFileTypeExtension(member).length, 0) << member;
    }
    EXPECT_EQ(Utf8Of(GetFileTypeName(eFileTypeWAV)), "WAV Audio (*.wav)");
    EXPECT_EQ(Utf8Of(GetFileTypeName(eFileTypeNumTypes)), "Num Types Index.");
    EXPECT_EQ(GetFileTypeName(26).length, 0);
}
