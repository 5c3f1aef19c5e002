/*
 * Checks the BMP reader and writer against the bmpsuite corpus, against small files built in
 * memory, and against what Pillow and ImageMagick read from written files. For the corpus, the
 * suite's HTML page is parsed to pair bitmaps with reference pictures; the tests then collect
 * decoded files and reference paths in matching order, load the references in one batch and
 * compare by index. The in-memory files come from MakeBmp, whose palette rule PaletteColour
 * repeats, so an expected pixel can be worked out from its index. Refusals are judged by result
 * code and, in most cases, by the recorded alert text.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <algorithm>
#include <map>
#include <set>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Codecs/ImageFileLimits.h"
#include "Vorlik/Imaging/Codecs/vCBmpIO.h"
#include "support/CodecTestSupport.h"

using namespace codec_test;

namespace {

std::string Suite(const std::string& name)
{
    return CorporaPath("bmpsuite/" + name);
}

// The suite's own page names the rendering of every file: "g/x.bmp" is
// followed by the reference pictures that show it.
std::map<std::string, std::vector<std::string>> ReferenceRenderings()
{
    std::map<std::string, std::vector<std::string>> map;
    std::vector<u8> html = ReadFileBytes(Suite("reference/bmpsuite.html"));
    std::string page(html.begin(), html.end());
    std::string current;
    size_t at = 0;
    // Walks the page by jumping to whichever comes next, a bitmap name or an image tag. The last
    // accepted name stays in `current`, and pictures found after it are filed under it.
    while (true) {
        size_t file = page.find(".bmp", at);
        size_t image = page.find("<img src=\"", at);
        if (file == std::string::npos && image == std::string::npos)
            break;
        if (image == std::string::npos || (file != std::string::npos && file < image)) {
            // A file name in the table: "g/x.bmp" or "q/x.bmp", not "../g/x.bmp".
            size_t start = file;
            while (start > 0 && (isalnum(u8(page[start - 1])) || page[start - 1] == '-'))
                --start;
            // For "g/pal8.bmp", `file` is at the dot and `start` at the "p", so the substring
            // begins two characters earlier and runs to the end of ".bmp". In "../g/x.bmp" the
            // character three before the name is a slash, so it is passed over and `current` keeps
            // its value.
            if (start >= 2 && page[start - 1] == '/' && (page[start - 2] == 'g' || page[start - 2] == 'q')
                && (start < 3 || page[start - 3] != '/'))
                current = page.substr(start - 2, file + 4 - (start - 2));
            at = file + 4;
            continue;
        }
        // The tag text searched for is 10 characters long, so the picture's name starts at image +
        // 10 and ends before the closing quote.
        size_t end = page.find('"', image + 10);
        std::string src = page.substr(image + 10, end - image - 10);
        // Pictures in other folders, and those that come before the first accepted bitmap name,
        // are left out.
        if (src.find(".png") != std::string::npos && src.find('/') == std::string::npos && !current.empty())
            map[current].push_back(src);
        at = end;
    }
    return map;
}

// Pixels that are fully transparent in both are equal whatever their colour.
i32 VisibleDifference(const Pixels& a, const Pixels& b)
{
    // Equal width and equal byte count imply equal height. The -1 means "not comparable", and the
    // caller must not take it for a small difference.
    if (a.bytes.size() != b.bytes.size() || a.width != b.width)
        return -1;
    i32 worst = 0;
    for (size_t i = 0; i < a.bytes.size(); i += 4) {
        if (a.bytes[i + 3] == 0 && b.bytes[i + 3] == 0)
            continue;
        for (size_t c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(i32(a.bytes[i + c]) - i32(b.bytes[i + c])));
    }
    return worst;
}

// Works out from the raw header whether the reader should accept a file, so the expectation does
// not come from the codec under test. A 12-byte header keeps its bit depth at offset 24 and has no
// compression field; longer ones keep them at 28 and 30. Run lengths are accepted only at their
// own depth: compression 1 with 8 bits, 2 with 4 bits.
bool Supported(const std::vector<u8>& file)
{
    // Bytes 30 to 33 hold the compression field, so 34 bytes cover every offset read below.
    if (file.size() < 34)
        return false;
    u32 headerSize = u32(file[14] | file[15] << 8 | file[16] << 16 | file[17] << 24);
    u32 bits = headerSize == 12 ? u32(file[24] | file[25] << 8) : u32(file[28] | file[29] << 8);
    u32 compression = headerSize == 12 ? 0 : u32(file[30] | file[31] << 8);
    return (bits == 1 && compression == 0) || (bits == 4 && (compression == 0 || compression == 2))
        || (bits == 8 && (compression == 0 || compression == 1)) || (bits == 24 && compression == 0);
}

// Overwrites two bytes in place, low byte first as BMP requires; the vector must already reach
// past at + 1.
void Put16(std::vector<u8>& b, size_t at, u32 v)
{
    b[at] = u8(v);
    b[at + 1] = u8(v >> 8);
}

void Put32(std::vector<u8>& b, size_t at, u32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = u8(v >> (8 * i));
}

// A Windows bitmap: headers, `paletteEntries` palette entries (entry i is
// blue i, green 2i, red 3i) and the pixel bytes as given.
std::vector<u8> MakeBmp(i32 width, i32 height, u32 bits, u32 compression, u32 paletteEntries,
    const std::vector<u8>& pixels, u32 coloursUsed = 0)
{
    // 54 is the 14-byte file header plus the 40-byte info header, and a palette entry takes 4
    // bytes. The zero fill supplies the fields not set below.
    std::vector<u8> b(54 + 4 * paletteEntries, 0);
    b[0] = 'B';
    b[1] = 'M';
    // Must run before the pixels are appended: at this moment the size equals the offset where
    // pixel data begins. The total file size at offset 2 is written after the insert for the same
    // reason.
    Put32(b, 10, u32(b.size()));
    Put32(b, 14, 40);
    Put32(b, 18, u32(width));
    // A negative height is stored as its two's complement bits, which is how a top-down bitmap is
    // marked.
    Put32(b, 22, u32(height));
    Put16(b, 26, 1);
    Put16(b, 28, bits);
    Put32(b, 30, compression);
    Put32(b, 46, coloursUsed);
    for (u32 i = 0; i < paletteEntries; ++i) {
        b[54 + 4 * i] = u8(i);
        b[55 + 4 * i] = u8(2 * i);
        b[56 + 4 * i] = u8(3 * i);
    }
    b.insert(b.end(), pixels.begin(), pixels.end());
    Put32(b, 2, u32(b.size()));
    return b;
}

CPixel PaletteColour(u32 i)
{
    // The mask matches the wrap of the u8 casts in MakeBmp. Index 7 gives red 21, green 14, blue
    // 7; index 200 would give red 600 & 0xFF = 88.
    return MakePixel(255, (3 * i) & 0xFF, (2 * i) & 0xFF, i & 0xFF);
}

} // namespace

TEST(BmpCodec, GoodSuiteFilesMatchTheirRenderings)
{
    REQUIRE_CORPORA();
    AlertRecorder alerts;
    std::map<std::string, std::vector<std::string>> renderings = ReferenceRenderings();
    std::vector<std::string> names = ListFiles(Suite("g"), ".bmp");
    ASSERT_EQ(names.size(), 27u);
    std::vector<std::string> supported, references;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::vector<u8> file = ReadFileBytes(Suite("g/" + name));
        CImage image;
        eResult result = DecodeBytes(file, &image);
        if (!Supported(file)) {
            // 16 and 32 bits per pixel and bit-field layouts are refused.
            EXPECT_EQ(result, eGenericFailure);
            ASSERT_FALSE(alerts.alerts.empty());
            // The recorder lives across the whole loop, so the newest alert is the one to look at.
            EXPECT_NE(alerts.alerts.back().find("This BMP format not supported."), std::string::npos);
            continue;
        }
        ASSERT_EQ(result, eSuccess);
        // Looking up an unknown name creates an empty list, which this check then reports.
        ASSERT_FALSE(renderings["g/" + name].empty()) << "no rendering named on the suite's page";
        // Its renderings are stretched to the pixels' aspect ratio.
        if (name == "pal8nonsquare.bmp")
            continue;
        // Both lists must grow together, because the second loop pairs them by index.
        supported.push_back(name);
        references.push_back(Suite("reference/" + renderings["g/" + name].front()));
    }
    // Guards against Supported turning down too much, which would leave little to compare and
    // still pass.
    EXPECT_GE(supported.size(), 19u);
    std::vector<Pixels> expected;
    ASSERT_TRUE(ReferencePixelsBatch("rgba", references, &expected)) << "Python 3 with Pillow is needed";
    for (size_t i = 0; i < supported.size(); ++i) {
        SCOPED_TRACE(supported[i]);
        CImage image;
        ASSERT_EQ(DecodeFile(Suite("g/" + supported[i]), &image), eSuccess);
        EXPECT_EQ(MaxDifference(FromImage(image), expected[i]), 0);
        CImage8 grey;
        ASSERT_EQ(DecodeFile8(Suite("g/" + supported[i]), &grey), eSuccess);
        Pixels g = FromImage8(grey);
        // Grey pictures have one byte per pixel where the reference has four.
        ASSERT_EQ(g.bytes.size() * 4, expected[i].bytes.size());
        for (size_t p = 0; p < g.bytes.size(); ++p) {
            const u8* c = &expected[i].bytes[4 * p];
            // Grey is the plain mean of the three channels, rounded down: 10, 20 and 31 give 61 /
            // 3 = 20.
            ASSERT_EQ(g.bytes[p], (c[0] + c[1] + c[2]) / 3);
        }
    }
}

// Odd files give a clean error, or an image that one of the suite's
// renderings shows.
TEST(BmpCodec, QuestionableSuiteFilesGiveErrorOrSensibleImage)
{
    REQUIRE_CORPORA();
    AlertRecorder alerts;
    std::map<std::string, std::vector<std::string>> renderings = ReferenceRenderings();
    std::vector<std::string> names = ListFiles(Suite("q"), ".bmp");
    ASSERT_EQ(names.size(), 43u);
    // Refused: 2, 16, 32 and 64 bits per pixel, bit fields, Huffman, 24-bit
    // run-length and embedded JPEG or PNG data, and the shortest OS/2 header
    // with a palette of 16-bit entries. Every other file decodes.
    const std::set<std::string> refused = { "pal1huffmsb.bmp", "pal2.bmp", "pal2color.bmp", "pal8os2v2-16.bmp",
        "rgb16-231.bmp", "rgb16-3103.bmp", "rgb16faketrns.bmp", "rgb24jpeg.bmp", "rgb24png.bmp", "rgb24rle24.bmp",
        "rgb32-111110.bmp", "rgb32-7187.bmp", "rgb32-xbgr.bmp", "rgb32fakealpha.bmp", "rgb32h52.bmp",
        "rgba16-1924.bmp", "rgba16-4444.bmp", "rgba16-5551.bmp", "rgba32-1.bmp", "rgba32-1010102.bmp",
        "rgba32-2.bmp", "rgba32-61754.bmp", "rgba32-81284.bmp", "rgba32abf.bmp", "rgba32h56.bmp", "rgba64.bmp" };
    // A misspelt entry would never match a file, so the names are checked against the suite first.
    for (const std::string& name : refused)
        EXPECT_TRUE(std::count(names.begin(), names.end(), name)) << name << " is not in the suite";
    std::vector<std::string> paths;
    std::vector<std::pair<size_t, size_t>> spans;
    std::vector<Pixels> ours;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        CImage image;
        eResult result = DecodeFile(Suite("q/" + name), &image);
        if (refused.count(name)) {
            EXPECT_EQ(result, eGenericFailure);
            continue;
        }
        ASSERT_EQ(result, eSuccess);
        // This one asks for its colour profile to swap two channels back.
        if (name == "rgb24prof2.bmp" || renderings["q/" + name].empty())
            continue;
        // Records where this image's references start and how many there are, so it must come
        // before the paths are appended. Two renderings followed by three give the spans (0, 2)
        // and (2, 3).
        spans.emplace_back(paths.size(), renderings["q/" + name].size());
        for (const std::string& png : renderings["q/" + name])
            paths.push_back(Suite("reference/" + png));
        ours.push_back(FromImage(image));
    }
    std::vector<Pixels> expected;
    ASSERT_TRUE(ReferencePixelsBatch("rgba", paths, &expected));
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(paths[spans[i].first]);
        // Starts at the largest possible difference, so an image whose renderings all have another
        // size stays at 255 and fails.
        i32 best = 255;
        for (size_t r = 0; r < spans[i].second; ++r) {
            i32 d = VisibleDifference(ours[i], expected[spans[i].first + r]);
            if (d >= 0 && d < best)
                best = d;
        }
        EXPECT_EQ(best, 0) << "matches none of its renderings";
    }
}

TEST(BmpCodec, IndexBeyondPaletteReadsOpaqueBlack)
{
    // Two palette entries announced, indices 0, 1, 200 and 255 used.
    std::vector<u8> file = MakeBmp(4, 1, 8, 0, 2, { 0, 1, 200, 255 }, 2);
    CImage image;
    ASSERT_EQ(DecodeBytes(file, &image), eSuccess);
    const CPixel* row = image.PixelRow(0);
    EXPECT_EQ(row[0], PaletteColour(0));
    EXPECT_EQ(row[1], PaletteColour(1));
    // Alpha has to be 255 here; a pixel that was never written would read 0 instead.
    EXPECT_EQ(row[2], MakePixel(255, 0, 0, 0));
    EXPECT_EQ(row[3], MakePixel(255, 0, 0, 0));
}

TEST(BmpCodec, RunLengthCodesThatLeaveTheImageAreClipped)
{
    // 4 × 2, 8-bit run length: a run of 9 on a row of 4, a delta that leaves
    // through the top, then more runs that land nowhere.
    std::vector<u8> rle = {
        9, 7,        // bottom row: 4 pixels of index 7, 5 more clipped
        0, 0,        // end of line
        0, 3, 1, 2, 3, 0,  // absolute run of 3 at the top row, pad byte
        0, 2, 200, 5,  // delta far right and past the top
        4, 9,        // a run outside the image
        0, 1,        // end of bitmap
    };
    std::vector<u8> file = MakeBmp(4, 2, 8, 1, 16, rle, 16);
    CImage image;
    ASSERT_EQ(DecodeBytes(file, &image), eSuccess);
    // With a positive height the first stored row is the bottom one, so the first run lands in row
    // 1.
    for (i32 x = 0; x < 4; ++x)
        EXPECT_EQ(image.PixelRow(1)[x], PaletteColour(7)) << x;
    EXPECT_EQ(image.PixelRow(0)[0], PaletteColour(1));
    EXPECT_EQ(image.PixelRow(0)[1], PaletteColour(2));
    EXPECT_EQ(image.PixelRow(0)[2], PaletteColour(3));
    // Never set by the file: left as the cleared image.
    EXPECT_EQ(image.PixelRow(0)[3], 0u);

    // 4-bit: a run alternates nibbles; a last row ended by end-of-bitmap
    // alone still reaches the image.
    std::vector<u8> rle4 = { 3, 0x12, 0, 0, 4, 0x34, 0, 1 };
    // The byte 0x12 over a run of 3 gives indices 1, 2, 1. The run of 4 with 0x34 gives 3, 4, 3 on
    // a row of 3 pixels, and its fourth pixel is clipped.
    CImage image4;
    ASSERT_EQ(DecodeBytes(MakeBmp(3, 2, 4, 2, 16, rle4), &image4), eSuccess);
    EXPECT_EQ(image4.PixelRow(1)[0], PaletteColour(1));
    EXPECT_EQ(image4.PixelRow(1)[1], PaletteColour(2));
    EXPECT_EQ(image4.PixelRow(1)[2], PaletteColour(1));
    EXPECT_EQ(image4.PixelRow(0)[0], PaletteColour(3));
    EXPECT_EQ(image4.PixelRow(0)[2], PaletteColour(3));
}

TEST(BmpCodec, DamagedFilesAreRefusedWithTheirAlert)
{
    struct Case {
        const char* what;
        std::vector<u8> file;
        const char* alert;
    };
    // A sound 24-bit file that other cases damage: 3 pixels take 9 bytes, padded to 12, and two
    // rows make 24.
    std::vector<u8> good = MakeBmp(3, 2, 24, 0, 0, std::vector<u8>(24, 0x80));
    std::vector<u8> notBmp = good;
    notBmp[0] = 'X';
    std::vector<u8> badHeaderSize = good;
    Put32(badHeaderSize, 14, 20);
    // Rows of 6 bytes padded to 8 make 16, so the pixel data is complete and the bit depth alone
    // is at fault.
    std::vector<u8> sixteenBits = MakeBmp(3, 2, 16, 0, 0, std::vector<u8>(16, 0));
    std::vector<u8> fourBitsRle8 = MakeBmp(3, 2, 4, 1, 16, { 0, 1 });
    std::vector<u8> tooWide = MakeBmp(30001, 1, 24, 0, 0, {});
    std::vector<u8> zeroWidth = MakeBmp(0, 1, 24, 0, 0, {});
    // Announces 900 million pixels in a file of 54 + 1024 + 2 = 1080 bytes.
    std::vector<u8> overBudget = MakeBmp(30000, 30000, 8, 1, 256, { 0, 1 });
    // Leaves 19 of the 24 pixel bytes: one whole row and 7 bytes of the next.
    std::vector<u8> cutRows(good.begin(), good.end() - 5);
    // One full row and an end of line, then the data stops without the 0, 1 pair that ends a
    // bitmap.
    std::vector<u8> rleNoEnd = MakeBmp(4, 2, 8, 1, 16, { 4, 1, 0, 0 }, 16);
    std::vector<Case> cases = {
        { "header cut", std::vector<u8>(good.begin(), good.begin() + 10), "Unexpected end of file" },
        { "signature", notBmp, "This file is not a valid BMP image file." },
        { "header size", badHeaderSize, "BMP header size is invalid" },
        { "16 bits", sixteenBits, "This BMP format not supported." },
        { "4 bits with 8-bit runs", fourBitsRle8, "This BMP format not supported." },
        { "too wide", tooWide, "BMP image size is invalid." },
        { "zero width", zeroWidth, "BMP image size is invalid." },
        { "over the pixel budget", overBudget, "BMP image size is invalid." },
        { "rows cut", cutRows, "pixel row read cut off" },
        { "no end of bitmap", rleNoEnd, "file ended before all image data read" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Created anew for each case, so that exactly one alert can be demanded per refusal.
        AlertRecorder alerts;
        CImage image;
        CMemBlock block(i32(c.file.size()));
        memcpy(block.data, c.file.data(), c.file.size());
        vCMemFile stream(&block);
        vCBmpIO codec;
        EXPECT_EQ(codec.ReadImage(&stream, &image), eGenericFailure);
        ASSERT_EQ(alerts.alerts.size(), 1u);
        EXPECT_NE(alerts.alerts[0].find(c.alert), std::string::npos) << alerts.alerts[0];
        // Nothing was allocated for a size the file could not back.
        if (std::string(c.what) != "no end of bitmap") {
            EXPECT_EQ(image.pixels, nullptr);
        }
    }
}

TEST(BmpCodec, TopDownAndOs2Rows)
{
    // 24-bit, 2 × 2, negative height: the first stored row is the top.
    std::vector<u8> rows = { 1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0 };
    CImage image;
    ASSERT_EQ(DecodeBytes(MakeBmp(2, -2, 24, 0, 0, rows), &image), eSuccess);
    EXPECT_EQ(image.PixelRow(0)[0], MakePixel(255, 3, 2, 1));
    EXPECT_EQ(image.PixelRow(1)[1], MakePixel(255, 12, 11, 10));
    // The same bytes with a positive height come out flipped, decoded into an image that already
    // holds the earlier result.
    ASSERT_EQ(DecodeBytes(MakeBmp(2, 2, 24, 0, 0, rows), &image), eSuccess);
    EXPECT_EQ(image.PixelRow(1)[0], MakePixel(255, 3, 2, 1));
}

TEST(BmpCodec, WrittenFilesReadBackInOtherReaders)
{
    TempFolder folder;
    // Widths 1 to 4 give every amount of row padding at 24 and at 8 bits.
    for (i32 width : { 1, 2, 3, 4, 31 }) {
        SCOPED_TRACE(width);
        CImage image(width, 3);
        FillPattern(&image, true);
        eResult result;
        std::vector<u8> bytes = EncodeImage(&image, kBMP, &result);
        ASSERT_EQ(result, eSuccess);
        // Rounds a row up to a multiple of 4: width 3 gives 9 and then 12, width 31 gives 93 and
        // then 96.
        u32 stride = u32((3 * width + 3) & ~3);
        EXPECT_EQ(bytes.size(), 54 + stride * 3);
        // Colour kept, alpha dropped.
        Pixels expected = FromImage(image);
        // Alpha is the fourth byte of a pixel, and a reader of 24-bit data reports it as opaque.
        for (size_t i = 3; i < expected.bytes.size(); i += 4)
            expected.bytes[i] = 255;
        CImage back;
        ASSERT_EQ(DecodeBytes(bytes, &back), eSuccess);
        EXPECT_EQ(MaxDifference(FromImage(back), expected), 0);
        std::string path = folder.Path("colour" + std::to_string(width) + ".bmp");
        ASSERT_TRUE(WriteFileBytes(path, bytes));
        Pixels pillow, magick;
        // The outside readers are consulted for the narrowest and the widest colour image; the
        // other widths rely on the round trip above.
        if (width == 1 || width == 31) {
            ASSERT_TRUE(ReferencePixels("rgba", path, &pillow));
            EXPECT_EQ(MaxDifference(pillow, expected), 0);
            ASSERT_TRUE(MagickPixels(path, &magick));
            EXPECT_EQ(MaxDifference(magick, expected), 0);
        }

        CImage8 grey(width, 4);
        FillPattern8(&grey);
        bytes = EncodeImage8(&grey, kBMP, &result);
        ASSERT_EQ(result, eSuccess);
        // 1078 is 54 header bytes plus a palette of 256 entries at 4 bytes; rows are again padded
        // to a multiple of 4.
        EXPECT_EQ(bytes.size(), 1078 + u32((width + 3) & ~3) * 4);
        Pixels g = FromImage8(grey);
        CImage8 back8;
        ASSERT_EQ(DecodeBytes8(bytes, &back8), eSuccess);
        EXPECT_EQ(MaxDifference(FromImage8(back8), g), 0);
        if (width == 3) {
            path = folder.Path("grey.bmp");
            ASSERT_TRUE(WriteFileBytes(path, bytes));
            ASSERT_TRUE(MagickPixels(path, &magick));
            for (size_t i = 0; i < g.bytes.size(); ++i) {
                // ImageMagick returns four channels per pixel, so red and blue are each held
                // against the single grey byte.
                ASSERT_EQ(magick.bytes[4 * i], g.bytes[i]);
                ASSERT_EQ(magick.bytes[4 * i + 2], g.bytes[i]);
            }
        }
    }
}

TEST(BmpCodec, RefusedWriteAnswersTheStreamCode)
{
    CImage image(10, 10);
    FillPattern(&image, false);
    RefusingStream stream(100);
    vCBmpIO codec;
    // The writer passes on the stream's file error, not the eGenericFailure that the reader gives
    // for damaged files.
    EXPECT_EQ(codec.WriteImage(&stream, &image), eFileIOError);
}
