#include <gtest/gtest.h>

#include <cstring>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Codecs/JpegStreamGlue.h"
#include "Vorlik/Imaging/Codecs/vCJpgIO.h"
#include "support/CodecTestSupport.h"
#include "support/Oracles.h"

using namespace codec_test;

namespace {

std::string Turbo(const std::string& name)
{
    return CorporaPath("jpeg/libjpeg-turbo/" + name);
}

std::string RefTest(const std::string& name)
{
    return CorporaPath("jpeg/jpeg-decoder/reftest/" + name);
}

// djpeg's decoding of a file as RGBA (its PPM or PGM output).
bool DjpegPixels(const std::string& path, Pixels* out)
{
    int status = 0;
    std::string pnm = RunCommand("djpeg -pnm " + Quote(path) + " 2>/dev/null", &status);
    if (status != 0 || pnm.size() < 2)
        return false;
    bool grey = pnm[1] == '5';
    int w = 0, h = 0, maxValue = 0, consumed = 0;
    if (sscanf(pnm.c_str() + 2, " %d %d %d%n", &w, &h, &maxValue, &consumed) != 3 || maxValue != 255)
        return false;
    size_t at = size_t(2 + consumed + 1);
    size_t channels = grey ? 1 : 3;
    if (pnm.size() - at != size_t(w) * size_t(h) * channels)
        return false;
    out->width = w;
    out->height = h;
    out->channels = 4;
    out->bytes.clear();
    for (size_t i = at; i < pnm.size(); i += channels) {
        for (size_t c = 0; c < 3; ++c)
            out->bytes.push_back(u8(pnm[i + (grey ? 0 : c)]));
        out->bytes.push_back(255);
    }
    return true;
}

// The file's segments up to the first start-of-scan, every scan after, and
// the end: a scan is its SOS segment with the entropy-coded data behind it.
struct JpegParts {
    std::vector<u8> head;
    std::vector<std::vector<u8>> scans;
};

bool SplitScans(const std::vector<u8>& bytes, JpegParts* parts)
{
    size_t at = 2;
    size_t firstScan = 0;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF)
            return false;
        u8 marker = bytes[at + 1];
        size_t length = size_t(bytes[at + 2] << 8 | bytes[at + 3]);
        if (marker == 0xDA) {
            firstScan = at;
            break;
        }
        at += 2 + length;
    }
    if (!firstScan)
        return false;
    parts->head.assign(bytes.begin(), bytes.begin() + i64(firstScan));
    // Scans end at the next marker that is not a stuffed byte, a restart or
    // a fill byte; tables between scans (DHT) belong to the following scan.
    size_t start = firstScan;
    size_t i = firstScan + 2 + size_t(bytes[firstScan + 2] << 8 | bytes[firstScan + 3]);
    while (i + 1 < bytes.size()) {
        if (bytes[i] == 0xFF && bytes[i + 1] != 0x00 && !(bytes[i + 1] >= 0xD0 && bytes[i + 1] <= 0xD7)
            && bytes[i + 1] != 0xFF) {
            if (bytes[i + 1] == 0xD9)
                break;
            if (bytes[i + 1] == 0xDA) {
                parts->scans.emplace_back(bytes.begin() + i64(start), bytes.begin() + i64(i));
                start = i;
                i += 2 + size_t(bytes[i + 2] << 8 | bytes[i + 3]);
                continue;
            }
            // Another segment (a table): skip it whole.
            i += 2 + size_t(bytes[i + 2] << 8 | bytes[i + 3]);
            continue;
        }
        ++i;
    }
    parts->scans.emplace_back(bytes.begin() + i64(start), bytes.begin() + i64(i));
    return true;
}

} // namespace

// The reference pictures were made by another decoder, so they are matched
// within 3 per sample; CMYK and YCCK included.
TEST(JpegCodec, ReferenceImagesDecodeWithinThree)
{
    REQUIRE_CORPORA();
    std::vector<std::string> names;
    for (const std::string& folder : { std::string(""), std::string("mozilla/") }) {
        for (const std::string& name : ListFiles(RefTest(folder), ".jpg"))
            names.push_back(folder + name);
    }
    ASSERT_EQ(names.size(), 37u);
    std::vector<std::string> references;
    std::vector<std::string> decodable;
    for (const std::string& name : names) {
        std::string png = RefTest(name.substr(0, name.size() - 4) + ".png");
        if (!ReadFileBytes(png).empty()) {
            decodable.push_back(name);
            references.push_back(png);
        }
    }
    ASSERT_EQ(decodable.size(), names.size()) << "a file has no reference picture";
    std::vector<Pixels> expected;
    ASSERT_TRUE(ReferencePixelsBatch("rgba", references, &expected)) << "Python 3 with Pillow is needed";
    // libjpeg-turbo decodes every one of them, also the small files the
    // other decoder's suite lists as broken for itself: none is refused.
    for (size_t i = 0; i < decodable.size(); ++i) {
        SCOPED_TRACE(decodable[i]);
        CImage image;
        ASSERT_EQ(DecodeFile(RefTest(decodable[i]), &image), eSuccess);
        ASSERT_EQ(image.width, expected[i].width);
        ASSERT_EQ(image.height, expected[i].height);
        EXPECT_LE(MaxDifference(FromImage(image), expected[i]), 3);
    }
}

TEST(JpegCodec, CmykAndYcckBecomeColour)
{
    REQUIRE_CORPORA();
    for (const char* name : { "ycck.jpg", "mozilla/jpg-cmyk-1.jpg", "mozilla/jpg-cmyk-2.jpg" }) {
        SCOPED_TRACE(name);
        Pixels expected;
        ASSERT_TRUE(ReferencePixels("rgba", RefTest(std::string(name).substr(0, strlen(name) - 4) + ".png"), &expected));
        CImage image;
        ASSERT_EQ(DecodeFile(RefTest(name), &image), eSuccess);
        ASSERT_EQ(image.width, expected.width);
        ASSERT_EQ(image.height, expected.height);
        EXPECT_LE(MaxDifference(FromImage(image), expected), 3);
        CImage8 grey;
        ASSERT_EQ(DecodeFile8(RefTest(name), &grey), eSuccess);
        Pixels g = FromImage8(grey);
        ASSERT_EQ(g.width, expected.width);
        ASSERT_EQ(g.height, expected.height);
        i32 worst = 0;
        for (size_t i = 0; i < g.bytes.size(); ++i) {
            i32 want = (expected.bytes[4 * i] + expected.bytes[4 * i + 1] + expected.bytes[4 * i + 2]) / 3;
            worst = std::max(worst, std::abs(want - i32(g.bytes[i])));
        }
        EXPECT_LE(worst, 3);
    }
}

// The same library decodes, so the pixels are djpeg's exactly: baseline,
// progressive and arithmetic-coded.
TEST(JpegCodec, TestImagesMatchDjpeg)
{
    REQUIRE_CORPORA();
    SKIP_IF_MISSING(MissingTool("djpeg"));
    for (const char* name : { "testorig.jpg", "testimgint.jpg", "testimgari.jpg" }) {
        SCOPED_TRACE(name);
        Pixels expected;
        ASSERT_TRUE(DjpegPixels(Turbo(name), &expected));
        CImage image;
        ASSERT_EQ(DecodeFile(Turbo(name), &image), eSuccess);
        EXPECT_EQ(MaxDifference(FromImage(image), expected), 0);
        CImage8 grey;
        ASSERT_EQ(DecodeFile8(Turbo(name), &grey), eSuccess);
        Pixels g = FromImage8(grey);
        ASSERT_EQ(g.bytes.size() * 4, expected.bytes.size());
        for (size_t i = 0; i < g.bytes.size(); ++i)
            ASSERT_EQ(g.bytes[i], (expected.bytes[4 * i] + expected.bytes[4 * i + 1] + expected.bytes[4 * i + 2]) / 3);
    }
}

TEST(JpegCodec, GreyFileIntoColourImageIsOpaqueGrey)
{
    REQUIRE_CORPORA();
    CImage image;
    ASSERT_EQ(DecodeFile(RefTest("mozilla/jpg-gray.jpg"), &image), eSuccess);
    for (i32 y = 0; y < image.height; ++y) {
        for (i32 x = 0; x < image.width; ++x) {
            CPixel p = image.PixelRow(y)[x];
            ASSERT_EQ(PixelAlpha(p), 255u);
            ASSERT_EQ(PixelRed(p), PixelGreen(p));
            ASSERT_EQ(PixelGreen(p), PixelBlue(p));
        }
    }
}

TEST(JpegCodec, UnsupportedAndEmptyFilesAreRefused)
{
    REQUIRE_CORPORA();
    CImage image;
    EXPECT_EQ(DecodeFile(Turbo("monkey12.jpg"), &image), eGenericFailure);
    // An empty stream, and one that holds only the start-of-image marker.
    vCMemFile empty;
    vCJpgIO codec;
    EXPECT_EQ(codec.ReadImage(&empty, &image), eGenericFailure);
    std::vector<u8> bytes = ReadFileBytes(Turbo("testorig.jpg"));
    std::vector<u8> headOnly(bytes.begin(), bytes.begin() + 300);
    EXPECT_EQ(DecodeBytes(headOnly, &image), eGenericFailure);
}

// A stream cut inside the compressed data still gives the whole picture
// (the library completes it); one cut before the first scan is refused.
TEST(JpegCodec, TruncatedDataStillGivesWholeImage)
{
    REQUIRE_CORPORA();
    std::vector<u8> bytes = ReadFileBytes(Turbo("testorig.jpg"));
    JpegParts parts;
    ASSERT_TRUE(SplitScans(bytes, &parts));
    std::vector<u8> cut(bytes.begin(), bytes.begin() + i64(parts.head.size() + (bytes.size() - parts.head.size()) / 2));
    CImage image;
    ASSERT_EQ(DecodeBytes(cut, &image), eSuccess);
    EXPECT_EQ(image.width, 227);
    EXPECT_EQ(image.height, 149);
    std::vector<u8> noScan = parts.head;
    EXPECT_EQ(DecodeBytes(noScan, &image), eGenericFailure);
}

// A progressive file may repeat a scan; past the limit the file is refused
// instead of making the library pass over the image without end.
TEST(JpegCodec, AbsurdScanCountIsStopped)
{
    REQUIRE_CORPORA();
    std::vector<u8> bytes = ReadFileBytes(RefTest("mozilla/jpg-progressive.jpg"));
    JpegParts parts;
    ASSERT_TRUE(SplitScans(bytes, &parts));
    ASSERT_GT(parts.scans.size(), 2u);
    auto withRepeats = [&](size_t repeats) {
        std::vector<u8> out = parts.head;
        for (const std::vector<u8>& scan : parts.scans)
            out.insert(out.end(), scan.begin(), scan.end());
        for (size_t i = 0; i < repeats; ++i)
            out.insert(out.end(), parts.scans.back().begin(), parts.scans.back().end());
        out.push_back(0xFF);
        out.push_back(0xD9);
        return out;
    };
    CImage image;
    EXPECT_EQ(DecodeBytes(withRepeats(10), &image), eSuccess);
    EXPECT_EQ(DecodeBytes(withRepeats(size_t(kJpegMaxScans) + 10), &image), eGenericFailure);
}

TEST(JpegCodec, WrittenFilesReadBackInOtherReaders)
{
    TempFolder folder;
    // Smooth content, so the lossy coding stays close to the original.
    CImage image(64, 48);
    for (i32 y = 0; y < 48; ++y) {
        for (i32 x = 0; x < 64; ++x)
            image.PixelRow(y)[x] = MakePixel(u32(x & 1 ? 0 : 255), u32(x * 4), u32(y * 5), u32(200 - x - y));
    }
    std::string path = EncodeToFile(&image, kJPEG, folder, "colour.jpg");
    ASSERT_FALSE(path.empty());

    // Alpha is not composited: the colours come back as if opaque.
    Pixels original = FromImage(image);
    for (size_t i = 3; i < original.bytes.size(); i += 4)
        original.bytes[i] = 255;
    ExpectOtherReadersSee(path, original, 12);
    if (OracleAvailable(MissingTool("djpeg"))) {
        Pixels djpeg;
        ASSERT_TRUE(DjpegPixels(path, &djpeg));
        i32 difference = MaxDifference(djpeg, original);
        EXPECT_GE(difference, 0) << "djpeg's image differs in size";
        EXPECT_LE(difference, 12);
        CImage back;
        ASSERT_EQ(DecodeFile(path, &back), eSuccess);
        EXPECT_EQ(MaxDifference(FromImage(back), djpeg), 0);
    }

    CImage8 grey(33, 17);
    FillPattern8(&grey);
    path = EncodeToFile8(&grey, kJPEG, folder, "grey.jpg");
    ASSERT_FALSE(path.empty());
    std::string info = ReferenceInfo(path);
    EXPECT_NE(info.find("JPEG L 33 17"), std::string::npos) << info;
}

TEST(JpegCodec, RefusedWriteAndEmptyImageAnswerOne)
{
    CImage image(100, 100);
    FillPattern(&image, false);
    RefusingStream stream(1000);
    vCJpgIO codec;
    EXPECT_EQ(codec.WriteImage(&stream, &image), eGenericFailure);
    CImage empty;
    vCMemFile sink;
    EXPECT_EQ(codec.WriteImage(&sink, &empty), eGenericFailure);
}
