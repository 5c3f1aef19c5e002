#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Vorlik/FileIO/eFileType.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Codecs/ImageFileLimits.h"
#include "Vorlik/Imaging/Codecs/ImageHeader.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "support/CappedHooks.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"

// An image's header tells its size, and what decoding it takes, before any
// of it is decoded: the size as Pillow and ImageMagick wrote it, the
// readers' limits as the readers themselves apply them, and a measure that
// holds what a decode really takes.

namespace {

struct Fixture {
    const char* name;
    i32 type;
    i64 width;
    i64 height;
};

// Odd sizes, so that a JPEG's blocks and a BMP's rows need rounding.
const Fixture kFixtures[] = {
    { "rgb.png", eFileTypePNG, 1201, 803 },
    { "grey16.png", eFileTypePNG, 301, 199 },
    { "palette.png", eFileTypePNG, 257, 131 },
    { "interlaced.png", eFileTypePNG, 333, 221 },
    { "baseline420.jpg", eFileTypeJPEG, 1203, 805 },
    { "progressive420.jpg", eFileTypeJPEG, 1203, 805 },
    { "progressive444.jpg", eFileTypeJPEG, 517, 389 },
    { "grey.jpg", eFileTypeJPEG, 641, 479 },
    { "rgb24.bmp", eFileTypeBMP, 333, 222 },
    { "palette8.bmp", eFileTypeBMP, 331, 97 },
    { "topdown.bmp", eFileTypeBMP, 127, 93 },
    { "rgb.psd", eFileTypePSD, 417, 311 },
    { "grey.psd", eFileTypePSD, 203, 151 },
};

const char* kDrawScript = R"(import sys, os, struct
from PIL import Image, ImageDraw
folder = sys.argv[1]
def picture(w, h, mode='RGB'):
    im = Image.new('RGB', (w, h), (40, 90, 160))
    d = ImageDraw.Draw(im)
    for i in range(0, max(w, h), 23):
        d.line((i, 0, 0, i), fill=((i * 7) % 256, (i * 3) % 256, 200), width=5)
    return im.convert(mode)
p = lambda n: os.path.join(folder, n)
picture(1201, 803).save(p('rgb.png'))
picture(301, 199, 'L').convert('I').point(lambda v: v * 256).save(p('grey16.png'))
picture(257, 131, 'P').save(p('palette.png'))
picture(1203, 805).save(p('baseline420.jpg'), quality=90, subsampling=2)
picture(1203, 805).save(p('progressive420.jpg'), quality=90, subsampling=2, progressive=True)
picture(517, 389).save(p('progressive444.jpg'), quality=90, subsampling=0, progressive=True)
picture(641, 479, 'L').save(p('grey.jpg'), quality=85)
picture(333, 222).save(p('rgb24.bmp'))
picture(331, 97, 'P').save(p('palette8.bmp'))
picture(127, 93).save(p('topdown.bmp'))
# The same rows stored from the top: a negative height.
b = bytearray(open(p('topdown.bmp'), 'rb').read())
b[22:26] = struct.pack('<i', -93)
open(p('topdown.bmp'), 'wb').write(b)
)";

std::string Drawn(const TempFolder& folder)
{
    int status = -1;
    std::string said = RunPythonCode(kDrawScript, { folder.Path() }, &status);
    if (status != 0)
        return said;
    const std::string magick = "convert " + Quote(folder.Path("rgb.png")) + " -resize 333x221! -interlace PNG "
        + Quote(folder.Path("interlaced.png")) + " && convert " + Quote(folder.Path("rgb.png"))
        + " -resize 417x311! " + Quote(folder.Path("rgb.psd")) + " && convert " + Quote(folder.Path("rgb.png"))
        + " -resize 203x151! -colorspace Gray " + Quote(folder.Path("grey.psd")) + " 2>&1";
    said = RunCommand(magick, &status);
    return status == 0 ? "" : said;
}

eResult HeaderOf(const std::string& path, ImageHeader* header)
{
    vCFRef ref(path.c_str());
    vCFile file;
    if (file.Open(&ref, 1) != eSuccess)
        return eFileNotFound;
    const i64 before = file.GetPosition();
    eResult result = ReadImageHeader(&file, header);
    EXPECT_EQ(file.GetPosition(), before) << "the header reader moved the stream";
    return result;
}

eResult Decode(const std::string& path, CImage* image)
{
    vCFRef ref(path.c_str());
    return LoadImageFromRef(&ref, image);
}

class ImageHeaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_IF_MISSING(MissingPython({ "PIL" }));
        SKIP_IF_MISSING(MissingTool("convert"));
        ASSERT_EQ(Drawn(folder), "");
    }
    void TearDown() override { SetImageFileMaxPixels(kImageFileDefaultMaxPixels); }
    TempFolder folder;
};

}

// Each format's header gives the type and size the file was written with,
// and the size the decoder then makes.
TEST_F(ImageHeaders, GiveTheSizeTheFileWasWrittenWith)
{
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        ImageHeader header;
        ASSERT_EQ(HeaderOf(folder.Path(f.name), &header), eSuccess);
        EXPECT_EQ(header.type, f.type);
        EXPECT_EQ(header.width, f.width);
        EXPECT_EQ(header.height, f.height);
        CImage image;
        ASSERT_EQ(Decode(folder.Path(f.name), &image), eSuccess);
        EXPECT_EQ(image.width, f.width);
        EXPECT_EQ(image.height, f.height);
    }
}

// The readers' pixel budget, set to exactly what an image needs (a
// progressive JPEG's coefficients counted as pixels) and to one pixel less:
// the header says the image is within the limits exactly when the decoder
// opens it.
TEST_F(ImageHeaders, AgreeWithTheReadersOnTheLimits)
{
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        ImageHeader header;
        ASSERT_EQ(HeaderOf(folder.Path(f.name), &header), eSuccess);
        const u64 pixels = u64(f.width) * u64(f.height) + (header.coefficientBytes + 3) / 4;
        for (u64 budget : { pixels, pixels - 1 }) {
            SCOPED_TRACE(budget);
            SetImageFileMaxPixels(budget);
            CImage image;
            const bool decoded = Decode(folder.Path(f.name), &image) == eSuccess;
            EXPECT_EQ(ImageHeaderWithinLimits(header), decoded);
            EXPECT_EQ(decoded, budget == pixels);
        }
        SetImageFileMaxPixels(kImageFileDefaultMaxPixels);
    }
}

// What a decode takes at its most, counted at the allocation hooks, is the
// image's block and no more than the reader's part of the measure beside it.
TEST_F(ImageHeaders, MeasureWhatTheDecodeTakes)
{
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        ImageHeader header;
        ASSERT_EQ(HeaderOf(folder.Path(f.name), &header), eSuccess);
        const ImageDecodeBytes need = ImageDecodeNeed(header, 4);
        EXPECT_EQ(need.image, u64(f.width) * u64(f.height) * 4);
        // The file is open, with its read buffer, before the decode starts,
        // as it is where the program measures.
        vCFRef ref(folder.Path(f.name).c_str());
        vCFile file;
        ASSERT_EQ(file.Open(&ref, 1), eSuccess);
        ASSERT_EQ(ReadImageHeader(&file, &header), eSuccess);
        i64 peak = 0;
        {
            CImage image;
            CappedHooks watch(i64(1) << 40);
            ASSERT_EQ(LoadImageFromStream(&file, &image), eSuccess);
            peak = watch.peak;
        }
        EXPECT_GE(u64(peak), need.image);
        EXPECT_LE(u64(peak), need.image + need.reader);
    }
}

// A header that ends early or does not hold together is damaged; a file of
// no format read here is not an image.
TEST_F(ImageHeaders, RefuseADamagedHeader)
{
    int status = -1;
    const std::string said = RunPythonCode(R"(import sys, os
folder = sys.argv[1]
p = lambda n: os.path.join(folder, n)
def bytes_of(n): return bytearray(open(p(n), 'rb').read())
def put(n, b): open(p(n), 'wb').write(b)
png = bytes_of('rgb.png')
put('cut.png', png[:20])
bad = bytearray(png); bad[29] ^= 0xFF
put('checksum.png', bad)
depth = bytearray(png); depth[24] = 7
put('depth.png', depth)
put('cut.jpg', bytes_of('baseline420.jpg')[:30])
put('cutrows.bmp', bytes_of('rgb24.bmp')[:2000])
psd = bytes_of('rgb.psd'); psd[22:24] = (0, 5)
put('depth.psd', psd)
put('text.txt', b'not an image at all, just words\n' * 4)
)",
        { folder.Path() }, &status);
    ASSERT_EQ(status, 0) << said;
    const std::pair<const char*, eResult> cases[] = {
        { "cut.png", eInvalidFile },
        { "checksum.png", eInvalidFile },
        { "depth.png", eInvalidFile },
        { "cut.jpg", eInvalidFile },
        { "cutrows.bmp", eInvalidFile },
        { "depth.psd", eInvalidFile },
        { "text.txt", eBadParameter },
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        ImageHeader header;
        EXPECT_EQ(HeaderOf(folder.Path(name), &header), expected);
        CImage image;
        EXPECT_NE(Decode(folder.Path(name), &image), eSuccess) << "the decoder opens what the header refused";
    }
}
