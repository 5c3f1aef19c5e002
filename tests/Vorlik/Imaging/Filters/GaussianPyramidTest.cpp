/*
 * Builds pyramids from small images and checks what Build leaves behind: level sizes, kernel
 * weights, filtered pixels, the level chosen for a scale, and the lock state. Level k is the
 * source reduced by 2^(k+1), so level 0 is already half size and the source itself is not stored
 * as a level. Most tests build on the stack and read level and levelCount directly, so they depend
 * on the public layout of CGaussianPyramid as well as on its calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "Vorlik/Imaging/Filters/CGaussianPyramid.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "support/ImageFixtures.h"

namespace {

void Fill(CImage& image, CPixel value)
{
    for (i32 y = 0; y < image.height; ++y)
        for (i32 x = 0; x < image.width; ++x)
            At(image, x, y) = value;
}

std::vector<std::pair<i32, i32>> LevelSizes(const CGaussianPyramid& pyramid)
{
    std::vector<std::pair<i32, i32>> sizes;
    for (i32 k = 0; k < pyramid.levelCount; ++k)
        sizes.emplace_back(pyramid.level[k]->width, pyramid.level[k]->height);
    return sizes;
}

}

// Each side halves rounding up, so 15 gives 8 and 5 gives 3. Building stops after the first level
// that has a side of one: 7x2 yields only 4x1. A source that already has a side of one still gets
// one level, as 1x9 gives 1x5, while 1x1 gets none.
TEST(GaussianPyramid, LevelsHalveUntilASideIsOne)
{
    struct Case {
        i32 w, h;
        std::vector<std::pair<i32, i32>> sizes;
    } cases[] = {
        { 640, 480, { { 320, 240 }, { 160, 120 }, { 80, 60 }, { 40, 30 }, { 20, 15 }, { 10, 8 }, { 5, 4 }, { 3, 2 }, { 2, 1 } } },
        { 1, 1, {} },
        { 2, 2, { { 1, 1 } } },
        { 3, 3, { { 2, 2 }, { 1, 1 } } },
        { 1, 9, { { 1, 5 } } },
        { 7, 2, { { 4, 1 } } },
    };
    for (const Case& c : cases) {
        CImage source(c.w, c.h);
        FillNoise(source, 3);
        CGaussianPyramid pyramid;
        ASSERT_EQ(pyramid.Build(&source), eSuccess) << c.w << "x" << c.h;
        EXPECT_EQ(LevelSizes(pyramid), c.sizes) << c.w << "x" << c.h;
        // Slots past levelCount must be null, so code that walks the whole array cannot meet a
        // stale level.
        for (i32 k = pyramid.levelCount; k < CGaussianPyramid::kMaxLevels; ++k)
            EXPECT_EQ(pyramid.level[k], nullptr);
    }
}

// Each kernel holds three triples of centre, near and far weights. Row triples total 257 and
// column triples 256: 129 + 2 * 64 = 257 with neighbours on both sides, 177 + 80 = 257 with them
// on one side.
TEST(GaussianPyramid, KernelWeightsOfTheBinomialParameter)
{
    CGaussianPyramid pyramid;
    EXPECT_EQ(std::vector<i32>(pyramid.rowKernel, pyramid.rowKernel + 9),
        (std::vector<i32> { 129, 64, 0, 177, 80, 0, 129, 64, 0 }));
    EXPECT_EQ(std::vector<i32>(pyramid.columnKernel, pyramid.columnKernel + 9),
        (std::vector<i32> { 128, 64, 0, 176, 80, 0, 128, 64, 0 }));
    // Other parameters still make every triple total its sum.
    pyramid.SetKernel(0.375f);
    const i32* k = pyramid.rowKernel;
    EXPECT_EQ(k[0] + 2 * k[1] + 2 * k[2], 257);
    EXPECT_EQ(k[3] + k[4] + k[5], 257);
    EXPECT_EQ(k[6] + 2 * k[7] + k[8], 257);
    EXPECT_GT(k[2], 0);
}

// Weights that missed their total would darken or brighten a flat image, and more so at each
// level. The sizes mix odd, even and one-pixel sides to reach the different edge cases.
TEST(GaussianPyramid, ConstantImagesStayConstantOnEverySize)
{
    for (CPixel value : { 0xFF3A7BC4u, 0x00000000u, 0x80FF0010u }) {
        for (auto [w, h] : { std::pair { 1, 2 }, { 2, 1 }, { 2, 2 }, { 3, 5 }, { 6, 4 }, { 33, 17 } }) {
            CImage source(w, h);
            Fill(source, value);
            CGaussianPyramid pyramid;
            ASSERT_EQ(pyramid.Build(&source), eSuccess);
            for (i32 k = 0; k < pyramid.levelCount; ++k)
                for (CPixel p : PixelsOf(*pyramid.level[k]))
                    ASSERT_EQ(p, value) << w << "x" << h << " level " << k;
        }
    }
}

// The left pixel has a neighbour on one side only, so it takes 80/256 of the middle one: 255 * 80
// / 256 is 79.7, cut to 0x4F. Red falls together with alpha, which shows that colour is not
// weighted by alpha.
TEST(GaussianPyramid, ColourIsFilteredApartFromAlpha)
{
    CImage source(3, 1);
    At(source, 0, 0) = 0x00000000;
    At(source, 1, 0) = 0xFFFF0000;
    At(source, 2, 0) = 0x00000000;
    CGaussianPyramid pyramid;
    ASSERT_EQ(pyramid.Build(&source), eSuccess);
    ASSERT_EQ(pyramid.levelCount, 1);
    EXPECT_EQ(At(*pyramid.level[0], 0, 0), 0x4F4F0000u);
}

// Inside the image the binomial kernel is [1 2 1] / 4 in each direction,
// whatever the fixed-point weights; compared in floating point.
TEST(GaussianPyramid, InteriorMatchesTheBinomialFilter)
{
    CImage source(40, 30);
    FillNoise(source, 77);
    CGaussianPyramid pyramid;
    ASSERT_EQ(pyramid.Build(&source), eSuccess);
    CImage& level0 = *pyramid.level[0];
    const double w[3] = { 0.25, 0.5, 0.25 };
    int worst = 0;
    // The outermost level pixels use the edge weights, so they are left out. Level pixel x is
    // centred on source pixel 2x, and the samples stay within columns 1 to 37 and rows 1 to 27.
    for (i32 y = 1; y < level0.height - 1; ++y) {
        for (i32 x = 1; x < level0.width - 1; ++x) {
            for (u32 c = 0; c < 4; ++c) {
                double sum = 0;
                for (i32 j = -1; j <= 1; ++j)
                    for (i32 i = -1; i <= 1; ++i)
                        sum += w[i + 1] * w[j + 1] * PixelChannel(At(source, 2 * x + i, 2 * y + j), c);
                worst = std::max(worst, std::abs(int(PixelChannel(At(level0, x, y), c)) - int(std::lround(sum))));
            }
        }
    }
    EXPECT_LE(worst, 1);
}

// The answer is the smallest level still at least as large as the scale asks for: 0.3 takes level
// 0 (1/2), 0.25 takes level 1 exactly. Scales above one half, zero, negative or NaN give null. So
// does 1/128, which would need a seventh level, rather than falling back to the last one.
TEST(GaussianPyramid, LevelsForScales)
{
    CImage source(64, 64);
    FillNoise(source, 5);
    CGaussianPyramid pyramid;
    ASSERT_EQ(pyramid.Build(&source), eSuccess);
    ASSERT_EQ(pyramid.levelCount, 6);
    struct Case {
        f32 scale;
        i32 level; // -1: none
    } cases[] = {
        { 0.5f, 0 }, { 0.3f, 0 }, { 0.25f, 1 }, { 0.2f, 1 }, { 1.0f / 64.0f, 5 }, { 1.0f / 65.0f, 5 },
        { 1.0f / 128.0f, -1 }, { 0.75f, -1 }, { 1.0f, -1 }, { 0.0f, -1 }, { -0.25f, -1 }, { NAN, -1 },
        { 1e-30f, -1 },
    };
    for (const Case& c : cases) {
        CImage* expected = c.level < 0 ? nullptr : pyramid.level[c.level];
        EXPECT_EQ(pyramid.GetLevel(c.scale), expected) << c.scale;
    }
}

TEST(GaussianPyramid, LockingNestsAndBuildReleases)
{
    CImage source(16, 8);
    FillNoise(source, 9);
    CGaussianPyramid pyramid;
    ASSERT_EQ(pyramid.Build(&source), eSuccess);
    ASSERT_EQ(pyramid.LockLevels(), eSuccess);
    ASSERT_EQ(pyramid.LockLevels(), eSuccess);
    EXPECT_EQ(pyramid.lockCount, 2);
    for (i32 k = 0; k < pyramid.levelCount; ++k)
        ASSERT_TRUE(pyramid.levelNav[k] && pyramid.levelNav[k]->locked);
    pyramid.UnlockLevels();
    EXPECT_NE(pyramid.levelNav[0], nullptr);
    // Build runs here with one lock still outstanding, and must drop the navigators of the old
    // levels and reset the count.
    ASSERT_EQ(pyramid.Build(&source), eSuccess);
    EXPECT_EQ(pyramid.lockCount, 0);
    EXPECT_EQ(pyramid.levelNav[0], nullptr);

    CImage empty;
    // A failed build leaves no levels from the previous source, while a null source counts as a
    // successful build of nothing.
    EXPECT_EQ(pyramid.Build(&empty), eObjectDamaged);
    EXPECT_EQ(pyramid.levelCount, 0);
    EXPECT_EQ(pyramid.Build(nullptr), eSuccess);
    EXPECT_EQ(pyramid.GetLevel(0.5f), nullptr);
}
