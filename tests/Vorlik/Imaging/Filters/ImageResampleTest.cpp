/*
 * Checks the image scalers against values worked out by hand, short reference loops or a second
 * route through the library. Typical cases wrap a small source and a destination in navigators,
 * resample, and compare pixels. The compressed-source cases decode the image with an equal-size
 * nearest scale, then expect the same pixels from the compressed and the plain route. The slice
 * cases store each source coordinate in the pixel's colour, so a result tells where it came from.
 * Source positions are 16.16 fixed point.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Filters/ImageResample.h"
#include "Vorlik/Imaging/Images/ImageSlice.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "support/CountingHooks.h"
#include "support/ImageFixtures.h"

namespace {

// Mixes in 1/256 steps, so f = 0 gives a. The shift rounds down for falling values too: from 255
// to 0 at f = 76 the product -19380 shifts to -76, giving 179 where truncation would give 180.
i32 Mix(i32 a, i32 b, u32 f)
{
    return a + (((b - a) * i32(f)) >> 8);
}

CPixel MixPixel(CPixel a, CPixel b, u32 f)
{
    return MakePixel(u32(Mix(i32(PixelAlpha(a)), i32(PixelAlpha(b)), f)), u32(Mix(i32(PixelRed(a)), i32(PixelRed(b)), f)),
        u32(Mix(i32(PixelGreen(a)), i32(PixelGreen(b)), f)), u32(Mix(i32(PixelBlue(a)), i32(PixelBlue(b)), f)));
}

// Writes row 0 only; the image must be at least as wide as the list is long.
void FillRow(CImage8& image, const std::vector<u8>& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        At(image, i32(i), 0) = values[i];
}

}

TEST(Resample, BilinearAtEqualSizeCopiesExactly)
{
    CImage src(37, 23), dst(37, 23);
    FillNoise(src, 9);
    CImNav s(&src), d(&dst);
    ASSERT_EQ(ResampleNavBilinear(&d, &s, 1), eSuccess);
    EXPECT_EQ(PixelsOf(dst), PixelsOf(src));
}

TEST(Resample, BilinearEnlargementFractions)
{
    const CPixel a = 0x10FF2000, b = 0xF0008040;
    struct Case {
        i32 dw;
        std::vector<CPixel> expected;
    };
    // For four pixels the step is 0x20000 / 4 = 0x8000, so the positions are -0x8000, 0, 0x8000
    // (fraction 128) and 0x10000. Positions outside the source take the nearest end pixel unmixed.
    const std::vector<Case> cases = {
        { 4, { a, a, MixPixel(a, b, 128), b } },
        // step 0x6666: positions -0x8000 + i × 0x6666; pixel 2 has fraction
        // 76 and pixel 3 fraction 179 between a and b.
        { 5, { a, a, MixPixel(a, b, 76), MixPixel(a, b, 179), b } },
    };
    for (const Case& c : cases) {
        CImage src(2, 1), dst(c.dw, 1);
        At(src, 0, 0) = a;
        At(src, 1, 0) = b;
        CImNav s(&src), d(&dst);
        ASSERT_EQ(ResampleNavBilinear(&d, &s, 0), eSuccess);
        EXPECT_EQ(PixelsOf(dst), c.expected) << c.dw;
    }
}

TEST(Resample, BilinearHalvingSamplesOrAverages)
{
    CImage src(8, 6), dst(4, 3);
    FillNoise(src, 12);
    CImNav s(&src), d(&dst);
    // With averaging off, each result is an exact copy of the lower right pixel of its 2 × 2
    // block: (1, 2) takes (3, 5).
    ASSERT_EQ(ResampleNavBilinear(&d, &s, 0), eSuccess);
    for (i32 y = 0; y < 3; ++y)
        for (i32 x = 0; x < 4; ++x)
            ASSERT_EQ(At(dst, x, y), At(src, 2 * x + 1, 2 * y + 1)) << x << "," << y;

    ASSERT_EQ(ResampleNavBilinear(&d, &s, 1), eSuccess);
    for (i32 y = 0; y < 3; ++y)
        for (i32 x = 0; x < 4; ++x) {
            u32 sums[4] = {};
            for (i32 j = 0; j < 2; ++j)
                for (i32 i = 0; i < 2; ++i)
                    for (u32 k = 0; k < 4; ++k)
                        sums[k] += PixelChannel(At(src, 2 * x + i, 2 * y + j), k);
            CPixel want = 0;
            for (u32 k = 0; k < 4; ++k)
                want = PixelWithChannel(want, k, sums[k] / 4);
            ASSERT_EQ(At(dst, x, y), want) << x << "," << y;
        }
}

TEST(Resample, OnePixelWideSourceMixesVertically)
{
    // With one source column there is no right-hand neighbour to mix with, so the three
    // destination columns must be alike.
    CImage8 src(1, 2), dst(3, 5);
    At(src, 0, 0) = 10;
    At(src, 0, 1) = 250;
    CImNav8 s(&src), d(&dst);
    ASSERT_EQ(ResampleNavBilinear(&d, &s, 0), eSuccess);
    // Rows at -0x8000 + j × 0x6666: rows 0 and 1 lie before the first source
    // row, row 4 on the last; rows 2 and 3 mix with fractions 76 and 179,
    // one added before the multiply: 10 + ((241 × f) >> 8).
    const u8 expected[5] = { 10, 10, 81, 178, 250 };
    // Row 3 gives 241 × 179 = 43139, shifted to 168, hence 178. Without the added one it would be
    // 177, so the table pins that detail down.
    for (i32 y = 0; y < 5; ++y)
        for (i32 x = 0; x < 3; ++x)
            EXPECT_EQ(At(dst, x, y), expected[y]) << x << "," << y;
}

TEST(Resample, DepthsConvertOnTheWay)
{
    CImage8 grey(4, 1);
    FillRow(grey, { 0, 60, 90, 255 });
    CImage argb(4, 1), back(4, 1);
    CImNav8 g(&grey);
    CImNav a(&argb);
    ASSERT_EQ(ResampleNavNearest(&a, &g), eSuccess);
    EXPECT_EQ(PixelsOf(argb), (std::vector<CPixel> { 0xFF000000, 0xFF3C3C3C, 0xFF5A5A5A, 0xFFFFFFFF }));

    CImage colour(4, 2);
    // Alpha is 0 here, yet the red still enters the sum, as the reduction to grey does not weight
    // by alpha. The divisor 12 is four pixels times three channels, and 1281 / 12 rounds down to
    // 106.
    At(colour, 0, 0) = 0x00FF0000;
    At(colour, 1, 0) = 0xFF030201;
    At(colour, 0, 1) = 0xFF0000FF;
    At(colour, 1, 1) = 0x80FFFFFF;
    CImage8 greyBox(1, 1);
    CIntRect left(0, 0, 2, 2);
    CImNav c(&colour, &left);
    CImNav8 gb(&greyBox);
    ASSERT_EQ(ResampleNavBox(&gb, &c), eSuccess);
    // (255 + 6 + 255 + 765) / 12, alpha ignored.
    EXPECT_EQ(At(greyBox, 0, 0), (255 + 6 + 255 + 765) / 12);
}

TEST(Resample, BoxRefusesToEnlargeAndAveragesReductions)
{
    // One image is a column too wide and the other a row too tall, while their other side shrinks,
    // so enlarging along a single axis is enough to be refused.
    CImage src(6, 4), wider(7, 2), taller(3, 5), half(3, 2);
    FillNoise(src, 4);
    CImNav s(&src), w(&wider), t(&taller), h(&half);
    EXPECT_EQ(ResampleNavBox(&w, &s), eBadParameter);
    EXPECT_EQ(ResampleNavBox(&t, &s), eBadParameter);
    EXPECT_EQ(ResampleNavBox(&h, &s), eSuccess);

    CImage8 big(40000, 2), small(10, 1);
    // Dividing before multiplying keeps the value constant across 4000 columns: block 3 holds 60
    // above and 70 below, which average to 65.
    for (i32 x = 0; x < 40000; ++x) {
        At(big, x, 0) = u8(x / 4000 * 20);
        At(big, x, 1) = u8(x / 4000 * 20 + 10);
    }
    CImNav8 b(&big), sm(&small);
    ASSERT_EQ(ResampleNavBox(&sm, &b), eSuccess);
    for (i32 x = 0; x < 10; ++x)
        EXPECT_EQ(At(small, x, 0), x * 20 + 5) << x;
}

TEST(Resample, WideSourcesKeepTheirPositions)
{
    // 40000 columns: step × index exceeds 32 bits.
    CImage8 src(40000, 1), bilinear(400, 1), nearest(400, 1);
    // The largest value, 39999 / 157 = 254, fits a byte. From destination column 328 on, the
    // source column is at least 32800, and 32800 << 16 passes the signed 32-bit limit.
    for (i32 x = 0; x < 40000; ++x)
        At(src, x, 0) = u8(x / 157);
    CImNav8 s(&src), b(&bilinear), n(&nearest);
    ASSERT_EQ(ResampleNavNearest(&n, &s), eSuccess);
    ASSERT_EQ(ResampleNavBilinear(&b, &s, 0), eSuccess);
    // Nearest takes the first column of each step of 100 and bilinear the last: for x = 1, column
    // 100 (value 0) against column 199 (value 1).
    for (i32 x = 0; x < 400; ++x) {
        EXPECT_EQ(At(nearest, x, 0), u8((x * 100) / 157)) << x;
        EXPECT_EQ(At(bilinear, x, 0), u8((x * 100 + 99) / 157)) << x;
    }
}

TEST(Resample, ArgumentChecks)
{
    CImage src(4, 4), dst(2, 2), empty(0, 0), never;
    CImage8 grey(2, 2);
    CImNav s(&src), d(&dst), e(&empty), u(&never);
    CImNav8 g(&grey);
    EXPECT_EQ(ResampleNavBilinear(nullptr, &s, 0), eBadParameter);
    EXPECT_EQ(ResampleNavBilinear(&d, &u, 0), eBadParameter);
    // An empty destination is a success, as there is nothing to write; an empty source is an
    // error, as there is nothing to sample.
    EXPECT_EQ(ResampleNavBilinear(&e, &s, 0), eSuccess);
    EXPECT_EQ(ResampleNavBilinear(&d, &e, 0), eBadParameter);
    EXPECT_EQ(ResampleNavNearest(&d, &e), eBadParameter);
    EXPECT_EQ(ResampleNavBox(&d, &e), eBadParameter);
    EXPECT_EQ(ResampleNavBilinear(&g, &s, 1), eSuccess);
    EXPECT_EQ(ResampleRLEBilinear(&d, &src, 0), eBadParameter); // not compressed
    EXPECT_EQ(ResampleRLENearest(&d, &never), eBadParameter);
    EXPECT_EQ(ScaleImage(&never, &src, 0), eOutOfMemory);
    EXPECT_EQ(ScaleImage(&dst, &never, 0), eOutOfMemory);
    EXPECT_EQ(ScaleImage(nullptr, &src, 0), eBadParameter);
}

TEST(ResampleOver, CompositesOverTheDestination)
{
    CImage dst(5, 5), src(5, 5);
    FillNoise(dst, 1);
    // src is still unfilled and must composite as fully transparent, so the first draw has to
    // leave dst as it was.
    std::vector<CPixel> before = PixelsOf(dst);
    CImNav d(&dst), s(&src);
    ASSERT_EQ(ResampleNavOver(&d, &s), eSuccess);
    EXPECT_EQ(PixelsOf(dst), before);

    FillNoise(src, 2);
    CImNav(&src).SetAlpha(255);
    ASSERT_EQ(ResampleNavOver(&d, &s), eSuccess);
    EXPECT_EQ(PixelsOf(dst), PixelsOf(src));

    // A box reduction weights colour by alpha and then blends.
    CImage quad(2, 2), one(1, 1);
    At(quad, 0, 0) = 0xFFFF0000;
    At(quad, 1, 0) = 0x000000FF; // transparent blue lends nothing
    At(quad, 0, 1) = 0x80FF0000;
    At(quad, 1, 1) = 0x00000000;
    At(one, 0, 0) = 0xFF00FF00;
    CImNav q(&quad), o(&one);
    ASSERT_EQ(ResampleNavOver(&o, &q), eSuccess);
    CPixel expected = 0xFF00FF00;
    // Alpha averages to 383 / 4 = 95. Red weighted by alpha is (255 × 255 + 255 × 128) / 383 =
    // 255, whereas a plain average would give red 127 and blue 63.
    CPixel sample = MakePixel((255 + 128) / 4, 255, 0, 0);
    BlendPixelOver(&expected, &sample);
    EXPECT_EQ(At(one, 0, 0), expected);
}

TEST(ResampleBilinearAlpha, TransparentSamplesLendNoColour)
{
    // 4 × 1 reduction: one row high boxes of four pixels.
    CImage src(8, 3), dst(2, 3);
    for (i32 y = 0; y < 3; ++y) {
        // Only two pixels of the left box have weight and both are 0x102030, so the colour comes
        // out exactly, while alpha averages over all four: (255 + 127) / 4 = 95.
        At(src, 0, y) = 0xFF102030;
        At(src, 1, y) = 0x00FFFFFF;
        At(src, 2, y) = 0x7F102030;
        At(src, 3, y) = 0x00000000;
        // All weights of the right box are zero, so there is no colour to recover and the expected
        // pixel is 0, not the stored 0xABCDEF.
        for (i32 x = 4; x < 8; ++x)
            At(src, x, y) = 0x00ABCDEF;
    }
    CImNav s(&src), d(&dst);
    ASSERT_EQ(ResampleNavBilinearAlpha(&d, &s), eSuccess);
    for (i32 y = 0; y < 3; ++y) {
        EXPECT_EQ(At(dst, 0, y), MakePixel((255 + 127) / 4, 0x10, 0x20, 0x30)) << y;
        EXPECT_EQ(At(dst, 1, y), 0u) << y;
    }

    CImage two(2, 1), wide(3, 1);
    At(two, 0, 0) = 0xFF0000FF;
    At(two, 1, 0) = 0x00FF0000;
    CImNav t(&two), w(&wide);
    ASSERT_EQ(ResampleNavBilinearAlpha(&w, &t), eSuccess);
    // The middle sample fades the blue out instead of turning it red.
    EXPECT_EQ(PixelRed(At(wide, 1, 0)), 0u);
    EXPECT_EQ(PixelBlue(At(wide, 1, 0)), 255u);
    EXPECT_LT(PixelAlpha(At(wide, 1, 0)), 255u);
}

TEST(ResampleRLE, MatchesTheNavigatorForms)
{
    struct Case {
        i32 sw, sh, dw, dh;
        u32 allowBox;
    };
    // 7 × 90 shrinks one side and grows the other, so the box cannot serve it even though it is
    // allowed. 20 × 10 runs with and without averaging.
    const Case cases[] = {
        { 60, 40, 60, 40, 0 }, { 60, 40, 150, 100, 0 }, { 60, 40, 100, 50, 0 }, { 60, 40, 20, 10, 1 },
        { 60, 40, 20, 10, 0 }, { 60, 40, 31, 17, 1 }, { 60, 40, 7, 90, 1 },
    };
    for (const Case& c : cases) {
        CImage plain(c.sw, c.sh);
        FillBands(plain, 31);
        CImage compressed(c.sw, c.sh);
        FillBands(compressed, 31);
        ASSERT_EQ(compressed.Compress(), eSuccess);
        ASSERT_EQ(compressed.IsCompressed(), 1u);
        // The plain twin holds what the copy holds (transparent runs share a colour).
        CImage decoded(c.sw, c.sh);
        // An equal-size nearest scale copies pixel for pixel, so it serves as the decoder and
        // leaves the compressed image as it is for the calls below.
        ASSERT_EQ(ScaleImageNearest(&decoded, &compressed), eSuccess);
        CImNav src(&decoded);

        CImage viaNav(c.dw, c.dh), viaRLE(c.dw, c.dh);
        CImNav n(&viaNav);
        ASSERT_EQ(ResampleNavBilinear(&n, &src, c.allowBox), eSuccess);
        ASSERT_EQ(ScaleImage(&viaRLE, &compressed, c.allowBox), eSuccess);
        EXPECT_EQ(PixelsOf(viaRLE), PixelsOf(viaNav)) << c.dw << "x" << c.dh;

        CImage nearNav(c.dw, c.dh), nearRLE(c.dw, c.dh);
        CImNav nn(&nearNav);
        ASSERT_EQ(ResampleNavNearest(&nn, &src), eSuccess);
        ASSERT_EQ(ScaleImageNearest(&nearRLE, &compressed), eSuccess);
        EXPECT_EQ(PixelsOf(nearRLE), PixelsOf(nearNav)) << c.dw << "x" << c.dh;

        // The box refuses to enlarge, so 150 × 100, 100 × 50 and 7 × 90 skip this part.
        if (c.dw <= c.sw && c.dh <= c.sh) {
            CImage boxNav(c.dw, c.dh), boxRLE(c.dw, c.dh);
            CImNav bn(&boxNav), br(&boxRLE);
            ASSERT_EQ(ResampleNavBox(&bn, &src), eSuccess);
            ASSERT_EQ(ResampleRLEBox(&br, &compressed), eSuccess);
            EXPECT_EQ(PixelsOf(boxRLE), PixelsOf(boxNav)) << c.dw << "x" << c.dh;
        }
    }
}

TEST(ResampleRLE, EightBitDiffersOnlyAtTheEdgeColumns)
{
    CImage8 plain(50, 30), compressed(50, 30);
    for (i32 y = 0; y < 30; ++y)
        for (i32 x = 0; x < 50; ++x)
            At(plain, x, y) = At(compressed, x, y) = u8(x < 25 ? y * 8 : 255 - y * 8);
    ASSERT_EQ(compressed.Compress(), eSuccess);
    ASSERT_EQ(compressed.IsCompressed(), 1u);
    CImage8 viaNav(120, 70), viaRLE(120, 70);
    ASSERT_EQ(ScaleImage(&viaNav, &plain, 0), eSuccess);
    ASSERT_EQ(ScaleImage(&viaRLE, &compressed, 0), eSuccess);
    for (i32 y = 0; y < 70; ++y)
        for (i32 x = 0; x < 120; ++x) {
            // The step is (50 << 16) / 120 = 27306, so columns 0 and 1 sit at -32768 and -5462,
            // before the source, and column 2 at 21844, inside it.
            i32 a = At(viaNav, x, y), b = At(viaRLE, x, y);
            // Enlarging by more than 2: positions before the first column
            // and from the last one take the edge mix.
            bool edge = x < 2 || x >= 118;
            if (edge)
                ASSERT_LE(std::abs(a - b), 1) << x << "," << y;
            else
                ASSERT_EQ(a, b) << x << "," << y;
        }
}

TEST(ScaleImage, KeepsACompressedDestinationCompressed)
{
    CImage src(80, 80), dst(40, 40);
    CIntRect left(0, 0, 40, 80);
    CImNav(&src, &left).Fill(0xFF804020);
    // This lone pixel lands in destination pixel (30, 5) with alpha 128 / 4 = 32, so a visible
    // pixel amid transparent ones is compared as well.
    At(src, 60, 10) = 0x80FFFFFF;
    ASSERT_EQ(dst.Compress(), eSuccess);
    ASSERT_EQ(dst.IsCompressed(), 1u);
    ASSERT_EQ(ScaleImage(&dst, &src, 1), eSuccess);
    EXPECT_EQ(dst.IsCompressed(), 1u);
    CImage expected(40, 40);
    ASSERT_EQ(ScaleImage(&expected, &src, 1), eSuccess);
    ASSERT_EQ(dst.Decompress(), eSuccess);
    for (i32 y = 0; y < 40; ++y)
        for (i32 x = 0; x < 40; ++x) {
            // Colour is not compared where alpha is 0, because compression need not keep the
            // colour of transparent pixels.
            CPixel want = At(expected, x, y);
            if (PixelAlpha(want) != 0) {
                ASSERT_EQ(At(dst, x, y), want) << x << "," << y;
            }
        }
    EXPECT_EQ(ResampleImageOver(&dst, &src), eSuccess);
    ASSERT_EQ(src.Compress(), eSuccess);
    EXPECT_EQ(ResampleImageOver(&dst, &src), eBadParameter);
    EXPECT_EQ(ResampleImageBilinearAlpha(&dst, &src), eBadParameter);
}

TEST(Slice, ThreeSliceTilesTheMiddle)
{
    CImage src(30, 4), dst(100, 4);
    for (i32 y = 0; y < 4; ++y)
        for (i32 x = 0; x < 30; ++x)
            At(src, x, y) = MakePixel(255, 0, u32(x), u32(y));
    ASSERT_EQ(StretchThreeSlice(&dst, &src, 1, 1), eSuccess);
    for (i32 y = 0; y < 4; ++y)
        for (i32 x = 0; x < 100; ++x) {
            // Both flags at 1 give a horizontal layout with a repeated middle. x - 70 maps 90 to
            // 99 onto 20 to 29, and x = 25 shows source column 10 + 15 % 10 = 15.
            i32 from = x < 10 ? x : x >= 90 ? x - 70 : 10 + (x - 10) % 10;
            ASSERT_EQ(At(dst, x, y), MakePixel(255, 0, u32(from), u32(y))) << x << "," << y;
        }
    EXPECT_EQ(StretchThreeSlice(nullptr, &src, 1, 1), eBadParameter);
    CImage never;
    EXPECT_EQ(StretchThreeSlice(&never, &src, 1, 1), eCreateFailed);
}

TEST(Slice, ThreeSliceStretchesAcrossAndVertically)
{
    CImage src(4, 30), dst(4, 60);
    for (i32 y = 0; y < 30; ++y)
        for (i32 x = 0; x < 4; ++x)
            At(src, x, y) = MakePixel(255, 0, u32(x), u32(y));
    // With both flags at 0 the slices run vertically and the middle is stretched. The end slices
    // stay 10 rows high, so destination row 50 is source row 20.
    ASSERT_EQ(StretchThreeSlice(&dst, &src, 0, 0), eSuccess);
    for (i32 x = 0; x < 4; ++x) {
        EXPECT_EQ(At(dst, x, 0), At(src, x, 0));
        EXPECT_EQ(At(dst, x, 9), At(src, x, 9));
        EXPECT_EQ(At(dst, x, 50), At(src, x, 20));
        EXPECT_EQ(At(dst, x, 59), At(src, x, 29));
        // The stretched middle runs from source row 10 to 19 over 40 rows.
        EXPECT_GE(PixelBlue(At(dst, x, 30)), 10u);
        EXPECT_LE(PixelBlue(At(dst, x, 30)), 19u);
    }
}

TEST(Slice, NineSliceCornersEdgesAndCentre)
{
    struct Case {
        i32 dw, dh;
    };
    const Case cases[] = { { 10, 100 }, { 90, 45 }, { 30, 30 }, { 2, 1 } };
    CImage src(30, 30);
    for (i32 y = 0; y < 30; ++y)
        for (i32 x = 0; x < 30; ++x)
            At(src, x, y) = MakePixel(255, 0, u32(x), u32(y));
    for (const Case& c : cases) {
        CImage dst(c.dw, c.dh);
        ASSERT_EQ(StretchNineSlice(&dst, &src, 1), eSuccess) << c.dw << "x" << c.dh;
        // Corners are a third of the source but give way to half the destination: width 10 gives
        // cw = 5, and height 1 gives ch = 0.
        const i32 cw = std::min(10, c.dw / 2), ch = std::min(10, c.dh / 2);
        // Along one axis: -1 inside the middle, else the source position.
        auto corner = [](i32 d, i32 size, i32 c) { return d < c ? d : d >= size - c ? 30 - (size - d) : -1; };
        for (i32 y = 0; y < c.dh; ++y)
            for (i32 x = 0; x < c.dw; ++x) {
                // For width 10, x = 4 stays 4 and x = 5 becomes 30 - 5 = 25, leaving no middle.
                // For height 1 there are no corners, so y = 0 already counts as middle.
                i32 sx = corner(x, c.dw, cw), sy = corner(y, c.dh, ch);
                if (sx < 0 && sy < 0) {
                    // The centre repeats the middle third of the source.
                    sx = 10 + (x - cw) % 10;
                    sy = 10 + (y - ch) % 10;
                } else if (sx < 0) {
                    // An edge repeats everything between the corners in use, so its period grows
                    // when the corners are cut, while the centre's period stays 10.
                    sx = cw + (x - cw) % (30 - 2 * cw);
                } else if (sy < 0) {
                    sy = ch + (y - ch) % (30 - 2 * ch);
                }
                ASSERT_EQ(At(dst, x, y), MakePixel(255, 0, u32(sx), u32(sy))) << c.dw << "x" << c.dh << " " << x << "," << y;
            }
    }
    EXPECT_EQ(StretchNineSlice(nullptr, &src, 1), eBadParameter);
}

namespace {

// The box average straight from its definition.
CPixel BoxReference(const CImage& src, i64 x0, i64 x1, i64 y0, i64 y1)
{
    u64 sums[4] = {};
    for (i64 y = y0; y < y1; ++y)
        for (i64 x = x0; x < x1; ++x)
            for (u32 k = 0; k < 4; ++k)
                sums[k] += PixelChannel(reinterpret_cast<const CPixel*>(src.pixels)[y * src.width + x], k);
    // The bounds are half open and the box must not be empty, or this count is zero and the
    // division below fails.
    const u64 n = u64(x1 - x0) * u64(y1 - y0);
    CPixel p = 0;
    for (u32 k = 0; k < 4; ++k)
        p = PixelWithChannel(p, k, u32(sums[k] / n));
    return p;
}

}

TEST(Resample, BoxAgreesWithItsDefinitionWithAndWithoutScratchMemory)
{
    struct Case {
        i32 sw, sh, dw, dh;
    };
    // Integer and fractional steps, a band taller than 257 rows, and boxes
    // of more than 257 pixels.
    const Case cases[] = { { 64, 48, 16, 12 }, { 63, 47, 10, 9 }, { 50, 600, 7, 2 }, { 300, 40, 1, 1 }, { 33, 33, 33, 11 } };
    for (const Case& c : cases) {
        CImage src(c.sw, c.sh);
        FillNoise(src, u32(c.sw * c.sh));
        // Rounding the step down shapes the boxes. For 63 to 10 it is 412876, so box 0 covers
        // columns 0 to 5, box 1 covers 6 to 11, and the last ends before 4128760 >> 16 = 62,
        // leaving column 62 in no box.
        const i64 stepX = (i64(c.sw) << 16) / c.dw, stepY = (i64(c.sh) << 16) / c.dh;
        for (bool starve : { false, true }) {
            CImage dst(c.dw, c.dh);
            CImNav s(&src), d(&dst);
            {
                // The hooks live only around this call, after the images are allocated and before
                // the grey run. With failAfter at 0 the scaler must succeed without scratch memory
                // and give the same pixels.
                CountingHooks hooks;
                if (starve)
                    hooks.failAfter = 0;
                ASSERT_EQ(ResampleNavBox(&d, &s), eSuccess);
            }
            for (i32 y = 0; y < c.dh; ++y)
                for (i32 x = 0; x < c.dw; ++x)
                    ASSERT_EQ(At(dst, x, y), BoxReference(src, (x * stepX) >> 16, ((x + 1) * stepX) >> 16, (y * stepY) >> 16, ((y + 1) * stepY) >> 16))
                        << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << (starve ? " direct" : " two-pass") << " at " << x << "," << y;
            // The grey forms average the same boxes.
            CImage8 grey(c.dw, c.dh);
            CImNav8 g(&grey);
            ASSERT_EQ(ResampleNavBox(&g, &s), eSuccess);
            for (i32 y = 0; y < c.dh; ++y)
                for (i32 x = 0; x < c.dw; ++x) {
                    const i64 x0 = (x * stepX) >> 16, x1 = ((x + 1) * stepX) >> 16;
                    const i64 y0 = (y * stepY) >> 16, y1 = ((y + 1) * stepY) >> 16;
                    // The three channels share one sum that is divided once. Channel averages of
                    // 10.5, 10.5 and 12 give 11; flooring each first would give 32 / 3 = 10.
                    u64 sum = 0;
                    for (i64 yy = y0; yy < y1; ++yy)
                        for (i64 xx = x0; xx < x1; ++xx) {
                            CPixel p = At(src, i32(xx), i32(yy));
                            sum += PixelRed(p) + PixelGreen(p) + PixelBlue(p);
                        }
                    ASSERT_EQ(At(grey, x, y), u8(sum / (3 * u64(x1 - x0) * u64(y1 - y0)))) << x << "," << y;
                }
        }
    }
}
