/*
 * Checks how images of several depths allocate, size and release their pixels, and how navigators
 * lock a clipped view of them. Creating an image settles the buffer and the row length; a
 * navigator then locks it and offers a pointer, a clip and positions relative to that clip.
 * Counting hooks watch the allocations or make them fail, which tells a refused size from a lack
 * of memory. An image created with no area still locks, while one that never got pixels does not.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav16.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage16.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Images/CImageBase.h"
#include "Vorlik/Imaging/Images/ImageCopy.h"
#include "support/CountingHooks.h"

namespace {

// A plain image of any depth, as the painting document's 80-bit cell tiles are.
class CDepthImage : public CImageBase {
public:
    explicit CDepthImage(i32 bits, u32 aligned = 0)
        : CImageBase(aligned)
    {
        // Create sizes the buffer from this field, so it must be set before the first call.
        bitsPerPixel = bits;
    }
};

}

TEST(ImageBase, CreateSizesTheBufferForEachDepth)
{
    struct Case {
        i32 bits;
        i32 w, h;
        size_t bytes;
    };
    // Rows have no padding here: 7 × 3 pixels of 10 bytes make 210 bytes. The 0 × 0 case must
    // still get a pointer and count as having pixels.
    const Case cases[] = {
        { 32, 7, 3, 84 },
        { 8, 7, 3, 21 },
        { 16, 7, 3, 42 },
        { 80, 7, 3, 210 },
        { 32, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        CountingHooks hooks;
        CDepthImage image(c.bits);
        ASSERT_EQ(image.Create(c.w, c.h), eSuccess) << c.bits;
        EXPECT_EQ(hooks.lastSize, c.bytes) << c.bits;
        EXPECT_EQ(image.hasPixels, 1u);
        EXPECT_EQ(image.bytesPerPixel, c.bits / 8);
        ASSERT_NE(image.pixels, nullptr);
        for (size_t i = 0; i < c.bytes; ++i)
            ASSERT_EQ(image.pixels[i], 0) << i;
        void* first = nullptr;
        ASSERT_EQ(image.Lock(&first), eSuccess);
        EXPECT_EQ(first, image.pixels);
        EXPECT_EQ(image.rowBytes, c.w * (c.bits / 8));
        EXPECT_EQ(image.rowPixels, c.w);
        image.Unlock();
    }
}

TEST(ImageBase, SizesThatWouldWrapAreRefusedBeforeAllocating)
{
    struct Case {
        i32 bits;
        i32 w, h;
        eResult expected;
    };
    // In 32 bits the second case would shrink too: 0x40000001 × 4 wraps to 4, a tiny buffer for a
    // huge row. Sizes too large report out of memory, negative ones a bad parameter.
    const Case cases[] = {
        { 32, 65536, 65536, eOutOfMemory }, // 2^34 bytes: 0 in 32-bit arithmetic
        { 32, 0x40000001, 4, eOutOfMemory }, // one row wider than any offset
        { 80, 0x7FFFFFFF, 0x7FFFFFFF, eOutOfMemory },
        { 8, -1, 10, eBadParameter },
        { 16, 10, INT32_MIN, eBadParameter },
    };
    for (const Case& c : cases) {
        CountingHooks hooks;
        CDepthImage image(c.bits);
        EXPECT_EQ(image.Create(c.w, c.h), c.expected) << c.w << "x" << c.h;
        EXPECT_EQ(image.CreateAligned(c.w, c.h), c.expected) << c.w << "x" << c.h;
        // Covers both calls above: neither may allocate before it refuses.
        EXPECT_EQ(hooks.allocations, 0);
        EXPECT_EQ(image.hasPixels, 0u);
        EXPECT_EQ(image.pixels, nullptr);
        CImNavBase nav(&image);
        EXPECT_EQ(nav.locked, 0u);
    }
}

// A failed allocation leaves an empty image, 0 × 0, whichever call sized
// it: sizing it to that size once memory is back allocates, rather than
// finding the size already there and answering 0 over no pixels (so a
// painting whose display could not be had once is not short of memory for
// ever after).
TEST(ImageBase, FailedAllocationLeavesTheImageEmpty)
{
    using Size = eResult (CImageBase::*)(i32, i32);
    for (Size size : { Size(&CImageBase::Create), Size(&CImageBase::SetSize), Size(&CImageBase::SetSizeUncleared) }) {
        // Starts with pixels, so the failed call must also give up the old 4 × 4 size rather than
        // keep it.
        CImage8 image(4, 4);
        {
            CountingHooks hooks;
            hooks.failAfter = 0;
            EXPECT_EQ((image.*size)(8, 8), eOutOfMemory);
        }
        EXPECT_EQ(image.hasPixels, 0u);
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.height, 0);
        // Starts as a real address, so a Lock that fails without clearing it shows up.
        void* first = &image;
        EXPECT_EQ(image.Lock(&first), eGenericFailure);
        EXPECT_EQ(first, nullptr);
        ASSERT_EQ(image.SetSize(8, 8), eSuccess);
        EXPECT_NE(image.pixels, nullptr);
        EXPECT_EQ(image.Lock(&first), eSuccess);
        EXPECT_NE(first, nullptr);
        image.Unlock();
    }
}

TEST(ImageBase, AlignedRowsArePaddedToFourBytes)
{
    struct Case {
        i32 bits;
        i32 w;
        i32 rowBytes;
    };
    // Rows round up to a multiple of four: 3 pixels of 10 bytes take 30 and become 32, while 12
    // stays 12.
    const Case cases[] = { { 8, 5, 8 }, { 8, 8, 8 }, { 16, 3, 8 }, { 80, 3, 32 }, { 32, 3, 12 } };
    for (const Case& c : cases) {
        CountingHooks hooks;
        CDepthImage image(c.bits);
        ASSERT_EQ(image.CreateAligned(c.w, 3), eSuccess);
        EXPECT_EQ(hooks.lastSize, size_t(c.rowBytes) * 3);
        EXPECT_EQ(image.rowAligned, 1u);
        CImNavBase nav(&image);
        ASSERT_TRUE(nav.locked);
        EXPECT_EQ(nav.rowBytes, c.rowBytes) << c.bits << " " << c.w;
        // This can exceed the width, as 5 one-byte pixels give 8, and it drops a remainder, as 32
        // / 10 gives 3. Only rowBytes is an exact step between rows at each depth.
        EXPECT_EQ(nav.rowPixels, c.rowBytes / (c.bits / 8));
        // Padding bytes are zeroed as well.
        for (i32 i = 0; i < c.rowBytes * 3; ++i)
            ASSERT_EQ(image.pixels[i], 0) << i;
        nav.Release();
        // A later plain creation forgets the alignment.
        ASSERT_EQ(image.Create(c.w, 3), eSuccess);
        EXPECT_EQ(image.rowAligned, 0u);
    }
}

TEST(ImageBase, SetSizeClearsInPlaceOrRecreates)
{
    CImage8 image(10, 10);
    u8* buffer = image.pixels;
    memset(buffer, 0x5A, 100);
    // Asking for the same size again reuses the buffer, so pointers to it stay good but its
    // contents are zeroed.
    ASSERT_EQ(image.SetSize(10, 10), eSuccess);
    EXPECT_EQ(image.pixels, buffer);
    for (i32 i = 0; i < 100; ++i)
        ASSERT_EQ(buffer[i], 0);

    ASSERT_EQ(image.SetSizeTo(CIntPoint(12, 3)), eSuccess);
    EXPECT_EQ(image.width, 12);
    EXPECT_EQ(image.height, 3);
    ASSERT_NE(image.pixels, nullptr);

    image.Free();
    // Asking for the size held before Free succeeds without allocating, so success alone does not
    // promise pixels. After a failed allocation the size is 0 × 0 instead, and the next SetSize
    // does allocate.
    EXPECT_EQ(image.SetSize(12, 3), eSuccess);
    EXPECT_EQ(image.hasPixels, 0u);
    EXPECT_EQ(image.pixels, nullptr);
}

TEST(ImageBase, EightyBitPixelsAreAddressedInTenByteSteps)
{
    CDepthImage tile(80);
    ASSERT_EQ(tile.Create(128, 128), eSuccess);
    CIntRect rect(3, 2, 10, 9);
    CImNavBase nav(&tile, &rect);
    ASSERT_TRUE(nav.locked);
    EXPECT_EQ(nav.bytesPerPixel, 10);
    EXPECT_EQ(nav.rowBytes, 1280);
    // 2 × 1280 + 3 × 10 = 2590 bytes in. PixelAt counts from the clip's corner, so (1, 1) there is
    // (4, 3) in the image, at byte 3880.
    EXPECT_EQ(nav.pixels, tile.pixels + 2 * 1280 + 3 * 10);
    EXPECT_EQ(nav.PixelAt(1, 1), tile.pixels + 3 * 1280 + 4 * 10);
    // The typed navigators refuse a depth that is not theirs.
    CImNav nav32(&tile);
    CImNav8 nav8(&tile);
    EXPECT_FALSE(nav32.locked);
    EXPECT_FALSE(nav8.locked);
}

TEST(ImageBase, EightyBitImagesCopyAndScrollWholeCells)
{
    CDepthImage a(80), b(80);
    ASSERT_EQ(a.Create(5, 4), eSuccess);
    ASSERT_EQ(b.Create(3, 6), eSuccess);
    // The 200 bytes are numbered 0 to 199: no value repeats, so a misplaced byte is seen.
    for (i32 i = 0; i < 5 * 4 * 10; ++i)
        a.pixels[i] = u8(i);
    // Only the shared 3 × 4 cells are copied; rows 4 and 5 of the target keep their zeros.
    ASSERT_EQ(CopyImage(&b, &a), eSuccess);
    for (i32 y = 0; y < 6; ++y)
        for (i32 x = 0; x < 3; ++x)
            for (i32 k = 0; k < 10; ++k)
                ASSERT_EQ(b.pixels[(y * 3 + x) * 10 + k], y < 4 ? u8((y * 5 + x) * 10 + k) : 0) << x << "," << y;

    CImNavBase nav(&a);
    CIntPoint by(2, 1);
    ASSERT_EQ(ScrollNavWrap(&nav, &by), eSuccess);
    for (i32 y = 0; y < 4; ++y)
        for (i32 x = 0; x < 5; ++x) {
            // Moving by (2, 1) means reading from 2 to the left and 1 up, and adding 3 does that
            // modulo 5 and 4 without going negative. Cell (0, 0) comes from (3, 3), whose last
            // byte is 18 × 10 + 9 = 189.
            const i32 sx = (x + 3) % 5, sy = (y + 3) % 4;
            ASSERT_EQ(a.pixels[(y * 5 + x) * 10 + 9], u8((sy * 5 + sx) * 10 + 9)) << x << "," << y;
        }
}

TEST(ImageNavigator, ClipsRectanglesToTheImage)
{
    struct Case {
        const char* name;
        CIntRect rect;
        CIntPoint offset;
        CIntRect clip;
    };
    // The offset moves the rectangle before it is clipped. One that misses the image becomes all
    // zeros, but one whose top only touches the bottom edge keeps its place with no height. In the
    // extreme case INT32_MAX + 50 does not fit in 32 bits, and the result must still be the whole
    // image.
    const Case cases[] = {
        { "overhanging top-left", { -5, -5, 5, 5 }, { 0, 0 }, { 0, 0, 5, 5 } },
        { "overhanging bottom-right", { 90, 95, 120, 130 }, { 0, 0 }, { 90, 95, 100, 100 } },
        { "wholly to the right", { 150, 10, 160, 20 }, { 0, 0 }, { 0, 0, 0, 0 } },
        { "wholly below", { 10, 100, 20, 120 }, { 0, 0 }, { 10, 100, 20, 100 } },
        { "moved by the offset", { 0, 0, 5, 5 }, { 10, 20 }, { 10, 20, 15, 25 } },
        { "offset pushing off the image", { 0, 0, 5, 5 }, { -10, 0 }, { 0, 0, 0, 0 } },
        { "extreme edges", { INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX }, { 50, 50 }, { 0, 0, 100, 100 } },
        { "inverted", { 40, 40, 30, 30 }, { 0, 0 }, { 0, 0, 0, 0 } },
    };
    CImage8 image(100, 100);
    for (i32 y = 0; y < 100; ++y)
        for (i32 x = 0; x < 100; ++x)
            image.pixels[y * 100 + x] = u8(x + y);
    for (const Case& c : cases) {
        image.offsetX = c.offset.x;
        image.offsetY = c.offset.y;
        CImNav8 nav(&image, &c.rect);
        // An empty clip still locks; its width or height is what says that there is nothing to
        // visit.
        ASSERT_TRUE(nav.locked) << c.name;
        EXPECT_EQ(nav.clip, c.clip) << c.name;
        EXPECT_EQ(nav.width, c.clip.Width()) << c.name;
        EXPECT_EQ(nav.height, c.clip.Height()) << c.name;
        EXPECT_EQ(nav.pixels, image.pixels + c.clip.top * 100 + c.clip.left) << c.name;
        EXPECT_EQ(nav.lockRect, &nav.clip);
    }
}

TEST(ImageNavigator, WholeImageAndUnlockedStates)
{
    CImage16 image(6, 4);
    EXPECT_EQ(image.type, MakeOSType('i', 'm', 'a', 'g'));
    EXPECT_EQ(image.pooled, 0u);
    image.offsetX = 3; // ignored without a rectangle
    CImNav16 nav(&image);
    ASSERT_TRUE(nav.locked);
    EXPECT_EQ(nav.lockRect, nullptr);
    EXPECT_EQ(nav.clip, CIntRect(0, 0, 6, 4));
    // The row step is in 16-bit units: 6 pixels, or 12 bytes, further on.
    EXPECT_EQ(nav.Row16(1), reinterpret_cast<u16*>(image.pixels) + 6);
    nav.Release();
    EXPECT_FALSE(nav.locked);
    EXPECT_EQ(nav.width, 0);

    CImage8 never;
    void* first = &never;
    EXPECT_EQ(never.Lock(&first), eGenericFailure);
    EXPECT_EQ(first, nullptr);
    CImNav8 none(&never);
    EXPECT_FALSE(none.locked);
    EXPECT_EQ(none.width, 0);
    CImNav8 null(nullptr);
    EXPECT_FALSE(null.locked);

    CImage8 empty(0, 0);
    EXPECT_EQ(empty.hasPixels, 1u);
    CImNav8 zero(&empty);
    EXPECT_TRUE(zero.locked);
    EXPECT_EQ(zero.width, 0);
    EXPECT_EQ(zero.height, 0);

    CImNav16 wrongDepth(&empty);
    EXPECT_FALSE(wrongDepth.locked);
}

TEST(ImageNavigator, Fill8CoversOnlyTheClip)
{
    CImage8 image(6, 5);
    CIntRect rect(1, 1, 4, 3);
    CImNav8 nav(&image, &rect);
    nav.Fill(7);
    // Columns 1 to 3 of rows 1 and 2 are filled. The extra comparisons keep the right and bottom
    // edges out, whatever Contains says of them.
    for (i32 y = 0; y < 5; ++y)
        for (i32 x = 0; x < 6; ++x)
            EXPECT_EQ(image.pixels[y * 6 + x], rect.Contains({ x, y }) && x < 4 && y < 3 ? 7 : 0) << x << "," << y;
}
