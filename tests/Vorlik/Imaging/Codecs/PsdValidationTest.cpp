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

u32 ReadBigEndian32(const std::vector<u8>& b, size_t at)
{
    return u32(b[at]) << 24 | u32(b[at + 1]) << 16 | u32(b[at + 2]) << 8 | b[at + 3];
}

void Put32(std::vector<u8>& b, size_t at, u32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = u8(v >> (24 - 8 * i));
}

void Put16(std::vector<u8>& b, size_t at, u32 v)
{
    b[at] = u8(v >> 8);
    b[at + 1] = u8(v);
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

// The same damaged document answers the same at 8 and 32 bits: the layer
// section is walked and the transparency channel read at both depths.
TEST(PsdValidation, DamagedDocumentsAnswerAlikeAtBothDepths)
{
    // A written document with transparency: one layer, four channels.
    CImage source(23, 9);
    FillPattern(&source, true);
    eResult written;
    std::vector<u8> base = EncodeImage(&source, kPSD, &written);
    ASSERT_EQ(written, eSuccess);
    size_t at = 26;
    at += 4 + ReadBigEndian32(base, at);
    at += 4 + ReadBigEndian32(base, at);
    const size_t section = at;
    const size_t info = section + 4;
    const size_t record = info + 6;
    const size_t channelCount = record + 16;
    const size_t firstChannelLength = channelCount + 2 + 2;
    const size_t merged = section + 4 + ReadBigEndian32(base, section);

    auto with = [&](auto change) {
        std::vector<u8> b = base;
        change(b);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<u8> file;
        bool refused;
    };
    std::vector<Case> cases = {
        { "intact", base, false },
        { "cut inside the layer record", std::vector<u8>(base.begin(), base.begin() + i64(record) + 10), true },
        { "cut inside the channel table", std::vector<u8>(base.begin(), base.begin() + i64(firstChannelLength) + 2),
            true },
        { "cut after the layer section", std::vector<u8>(base.begin(), base.begin() + i64(merged) + 2), true },
        { "cut inside the transparency channel", std::vector<u8>(base.begin(), base.end() - 3), true },
        { "65535 channels in the layer", with([&](std::vector<u8>& b) { Put16(b, channelCount, 0xFFFF); }), true },
        { "channel count past the record", with([&](std::vector<u8>& b) { Put16(b, channelCount, 900); }), true },
        { "channel length past the end", with([&](std::vector<u8>& b) { Put32(b, firstChannelLength, 0x7FFFFFFF); }),
            true },
        { "layer information past the end", with([&](std::vector<u8>& b) { Put32(b, info, 0x10000000); }), true },
        { "layer section past the end", with([&](std::vector<u8>& b) { Put32(b, section, 0xFFFFFF00); }), true },
        { "200 layers in the count", with([&](std::vector<u8>& b) { Put16(b, info + 4, 200); }), true },
        { "-200 layers in the count", with([&](std::vector<u8>& b) { Put16(b, info + 4, 0x10000 - 200); }), true },
        { "merged image neither raw nor packed", with([&](std::vector<u8>& b) { Put16(b, merged, 0xFFFF); }), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImage wide;
        CImage8 grey;
        eResult at32 = DecodeBytes(c.file, &wide);
        eResult at8 = DecodeBytes8(c.file, &grey);
        EXPECT_EQ(at8, at32);
        EXPECT_EQ(at32 != eSuccess, c.refused) << at32;
    }
}
