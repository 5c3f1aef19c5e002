#include <gtest/gtest.h>

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Imaging/Pixels/PixelSampling.h"

namespace {

constexpr i32 kOne = 65536;

// A 3 × 2 image: an opaque red column, a half-transparent green one and an
// opaque blue one, the second row darker.
struct SampleImage {
    CImage image { 3, 2 };
    SampleImage()
    {
        CImNav nav(&image);
        CPixel* top = nav.Row32(0);
        CPixel* bottom = nav.Row32(1);
        top[0] = 0xFFFF0000;
        top[1] = 0x8000FF00;
        top[2] = 0xFF0000FF;
        bottom[0] = 0xFF800000;
        bottom[1] = 0x80008000;
        bottom[2] = 0xFF000080;
    }
};

}

TEST(PixelSampling, InsideIsBilinear)
{
    SampleImage s;
    CImNav nav(&s.image);
    CPixel out;
    SampleNavBilinear(&out, &nav, 0, 0);
    EXPECT_EQ(out, 0xFFFF0000u);
    SampleNavBilinear(&out, &nav, 2 * kOne, 1 * kOne);
    EXPECT_EQ(out, 0xFF000080u);
    // Halfway between red and half-green, on the top row.
    SampleNavBilinear(&out, &nav, kOne / 2, 0);
    EXPECT_EQ(out, BilinearPixel(0xFFFF0000, 0x8000FF00, 0xFF800000, 0x80008000, 128, 0));
    // A quarter of the way down the last column, which has nothing beyond it.
    SampleNavBilinear(&out, &nav, 2 * kOne, kOne / 4);
    EXPECT_EQ(out, BilinearPixelAlpha(0xFF0000FF, 0, 0xFF000080, 0, 0, 64));
}

TEST(PixelSampling, EdgesFadeOverOnePixel)
{
    SampleImage s;
    CImNav nav(&s.image);
    CPixel out;
    // Half a pixel left of the first column: its colour at alpha 127.
    SampleNavBilinear(&out, &nav, -kOne / 2, 0);
    EXPECT_EQ(out, 0x7FFF0000u);
    // A pixel and a half out, or at/after the far edges: nothing.
    for (auto [x, y] : { std::pair { -kOne - kOne / 2, 0 }, { 0, -2 * kOne }, { 3 * kOne, 0 }, { 0, 2 * kOne } }) {
        out = 0x12345678;
        SampleNavBilinear(&out, &nav, x, y);
        EXPECT_EQ(out, 0u) << x << "," << y;
    }
    // Just inside the last column, the right neighbour is outside.
    SampleNavBilinear(&out, &nav, 2 * kOne + kOne / 2, 0);
    EXPECT_EQ(out, 0x7F0000FFu);

    CImNav unlocked(nullptr);
    out = 0x12345678;
    SampleNavBilinear(&out, &unlocked, 0, 0);
    EXPECT_EQ(out, 0u);
}

TEST(PixelSampling, TiledWrapsBothWays)
{
    SampleImage s;
    CImNav nav(&s.image);
    CPixel out;
    // One pixel left of the origin reads the last column.
    SampleNavBilinearTiled(&out, &nav, -kOne, 0);
    EXPECT_EQ(out, 0xFF0000FFu);
    SampleNavBilinearTiled(&out, &nav, 3 * kOne * 5, -kOne);
    EXPECT_EQ(out, 0xFF800000u);
    // Between the last column and the first one, across the seam.
    SampleNavBilinearTiled(&out, &nav, 2 * kOne + kOne / 2, 0);
    EXPECT_EQ(out, BilinearPixelAlpha(0xFF0000FF, 0xFFFF0000, 0xFF000080, 0xFF800000, 128, 0));
    // Between the bottom row and the top one.
    SampleNavBilinearTiled(&out, &nav, 0, -kOne / 2);
    EXPECT_EQ(out, BilinearPixelAlpha(0xFF800000, 0x80008000, 0xFFFF0000, 0x8000FF00, 0, 128));

    CImage empty(0, 0);
    CImNav emptyNav(&empty);
    out = 0x12345678;
    SampleNavBilinearTiled(&out, &emptyNav, 5, 5);
    EXPECT_EQ(out, 0u);
}
