/*
 * Checks the 8-bit run-length coder, from the bytes of single runs to its use inside CImage8.
 * Small rows are encoded and their runs compared byte by byte, and larger patterns are read back
 * through the cursor against the plain pixels. The size estimate, the choice between runs and
 * plain storage, and behaviour when memory runs out are checked as well. The image tests then
 * follow one image between its plain and compressed forms, where either the pixels or the runs are
 * held.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Images/CRLE8.h"
#include "support/CountingHooks.h"

namespace {

// Encodes the row as an image one pixel high and returns its run bytes without the row table.
// Failures in here use EXPECT, because the ASSERT macros need a function returning void.
std::vector<u8> RunsOfRow(const std::vector<u8>& row)
{
    CImage8 image(i32(row.size()), 1);
    memcpy(image.pixels, row.data(), row.size());
    CImNav8 nav(&image);
    CRLE8 rle;
    // Room for the 4-byte row table and two bytes per pixel, the cost of a run holding one pixel.
    EXPECT_TRUE(rle.SetSize(i32(row.size()) * 2 + 8, true));
    EXPECT_EQ(rle.EncodeRuns(nav), eSuccess);
    u32 first = 0;
    // The table entry is the offset of the row's first run from the start of data; with one row
    // the runs follow the table at 4. It is copied out because data is a byte array.
    memcpy(&first, rle.data, 4);
    EXPECT_EQ(first, 4u);
    // Walk the runs until they cover the row.
    std::vector<u8> runs;
    size_t at = 4;
    size_t covered = 0;
    while (covered < row.size()) {
        // The top bit marks a literal run and the low seven bits give its pixel count. 0x82 is
        // thus followed by two pixels and takes 3 bytes, while 2 is followed by one value and
        // takes 2 bytes; both cover two pixels.
        u8 header = rle.data[at];
        size_t n = header & 0x7F;
        size_t length = (header & 0x80) ? 1 + n : 2;
        runs.insert(runs.end(), rle.data + at, rle.data + at + length);
        at += length;
        covered += n;
    }
    return runs;
}

// A deterministic image with runs of every kind: flat bands, a gradient
// (all literals) and short repeats.
void FillPattern(CImage8& image, u32 seed)
{
    // With width 30 and seed 1, row 1 holds ten pixels of 1, then two of 33, three of 44 and so
    // on. In every fifth row neighbours differ by 7, so nothing repeats.
    for (i32 y = 0; y < image.height; ++y)
        for (i32 x = 0; x < image.width; ++x) {
            u8 value;
            if (y % 5 == 0)
                value = u8(x * 7 + y);
            else if (x < image.width / 3)
                value = u8(seed);
            else
                value = u8((x / 3) * 11 + (y / 4));
            image.pixels[y * image.width + x] = value;
        }
}

// Sets the cursor once per row and reads on from there, which works for runs and for plain
// storage. A failed ASSERT leaves this helper but not the test that called it.
void ExpectSameAsImage(CRLE8& rle, const CImage8& image)
{
    for (i32 y = 0; y < image.height; ++y) {
        rle.SetCursor(0, y);
        for (i32 x = 0; x < image.width; ++x)
            ASSERT_EQ(rle.ReadNext(), image.pixels[y * image.width + x]) << x << "," << y;
    }
}

}

TEST(RLE8, RowsSplitIntoRepeatAndLiteralRuns)
{
    const u8 A = 10, B = 20, C = 30, X = 40;
    struct Case {
        const char* name;
        std::vector<u8> row;
        std::vector<u8> runs;
    };
    std::vector<u8> distinct130(130);
    for (size_t i = 0; i < distinct130.size(); ++i)
        distinct130[i] = u8(i);
    // 126 literal bytes, then a literal run of the last four.
    std::vector<u8> literal126 { 0x80 | 126 };
    literal126.insert(literal126.end(), distinct130.begin(), distinct130.begin() + 126);
    literal126.push_back(0x84);
    literal126.insert(literal126.end(), distinct130.begin() + 126, distinct130.end());

    // A literal run takes in the first pixel of the pair that ends it: A, B, B, B becomes literal
    // A, B and a repeat of two. In X, C, C that leaves a single C, coded as a literal of one. Runs
    // stop at 126 pixels, so 300 equal bytes split into 126 + 126 + 48.
    const std::vector<Case> cases = {
        { "pair after a single pixel", { A, B, B, B }, { 0x82, A, B, 2, B } },
        { "pair split at the row end", { X, C, C }, { 0x82, X, C, 0x81, C } },
        { "two equal pixels", { C, C }, { 2, C } },
        { "single pixel", { C }, { 0x81, C } },
        { "no pairs", { A, B, C }, { 0x83, A, B, C } },
        { "300 equal bytes", std::vector<u8>(300, B), { 126, B, 126, B, 48, B } },
        { "long literal", distinct130, literal126 },
        { "repeat then literal", { A, A, A, B, C }, { 3, A, 0x82, B, C } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunsOfRow(c.row), c.runs) << c.name;
}

TEST(RLE8, RunWriterRefusesDataThatDoesNotFit)
{
    CImage8 image(20, 2);
    CImNav8 nav(&image);
    CRLE8 rle;
    // The table for two rows takes 8 bytes and each uniform row one run of 2, so 12 are needed and
    // the second row finds no room. The block of 4 below can't even hold the table.
    ASSERT_TRUE(rle.SetSize(10, true)); // row table and one run, not two rows
    EXPECT_EQ(rle.EncodeRuns(nav), eBadParameter);
    EXPECT_EQ(rle.encoded, 0u);
    ASSERT_TRUE(rle.SetSize(4, true));
    EXPECT_EQ(rle.EncodeRuns(nav), eBadParameter);
}

TEST(RLE8, EstimateIsTheExactRunSizeOrThePlainSize)
{
    struct Case {
        i32 w, h;
        bool flat;
        bool runs;
    };
    const Case cases[] = {
        { 8, 100, true, false }, // narrower than 9
        { 100, 8, true, false }, // lower than 9
        { 100, 100, true, true },
        { 100, 100, false, false }, // every pixel differs from the next
        { 9, 9, true, true },
    };
    for (const Case& c : cases) {
        CImage8 image(c.w, c.h);
        // Neighbouring values differ by 13 or 14 modulo 256, so the image that isn't flat has no
        // equal pair.
        for (i32 i = 0; i < c.w * c.h; ++i)
            image.pixels[i] = c.flat ? 3 : u8(i * 13 + i / 7);
        i32 estimate = CRLE8::Estimate(image);
        CRLE8 rle;
        ASSERT_EQ(rle.Encode(image), eSuccess);
        EXPECT_EQ(rle.encoded != 0, c.runs) << c.w << "x" << c.h;
        EXPECT_EQ(rle.width, c.w);
        EXPECT_EQ(rle.height, c.h);
        // In run form the count includes one spare byte after the last run; in plain form it is
        // exactly the number of pixels.
        if (c.runs) {
            EXPECT_EQ(rle.count, estimate);
            EXPECT_EQ(rle.data[rle.count - 1], 0); // spare byte
        } else {
            EXPECT_EQ(estimate, c.w * c.h);
            EXPECT_EQ(rle.count, c.w * c.h);
        }
        ExpectSameAsImage(rle, image);
    }
    // 9 × 9 of one value: row table 36 + 9 repeat runs of 2 bytes = 54.
    CImage8 flat(9, 9);
    // The spare byte brings the 54 to 55, still well under the 81 bytes of the plain form.
    EXPECT_EQ(CRLE8::Estimate(flat), 55);
}

TEST(RLE8, CursorStartsAnywhereInARow)
{
    CImage8 image(40, 12);
    FillPattern(image, 9);
    CRLE8 rle;
    ASSERT_EQ(rle.Encode(image), eSuccess);
    ASSERT_EQ(rle.encoded, 1u);
    // Starting at every column puts the cursor in the middle of repeats and literals alike, and
    // reading to the row end makes it cross into the following runs.
    for (i32 y = 0; y < image.height; ++y)
        for (i32 x = 0; x < image.width; ++x) {
            rle.SetCursor(u32(x), y);
            for (i32 k = x; k < image.width; ++k)
                ASSERT_EQ(rle.ReadNext(), image.pixels[y * 40 + k]) << x << "," << y << " @" << k;
        }
}

TEST(RLE8, FailedEncodingKeepsThePreviousData)
{
    CImage8 image(30, 30);
    FillPattern(image, 1);
    CRLE8 rle;
    ASSERT_EQ(rle.Encode(image), eSuccess);
    i32 before = rle.count;
    CImage8 other(60, 60);
    {
        CountingHooks hooks;
        // The new block can't be allocated, and the old count and runs must still be readable
        // afterwards. Encode therefore may not give up its current data before it has the new
        // block.
        hooks.failAfter = 0;
        EXPECT_EQ(rle.Encode(other), eOutOfMemory);
    }
    EXPECT_EQ(rle.count, before);
    ExpectSameAsImage(rle, image);

    CImage8 never;
    EXPECT_EQ(rle.Encode(never), eOutOfMemory);
    EXPECT_EQ(CRLE8::Estimate(never), 0);
}

TEST(Image8, CompressAndDecompressRoundTrip)
{
    CImage8 image(64, 48);
    FillPattern(image, 200);
    std::vector<u8> original(image.pixels, image.pixels + 64 * 48);

    ASSERT_EQ(image.Compress(), eSuccess);
    ASSERT_EQ(image.IsCompressed(), 1u);
    // Compressing gives up the pixel block but leaves hasPixels set, so that flag doesn't mean
    // pixels may be dereferenced. A navigator on such an image stays unlocked.
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.hasPixels, 1u);
    CImNav8 refused(&image);
    EXPECT_FALSE(refused.locked);
    ASSERT_EQ(image.Compress(), eSuccess); // already compressed: no change
    EXPECT_EQ(image.IsCompressed(), 1u);

    ASSERT_EQ(image.Decompress(), eSuccess);
    EXPECT_EQ(image.IsCompressed(), 0u);
    EXPECT_EQ(image.rle, nullptr);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(std::vector<u8>(image.pixels, image.pixels + 64 * 48), original);
    EXPECT_EQ(image.Decompress(), eSuccess); // plain: nothing to do
}

TEST(Image8, CompressLeavesImagesPlainWhenRunsDoNotPay)
{
    CImage8 noise(50, 50);
    // The index is converted to unsigned for the product, which then wraps instead of overflowing,
    // so the noise is the same on every run.
    for (i32 i = 0; i < 2500; ++i)
        noise.pixels[i] = u8((i * 2654435761u) >> 13);
    EXPECT_EQ(noise.Compress(), eSuccess);
    EXPECT_EQ(noise.IsCompressed(), 0u);
    EXPECT_NE(noise.pixels, nullptr);

    // Uniform images narrower than 9 pixels stay plain whatever their height. Staying plain counts
    // as success, so callers have to ask IsCompressed.
    CImage8 small(8, 200);
    EXPECT_EQ(small.Compress(), eSuccess);
    EXPECT_EQ(small.IsCompressed(), 0u);

    CImage8 aligned;
    ASSERT_EQ(aligned.CreateAligned(50, 50), eSuccess);
    EXPECT_EQ(aligned.Compress(), eSuccess);
    EXPECT_EQ(aligned.IsCompressed(), 0u);
}

TEST(Image8, RecreatingOrFreeingDropsTheCompressedForm)
{
    CImage8 image(40, 40);
    ASSERT_EQ(image.Compress(), eSuccess);
    ASSERT_EQ(image.IsCompressed(), 1u);
    // A different size replaces the image and drops the runs with it; the unchanged size further
    // down keeps them.
    ASSERT_EQ(image.SetSize(20, 20), eSuccess);
    EXPECT_EQ(image.IsCompressed(), 0u);
    EXPECT_EQ(image.rle, nullptr);
    ASSERT_EQ(image.Compress(), eSuccess);
    image.Free();
    EXPECT_EQ(image.rle, nullptr);
    EXPECT_EQ(image.hasPixels, 0u);
    // Same size on a held-compressed image keeps it compressed, with nothing
    // to clear.
    CImage8 held(40, 40);
    ASSERT_EQ(held.Compress(), eSuccess);
    EXPECT_EQ(held.SetSize(40, 40), eSuccess);
    EXPECT_EQ(held.IsCompressed(), 1u);
}

TEST(Image8, DecompressWithoutMemoryStaysCompressed)
{
    CImage8 image(40, 40);
    ASSERT_EQ(image.Compress(), eSuccess);
    {
        CountingHooks hooks;
        hooks.failAfter = 0;
        // The runs have to survive a failed Decompress, since they are the sole copy of the
        // pixels. The retry after the hooks are gone restores all 1600 zeros.
        EXPECT_EQ(image.Decompress(), eOutOfMemory);
    }
    EXPECT_EQ(image.IsCompressed(), 1u);
    ASSERT_EQ(image.Decompress(), eSuccess);
    for (i32 i = 0; i < 1600; ++i)
        ASSERT_EQ(image.pixels[i], 0);
}
