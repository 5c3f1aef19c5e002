/*
 * Exercises the PNG reader and writer from both sides. Decoding is held against Pillow's pixels
 * for the valid suite files, and against refusals for corrupt, truncated and oversized input.
 * Writing is checked by reading the output back with this reader, Pillow, ImageMagick and, where
 * present, pngcheck. Small PNGs with chosen header sizes are built in memory, so that limits can
 * be tested without large files. The suite tests need the corpora folder and begin with
 * REQUIRE_CORPORA; the others make their own images.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <zlib.h>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Codecs/vCPngIO.h"
#include "support/CodecTestSupport.h"
#include "support/Oracles.h"

using namespace codec_test;

namespace {

std::string PngSuite(const std::string& name)
{
    return CorporaPath("pngsuite/png/" + name);
}

// Appends one chunk in PNG order: big-endian length, four-letter kind, body, CRC. The length
// counts the body alone, while the CRC covers kind and body, which is why those two are joined
// first. An empty body, as for IEND, still gets a length of 0 and a CRC.
void AddChunk(std::vector<u8>& out, const char* kind, const std::vector<u8>& body)
{
    AppendBE32(out, u32(body.size()));
    // Takes exactly four characters, so `kind` must have at least that many; its terminator is not
    // written.
    std::vector<u8> crcBytes(kind, kind + 4);
    crcBytes.insert(crcBytes.end(), body.begin(), body.end());
    out.insert(out.end(), crcBytes.begin(), crcBytes.end());
    AppendBE32(out, u32(crc32(0, crcBytes.data(), uInt(crcBytes.size()))));
}

// A PNG whose header announces the given size, with one tiny IDAT.
std::vector<u8> PngWithSize(u32 width, u32 height)
{
    std::vector<u8> out = { 137, 80, 78, 71, 13, 10, 26, 10 };
    std::vector<u8> header;
    AppendBE32(header, width);
    AppendBE32(header, height);
    // Bit depth 8, colour type 0 (greyscale), then the standard compression and filter methods and
    // no interlacing.
    header.insert(header.end(), { 8, 0, 0, 0, 0 });
    AddChunk(out, "IHDR", header);
    // One filter byte and one grey sample, which is a complete image only at 1x1. At larger sizes
    // the data falls short of what the header announces.
    u8 raw[2] = { 0, 0 };
    u8 packed[64];
    // Goes in as the room in `packed` and comes back from compress as the bytes used, which bound
    // the IDAT body below.
    uLongf packedSize = sizeof packed;
    compress(packed, &packedSize, raw, sizeof raw);
    AddChunk(out, "IDAT", std::vector<u8>(packed, packed + packedSize));
    AddChunk(out, "IEND", {});
    return out;
}

} // namespace

// Every valid file of the suite decodes to the pixels Pillow reads from it,
// with the bKGD colour behind transparency as this reader composites it.
TEST(PngCodec, SuiteDecodesToReferencePixels)
{
    REQUIRE_CORPORA();
    std::vector<std::string> paths;
    for (const std::string& name : ListFiles(PngSuite(""), ".png")) {
        // A leading x marks the suite's deliberately corrupt files, which
        // CorruptSuiteFilesAreRefused takes instead.
        if (name[0] != 'x')
            paths.push_back(PngSuite(name));
    }
    // Without a lower bound, an empty or partial folder would let the loop below pass having
    // compared little or nothing.
    ASSERT_GT(paths.size(), 150u);
    std::vector<Pixels> colour, grey;
    ASSERT_TRUE(ReferencePixelsBatch("png-rgba", paths, &colour)) << "Python 3 with Pillow is needed";
    ASSERT_TRUE(ReferencePixelsBatch("png-grey", paths, &grey));
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        ASSERT_GE(colour[i].tolerance, 0) << "Pillow could not read the file";
        CImage image;
        ASSERT_EQ(DecodeFile(paths[i], &image), eSuccess);
        i32 difference = MaxDifference(FromImage(image), colour[i]);
        // A negative difference has to be caught first: -1 would satisfy the EXPECT_LE that
        // follows and pass as a perfect match.
        ASSERT_GE(difference, 0) << "size " << image.width << "x" << image.height;
        EXPECT_LE(difference, colour[i].tolerance);

        CImage8 image8;
        ASSERT_EQ(DecodeFile8(paths[i], &image8), eSuccess);
        difference = MaxDifference(FromImage8(image8), grey[i]);
        ASSERT_GE(difference, 0);
        EXPECT_LE(difference, grey[i].tolerance);
    }
}

// Sends the corrupt files through the 32-bit and 8-bit front ends, where any failure will do, and
// then straight to the codec, which must answer eFileIOError itself.
TEST(PngCodec, CorruptSuiteFilesAreRefused)
{
    REQUIRE_CORPORA();
    int checked = 0;
    for (const std::string& name : ListFiles(PngSuite(""), ".png")) {
        if (name[0] != 'x')
            continue;
        SCOPED_TRACE(name);
        CImage image;
        EXPECT_NE(DecodeFile(PngSuite(name), &image), eSuccess);
        CImage8 image8;
        EXPECT_NE(DecodeFile8(PngSuite(name), &image8), eSuccess);
        // Read straight by the codec too, past the front end's signature test.
        std::vector<u8> bytes = ReadFileBytes(PngSuite(name));
        CMemBlock block(i32(bytes.size()));
        memcpy(block.data, bytes.data(), bytes.size());
        // The stream is given the block's address, so the block is declared first and outlives it.
        vCMemFile stream(&block);
        vCPngIO codec;
        EXPECT_EQ(codec.ReadImage(&stream, &image), eFileIOError);
        ++checked;
    }
    // An exact count, so that a missing file or a changed name filter shows up rather than quietly
    // shrinking the test.
    EXPECT_EQ(checked, 14);
}

TEST(PngCodec, TruncatedFileIsAnErrorNotAnImage)
{
    REQUIRE_CORPORA();
    std::vector<u8> bytes = ReadFileBytes(PngSuite("basn6a16.png"));
    ASSERT_GT(bytes.size(), 3000u);
    // The cuts fall at different depths. 20 bytes end inside IHDR, just after the width (8
    // signature, 4 length, 4 kind, 4 width). Dropping 13 bytes removes the 12-byte IEND and the
    // last CRC byte of the chunk before it.
    for (size_t keep : { size_t(20), size_t(60), bytes.size() / 2, bytes.size() - 13 }) {
        SCOPED_TRACE(keep);
        std::vector<u8> cut(bytes.begin(), bytes.begin() + i64(keep));
        CImage image;
        EXPECT_EQ(DecodeBytes(cut, &image), eFileIOError);
    }
}

TEST(PngCodec, OversizedHeadersAreRefusedBeforeAllocating)
{
    struct Case {
        u32 width, height;
    };
    // The first two cases exceed 30000 on one side only. 30000x30000 keeps both sides at 30000 but
    // asks for 900 million pixels, and the last has a width at the top of the signed 32-bit range.
    for (Case c : { Case { 30001, 1 }, Case { 1, 30001 }, Case { 30000, 30000 }, Case { 0x7FFFFFFF, 2 } }) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        CImage image;
        EXPECT_EQ(DecodeBytes(PngWithSize(c.width, c.height), &image), eFileIOError);
        // The error alone would not tell an early refusal from running out of IDAT data, so the
        // image must also be left without a pixel buffer.
        EXPECT_EQ(image.pixels, nullptr);
    }
    // The control case: the same builder at 1x1 decodes, so the refusals above come from the sizes
    // and not from a malformed file.
    CImage small;
    EXPECT_EQ(DecodeBytes(PngWithSize(1, 1), &small), eSuccess);
    EXPECT_EQ(small.width, 1);
}

// Our files are read back by Pillow and ImageMagick, and pngcheck sees the
// three text chunks.
TEST(PngCodec, WrittenFilesReadBackInOtherReaders)
{
    TempFolder folder;
    CImage image(37, 21);
    FillPattern(&image, true);
    std::string path = EncodeToFile(&image, kPNG, folder, "colour.png");
    ASSERT_FALSE(path.empty());
    ExpectOtherReadersSee(path, FromImage(image));

    std::string info = ReferenceInfo(path);
    EXPECT_NE(info.find("PNG RGBA 37 21"), std::string::npos) << info;
    EXPECT_NE(info.find("Author=Quillmoor LTD"), std::string::npos) << info;
    EXPECT_NE(info.find("Description=Image written with Quillmoor LTD Vorlik application toolkit."), std::string::npos) << info;

    if (OracleAvailable(MissingTool("pngcheck"))) {
        int status = -1;
        std::string check = RunCommand("pngcheck -t " + Quote(path), &status);
        EXPECT_EQ(status, 0) << check;
        EXPECT_NE(check.find("Title"), std::string::npos) << check;
        EXPECT_NE(check.find("Author"), std::string::npos) << check;
        EXPECT_NE(check.find("Description"), std::string::npos) << check;
        EXPECT_NE(check.find("zTXt"), std::string::npos) << check;
    }

    CImage8 grey(19, 7);
    FillPattern8(&grey);
    path = EncodeToFile8(&grey, kPNG, folder, "grey.png");
    ASSERT_FALSE(path.empty());
    info = ReferenceInfo(path);
    EXPECT_NE(info.find("PNG L 19 7"), std::string::npos) << info;
    Pixels magick;
    ASSERT_TRUE(MagickPixels(path, &magick));
    Pixels expected = FromImage8(grey);
    // ImageMagick's pixels have four bytes each and the grey ones a single byte. The size is
    // asserted first because the loop indexes both buffers.
    ASSERT_EQ(magick.bytes.size(), 4 * expected.bytes.size()) << magick.width << " x " << magick.height;
    for (i32 i = 0; i < 19 * 7; ++i) {
        ASSERT_EQ(magick.bytes[size_t(4 * i)], expected.bytes[size_t(i)]);
        ASSERT_EQ(magick.bytes[size_t(4 * i + 3)], 255);
    }
}

TEST(PngCodec, OpaqueImageStillWritesFourChannels)
{
    CImage image(4, 4);
    FillPattern(&image, false);
    eResult result;
    std::vector<u8> bytes = EncodeImage(&image, kPNG, &result);
    ASSERT_EQ(result, eSuccess);
    // The next two lines read bytes 24 and 25, which follow the signature (8), the IHDR length and
    // kind (8), and width and height (8).
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes[24], 8);  // bit depth
    EXPECT_EQ(bytes[25], 6);  // RGB with alpha
    CImage back;
    ASSERT_EQ(DecodeBytes(bytes, &back), eSuccess);
    EXPECT_EQ(MaxDifference(FromImage(back), FromImage(image)), 0);
}

// Two failures with distinct results: a stream that refuses data gives eFileIOError, and an image
// without pixels gives eOutOfMemory. The same codec object serves both, so the first failure must
// not affect the second.
TEST(PngCodec, RefusedWriteAndImageWithoutPixels)
{
    CImage image(64, 64);
    FillPattern(&image, true);
    RefusingStream stream(100);
    vCPngIO codec;
    EXPECT_EQ(codec.WriteImage(&stream, &image), eFileIOError);

    CImage empty;
    vCMemFile sink;
    EXPECT_EQ(codec.WriteImage(&sink, &empty), eOutOfMemory);
}
