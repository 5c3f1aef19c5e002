/*
 * Exercises conversion between 8-bit grey and 32-bit pixels, tiling, row and image copies,
 * decompression into a navigator and wrap-around scrolling. The moving operations mostly work on
 * sources whose pixel values encode their own position, so a destination pixel tells which source
 * pixel reached it. The expected position is then worked out in the test by plain modulo or offset
 * arithmetic and compared pixel by pixel. Refusals are checked through the returned code, which
 * also fixes the order in which arguments are examined.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage16.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Images/ImageCopy.h"
#include "support/CountingHooks.h"
#include "support/ImageFixtures.h"

namespace {

// Each pixel names its own position: 0xFF, then x, then y.
void FillCoordinates(CImage& image)
{
    // Each coordinate gets one 8-bit channel, so an image filled here must stay within 256 pixels
    // a side for XOf and YOf to read it back; the largest in use is 16 by 16.
    for (i32 y = 0; y < image.height; ++y)
        for (i32 x = 0; x < image.width; ++x)
            At(image, x, y) = MakePixel(255, 0, u32(x), u32(y));
}

i32 XOf(CPixel p)
{
    return i32(PixelGreen(p));
}

i32 YOf(CPixel p)
{
    return i32(PixelBlue(p));
}

}

TEST(ImageConvert, GreyAndARGBConversions)
{
    CImage8 grey(3, 2);
    At(grey, 0, 0) = 0x80;
    At(grey, 1, 0) = 0;
    At(grey, 2, 1) = 255;
    CImage argb(3, 2);
    CImNav nav32(&argb);
    CImNav8 nav8(&grey);
    ASSERT_EQ(CopyGreyNavToARGB(&nav32, &nav8), eSuccess);
    EXPECT_EQ(At(argb, 0, 0), 0xFF808080u);
    EXPECT_EQ(At(argb, 1, 0), 0xFF000000u);
    EXPECT_EQ(At(argb, 2, 1), 0xFFFFFFFFu);

    // Grey is the truncated mean of the three colours: 255 / 3 = 85, (1 + 2 + 3) / 3 = 2 and (255
    // + 255 + 254) / 3 = 254 with the remainder dropped.
    At(argb, 0, 0) = 0x00FF0000; // alpha plays no part
    At(argb, 1, 0) = 0xFF010203;
    At(argb, 2, 1) = 0x12FFFFFE;
    ASSERT_EQ(CopyARGBNavToGrey(&nav8, &nav32), eSuccess);
    EXPECT_EQ(At(grey, 0, 0), 85);
    EXPECT_EQ(At(grey, 1, 0), 2);
    EXPECT_EQ(At(grey, 2, 1), 254);
}

TEST(ImageConvert, ArgumentChecksComeInOrder)
{
    // The grey image is one row shorter, so a call that gets as far as comparing sizes must fail.
    // That makes the one success below proof that an empty destination returns earlier.
    CImage argb(4, 4);
    CImage8 grey(4, 3);
    CImNav nav32(&argb);
    CImNav8 nav8(&grey);
    CIntRect none(0, 0, 0, 4);
    CImNav empty32(&argb, &none);
    CImage8 never;
    CImNav8 unlocked(&never);

    EXPECT_EQ(CopyGreyNavToARGB(nullptr, &nav8), eBadParameter);
    EXPECT_EQ(CopyGreyNavToARGB(&nav32, &unlocked), eBadParameter);
    EXPECT_EQ(CopyGreyNavToARGB(&empty32, &nav8), eSuccess); // empty before sizes
    EXPECT_EQ(CopyGreyNavToARGB(&nav32, &nav8), eBadParameter); // heights differ
    EXPECT_EQ(CopyARGBNavToGrey(&nav8, &nav32), eBadParameter);
    EXPECT_EQ(CopyARGBNavToGrey(&unlocked, &nav32), eBadParameter);
}

TEST(ImageTile, AnchorsPickTheStartColumnAndRow)
{
    struct Case {
        const char* name;
        bool eightBit;
        i32 anchor;
        i32 sw, sh, dw, dh;
        i32 x0, y0;
    };
    // x0 and y0 name the source pixel expected at destination (0, 0). For anchor 3 they come to 4
    // - 1 - 9 % 4 = 2 and 3 - 1 - 7 % 3 = 1. Anchor 4 gives different starts at the two depths for
    // the same sizes, (7, 3) against (2, 1), so the two expectations can't be merged.
    const Case cases[] = {
        { "anchor 0", false, 0, 3, 2, 7, 5, 0, 0 },
        { "anchor 1", false, 1, 4, 3, 8, 5, 3, 0 },
        { "anchor 2", false, 2, 4, 3, 8, 5, 0, 0 },
        { "anchor 3", true, 3, 4, 3, 9, 7, 2, 1 },
        { "anchor 4, 8-bit", true, 4, 10, 4, 25, 9, 7, 3 },
        { "anchor 4, 32-bit", false, 4, 10, 4, 25, 9, 2, 1 },
        { "anchor 4, 32-bit, smaller destination", false, 4, 10, 10, 3, 4, 2, 2 },
        { "source larger than destination", false, 1, 10, 3, 4, 2, 5, 0 },
    };
    for (const Case& c : cases) {
        // The source pixel at (x, y) holds x and y; the destination then
        // says where each of its pixels came from.
        if (c.eightBit) {
            CImage8 src(c.sw, c.sh), dst(c.dw, c.dh);
            // The column sits in the upper four bits and the row in the lower four, which holds
            // while the source is at most 16 by 16.
            for (i32 y = 0; y < c.sh; ++y)
                for (i32 x = 0; x < c.sw; ++x)
                    At(src, x, y) = u8(x * 16 + y);
            ASSERT_EQ(TileImage8(&dst, &src, c.anchor), eSuccess) << c.name;
            // With anchor 3, destination (3, 2) must hold column (2 + 3) % 4 = 1 and row (1 + 2) %
            // 3 = 0, the byte 16.
            for (i32 y = 0; y < c.dh; ++y)
                for (i32 x = 0; x < c.dw; ++x)
                    ASSERT_EQ(At(dst, x, y), u8(((c.x0 + x) % c.sw) * 16 + (c.y0 + y) % c.sh)) << c.name << " " << x << "," << y;
        } else {
            CImage src(c.sw, c.sh), dst(c.dw, c.dh);
            FillCoordinates(src);
            ASSERT_EQ(TileImage(&dst, &src, c.anchor), eSuccess) << c.name;
            for (i32 y = 0; y < c.dh; ++y)
                for (i32 x = 0; x < c.dw; ++x) {
                    ASSERT_EQ(XOf(At(dst, x, y)), (c.x0 + x) % c.sw) << c.name << " " << x << "," << y;
                    ASSERT_EQ(YOf(At(dst, x, y)), (c.y0 + y) % c.sh) << c.name << " " << x << "," << y;
                }
        }
    }
}

TEST(ImageTile, RefusesWhatItCannotTile)
{
    CImage src(3, 3), dst(5, 5), empty(0, 3), never;
    CImNav s(&src), d(&dst), e(&empty), u(&never);
    EXPECT_EQ(TileNav(&d, &s, 5), eBadParameter);
    EXPECT_EQ(TileNav(&d, &s, -1), eBadParameter);
    EXPECT_EQ(TileNav(&d, &e, 0), eBadParameter); // nothing to repeat
    // An empty destination is a success because there is nothing to fill, while the empty source
    // above is an error.
    EXPECT_EQ(TileNav(&e, &s, 0), eSuccess);
    EXPECT_EQ(TileNav(&d, &u, 0), eBadParameter);
    // The image-level call reports an image without pixels as eOutOfMemory, where TileNav reports
    // a navigator over the same image as eBadParameter.
    EXPECT_EQ(TileImage(&dst, &never, 0), eOutOfMemory);
    EXPECT_EQ(TileImage(&never, &src, 0), eOutOfMemory);
}

TEST(ImageCopy, CopyNavHandlesOverlapOnOneImage)
{
    struct Case {
        const char* name;
        CIntRect from, to;
    };
    // The rectangles are all 10 by 10 and overlap, and the shifts call for different copying
    // orders. Two rows lower, a top-down copy would overwrite source row 4 with row 2 before
    // reading it. One pixel right, a left-to-right copy would smear the first column along the
    // row.
    const Case cases[] = {
        { "destination two rows lower", { 2, 2, 12, 12 }, { 2, 4, 12, 14 } },
        { "same rows, one pixel right", { 2, 2, 12, 12 }, { 3, 2, 13, 12 } },
        { "same rows, one pixel left", { 3, 2, 13, 12 }, { 2, 2, 12, 12 } },
        { "destination higher", { 1, 5, 11, 15 }, { 3, 1, 13, 11 } },
        { "lower and left", { 4, 1, 14, 11 }, { 0, 3, 10, 13 } },
    };
    for (const Case& c : cases) {
        // A new image for each case, since the copy destroys part of the coordinate pattern.
        CImage image(16, 16);
        FillCoordinates(image);
        CImNav from(&image, &c.from), to(&image, &c.to);
        ASSERT_EQ(CopyNav(&to, &from), eSuccess) << c.name;
        for (i32 y = 0; y < 10; ++y)
            for (i32 x = 0; x < 10; ++x) {
                CPixel p = At(image, c.to.left + x, c.to.top + y);
                ASSERT_EQ(XOf(p), c.from.left + x) << c.name << " " << x << "," << y;
                ASSERT_EQ(YOf(p), c.from.top + y) << c.name << " " << x << "," << y;
            }
    }
}

TEST(ImageCopy, RowCopiesCheckSizesDepthsAndCompression)
{
    CImage a(10, 10), b(10, 10);
    CImage8 grey(40, 10);
    CImNav na(&a), nb(&b);
    CImNav8 ng(&grey);
    CImNavBase base32(&a), base8(&grey);
    // A 40-byte grey row and a 10-pixel row have the same byte length, but
    // not the same meaning: refused rather than copied.
    EXPECT_EQ(CopyNavRows(&base8, &base32), eBadParameter);
    EXPECT_EQ(CopyNav(&base8, &base32), eBadParameter);
    EXPECT_EQ(CopyNavRows(&na, &nb), eSuccess);
    EXPECT_EQ(CopyNavRows(nullptr, &nb), eBadParameter);

    // Two valid navigators of equal depth and height, but 5 against 4 pixels wide: a row copy
    // doesn't clip to the smaller one.
    CIntRect r1(0, 0, 5, 5), r2(0, 0, 4, 5);
    CImNav small(&a, &r1), smaller(&b, &r2);
    EXPECT_EQ(CopyNavRows(&small, &smaller), eBadParameter);

    // Same image, destination higher: the row copy refuses a compressed image.
    CImage flat(30, 30);
    CIntRect hi(0, 0, 30, 10), lo(0, 10, 30, 20);
    CImNav up(&flat, &hi), down(&flat, &lo);
    // Compressing under locked navigators frees their pixels; the copy must
    // refuse on the flag alone, before touching any row.
    ASSERT_EQ(flat.Compress(), eSuccess);
    // Compress can succeed and still leave an image plain. Without this check the copy might be
    // refused for some other reason, or not at all.
    ASSERT_EQ(flat.IsCompressed(), 1u);
    EXPECT_EQ(CopyNav(&up, &down), eBadParameter);
}

TEST(ImageCopy, CopyImageCopiesTheCommonCorner)
{
    struct Case {
        const char* name;
        i32 sw, sh, dw, dh;
        bool compressSource, compressDestination;
    };
    // In the 100 by 50 into 60 by 80 cases the common corner is 60 by 50, so the lowest 30
    // destination rows must keep their fill. The compressed source is the reverse: 50 by 60 is
    // shared and the right 30 columns stay.
    const Case cases[] = {
        { "plain", 100, 50, 60, 80, false, false },
        { "compressed destination", 100, 50, 60, 80, false, true },
        { "compressed source", 50, 100, 80, 60, true, false },
        { "both compressed", 40, 40, 40, 40, true, true },
    };
    for (const Case& c : cases) {
        CImage src(c.sw, c.sh), dst(c.dw, c.dh);
        FillBands(src, 8);
        // The temporary navigator is destroyed at the end of this statement, so none is left on
        // the image when it is compressed below.
        CImNav(&dst).Fill(0xFF0000FF);
        std::vector<CPixel> original = PixelsOf(src);
        if (c.compressSource) {
            // Run coding can change the colour of fully clear pixels, so the reference is taken
            // after one round trip. The second Compress puts the source back into the form this
            // case is about.
            ASSERT_EQ(src.Compress(), eSuccess);
            ASSERT_EQ(src.IsCompressed(), 1u) << c.name;
            ASSERT_EQ(src.Decompress(), eSuccess);
            original = PixelsOf(src); // transparent runs as the copy holds them
            ASSERT_EQ(src.Compress(), eSuccess);
        }
        if (c.compressDestination) {
            ASSERT_EQ(dst.Compress(), eSuccess);
            ASSERT_EQ(dst.IsCompressed(), 1u) << c.name;
        }
        ASSERT_EQ(CopyImage(&dst, &src), eSuccess) << c.name;
        // The destination keeps the form it had before the copy, whatever the form of the source.
        EXPECT_EQ(dst.IsCompressed(), c.compressDestination ? 1u : 0u) << c.name;
        ASSERT_EQ(dst.Decompress(), eSuccess);
        for (i32 y = 0; y < c.dh; ++y)
            for (i32 x = 0; x < c.dw; ++x) {
                // The reference is indexed by the source width: in the plain case (59, 49) is
                // original[4959], while (0, 50) lies below the source and must still be the fill
                // colour.
                CPixel want = (x < c.sw && y < c.sh) ? original[y * c.sw + x] : 0xFF0000FF;
                CPixel got = At(dst, x, y);
                // A compressed destination is coded again, and a clear run may then take one
                // colour for all its pixels, so alpha is the part that can be compared.
                if (PixelAlpha(want) == 0 && c.compressDestination)
                    ASSERT_EQ(PixelAlpha(got), 0u) << c.name << " " << x << "," << y;
                else
                    ASSERT_EQ(got, want) << c.name << " " << x << "," << y;
            }
    }
}

TEST(ImageCopy, CopyImageRefusesMixedDepths)
{
    // Rows of 10, 40 and 20 pixels at 32, 8 and 16 bits all take 40 bytes, so a check on row
    // length alone would let these through.
    CImage argb(10, 10);
    CImage8 grey(40, 10);
    CImage16 wide(20, 10);
    EXPECT_EQ(CopyImage(&argb, &grey), eBadParameter);
    EXPECT_EQ(CopyImage(&grey, &argb), eBadParameter);
    EXPECT_EQ(CopyImage(&wide, &argb), eBadParameter);
    EXPECT_EQ(CopyImage(nullptr, &argb), eBadParameter);
    CImage8 grey2(20, 20);
    FillNoise(grey, 4);
    ASSERT_EQ(CopyImage(&grey2, &grey), eSuccess);
    // 40 by 10 into 20 by 20 shares 20 by 10: (19, 9) is the last pixel copied, and row 15 keeps
    // its initial zero.
    EXPECT_EQ(At(grey2, 19, 9), At(grey, 19, 9));
    EXPECT_EQ(At(grey2, 5, 15), 0);
    CImage never;
    EXPECT_EQ(CopyImage(&never, &argb), eOutOfMemory);
}

TEST(ImageCopy, DecompressToNavChecksDepthAndExtent)
{
    CImage image(30, 30);
    FillBands(image, 2);
    ASSERT_EQ(image.Compress(), eSuccess);
    ASSERT_EQ(image.IsCompressed(), 1u);
    CImage big(40, 40), same(30, 30);
    // 120 grey pixels make a row as long in bytes as 30 pixels of 32 bits, leaving depth as the
    // reason for the refusal.
    CImage8 grey(120, 30);
    CImNavBase bigNav(&big), greyNav(&grey), sameNav(&same);
    EXPECT_EQ(DecompressToNav(&bigNav, &image), eBadParameter); // would read past the image
    EXPECT_EQ(DecompressToNav(&greyNav, &image), eBadParameter); // would write bytes as pixels
    EXPECT_EQ(DecompressToNav(&sameNav, &image), eSuccess);
    CImage plain(30, 30);
    EXPECT_EQ(DecompressToNav(&sameNav, &plain), eBadParameter);
    CImage16 sixteen(30, 30);
    CImNavBase sixteenNav(&sixteen);
    EXPECT_EQ(DecompressToNav(&sixteenNav, &sixteen), eSuccess); // no run-length form at this depth
    CImage never;
    EXPECT_EQ(DecompressToNav(&sameNav, &never), eBadParameter);
}

TEST(ImageScroll, RollsPixelsWithWrapAround)
{
    struct Case {
        i32 w, h;
        CIntPoint offset;
    };
    // Offsets cover both signs, more than a full turn, exact turns and INT32_MIN, whose negation
    // doesn't fit in 32 bits.
    const Case cases[] = {
        { 4, 1, { 1, 0 } }, { 4, 1, { -1, 0 } }, { 4, 3, { 0, 1 } }, { 7, 5, { 3, 0 } }, { 7, 5, { 5, 0 } },
        { 7, 6, { 2, -4 } }, { 7, 6, { -9, 3 } }, { 5, 8, { 0, 6 } }, { 6, 9, { 4, 3 } }, { 6, 9, { INT32_MIN, INT32_MIN } },
        { 6, 9, { 6, 9 } }, { 6, 9, { 0, 0 } },
    };
    for (const Case& c : cases) {
        CImage image(c.w, c.h);
        FillCoordinates(image);
        CImNav nav(&image);
        ASSERT_EQ(ScrollNavWrap(&nav, &c.offset), eSuccess);
        for (i32 y = 0; y < c.h; ++y)
            for (i32 x = 0; x < c.w; ++x) {
                // The remainder of a negative number is negative in C++, hence the added width and
                // second modulo. For width 4 and offset 1, x = 0 gives -1, then 3: the last column
                // wraps to the front. The 64-bit type keeps x - INT32_MIN from overflowing.
                i64 sx = ((i64(x) - c.offset.x) % c.w + c.w) % c.w;
                i64 sy = ((i64(y) - c.offset.y) % c.h + c.h) % c.h;
                CPixel p = At(image, x, y);
                ASSERT_EQ(XOf(p), sx) << c.w << "x" << c.h << " by " << c.offset.x << "," << c.offset.y;
                ASSERT_EQ(YOf(p), sy) << c.w << "x" << c.h << " by " << c.offset.x << "," << c.offset.y;
            }
    }
}

TEST(ImageScroll, WholeTurnsAllocateNothingAndFailuresLeavePixels)
{
    CImage8 image(8, 4);
    FillNoise(image, 6);
    std::vector<u8> before = PixelsOf(image);
    CImNavBase nav(&image);
    {
        // The hooks live in this block alone, so the vectors built before and after it are neither
        // counted nor made to fail.
        CountingHooks hooks;
        CIntPoint whole(8, 4), none(0, 0);
        EXPECT_EQ(ScrollNavWrap(&nav, &whole), eSuccess);
        EXPECT_EQ(ScrollNavWrap(&nav, &none), eSuccess);
        EXPECT_EQ(hooks.allocations, 0);
        // From here an allocation fails at once. Both a diagonal and a purely horizontal scroll
        // need memory, and the comparison after the block shows that they ask for it before moving
        // a pixel.
        hooks.failAfter = 0;
        CIntPoint by(1, 1), across(3, 0);
        EXPECT_EQ(ScrollNavWrap(&nav, &by), eOutOfMemory);
        EXPECT_EQ(ScrollNavWrap(&nav, &across), eOutOfMemory);
    }
    EXPECT_EQ(PixelsOf(image), before);
    CIntPoint one(1, 0);
    EXPECT_EQ(ScrollNavWrap(nullptr, &one), eBadParameter);
    EXPECT_EQ(ScrollNavWrap(&nav, nullptr), eBadParameter);
}
