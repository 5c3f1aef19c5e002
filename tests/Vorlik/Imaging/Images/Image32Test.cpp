/*
 * Checks 32-bit images, the run-length coding of 32-bit and 8-bit pixels, and the samplers that
 * read pixels straight from the runs. Encode settles on runs or plain pixels, and either way a
 * cursor is set and pixels are read in order for comparison. Coding can change the colour of fully
 * transparent pixels, so expected values allow for that or come from decoding first. The sampler
 * tests start on a pair of rows, walk along x and compare each mixed pixel with the bilinear
 * formula on clamped coordinates.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CRLE.h"
#include "Vorlik/Imaging/Images/CRLE8.h"
#include "Vorlik/Imaging/Images/CRLE8Sampler.h"
#include "Vorlik/Imaging/Images/CRLESampler.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "support/CountingHooks.h"
#include "support/ImageFixtures.h"

namespace {

// Returns the run words of a single row, without the first word or whatever follows the last run.
// EncodeRuns is called directly, since Encode could keep the pixels plain.
std::vector<u32> RunsOfRow(const std::vector<CPixel>& row)
{
    CImage image(i32(row.size()), 1);
    for (size_t i = 0; i < row.size(); ++i)
        At(image, i32(i), 0) = row[i];
    CImNav nav(&image);
    CRLE rle;
    // EXPECT, not ASSERT: a fatal check returns without a value, which does not compile in a
    // function that returns a vector.
    EXPECT_TRUE(rle.SetSize(i32(row.size()) * 2 + 2, true));
    EXPECT_EQ(rle.EncodeRuns(nav), eSuccess);
    EXPECT_EQ(rle.data[0], 1u);
    std::vector<u32> runs;
    size_t at = 1;
    size_t covered = 0;
    while (covered < row.size()) {
        // The top bit marks a literal run and the low 31 bits count its pixels. A literal run
        // stores each colour, so 0x80000002, A, B is 3 words; a repeat run stores one, so 5, A is
        // 2 words for 5 pixels.
        u32 header = rle.data[at];
        size_t n = header & 0x7FFFFFFF;
        size_t length = (header >> 31) ? 1 + n : 2;
        runs.insert(runs.end(), rle.data + at, rle.data + at + length);
        at += length;
        covered += n;
    }
    return runs;
}

// Seeks only at the start of each row, so the reads must pass from run to run by themselves. The
// image must have unpadded rows, as its pixels are indexed by width. A failed ASSERT leaves only
// this helper; the calling test goes on.
void ExpectDecodes(CRLE& rle, const CImage& image)
{
    for (i32 y = 0; y < image.height; ++y) {
        rle.SetCursor(0, y);
        for (i32 x = 0; x < image.width; ++x)
            ASSERT_EQ(rle.ReadNext(), reinterpret_cast<const CPixel*>(image.pixels)[y * image.width + x])
                << x << "," << y;
    }
}

}

TEST(ImageNavigator32, FillAlphaAndTransparency)
{
    CImage image(8, 6);
    CIntRect rect(2, 1, 6, 4);
    CImNav nav(&image, &rect);
    ASSERT_TRUE(nav.locked);
    // New pixels are zero and so have alpha 0.
    EXPECT_EQ(nav.HasTransparency(), 1u);
    nav.Fill(0x12345678);
    EXPECT_EQ(At(image, 2, 1), 0x12345678u);
    EXPECT_EQ(At(image, 5, 3), 0x12345678u);
    // The right and bottom edges are exclusive: (5, 3) is the last pixel filled.
    EXPECT_EQ(At(image, 6, 3), 0u);
    EXPECT_EQ(At(image, 2, 4), 0u);
    nav.SetAlpha(255);
    EXPECT_EQ(At(image, 3, 2), 0xFF345678u);
    EXPECT_EQ(nav.HasTransparency(), 0u);
    At(image, 5, 3) = 0xFE000000;
    EXPECT_EQ(nav.HasTransparency(), 1u);

    CImNav whole(&image);
    EXPECT_EQ(whole.HasTransparency(), 1u);
    CIntRect none(20, 20, 30, 30);
    CImNav empty(&image, &none);
    EXPECT_EQ(empty.HasTransparency(), 0u);
}

TEST(RLE32, RowsSplitIntoRepeatAndLiteralRuns)
{
    const u32 L = 0x80000000u;
    const CPixel A = 0xFF112233, B = 0xFF445566, C = 0x80AABBCC, X = 0xFF000001;
    struct Case {
        const char* name;
        std::vector<CPixel> row;
        std::vector<u32> runs;
    };
    // A literal run takes in the first pixel of the pair that follows it. In A B B B that leaves B
    // B for a repeat run of 2, but in X C C it leaves a single C, which becomes a literal run of
    // its own. Pixels of different colours pair only when both alphas are exactly 0.
    const std::vector<Case> cases = {
        { "identical opaque row", { A, A, A, A, A }, { 5, A } },
        { "pair after a single pixel", { A, B, B, B }, { L | 2, A, B, 2, B } },
        { "pair split at the row end", { X, C, C }, { L | 2, X, C, L | 1, C } },
        { "two equal pixels", { C, C }, { 2, C } },
        { "transparent pixels pair whatever their colour",
            { 0x00FF0000, 0x0000FF00, 0x000000FF, A }, { 3, 0x00FF0000, L | 1, A } },
        { "alphas 0 and 1 never pair", { 0x01123456, 0x00123456 }, { L | 2, 0x01123456, 0x00123456 } },
        { "equal colour, different alpha", { 0xFF123456, 0xFE123456, 0xFE123456 },
            { L | 2, 0xFF123456, 0xFE123456, L | 1, 0xFE123456 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunsOfRow(c.row), c.runs) << c.name;
}

TEST(RLE32, EncodingChoosesTheSmallerFormAndDecodesFaithfully)
{
    struct Case {
        const char* name;
        i32 w, h;
        void (*fill)(CImage&, u32);
        bool runs;
    };
    // The bands that code as runs at 60 × 40 stay plain when either side is only 8, so the choice
    // does not rest on the fill alone.
    const Case cases[] = {
        { "bands", 60, 40, FillBands, true },
        { "noise", 60, 40, FillNoise, false },
        { "narrow", 8, 40, FillBands, false },
        { "low", 60, 8, FillBands, false },
    };
    for (const Case& c : cases) {
        CImage image(c.w, c.h);
        c.fill(image, 77);
        i32 estimate = CRLE::Estimate(image);
        CRLE rle;
        ASSERT_EQ(rle.Encode(image), eSuccess) << c.name;
        EXPECT_EQ(rle.encoded != 0, c.runs) << c.name;
        if (c.runs) {
            // The estimate has to match the final count exactly, closing zero word included.
            EXPECT_EQ(rle.count, estimate) << c.name;
            EXPECT_EQ(rle.data[rle.count - 1], 0u) << c.name;
        } else {
            EXPECT_EQ(rle.count, c.w * c.h) << c.name;
        }
        // Transparent runs decode to the colour of their first pixel.
        CImage expected(c.w, c.h);
        for (i32 y = 0; y < c.h; ++y) {
            CPixel runStart = 0;
            for (i32 x = 0; x < c.w; ++x) {
                CPixel p = At(image, x, y);
                // Only the run form merges transparent neighbours; the plain form must return each
                // colour as it was. Asking for x > 0 stops a run at the row start.
                bool continues = c.runs && x > 0 && PixelAlpha(p) == 0 && PixelAlpha(At(image, x - 1, y)) == 0;
                if (!continues)
                    runStart = p;
                At(expected, x, y) = continues ? runStart : p;
            }
        }
        ExpectDecodes(rle, expected);
    }
}

TEST(RLE32, CursorStartsAnywhereInARow)
{
    CImage image(45, 10);
    FillBands(image, 5);
    CRLE rle;
    ASSERT_EQ(rle.Encode(image), eSuccess);
    ASSERT_EQ(rle.encoded, 1u);
    for (i32 y = 0; y < 10; ++y)
        for (i32 x = 0; x < 45; ++x) {
            rle.SetCursor(u32(x), y);
            CPixel p = rle.ReadNext();
            CPixel original = At(image, x, y);
            // The colour read here may belong to an earlier pixel of the run, so only the alpha is
            // certain.
            if (PixelAlpha(original) == 0)
                EXPECT_EQ(PixelAlpha(p), 0u);
            else
                EXPECT_EQ(p, original) << x << "," << y;
        }
}

TEST(Image32, CompressAndDecompress)
{
    CImage image(100, 100);
    CImNav(&image).Fill(0xFF336699);
    At(image, 50, 50) = 0x00FFFFFF; // transparent: takes its run's first colour
    At(image, 51, 50) = 0x00000000;
    ASSERT_EQ(image.Compress(), eSuccess);
    ASSERT_EQ(image.IsCompressed(), 1u);
    EXPECT_EQ(image.pixels, nullptr);
    CImNav refused(&image);
    EXPECT_FALSE(refused.locked);
    ASSERT_EQ(image.Decompress(), eSuccess);
    EXPECT_EQ(image.IsCompressed(), 0u);
    EXPECT_EQ(At(image, 50, 50), 0x00FFFFFFu);
    EXPECT_EQ(At(image, 51, 50), 0x00FFFFFFu);
    EXPECT_EQ(At(image, 99, 99), 0xFF336699u);

    CImage noise(40, 40);
    FillNoise(noise, 3);
    // Success does not mean that runs were made: noise stays plain and still reports success, so
    // callers have to ask IsCompressed.
    EXPECT_EQ(noise.Compress(), eSuccess);
    EXPECT_EQ(noise.IsCompressed(), 0u);

    CImage small(100, 8);
    EXPECT_EQ(small.Compress(), eSuccess);
    EXPECT_EQ(small.IsCompressed(), 0u);

    CImage aligned(1);
    ASSERT_EQ(aligned.Create(30, 30), eSuccess); // Create forgets the flag
    EXPECT_EQ(aligned.rowAligned, 0u);
}

TEST(Image32, CompressWithoutMemoryStaysPlain)
{
    CImage image(50, 50);
    {
        CountingHooks hooks;
        hooks.failAfter = 0;
        EXPECT_EQ(image.Compress(), eOutOfMemory);
    }
    // The pixels are the only copy until the runs are complete, so a failure has to leave them in
    // place.
    EXPECT_EQ(image.IsCompressed(), 0u);
    EXPECT_NE(image.pixels, nullptr);
    {
        CountingHooks hooks;
        hooks.failAfter = 2; // the copy object and its empty block, not the runs
        EXPECT_EQ(image.Compress(), eOutOfMemory);
    }
    EXPECT_EQ(image.IsCompressed(), 0u);
    EXPECT_EQ(image.rle, nullptr);
    EXPECT_NE(image.pixels, nullptr);
}

TEST(RLE8Channel, CodesTheAlphaOrGreenByte)
{
    CImage image(30, 20);
    FillBands(image, 11);
    for (u32 useAlpha : { 0u, 1u }) {
        CRLE8 rle;
        ASSERT_EQ(rle.EncodeChannel(image, useAlpha), eSuccess);
        EXPECT_EQ(rle.width, 30);
        EXPECT_EQ(rle.height, 20);
        for (i32 y = 0; y < 20; ++y) {
            rle.SetCursor(0, y);
            for (i32 x = 0; x < 30; ++x) {
                CPixel p = At(image, x, y);
                ASSERT_EQ(rle.ReadNext(), useAlpha ? PixelAlpha(p) : PixelGreen(p)) << x << "," << y;
            }
        }
    }
    // Noise stays plain: width × height green bytes.
    CImage noise(20, 20);
    FillNoise(noise, 2);
    CRLE8 plain;
    ASSERT_EQ(plain.EncodeChannel(noise, 0), eSuccess);
    EXPECT_EQ(plain.encoded, 0u);
    ASSERT_EQ(plain.count, 400);
    for (i32 i = 0; i < 400; ++i)
        ASSERT_EQ(plain.data[i], PixelGreen(At(noise, i % 20, i / 20)));
    CImage never;
    EXPECT_EQ(plain.EncodeChannel(never, 1), eOutOfMemory);
    EXPECT_EQ(CRLE8::EstimateChannel(never, 1), 0);
}

TEST(RLESampler, ClampsAtTheEdgesAndStepsAcrossRows)
{
    constexpr i32 W = 16, H = 12;
    CImage image(W, H);
    TestRandom random(21);
    // Columns 0 to 9 repeat one colour and 10 to 15 are random, so a walk crosses from repeated to
    // varied pixels. The colour y * 20 differs in each row and stays within a byte, at most 220,
    // so reading a wrong row shows.
    for (i32 y = 0; y < H; ++y)
        for (i32 x = 0; x < W; ++x)
            At(image, x, y) = x < 10 ? 0xFF000000u | u32(y * 20) : random.Next();
    CRLE rle;
    ASSERT_EQ(rle.Encode(image), eSuccess);
    ASSERT_EQ(rle.encoded, 1u);
    // The sampler sees the decoded image.
    CImage decoded(W, H);
    for (i32 y = 0; y < H; ++y) {
        rle.SetCursor(0, y);
        for (i32 x = 0; x < W; ++x)
            At(decoded, x, y) = rle.ReadNext();
    }

    CRLESampler sampler;
    sampler.rle = &rle;
    struct Start {
        i32 x;
        i32 expectLeft;
        bool rightEqualsLeft;
    };
    // -3 and 40 clamp to columns 0 and 15, where both columns of the pair are the same. Column 15
    // itself has no right neighbour and repeats.
    const Start starts[] = { { -3, 0, true }, { 0, 0, false }, { 12, 12, false }, { W - 1, W - 1, true }, { 40, W - 1, true } };
    for (const Start& s : starts) {
        sampler.Start(s.x, 3, 4);
        EXPECT_EQ(sampler.tl, At(decoded, s.expectLeft, 3)) << s.x;
        EXPECT_EQ(sampler.bl, At(decoded, s.expectLeft, 4)) << s.x;
        EXPECT_EQ(sampler.tr, s.rightEqualsLeft ? sampler.tl : At(decoded, s.expectLeft + 1, 3)) << s.x;
        EXPECT_EQ(sampler.br, s.rightEqualsLeft ? sampler.bl : At(decoded, s.expectLeft + 1, 4)) << s.x;
    }

    // Walking a row pair one column at a time from -1 mixes each pixel with
    // its right neighbour, and the last column repeats; rows clamp.
    for (i32 y0 : { -1, 0, 6, H - 1 }) {
        // y0 = -1 gives rows 0 and 0, 6 gives 6 and 7, and 11 gives 11 and 11.
        const i32 r0 = std::clamp(y0, 0, H - 1), r1 = std::clamp(y0 + 1, 0, H - 1);
        sampler.Start(-1, y0, y0 + 1);
        for (i32 x = -1; x < W; ++x) {
            const i32 c0 = std::max(x, 0), c1 = x < 0 ? 0 : std::min(x + 1, W - 1);
            // The fraction varies with x and stays in 0 to 255: x = -1 gives -26, which masks to
            // 230.
            const u32 fx = u32(x * 37 + 11) & 0xFF, fy = 77;
            CPixel expected = BilinearPixel(At(decoded, c0, r0), At(decoded, c1, r0), At(decoded, c0, r1), At(decoded, c1, r1), fx, fy);
            ASSERT_EQ(sampler.Sample(x, fx, fy), expected) << x << "," << y0;
        }
    }
    // A jump re-seeks.
    sampler.Start(0, 2, 3);
    // Columns 1 to 11 are skipped; zero fractions return the pixel itself, unmixed.
    EXPECT_EQ(sampler.Sample(12, 0, 0), At(decoded, 12, 2));
    EXPECT_EQ(sampler.Sample(12, 0, 255), BilinearPixel(At(decoded, 12, 2), At(decoded, 13, 2), At(decoded, 12, 3), At(decoded, 13, 3), 0, 255));
}

TEST(RLESampler, EightBitMixesLikeTheBilinearFormula)
{
    constexpr i32 W = 40;
    CImage8 image(W, 10);
    // 30 equal columns give the coder something to repeat. The rest wrap within a byte: x = 30, y
    // = 4 gives 762, stored as 250.
    for (i32 y = 0; y < 10; ++y)
        for (i32 x = 0; x < W; ++x)
            At(image, x, y) = u8(x < 30 ? 40 : (x * 25 + y * 3));
    CRLE8 rle;
    ASSERT_EQ(rle.Encode(image), eSuccess);
    ASSERT_EQ(rle.encoded, 1u);
    CRLE8Sampler sampler;
    sampler.rle = &rle;
    // The shift rounds down: mixing 100 and 51 at 128 gives -6272 >> 8 = -25 and so 75, where a
    // division would give 76.
    auto mix = [](i32 a, i32 b, u32 f) { return a + (((b - a) * i32(f)) >> 8); };
    sampler.Start(-1, 4, 5);
    for (i32 x = -1; x < W; ++x) {
        const i32 c0 = std::max(x, 0), c1 = x < 0 ? 0 : std::min(x + 1, W - 1);
        const u32 fx = u32(x * 53 + 7) & 0xFF, fy = 200;
        // Each row is mixed along x first, then the two results along y. Every step rounds, so
        // another order could give a different byte.
        i32 top = mix(At(image, c0, 4), At(image, c1, 4), fx);
        i32 bottom = mix(At(image, c0, 5), At(image, c1, 5), fx);
        ASSERT_EQ(sampler.Sample(x, fx, fy), u8(mix(top, bottom, fy))) << x;
    }
}
