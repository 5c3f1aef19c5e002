#include <gtest/gtest.h>

#include <cstring>

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "support/CodecTestSupport.h"

using namespace codec_test;

namespace {

std::string PsdScript()
{
    return std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Imaging/support/psd16_reference.py";
}

// Runs the independent writer of 16-bit PackBits documents; its output is
// "W H\n" and the expected 8-bit RGBA pixels.
bool WriteScriptDocument(const std::string& path, const char* mode, i32 w, i32 h, i32 seed, Pixels* expected)
{
    int status = 0;
    std::string out = RunPythonScript(PsdScript(),
        { path, mode, std::to_string(w), std::to_string(h), std::to_string(seed) }, &status);
    size_t newline = out.find('\n');
    if (status != 0 || newline == std::string::npos)
        return false;
    if (sscanf(out.c_str(), "%d %d", &expected->width, &expected->height) != 2)
        return false;
    expected->channels = 4;
    expected->bytes.assign(out.begin() + i64(newline) + 1, out.end());
    return expected->bytes.size() == size_t(expected->width) * size_t(expected->height) * 4;
}

// A grey reading of RGBA pixels by the reader's own channel mixing, so an
// 8-bit decode can be held against the same expectation.
std::vector<u8> GreyOf(const Pixels& rgba, bool colour)
{
    std::vector<u8> grey;
    for (size_t i = 0; i < rgba.bytes.size(); i += 4) {
        u32 r = rgba.bytes[i], g = rgba.bytes[i + 1], b = rgba.bytes[i + 2];
        grey.push_back(colour ? u8((b + 2 * ((r + g) / 2)) / 3) : u8(r));
    }
    return grey;
}

} // namespace

// Row counts of 16-bit PackBits rows count bytes, as editors write them:
// documents from an independent script and from ImageMagick decode to the
// high bytes of their samples, at both depths.
TEST(PsdValidation, SixteenBitPackedRowsCountBytes)
{
    TempFolder folder;
    struct Case {
        const char* mode;
        i32 w, h, seed;
    };
    for (Case c : { Case { "rgb", 300, 7, 1 }, Case { "grey", 129, 5, 2 }, Case { "rgb", 1, 3, 3 },
             Case { "grey", 500, 2, 4 } }) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.w));
        std::string path = folder.Path(std::string(c.mode) + std::to_string(c.seed) + ".psd");
        Pixels expected;
        ASSERT_TRUE(WriteScriptDocument(path, c.mode, c.w, c.h, c.seed, &expected));
        CImage image;
        ASSERT_EQ(DecodeFile(path, &image), eSuccess);
        EXPECT_EQ(MaxDifference(FromImage(image), expected), 0);
        CImage8 grey;
        ASSERT_EQ(DecodeFile8(path, &grey), eSuccess);
        EXPECT_EQ(FromImage8(grey).bytes, GreyOf(expected, std::string(c.mode) == "rgb"));
        // ImageMagick rounds 16 bits to 8 where the reader keeps the high
        // byte: one level apart at most.
        Pixels magick;
        ASSERT_TRUE(MagickPixels(path, &magick));
        EXPECT_LE(MaxDifference(magick, expected), 1);
    }

    // ImageMagick's own 16-bit run-length documents.
    for (const char* colour : { "plasma:", "gradient:red-blue" }) {
        for (const char* space : { "sRGB", "Gray" }) {
            SCOPED_TRACE(std::string(colour) + " " + space);
            std::string path = folder.Path("magick.psd");
            int status = 0;
            RunCommand(std::string("convert -seed 7 -size 211x13 ") + Quote(colour) + " -colorspace " + space +
                    " -depth 16 -compress RLE " + Quote(path) + " 2>/dev/null",
                &status);
            ASSERT_EQ(status, 0);
            CImage image;
            ASSERT_EQ(DecodeFile(path, &image), eSuccess);
            Pixels magick;
            ASSERT_TRUE(MagickPixels(path, &magick));
            EXPECT_LE(MaxDifference(FromImage(image), magick), 1);
        }
    }
}
