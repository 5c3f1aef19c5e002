/*
 * Writes small test images in four formats and reads them back through streams, memory blocks and
 * paths. Encoded makes a file in memory, and OffsetStream or a temporary folder puts it where the
 * loaders must find it. Loading starts at the stream's current position and goes by the bytes
 * there, so that position has to survive detection. Saves are checked for what they leave
 * untouched on failure as well as for their output.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/Imaging/CImage.h"
#include "Vorlik/Imaging/CImage8.h"
#include "Vorlik/Imaging/ImageFile.h"
#include "support/CodecTestSupport.h"

using namespace codec_test;

namespace {

constexpr i32 kBMP = 3, kJPEG = 4, kPNG = 5, kPSD = 6;

// A memory stream holding `prefix` junk bytes, then `bytes`.
struct OffsetStream {
    OffsetStream(const std::vector<u8>& bytes, size_t prefix)
        : block(i32(bytes.size() + prefix))
        , stream(&block)
    {
        memset(block.data, 0x5A, prefix);
        // An empty vector may return a null data(), which memcpy must not be given even for zero
        // bytes.
        if (!bytes.empty())
            memcpy(block.data + prefix, bytes.data(), bytes.size());
        stream.Seek(i64(prefix));
    }
    // Declared before `stream`, which is built from its address: members are built in this order
    // and destroyed in reverse, so the block outlives the stream.
    CMemBlock block;
    vCMemFile stream;
};

std::vector<u8> Encoded(i32 type, bool grey)
{
    eResult result;
    if (grey) {
        CImage8 image(13, 9);
        FillPattern8(&image);
        return EncodeImage8(&image, type, &result);
    }
    CImage image(13, 9);
    FillPattern(&image, false);
    return EncodeImage(&image, type, &result);
}

} // namespace

TEST(ImageFile, DetectionByContentAtAnyPosition)
{
    for (i32 type : { kBMP, kJPEG, kPNG, kPSD }) {
        std::vector<u8> file = Encoded(type, false);
        for (size_t prefix : { size_t(0), size_t(5), size_t(1000) }) {
            SCOPED_TRACE(std::to_string(type) + " after " + std::to_string(prefix));
            OffsetStream s(file, prefix);
            EXPECT_EQ(DetectImageFormat(&s.stream), type);
            // Detection has to put the position back, since the load below starts from wherever
            // the stream then stands.
            EXPECT_EQ(s.stream.GetPosition(), i64(prefix));
            EXPECT_EQ(IsImageStream(&s.stream), 1u);
            // The image inside a larger stream is read from the position.
            CImage image;
            EXPECT_EQ(LoadImageFromStream(&s.stream, &image), eSuccess);
            EXPECT_EQ(image.width, 13);
            EXPECT_EQ(image.height, 9);
        }
    }
}

TEST(ImageFile, ShortAndUnknownStreamsAreNoImage)
{
    const u8 pngStart[7] = { 137, 80, 78, 71, 13, 10, 26 };
    // The PNG signature has eight bytes, so seven of them must not be enough. Three more entries
    // stop after three bytes, and the last is long enough but in none of the four formats.
    const std::vector<std::vector<u8>> cases = {
        {},
        std::vector<u8>(pngStart, pngStart + 7),
        { 0xFF, 0xD8, 0xFF },
        { 'B', 'M', 0 },
        { '8', 'B', 'P' },
        { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0 },
    };
    for (const std::vector<u8>& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        OffsetStream s(bytes, 3);
        EXPECT_EQ(DetectImageFormat(&s.stream), 0);
        EXPECT_EQ(s.stream.GetPosition(), 3);
        CImage image;
        EXPECT_EQ(LoadImageFromStream(&s.stream, &image), eBadParameter);
        CImage8 grey;
        EXPECT_EQ(LoadImage8FromStream(&s.stream, &grey), eBadParameter);
        EXPECT_EQ(s.stream.GetPosition(), 3);
    }
}

TEST(ImageFile, SaveRefusesUnknownTypesAndCompressedImages)
{
    CImage image(20, 20);
    FillPattern(&image, false);
    // 2 and 7 lie just outside the range 3 to 6. Nothing may reach the stream when the type is
    // refused.
    for (i32 type : { 0, 1, 2, 7, 23 }) {
        vCMemFile stream;
        EXPECT_EQ(SaveImageToStream(&stream, &image, type), eCreateFailed) << type;
        EXPECT_EQ(stream.GetDataSize(), 0) << type;
    }
    CImage flat(100, 100);
    flat.Clear();
    ASSERT_EQ(flat.Compress(), eSuccess);
    // Without this check, an image that stayed plain would make the refusal below fail for the
    // wrong reason.
    ASSERT_TRUE(flat.IsCompressed());
    vCMemFile stream;
    EXPECT_EQ(SaveImageToStream(&stream, &flat, kPNG), eBadParameter);
    EXPECT_EQ(stream.GetDataSize(), 0);
}

// Every format keeps an image through a write and a read, in both depths:
// exactly for the lossless ones, closely for JPEG.
TEST(ImageFile, RoundTripsThroughEveryFormat)
{
    for (i32 type : { kBMP, kJPEG, kPNG, kPSD }) {
        SCOPED_TRACE(type);
        CImage image(23, 17);
        // The colour arguments stay within a byte: at most 220, 224 and 150, the last from x = 22,
        // y = 0. Slow changes between pixels keep JPEG's loss small, and the opaque alpha suits a
        // format without an alpha channel.
        for (i32 y = 0; y < 17; ++y) {
            for (i32 x = 0; x < 23; ++x)
                image.PixelRow(y)[x] = MakePixel(255, u32(x * 10), u32(y * 14), u32(128 + x - y));
        }
        CMemBlock block(0);
        ASSERT_EQ(SaveImageToBlock(&block, &image, type), eSuccess);
        CImage back;
        ASSERT_EQ(LoadImageFromBlock(&block, &back), eSuccess);
        i32 difference = MaxDifference(FromImage(back), FromImage(image));
        // A negative result would slip under the upper limit, so it is ruled out separately.
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, type == kJPEG ? 12 : 0);

        CImage8 grey(23, 17);
        // 391 pixels halved end at 195, so the values never wrap.
        for (i32 i = 0; i < 23 * 17; ++i)
            grey.pixels[i] = u8(i / 2);
        CMemBlock greyBlock(0);
        ASSERT_EQ(SaveImage8ToBlock(&greyBlock, &grey, type), eSuccess);
        CImage8 greyBack;
        ASSERT_EQ(LoadImage8FromBlock(&greyBlock, &greyBack), eSuccess);
        difference = MaxDifference(FromImage8(greyBack), FromImage8(grey));
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, type == kJPEG ? 6 : 0);
    }
}

TEST(ImageFile, FilesAreFoundByContentNotName)
{
    TempFolder folder;
    std::string path = folder.Path("really-a-png.bmp");
    ASSERT_TRUE(WriteFileBytes(path, Encoded(kPNG, false)));
    vCString text;
    ASSERT_EQ(text.SetFromUtf8(path.c_str()), eSuccess);
    vCFRef ref(text);
    CImage image;
    EXPECT_EQ(LoadImageFromRef(&ref, &image), eSuccess);
    EXPECT_EQ(image.width, 13);
    CImage8 grey;
    EXPECT_EQ(LoadImage8FromFile(&ref, &grey), eSuccess);
    EXPECT_EQ(grey.height, 9);

    vCFRef missing(vCString((folder.path + "/missing.png").c_str()));
    EXPECT_NE(LoadImageFromRef(&missing, &image), eSuccess);
    vCFRef empty;
    EXPECT_EQ(LoadImageFromRef(&empty, &image), eBadParameter);
    EXPECT_EQ(LoadImageFromPath(vCString(), &image), eBadParameter);
}

// A file is written only once the whole image has been encoded: a failed
// save leaves the old file as it was.
TEST(ImageFile, FailedSaveLeavesTheOldFile)
{
    TempFolder folder;
    std::string path = folder.Path("picture.png");
    std::vector<u8> old = Encoded(kPNG, false);
    ASSERT_TRUE(WriteFileBytes(path, old));
    vCString text;
    ASSERT_EQ(text.SetFromUtf8(path.c_str()), eSuccess);

    CImage empty;
    EXPECT_NE(SaveImageToPath(text, &empty, kJPEG), eSuccess);
    CImage image(4, 4);
    FillPattern(&image, true);
    EXPECT_EQ(SaveImageToPath(text, &image, 7), eCreateFailed);
    // Checked after two kinds of failure: an image without pixels and an unknown type number.
    EXPECT_EQ(ReadFileBytes(path), old);

    ASSERT_EQ(SaveImageToPath(text, &image, kBMP), eSuccess);
    vCFRef ref(text);
    CImage back;
    ASSERT_EQ(LoadImageFromRef(&ref, &back), eSuccess);
    EXPECT_EQ(back.width, 4);
    // The BMP headers take 14 + 40 = 54 bytes. Four 24-bit pixels make a row of 12 bytes, already
    // a multiple of four and so without padding: 54 + 4 × 12 = 102. The exact size also rules out
    // a tail left from the file it replaced.
    EXPECT_EQ(ReadFileBytes(path).size(), 54u + 4 * 12);
    EXPECT_EQ(SaveImageToPath(vCString(), &image, kBMP), eBadParameter);
}
