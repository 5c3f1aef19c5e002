#include <gtest/gtest.h>

#include <climits>

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Images/CRLE.h"
#include "Vorlik/Imaging/Images/CRLE8.h"
#include "support/ImageFixtures.h"

// The cursor and the run writer behave alike at both depths; each case runs
// on the 32-bit and the 8-bit coder.

namespace {

template<typename TRle>
struct Depth;

template<>
struct Depth<CRLE> {
    using Image = CImage;
    using Nav = CImNav;
    static CPixel Value(u32 v) { return 0xFF000000u | v; }
};

template<>
struct Depth<CRLE8> {
    using Image = CImage8;
    using Nav = CImNav8;
    static u8 Value(u32 v) { return u8(v); }
};

template<typename TRle>
class RLEDepths : public testing::Test {
protected:
    using Image = typename Depth<TRle>::Image;

    // Runs of six on the left three quarters, every pixel different on the
    // right, so the run form has repeats and literals on every row.
    static void FillRuns(Image& image)
    {
        for (i32 y = 0; y < image.height; ++y)
            for (i32 x = 0; x < image.width; ++x)
                At(image, x, y) = Depth<TRle>::Value(x < image.width * 3 / 4 ? u32(x / 6 * 37 + y) : u32(x * 91 + y * 7));
    }

    static void FillNoisy(Image& image)
    {
        TestRandom random(3);
        for (i32 y = 0; y < image.height; ++y)
            for (i32 x = 0; x < image.width; ++x)
                At(image, x, y) = Depth<TRle>::Value(random.Next());
    }
};

using Coders = testing::Types<CRLE, CRLE8>;
TYPED_TEST_SUITE(RLEDepths, Coders);

TYPED_TEST(RLEDepths, CursorBringsOutsidePositionsOntoTheEdge)
{
    using Image = typename Depth<TypeParam>::Image;
    constexpr i32 W = 30, H = 12;
    struct Case {
        u32 x;
        i32 y;
        i32 expectX, expectY;
    };
    const Case cases[] = {
        { 5, 4, 5, 4 },
        { W, 4, W - 1, 4 },
        { UINT32_MAX, 2, W - 1, 2 },
        { 7, -1, 7, 0 },
        { 7, INT32_MIN, 7, 0 },
        { 0, H, 0, H - 1 },
        { UINT32_MAX, INT32_MAX, W - 1, H - 1 },
    };
    for (bool runs : { true, false }) {
        Image image(W, H);
        if (runs)
            this->FillRuns(image);
        else
            this->FillNoisy(image);
        TypeParam rle;
        ASSERT_EQ(rle.Encode(image), eSuccess);
        ASSERT_EQ(rle.encoded != 0, runs);
        for (const Case& c : cases) {
            rle.SetCursor(c.x, c.y);
            ASSERT_EQ(rle.ReadNext(), At(image, c.expectX, c.expectY)) << runs << " " << c.x << "," << c.y;
        }
    }
    // Nothing coded yet: the cursor stays where it was.
    TypeParam empty;
    empty.SetCursor(0, 0);
    EXPECT_EQ(empty.pos, nullptr);
}

TYPED_TEST(RLEDepths, RunWriterNeedsTheEstimateLessItsSpareElement)
{
    using Image = typename Depth<TypeParam>::Image;
    using Nav = typename Depth<TypeParam>::Nav;
    Image image(40, 16);
    this->FillRuns(image);
    const i32 estimate = TypeParam::Estimate(image);
    ASSERT_LT(estimate, 40 * 16);
    Nav nav(&image);

    TypeParam exact;
    ASSERT_TRUE(exact.SetSize(estimate - 1, true));
    ASSERT_EQ(exact.EncodeRuns(nav), eSuccess);
    EXPECT_EQ(exact.encoded, 1u);

    TypeParam shortOne;
    ASSERT_TRUE(shortOne.SetSize(estimate - 2, true));
    EXPECT_EQ(shortOne.EncodeRuns(nav), eBadParameter);
    EXPECT_EQ(shortOne.encoded, 0u);

    // The runs written into the exact block are the ones Encode makes.
    TypeParam coded;
    ASSERT_EQ(coded.Encode(image), eSuccess);
    ASSERT_EQ(coded.count, estimate);
    for (i32 i = 0; i < estimate - 1; ++i)
        ASSERT_EQ(exact.data[i], coded.data[i]) << i;

    Image never;
    Nav unlocked(&never);
    EXPECT_EQ(exact.EncodeRuns(unlocked), eBadParameter);
}

}
