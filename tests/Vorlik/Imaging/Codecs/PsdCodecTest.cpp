/*
 * Exercises the PSD reader, writer and PackBits coder. Hand-built documents from MakePsd go
 * straight to the codec through ReadWithCodec, so header and row checks can be pinned to exact
 * results. Documents made by the writer are taken apart with Parse to check their section layout,
 * then decoded again and compared pixel by pixel. Corpus files and some written files are also
 * compared with what ImageMagick or Pillow reads from them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Codecs/vCPsdIO.h"
#include "support/CodecTestSupport.h"

using namespace codec_test;

namespace {

std::string Corpus(const std::string& name)
{
    return CorporaPath("psd/" + name);
}

// Big-endian read without a bounds check: the caller must make sure that `at + 3` lies inside the
// buffer. The bytes are widened to u32 before shifting, so a top byte of 0x80 or more does not
// shift into a sign bit.
u32 Get32(const std::vector<u8>& b, size_t at)
{
    return u32(b[at]) << 24 | u32(b[at + 1]) << 16 | u32(b[at + 2]) << 8 | b[at + 3];
}

u16 Get16(const std::vector<u8>& b, size_t at)
{
    return u16(b[at] << 8 | b[at + 1]);
}

// A document header with empty colour mode data, resources and layer
// section, followed by `data` as the merged image.
std::vector<u8> MakePsd(u32 channels, u32 height, u32 width, u32 depth, u32 mode, const std::vector<u8>& data,
    u32 version = 1)
{
    // The fixed header takes 26 bytes: signature 4, version 2, reserved 6, channels 2, height 4,
    // width 4, depth 2, mode 2. Three zero lengths of 4 bytes follow, so `data` starts at offset
    // 38. Height comes before width, in the file as in the parameters.
    std::vector<u8> b = { '8', 'B', 'P', 'S' };
    AppendBE16(b, version);
    b.insert(b.end(), 6, 0);
    AppendBE16(b, channels);
    AppendBE32(b, height);
    AppendBE32(b, width);
    AppendBE16(b, depth);
    AppendBE16(b, mode);
    AppendBE32(b, 0);
    AppendBE32(b, 0);
    AppendBE32(b, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Bypasses the front end, so the result is the codec's own. Taking the base class lets a test pass
// either a 32-bit or an 8-bit image.
eResult ReadWithCodec(const std::vector<u8>& bytes, CImageBase* image)
{
    CMemBlock block(i32(bytes.size()));
    // data() of an empty vector may be null, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (!bytes.empty())
        memcpy(block.data, bytes.data(), bytes.size());
    vCMemFile stream(&block);
    vCPsdIO codec;
    return codec.Read(&stream, image);
}

// Where the sections of a written document start.
struct Layout {
    u32 channels;
    size_t layerSection;
    // Leaves out the four bytes of the length field itself, which is why `merged` adds 4.
    u32 layerSectionLength;
    size_t merged;
};

// Walks the length-prefixed sections in file order. It trusts the lengths it finds, so it suits
// only complete documents such as the writer's own output.
Layout Parse(const std::vector<u8>& b)
{
    Layout l;
    l.channels = Get16(b, 12);
    // Skips the 26-byte header, then colour mode data and image resources, each a 4-byte length
    // plus that many bytes. With both empty, `at` goes 26, 30, 34, and an empty layer section puts
    // the merged image at 38.
    size_t at = 26;
    at += 4 + Get32(b, at);
    at += 4 + Get32(b, at);
    l.layerSection = at;
    l.layerSectionLength = Get32(b, at);
    l.merged = at + 4 + l.layerSectionLength;
    return l;
}

} // namespace

// The merged image of every greyscale and RGB document is ImageMagick's;
// 16-bit samples keep their high byte, which may differ by one from its
// rounding. Other colour modes are refused as not handled.
TEST(PsdCodec, CorpusDocumentsDecodeOrAreRefusedByMode)
{
    REQUIRE_CORPORA();
    struct Case {
        const char* name;
        eResult result;
        i32 tolerance;
    };
    const Case cases[] = {
        { "0layers.psd", eSuccess, 0 },
        { "1layer.psd", eSuccess, 0 },
        { "2layers.psd", eSuccess, 0 },
        { "300dpi.psd", eNotImplemented, 0 },  // 32 bits per sample
        { "16bit5x5.psd", eSuccess, 1 },
        { "colormodes/4x4_8bit_rgb.psd", eSuccess, 0 },
        { "colormodes/4x4_8bit_rgba.psd", eSuccess, 0 },
        { "colormodes/4x4_8bit_grayscale.psd", eSuccess, 0 },
        { "colormodes/4x4_16bit_rgb.psd", eSuccess, 1 },
        { "colormodes/4x4_16bit_grayscale.psd", eSuccess, 1 },
        { "colormodes/4x4_8bit_cmyk.psd", eNotImplemented, 0 },
        { "colormodes/4x4_1bit_bitmap.psd", eNotImplemented, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage image;
        ASSERT_EQ(DecodeFile(Corpus(c.name), &image), c.result);
        // A refused document has no pixels to compare, so its tolerance of 0 is never used.
        if (c.result != eSuccess)
            continue;
        Pixels magick;
        ASSERT_TRUE(MagickPixels(Corpus(c.name), &magick));
        ASSERT_EQ(image.width, magick.width);
        ASSERT_EQ(image.height, magick.height);
        EXPECT_LE(MaxDifference(FromImage(image), magick), c.tolerance);
    }
}

// Pins down which result each bad header gives, and which check wins when two things are wrong.
// With mode 4 and 40000 rows the answer is eNotImplemented, so the mode is judged before the size.
// A side of 0 is also eNotImplemented, while a side of 30001 is eInvalidFile.
TEST(PsdCodec, HeaderChecksInOrder)
{
    // Enough samples for one row or one column of 30000, the largest side accepted here. The same
    // bytes fall short for 300x300, which needs 90000, and that is what makes the "raw data
    // missing" case fail.
    std::vector<u8> oneRow(30000, 7);
    // The merged image opens with a 16-bit compression code; 0 means raw samples.
    std::vector<u8> raw = { 0, 0 };
    raw.insert(raw.end(), oneRow.begin(), oneRow.end());
    struct Case {
        const char* what;
        std::vector<u8> file;
        eResult result;
    };
    // Complete and readable apart from the signature, so the byte changed below is the only reason
    // to refuse it.
    std::vector<u8> badSignature = MakePsd(1, 1, 1, 8, 1, { 0, 0, 9 });
    badSignature[0] = 'X';
    const std::vector<Case> cases = {
        { "30000 rows", MakePsd(1, 30000, 1, 8, 1, raw), eSuccess },
        { "30000 columns", MakePsd(1, 1, 30000, 8, 1, raw), eSuccess },
        { "30001 rows", MakePsd(1, 30001, 1, 8, 1, raw), eInvalidFile },
        { "30001 columns", MakePsd(1, 1, 30001, 8, 1, raw), eInvalidFile },
        { "no rows", MakePsd(1, 0, 1, 8, 1, raw), eNotImplemented },
        { "no columns", MakePsd(1, 1, 0, 8, 1, raw), eNotImplemented },
        { "25 channels", MakePsd(25, 1, 1, 8, 1, raw), eInvalidFile },
        { "CMYK", MakePsd(4, 1, 1, 8, 4, raw), eNotImplemented },
        { "Lab", MakePsd(3, 1, 1, 8, 9, raw), eNotImplemented },
        { "32 bits", MakePsd(3, 1, 1, 32, 3, raw), eNotImplemented },
        { "version 2", MakePsd(1, 1, 1, 8, 1, raw, 2), eInvalidFile },
        { "signature", badSignature, eInvalidFile },
        { "mode before size", MakePsd(1, 40000, 1, 8, 4, raw), eNotImplemented },
        { "over the pixel budget", MakePsd(1, 30000, 30000, 8, 1, raw), eInvalidFile },
        { "raw data missing", MakePsd(1, 300, 300, 8, 1, raw), eFileIOError },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh image for each case, so that the null check below cannot be met or spoiled by an
        // earlier decode.
        CImage8 image;
        EXPECT_EQ(ReadWithCodec(c.file, &image), c.result);
        if (c.result != eSuccess) {
            EXPECT_EQ(image.pixels, nullptr);
        }
    }
}

TEST(PsdCodec, PackedRowsAreCheckedAgainstRowAndData)
{
    // 4 × 1 grey, PackBits.
    auto packed = [](std::vector<u8> rowData, u32 count) {
        // Compression code 1 (PackBits), then one 16-bit byte count for the single row, then the
        // row. `count` is passed separately from `rowData` so that a case can make the two
        // disagree.
        std::vector<u8> d = { 0, 1 };
        AppendBE16(d, count);
        d.insert(d.end(), rowData.begin(), rowData.end());
        return MakePsd(1, 1, 4, 8, 1, d);
    };
    CImage8 image;
    // A header byte n of 129 or more repeats the next byte 257 - n times: 0xFD is 253, giving four
    // 9s, exactly one row.
    EXPECT_EQ(ReadWithCodec(packed({ 0xFD, 9 }, 2), &image), eSuccess);
    EXPECT_EQ(image.pixels[0], 9);
    EXPECT_EQ(image.pixels[3], 9);
    // A header byte n below 128 is followed by n + 1 literal bytes, so 3 announces four, and the
    // packed row is 5 bytes long.
    EXPECT_EQ(ReadWithCodec(packed({ 3, 1, 2, 3, 4 }, 5), &image), eSuccess);
    EXPECT_EQ(image.pixels[3], 4);
    // A run of 5 into a row of 4; a literal longer than the packed bytes;
    // a count beyond the data that follows.
    EXPECT_EQ(ReadWithCodec(packed({ 0xFC, 9 }, 2), &image), eFileIOError);
    // The header promises four literals, but the count of 3 leaves room for two after it.
    EXPECT_EQ(ReadWithCodec(packed({ 3, 1, 2 }, 3), &image), eFileIOError);
    EXPECT_EQ(ReadWithCodec(packed({ 0xFD, 9 }, 900), &image), eFileIOError);
    // A row that ends early reads 0 for the rest.
    EXPECT_EQ(ReadWithCodec(packed({ 1, 5, 6 }, 3), &image), eSuccess);
    EXPECT_EQ(image.pixels[1], 6);
    EXPECT_EQ(image.pixels[2], 0);
}

// Checks the encoder against exact bytes for two small rows, then against the reader for 199
// generated ones. MeasurePackBits must agree with what PackBits writes, since its result is the
// room handed to PackBits.
TEST(PsdCodec, PackBitsRunsAndLiterals)
{
    std::vector<u8> same(300, 42);
    u8 out[16];
    ASSERT_EQ(vCPsdIO::MeasurePackBits(same.data(), 300, 1), 6);
    ASSERT_EQ(vCPsdIO::PackBits(same.data(), 300, 1, out, 6), 6);
    // Runs are cut at 127: 0x82 is 130 and repeats 257 - 130 = 127 times, and 0xD3 is 211 and
    // repeats 46 times. 127 + 127 + 46 = 300.
    const u8 expected[6] = { 0x82, 42, 0x82, 42, 0xD3, 42 };
    EXPECT_EQ(memcmp(out, expected, 6), 0);

    const u8 mixed[4] = { 1, 2, 2, 2 };
    ASSERT_EQ(vCPsdIO::MeasurePackBits(mixed, 4, 1), 5);
    ASSERT_EQ(vCPsdIO::PackBits(mixed, 4, 1, out, 5), 5);
    // Header 1 introduces the two literals 1 and 2, then 0xFF repeats 2 twice, so the first 2 of
    // the run travels with the literals.
    const u8 mixedExpected[5] = { 1, 1, 2, 0xFF, 2 };
    EXPECT_EQ(memcmp(out, mixedExpected, 5), 0);

    // Every row shape round-trips through the reader's unpacking, and the
    // encoder never writes past the measured size.
    for (u32 seed = 1; seed < 200; ++seed) {
        // Seeds 1 to 199 give rows of 2 to 200 samples.
        std::vector<u8> row(seed % 300 + 1);
        u32 state = seed;
        for (u8& v : row) {
            // A fixed generator makes a failing seed repeatable. The unsigned arithmetic wraps by
            // definition, and the sample comes from the upper bits, as the low bits of such a
            // generator repeat after short periods.
            state = state * 1103515245u + 12345u;
            // The seed also sets how many values occur. When it is a multiple of 4 the row is all
            // 0, one long run; otherwise it draws from two to four values, which mixes runs with
            // literals.
            v = u8((state >> 16) % (seed % 4 + 1));
        }
        i32 n = i32(row.size());
        i32 size = vCPsdIO::MeasurePackBits(row.data(), n, 1);
        // Eight spare bytes of 0xEE follow the measured size. The first of them is checked after
        // packing, so a write just past the end is noticed without leaving the buffer.
        std::vector<u8> packedRow(size_t(size) + 8, 0xEE);
        ASSERT_EQ(vCPsdIO::PackBits(row.data(), n, 1, packedRow.data(), size), size);
        ASSERT_EQ(packedRow[size_t(size)], 0xEE);
        std::vector<u8> data = { 0, 1 };
        AppendBE16(data, u32(size));
        data.insert(data.end(), packedRow.begin(), packedRow.begin() + size);
        CImage8 image;
        ASSERT_EQ(ReadWithCodec(MakePsd(1, 1, u32(n), 8, 1, data), &image), eSuccess);
        ASSERT_EQ(memcmp(image.pixels, row.data(), row.size()), 0) << seed;
    }
}

TEST(PsdCodec, ThumbnailSides)
{
    struct Case {
        i32 w, h, tw, th;
    };
    // The longer side becomes 112 and the other keeps the proportion: 560x280 gives 280 * 112 /
    // 560 = 56. Small images are enlarged, as 10x10 shows. For 1000x3 the short side would be
    // 0.336 and is raised to 1.
    for (Case c : { Case { 560, 280, 112, 56 }, Case { 10, 10, 112, 112 }, Case { 280, 560, 56, 112 },
             Case { 1000, 3, 112, 1 }, Case { 3, 30000, 1, 112 } }) {
        i32 tw = 0, th = 0;
        vCPsdIO::ThumbnailSize(c.w, c.h, &tw, &th);
        EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
    }
}

TEST(PsdCodec, OpaqueImageWritesThreeChannelsAndNoLayer)
{
    CImage image(40, 30);
    FillPattern(&image, false);
    eResult result;
    std::vector<u8> bytes = EncodeImage(&image, kPSD, &result);
    ASSERT_EQ(result, eSuccess);
    Layout l = Parse(bytes);
    EXPECT_EQ(l.channels, 3u);
    EXPECT_EQ(l.layerSectionLength, 0u);
    CImage back;
    ASSERT_EQ(DecodeBytes(bytes, &back), eSuccess);
    EXPECT_EQ(MaxDifference(FromImage(back), FromImage(image)), 0);
}

TEST(PsdCodec, TransparencyWritesOneEvenLayer)
{
    // Odd sizes, so that the layer data would end on an odd byte.
    for (i32 w : { 3, 7, 40 }) {
        SCOPED_TRACE(w);
        CImage image(w, 5);
        FillPattern(&image, false);
        // A single pixel one step below opaque is enough to make the writer add the fourth channel
        // and the layer.
        image.PixelRow(2)[1] = PixelWithAlpha(image.PixelRow(2)[1], 254);
        eResult result;
        std::vector<u8> bytes = EncodeImage(&image, kPSD, &result);
        ASSERT_EQ(result, eSuccess);
        Layout l = Parse(bytes);
        EXPECT_EQ(l.channels, 4u);
        // `layerSection` is the offset of the section's own length, so the layer information
        // length sits four bytes further on.
        size_t info = l.layerSection + 4;
        u32 infoLength = Get32(bytes, info);
        EXPECT_EQ(infoLength % 2, 0u);
        // The signed layer count follows the length. Its size gives one layer, and the minus sign
        // marks the first extra channel as the transparency of the merged image.
        EXPECT_EQ(i16(Get16(bytes, info + 4)), -1);
        EXPECT_EQ(Get32(bytes, info + 4 + infoLength), 0u) << "global layer mask length";
        // The 8 extra bytes are the two length fields inside the section: layer information and
        // global layer mask.
        EXPECT_EQ(l.layerSectionLength, infoLength + 8);
        // The layer's blend key is "norm".
        size_t record = info + 6;
        // Into the record come the rectangle (16) and channel count (2), four channel entries of 6
        // bytes, and the 4-byte blend signature, which puts the blend key at offset 46.
        EXPECT_EQ(Get32(bytes, record + 18 + 4 * 6 + 4), 0x6E6F726Du);

        CImage back;
        ASSERT_EQ(DecodeBytes(bytes, &back), eSuccess);
        EXPECT_EQ(MaxDifference(FromImage(back), FromImage(image)), 0);
    }
}

TEST(PsdCodec, WrittenFilesReadBackInOtherReaders)
{
    TempFolder folder;
    CImage image(33, 21);
    FillPattern(&image, false);
    std::string path = EncodeToFile(&image, kPSD, folder, "colour.psd");
    ASSERT_FALSE(path.empty());
    ExpectOtherReadersSee(path, FromImage(image));

    CImage alpha(9, 6);
    FillPattern(&alpha, true);
    path = EncodeToFile(&alpha, kPSD, folder, "alpha.psd");
    ASSERT_FALSE(path.empty());
    // The merged image holds straight colour with its transparency beside
    // it; ImageMagick takes a merged image as matted on white, so its
    // reading of the single layer (image 1) is compared, and Pillow's of the
    // merged.
    ExpectOtherReadersSee(path, FromImage(alpha), 0, 1);

    CImage8 grey(17, 9);
    FillPattern8(&grey);
    path = EncodeToFile8(&grey, kPSD, folder, "grey.psd");
    ASSERT_FALSE(path.empty());
    Pixels pillow;
    ASSERT_TRUE(ReferencePixels("rgba", path, &pillow));
    Pixels g = FromImage8(grey);
    ASSERT_EQ(pillow.bytes.size(), 4 * g.bytes.size()) << pillow.width << " x " << pillow.height;
    // Only the first of the four bytes per pixel is compared with the grey sample.
    for (size_t i = 0; i < g.bytes.size(); ++i)
        ASSERT_EQ(pillow.bytes[4 * i], g.bytes[i]);
}

TEST(PsdCodec, LongThinImageAndImageWithoutPixels)
{
    // The thumbnail keeps a side of at least 1, so any image can be saved.
    CImage thin(2000, 3);
    // At 2000x3 the thumbnail's short side would be 3 * 112 / 2000 = 0.168, which has to become 1
    // for the save to succeed.
    FillPattern(&thin, false);
    eResult result;
    std::vector<u8> bytes = EncodeImage(&thin, kPSD, &result);
    EXPECT_EQ(result, eSuccess);
    CImage back;
    ASSERT_EQ(DecodeBytes(bytes, &back), eSuccess);
    EXPECT_EQ(back.width, 2000);

    // Through EncodeImage, an image without pixels is no error for this format: the result is
    // eSuccess and nothing is written.
    CImage empty;
    bytes = EncodeImage(&empty, kPSD, &result);
    EXPECT_EQ(result, eSuccess);
    EXPECT_TRUE(bytes.empty());
}

TEST(PsdCodec, ColourDocumentIntoGreyImage)
{
    CImage image(5, 2);
    FillPattern(&image, false);
    eResult result;
    std::vector<u8> bytes = EncodeImage(&image, kPSD, &result);
    ASSERT_EQ(result, eSuccess);
    CImage8 grey;
    ASSERT_EQ(DecodeBytes8(bytes, &grey), eSuccess);
    for (i32 y = 0; y < 2; ++y) {
        for (i32 x = 0; x < 5; ++x) {
            CPixel p = image.PixelRow(y)[x];
            // The two integer divisions must stay in this order to match the reader's rounding.
            // With red 10, green 5 and blue 3, 15 / 2 gives 7 and (3 + 14) / 3 gives 5, where a
            // plain average would give 6.
            u32 expected = (PixelBlue(p) + 2 * ((PixelRed(p) + PixelGreen(p)) / 2)) / 3;
            // Indexing with y * 5 relies on the 8-bit rows of this 5-wide image having no padding
            // between them.
            EXPECT_EQ(grey.pixels[y * 5 + x], expected);
        }
    }
}
