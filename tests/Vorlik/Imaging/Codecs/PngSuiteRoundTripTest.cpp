#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Images/CRLE.h"
#include "Vorlik/Imaging/Images/CRLE8.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"
#include "support/CodecTestSupport.h"
#include "support/Oracles.h"

using namespace codec_test;

// Every valid PngSuite file, once decoded, comes back unchanged through the
// PNG writer and reader and through the run-length compression, in the
// 32-bit and in the 8-bit image. Pillow reads the written 32-bit files too,
// so a fault the writer and the reader share cannot hide.

namespace {

std::string PngSuitePath(const std::string& name)
{
    return CorporaPath("pngsuite/png/" + name);
}

std::vector<std::string> ValidSuiteFiles()
{
    std::vector<std::string> names;
    for (const std::string& name : ListFiles(PngSuitePath(""), ".png")) {
        if (name[0] != 'x')
            names.push_back(name);
    }
    return names;
}

Pixels Of(const CImage& image)
{
    return FromImage(image);
}

Pixels Of(const CImage8& image)
{
    return FromImage8(image);
}

template<typename Image>
void ExpectSame(const Image& got, const Pixels& expected, const char* road)
{
    ASSERT_EQ(got.width, expected.width) << road;
    ASSERT_EQ(got.height, expected.height) << road;
    EXPECT_TRUE(Of(got).bytes == expected.bytes) << road << " changed a pixel";
}

// Whether a pixel read back from runs shows as the one coded: a fully
// transparent 32-bit pixel pairs with its neighbours whatever its colour
// bytes, so only its alpha must come back.
bool ShowsAs(CPixel got, CPixel coded)
{
    return PixelAlpha(coded) == 0 ? PixelAlpha(got) == 0 : got == coded;
}

bool ShowsAs(u8 got, u8 coded)
{
    return got == coded;
}

// Codes every row as runs, whatever the saving (Compress keeps an image
// plain when runs would not save a fifth), and reads every pixel back.
template<typename RLE, typename Nav, typename Image>
void ExpectRunsGiveBack(Image& image)
{
    const i64 room = i64(image.height) * (4 + 2 * i64(image.width)) + 16;
    RLE rle;
    ASSERT_TRUE(rle.SetSize(i32(room), true));
    Nav nav(&image);
    ASSERT_EQ(rle.EncodeRuns(nav), eSuccess);
    // The run writer leaves the size to the caller, as Encode sets it.
    rle.width = image.width;
    rle.height = image.height;
    i64 differing = 0;
    for (i32 y = 0; y < image.height; ++y) {
        rle.SetCursor(0, y);
        using Element = decltype(rle.ReadNext());
        const auto* row = reinterpret_cast<const Element*>(image.pixels + i64(y) * image.rowBytes);
        for (i32 x = 0; x < image.width; ++x)
            differing += ShowsAs(rle.ReadNext(), row[x]) ? 0 : 1;
    }
    EXPECT_EQ(differing, 0) << "pixels the runs give back differently";
}

} // namespace

TEST(PngSuiteRoundTrip, WriterAndRunLengthKeepEveryDecodedPixel)
{
    REQUIRE_CORPORA();
    SKIP_IF_MISSING(MissingPython({ "PIL.Image" }));
    std::vector<std::string> names = ValidSuiteFiles();
    ASSERT_EQ(names.size(), 161u);
    TempFolder folder;
    std::vector<std::string> written;
    std::vector<Pixels> decoded;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        CImage image;
        ASSERT_EQ(DecodeFile(PngSuitePath(name), &image), eSuccess);
        const Pixels first = FromImage(image);
        std::string path = EncodeToFile(&image, kPNG, folder, name);
        ASSERT_FALSE(path.empty());
        CImage back;
        ASSERT_EQ(DecodeFile(path, &back), eSuccess);
        ExpectSame(back, first, "the PNG writer");
        written.push_back(path);
        decoded.push_back(first);
        ExpectRunsGiveBack<CRLE, CImNav>(image);
        ASSERT_EQ(image.Compress(), eSuccess);
        ASSERT_EQ(image.Decompress(), eSuccess);
        ExpectSame(image, first, "run-length compression");

        CImage8 grey;
        ASSERT_EQ(DecodeFile8(PngSuitePath(name), &grey), eSuccess);
        const Pixels firstGrey = FromImage8(grey);
        eResult result = eGenericFailure;
        std::vector<u8> bytes = EncodeImage8(&grey, kPNG, &result);
        ASSERT_EQ(result, eSuccess);
        CImage8 greyBack;
        ASSERT_EQ(DecodeBytes8(bytes, &greyBack), eSuccess);
        ExpectSame(greyBack, firstGrey, "the PNG writer");
        ExpectRunsGiveBack<CRLE8, CImNav8>(grey);
        ASSERT_EQ(grey.Compress(), eSuccess);
        ASSERT_EQ(grey.Decompress(), eSuccess);
        ExpectSame(grey, firstGrey, "run-length compression");
    }
    std::vector<Pixels> pillow;
    ASSERT_TRUE(ReferencePixelsBatch("rgba", written, &pillow));
    ASSERT_EQ(pillow.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(written[i]);
        ASSERT_EQ(pillow[i].width, decoded[i].width);
        ASSERT_EQ(pillow[i].height, decoded[i].height);
        EXPECT_TRUE(pillow[i].bytes == decoded[i].bytes) << "Pillow reads other pixels from the written file";
    }
}
