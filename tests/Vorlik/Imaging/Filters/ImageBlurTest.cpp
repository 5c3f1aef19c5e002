#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Filters/ImageBlur.h"
#include "support/Oracles.h"
#include "support/PythonOracle.h"

namespace {

// A width × height image filled from a list, row by row.
struct TestImage {
    CImage image;
    TestImage(i32 width, i32 height, const std::vector<CPixel>& values)
        : image(width, height)
    {
        Set(values);
    }
    void Set(const std::vector<CPixel>& values)
    {
        CImNav nav(&image);
        for (i32 y = 0; y < nav.height; ++y)
            for (i32 x = 0; x < nav.width; ++x)
                reinterpret_cast<CPixel*>(nav.Row(y))[x] = values[size_t(y) * nav.width + x];
    }
    std::vector<CPixel> Get()
    {
        CImNav nav(&image);
        std::vector<CPixel> out;
        for (i32 y = 0; y < nav.height; ++y)
            for (i32 x = 0; x < nav.width; ++x)
                out.push_back(reinterpret_cast<CPixel*>(nav.Row(y))[x]);
        return out;
    }
};

// Both halves of a pair word, for spelling expectations.
CPixel Pair(u32 high, u32 low)
{
    return (high << 16) | low;
}

}

TEST(ImageBlur, ParametersFollowTheRadius)
{
    struct Case {
        f32 radius;
        i32 level;
        u32 step;
        u32 weight;
    } cases[] = {
        { 0.5f, 0, 1, 9584 },
        { 1.0f, 1, 2, 0 },
        { 1.5f, 1, 2, 9584 },
        { 2.0f, 2, 4, 0 },
        { 40.0f, 6, 64, 5274 },
    };
    for (const Case& c : cases) {
        BlurParams bp = ComputeBlurParams(c.radius);
        EXPECT_EQ(bp.valid, 1u) << c.radius;
        EXPECT_EQ(bp.level, c.level) << c.radius;
        EXPECT_EQ(bp.step, c.step) << c.radius;
        EXPECT_EQ(bp.weight, c.weight) << c.radius;
        EXPECT_EQ(bp.middle, 65536 - 2 * c.weight) << c.radius;
        EXPECT_NEAR(bp.weightF * 65536.0f, f32(bp.weight), 1.0f) << c.radius;
        EXPECT_FLOAT_EQ(bp.middleF, 1.0f - 2.0f * bp.weightF) << c.radius;
    }
    EXPECT_FLOAT_EQ(ComputeBlurParams(0.5f).radius, 0.75f);
    for (f32 r : { 0.0f, -1.0f, 0.0000009f, NAN, -INFINITY })
        EXPECT_EQ(ComputeBlurParams(r).valid, 0u) << r;
    // Radii beyond any line length all behave alike, with a defined step.
    BlurParams huge = ComputeBlurParams(INFINITY);
    EXPECT_EQ(huge.valid, 1u);
    EXPECT_EQ(huge.step, 1u << 30);
}

TEST(ImageBlur, TinyRadiiChangeNothing)
{
    std::vector<CPixel> values = { 0x12345678, 0x9ABCDEF0, 0x0F0F0F0F, 0xFFFFFFFF, 0, 0x80808080 };
    TestImage t(3, 2, values);
    CImNav unlocked(nullptr);
    for (f32 r : { 0.0f, -3.0f, 0.0000009f, NAN }) {
        CImNav nav(&t.image);
        EXPECT_EQ(BlurNavPairs(&nav, r), 1);
        EXPECT_EQ(BlurNavHalfVertical(&nav, r, 0), 1);
        EXPECT_EQ(BlurNavHalfVertical(&unlocked, r, 1), 1);
        EXPECT_EQ(BlurNavRGB(&nav, r), 1);
        EXPECT_EQ(BlurNavARGBHorizontal(&nav, r), 1);
        nav.Release();
        EXPECT_EQ(BlurImageWords(&t.image, r), 1);
        EXPECT_EQ(BlurImageHalf(&t.image, r, 1), 1);
        EXPECT_EQ(t.Get(), values) << r;
    }
}

TEST(ImageBlur, UnlockedNavigatorsAnswerZero)
{
    CImNav unlocked(nullptr);
    EXPECT_EQ(BlurNavPairs(&unlocked, 2.0f), 0);
    EXPECT_EQ(BlurNavHalf(&unlocked, 2.0f, 0), 0);
    EXPECT_EQ(BlurNavRGB(&unlocked, 2.0f), 0);
    EXPECT_EQ(BlurNavARGBVertical(&unlocked, 2.0f), 0);
    CImage empty;
    EXPECT_EQ(BlurImagePairs(&empty, 2.0f), 0);
    EXPECT_EQ(BlurImageRGBVertical(&empty, 40.0f, nullptr), 0);
    EXPECT_EQ(BlurImageWords(&empty, 2.0f), 0);
    EXPECT_EQ(CopyHighHalfToLow(&empty), eOutOfMemory);
}

// Radius 1: an identity pass at step 2, then (1, 2, 1)/4. Along rows the pair
// layout rounds with +2 except at the first element of each chain; along
// columns nothing rounds. The ends use themselves as the outside neighbour.
TEST(ImageBlur, RadiusOneIsOneTriangleTap)
{
    std::vector<CPixel> row = { Pair(0, 1000), Pair(4, 0), Pair(8, 3), Pair(0, 65535), Pair(65535, 7) };
    TestImage t(5, 1, row);
    EXPECT_EQ(BlurImagePairsHorizontal(&t.image, 1.0f), 1);
    std::vector<CPixel> expected = {
        Pair((0 + 0 + 4) / 4, (1000 + 2000 + 0) / 4),
        Pair((0 + 8 + 8 + 2) / 4, (1000 + 0 + 3 + 2) / 4),
        Pair((4 + 16 + 0 + 2) / 4, (0 + 6 + 65535 + 2) / 4),
        Pair((8 + 0 + 65535 + 2) / 4, (3 + 131070 + 7 + 2) / 4),
        Pair((0 + 131070 + 65535 + 2) / 4, (65535 + 14 + 7 + 2) / 4),
    };
    EXPECT_EQ(t.Get(), expected);

    TestImage column(1, 5, row);
    EXPECT_EQ(BlurImagePairsVertical(&column.image, 1.0f), 1);
    expected = {
        Pair((0 + 0 + 4) / 4, (1000 + 2000 + 0) / 4),
        Pair((0 + 8 + 8) / 4, (1000 + 0 + 3) / 4),
        Pair((4 + 16 + 0) / 4, (0 + 6 + 65535) / 4),
        Pair((8 + 0 + 65535) / 4, (3 + 131070 + 7) / 4),
        Pair((0 + 131070 + 65535) / 4, (65535 + 14 + 7) / 4),
    };
    EXPECT_EQ(column.Get(), expected);

    // The half and word layouts round every element along rows.
    std::vector<CPixel> words = { 10, 0, 0, 0, 0, 21 };
    TestImage w(6, 1, words);
    EXPECT_EQ(BlurImageWordsHorizontal(&w.image, 1.0f), 1);
    EXPECT_EQ(w.Get(), (std::vector<CPixel> { (10 + 20 + 0 + 2) / 4, (10 + 0 + 0 + 2) / 4, 0, 0, (0 + 0 + 21 + 2) / 4,
                           (0 + 42 + 21 + 2) / 4 }));
}

// Radius 0.5: a single pass at step 1 with weights (9584, 46368, 9584).
TEST(ImageBlur, HalfRadiusIsOneFractionalPass)
{
    std::vector<CPixel> row = { Pair(65535, 0), Pair(0, 0), Pair(0, 65535), Pair(1000, 0) };
    TestImage t(4, 1, row);
    EXPECT_EQ(BlurImagePairsHorizontal(&t.image, 0.5f), 1);
    auto f = [](u32 a, u32 b, u32 e) { return ((a + e) * 9584 + b * 46368) >> 16; };
    std::vector<CPixel> expected = {
        Pair(f(65535, 65535, 0), 0),
        Pair(f(65535, 0, 0), f(0, 0, 65535)),
        Pair(f(0, 0, 1000), f(0, 65535, 0)),
        Pair(f(0, 1000, 1000), f(65535, 0, 0)),
    };
    EXPECT_EQ(t.Get(), expected);
}

// A 3-pixel column at radius 40: the step 64 does not fit, so the first pass
// runs at step 2 with weight 1/4, then one pass at step 1.
TEST(ImageBlur, ShortLinesDropTheFraction)
{
    std::vector<CPixel> column = { Pair(0, 4000), Pair(800, 0), Pair(1600, 0) };
    TestImage t(1, 3, column);
    EXPECT_EQ(BlurImagePairsVertical(&t.image, 40.0f), 1);
    // Step 2: chains {0, 2} and {1}; ends are 0 and 1600 (high), 4000 and 0.
    u32 h0 = ((0 + 1600) * 16384 + 0 * 32768) >> 16;        // 400
    u32 h1 = ((0 + 1600) * 16384 + 800 * 32768) >> 16;      // 800
    u32 h2 = ((0 + 1600) * 16384 + 1600 * 32768) >> 16;     // 1200
    u32 l0 = ((4000 + 0) * 16384 + 4000 * 32768) >> 16;     // 3000
    u32 l1 = ((4000 + 0) * 16384 + 0) >> 16;                // 1000
    u32 l2 = ((4000 + 0) * 16384 + 0) >> 16;                // 1000
    std::vector<CPixel> expected = {
        Pair((0 + 2 * h0 + h1) >> 2, (4000 + 2 * l0 + l1) >> 2),
        Pair((h0 + 2 * h1 + h2) >> 2, (l0 + 2 * l1 + l2) >> 2),
        Pair((h1 + 2 * h2 + 1600) >> 2, (l1 + 2 * l2 + 0) >> 2),
    };
    EXPECT_EQ(t.Get(), expected);
}

TEST(ImageBlur, UniformImagesAndSinglePixelsStay)
{
    // The word layout sums neighbours in 32 bits and mixes in single
    // precision, so it is exact only while sums stay well below 2^24.
    for (f32 r : { 0.5f, 1.0f, 1.5f, 3.0f, 40.0f }) {
        std::vector<CPixel> uniform(7 * 5, 0x8040C0FF);
        TestImage t(7, 5, uniform);
        EXPECT_EQ(BlurImagePairs(&t.image, r), 1);
        EXPECT_EQ(BlurImageHalf(&t.image, r, 1), 1);
        EXPECT_EQ(BlurImageARGB(&t.image, r, nullptr), 1);
        EXPECT_EQ(t.Get(), uniform) << r;
        std::vector<CPixel> uniformWords(7 * 5, 0x000ABCDE);
        TestImage words(7, 5, uniformWords);
        EXPECT_EQ(BlurImageWords(&words.image, r), 1);
        EXPECT_EQ(words.Get(), uniformWords) << r;

        TestImage one(1, 1, { 0x12345678 });
        EXPECT_EQ(BlurImagePairs(&one.image, r), 1);
        EXPECT_EQ(BlurImageRGB(&one.image, r, nullptr), 1);
        EXPECT_EQ(one.Get(), std::vector<CPixel> { 0x12345678 });
        TestImage oneWord(1, 1, { 0x000FFFFF });
        EXPECT_EQ(BlurImageWords(&oneWord.image, r), 1);
        EXPECT_EQ(oneWord.Get(), std::vector<CPixel> { 0x000FFFFF });
    }
}

TEST(ImageBlur, HalvesAndAlphaAreKeptWhereTheyShouldBe)
{
    std::vector<CPixel> values;
    for (u32 i = 0; i < 12 * 9; ++i)
        values.push_back(i * 2654435761u);
    TestImage low(12, 9, values);
    EXPECT_EQ(BlurImageHalf(&low.image, 3.0f, 0), 1);
    TestImage high(12, 9, values);
    EXPECT_EQ(BlurImageHalf(&high.image, 3.0f, 1), 1);
    TestImage rgb(12, 9, values);
    EXPECT_EQ(BlurImageRGB(&rgb.image, 3.0f, nullptr), 1);
    TestImage argb(12, 9, values);
    EXPECT_EQ(BlurImageARGB(&argb.image, 3.0f, nullptr), 1);
    std::vector<CPixel> l = low.Get(), h = high.Get(), c = rgb.Get(), a = argb.Get();
    bool lowChanged = false, highChanged = false, alphaBlurred = false;
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(l[i] >> 16, values[i] >> 16) << i;
        EXPECT_EQ(h[i] & 0xFFFF, values[i] & 0xFFFF) << i;
        EXPECT_EQ(c[i] >> 24, values[i] >> 24) << i;
        lowChanged = lowChanged || (l[i] & 0xFFFF) != (values[i] & 0xFFFF);
        highChanged = highChanged || (h[i] >> 16) != (values[i] >> 16);
        alphaBlurred = alphaBlurred || (a[i] >> 24) != (values[i] >> 24);
    }
    EXPECT_TRUE(lowChanged);
    EXPECT_TRUE(highChanged);
    EXPECT_TRUE(alphaBlurred);
}

// Only the clip is read and written, and its border acts as the edge: the
// same pixels blurred as a separate image give the same result.
TEST(ImageBlur, ClipRectangleIsAnImageOfItsOwn)
{
    const i32 w = 20, h = 16;
    std::vector<CPixel> values;
    for (i32 i = 0; i < w * h; ++i)
        values.push_back(0xFF000000 | (u32(i) * 2654435761u >> 8));
    TestImage whole(w, h, values);
    CIntRect clip(3, 2, 15, 11);
    EXPECT_EQ(BlurImageARGB(&whole.image, 2.5f, &clip), 1);

    std::vector<CPixel> inside;
    for (i32 y = clip.top; y < clip.bottom; ++y)
        for (i32 x = clip.left; x < clip.right; ++x)
            inside.push_back(values[size_t(y) * w + x]);
    TestImage part(clip.right - clip.left, clip.bottom - clip.top, inside);
    EXPECT_EQ(BlurImageARGB(&part.image, 2.5f, nullptr), 1);

    std::vector<CPixel> got = whole.Get();
    std::vector<CPixel> blurredPart = part.Get();
    for (i32 y = 0; y < h; ++y) {
        for (i32 x = 0; x < w; ++x) {
            CPixel p = got[size_t(y) * w + x];
            if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
                EXPECT_EQ(p, blurredPart[size_t(y - clip.top) * (clip.right - clip.left) + (x - clip.left)]);
            else
                EXPECT_EQ(p, values[size_t(y) * w + x]) << x << "," << y;
        }
    }
}

// Column passes go several columns at a time; any width must give what one
// column at a time gives, which is what a one-column image gives.
TEST(ImageBlur, ColumnGroupsMatchSingleColumns)
{
    const i32 w = 13, h = 40;
    std::vector<CPixel> values;
    for (i32 i = 0; i < w * h; ++i)
        values.push_back(u32(i) * 2246822519u);
    TestImage whole(w, h, values);
    EXPECT_EQ(BlurImagePairsVertical(&whole.image, 6.3f), 1);
    std::vector<CPixel> got = whole.Get();
    for (i32 x = 0; x < w; ++x) {
        std::vector<CPixel> column;
        for (i32 y = 0; y < h; ++y)
            column.push_back(values[size_t(y) * w + x]);
        TestImage single(1, h, column);
        EXPECT_EQ(BlurImagePairsVertical(&single.image, 6.3f), 1);
        std::vector<CPixel> expected = single.Get();
        for (i32 y = 0; y < h; ++y)
            ASSERT_EQ(got[size_t(y) * w + x], expected[y]) << x << "," << y;
    }
}

// Both directions: every row first, then every column; the same as a
// horizontal blur followed by a vertical one.
TEST(ImageBlur, BothDirectionsAreRowsThenColumns)
{
    const i32 w = 17, h = 11;
    std::vector<CPixel> values;
    for (i32 i = 0; i < w * h; ++i)
        values.push_back(u32(i) * 3266489917u);
    TestImage both(w, h, values);
    TestImage steps(w, h, values);
    EXPECT_EQ(BlurImagePairs(&both.image, 4.7f), 1);
    EXPECT_EQ(BlurImagePairsHorizontal(&steps.image, 4.7f), 1);
    EXPECT_EQ(BlurImagePairsVertical(&steps.image, 4.7f), 1);
    EXPECT_EQ(both.Get(), steps.Get());

    TestImage wordsBoth(w, h, values);
    TestImage wordsSteps(w, h, values);
    EXPECT_EQ(BlurImageWords(&wordsBoth.image, 4.7f), 1);
    EXPECT_EQ(BlurImageWordsHorizontal(&wordsSteps.image, 4.7f), 1);
    EXPECT_EQ(BlurImageWordsVertical(&wordsSteps.image, 4.7f), 1);
    EXPECT_EQ(wordsBoth.Get(), wordsSteps.Get());
}

// The response of the 8-bit blur against a floating-point convolution
// computed with NumPy: every channel within one level. Small radii get a
// single lit pixel (the impulse response itself); larger ones spread an
// impulse below one level per pixel, so they get a lit square instead, whose
// response is the impulse response summed over the square.
TEST(ImageBlur, ImpulseResponseMatchesFloatConvolution)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    // Each image leaves a margin of a few pixels around the response, so no
    // edge takes part.
    struct Case {
        f32 radius;
        i32 block;
        i32 size;
    } cases[] = { { 0.5f, 1, 15 }, { 1.0f, 1, 15 }, { 1.5f, 1, 15 }, { 2.0f, 1, 21 }, { 5.0f, 7, 45 }, { 8.0f, 15, 83 },
        { 40.0f, 81, 341 } };
    for (const Case& c : cases) {
        const i32 size = c.size;
        FILE* oracle = OpenPythonOracle("blur_reference.py",
            std::to_string(c.radius) + " " + std::to_string(size) + " " + std::to_string(c.block));
        ASSERT_NE(oracle, nullptr);
        std::vector<double> reference(size_t(size) * size);
        bool complete = ReadOracleDoubles(oracle, reference.data(), reference.size());
        ASSERT_EQ(ClosePythonOracle(oracle), 0) << "the reference script failed at radius " << c.radius;
        ASSERT_TRUE(complete) << "radius " << c.radius;
        ASSERT_EQ(reference[0], 0.0) << "the response reaches the edge at radius " << c.radius;

        std::vector<CPixel> image(size_t(size) * size, 0xFF000000);
        i32 first = (size - c.block) / 2;
        for (i32 y = first; y < first + c.block; ++y)
            for (i32 x = first; x < first + c.block; ++x)
                image[size_t(y) * size + x] = 0xFFFFFFFF;
        TestImage t(size, size, image);
        EXPECT_EQ(BlurImageRGB(&t.image, c.radius, nullptr), 1);
        std::vector<CPixel> got = t.Get();
        // One level for the final truncation to 8 bits, plus what the 16-bit
        // passes may lose before it: each of the L + 1 passes of each
        // direction truncates by less than 1/65536 of full scale, well under
        // a tenth of a level even at radius 40.
        double tolerance = 1.0 + 2.0 * (ComputeBlurParams(c.radius).level + 1) / 256.0;
        u32 failures = 0;
        double mass = 0;
        u32 reached = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            double expected = reference[i] * 255.0;
            mass += PixelGreen(got[i]);
            reached += reference[i] > 0.0 ? 1 : 0;
            for (u32 ch = 0; ch < 3; ++ch) {
                if (std::fabs(PixelChannel(got[i], ch) - expected) > tolerance && failures++ < 5)
                    ADD_FAILURE() << "radius " << c.radius << " at " << i % size << "," << i / size << " channel " << ch
                                  << ": " << PixelChannel(got[i], ch) << " against " << expected;
            }
            ASSERT_EQ(PixelAlpha(got[i]), 255u);
        }
        EXPECT_EQ(failures, 0u) << "radius " << c.radius;
        // The light is spread, not lost or gained: rounding moves less than
        // a level at each pixel that the exact response reaches.
        double lit = 255.0 * c.block * c.block;
        EXPECT_LE(std::fabs(mass - lit), double(reached)) << "radius " << c.radius;
    }
}

TEST(ImageBlur, CopyHalves)
{
    TestImage t(2, 1, { 0x12345678, 0xFFFF0000 });
    EXPECT_EQ(CopyHighHalfToLow(&t.image), eSuccess);
    EXPECT_EQ(t.Get(), (std::vector<CPixel> { 0x12341234, 0xFFFFFFFF }));
    t.Set({ 0x12345678, 0x0000ABCD });
    EXPECT_EQ(CopyLowHalfToHigh(&t.image), eSuccess);
    EXPECT_EQ(t.Get(), (std::vector<CPixel> { 0x56785678, 0xABCDABCD }));
    EXPECT_EQ(CopyLowHalfToHigh(nullptr), eBadParameter);
}
