/*
 * Drives the slide, wipe and noise dissolve effects through a transition widget and reads back the
 * pixels they leave. Make attaches one patterned snapshot and the effect, SetProgress draws a
 * frame, and the tests compare the widget's image and its lastDirty rectangle with worked-out
 * values. Frames of one widget build on each other, since lastDirty carries the drawn area from
 * one call to the next.
 */
#include <gtest/gtest.h>

#include "Transitions/TransitionFixture.h"
#include "Vorlik/Imaging/Images/CImage16.h"
#include "Vorlik/Widgets/Transitions/TransitionEffects.h"

namespace {

struct FurtherFixture : ::testing::Test {
    TestRootWidget root { 100, 80 };
    CTransitionWidget* widget { nullptr };
    CImage picture { 40, 30 };

    // A slot of 0 fills the from side and any other value the to side; the opposite side stays
    // empty unless a test sets it. The snapshot is a copy, so picture remains the untouched
    // reference.
    void Make(i32 w, i32 h, TransitionEffectProc effect, u32 slot, CIntPoint offset = CIntPoint(7, 5))
    {
        widget = AddTransition(&root, 0, 0, w, h);
        FillPattern(picture, 21);
        (slot ? widget->toSnapshot : widget->fromSnapshot) = CopyOf(picture);
        (slot ? widget->toOffset : widget->fromOffset) = offset;
        widget->effect = effect;
    }
    void Mark(CPixel marker)
    {
        CImage* image = widget->GetImage();
        for (i32 y = 0; y < image->height; ++y)
            std::fill(image->PixelRow(y), image->PixelRow(y) + image->width, marker);
    }
    CPixel At(i32 x, i32 y) const { return widget->GetImage()->PixelRow(y)[x]; }
    // Readable only after a SetProgress call has made the noise map. Coordinates are those of the
    // picture, without the snapshot's offset.
    u16 Noise(i32 x, i32 y) const { return reinterpret_cast<u16*>(widget->noise->pixels)[y * widget->noise->width + x]; }
};

}

TEST_F(FurtherFixture, SlideAtRestCopiesAndBelowThreePixelsDrawsNothing)
{
    Make(60, 50, TransitionSlide, 0);
    ASSERT_EQ(widget->SetProgress(0.0f, 0), eSuccess);
    EXPECT_EQ(widget->lastDirty, CIntRect(7, 5, 47, 35));
    for (i32 y = 0; y < 30; ++y)
        for (i32 x = 0; x < 40; ++x)
            ASSERT_EQ(At(x + 7, y + 5), picture.PixelRow(y)[x]) << x << "," << y;
    // Half size about the same centre; 7.5 rounds away from zero.
    ASSERT_EQ(widget->SetProgress(0.5f, 0), eSuccess);
    // The centre is (7 + 20, 5 + 15) = (27, 20). Half extents are 10 and 7.5, the latter taken as
    // 8, which gives 17 to 37 across and 12 to 28 down.
    EXPECT_EQ(widget->lastDirty, CIntRect(17, 12, 37, 28));
    EXPECT_EQ(PixelAlpha(At(10, 8)), 0u);
    // 40 × 0.06 and 30 × 0.06 round to two pixels each way.
    Mark(0x33333333);
    // Clearing lastDirty leaves no earlier area to wipe, so any marker pixel that changes was
    // drawn by this frame. The tiny rectangle is still recorded although nothing is painted.
    widget->lastDirty = CIntRect();
    ASSERT_EQ(widget->SetProgress(0.94f, 0), eSuccess);
    EXPECT_EQ(widget->lastDirty, CIntRect(26, 19, 28, 21));
    for (i32 y = 0; y < 50; ++y)
        for (i32 x = 0; x < 60; ++x)
            ASSERT_EQ(At(x, y), 0x33333333u);
}

TEST_F(FurtherFixture, SlideOfTwoSnapshotsMovesThemApart)
{
    Make(80, 60, TransitionSlide, 0, CIntPoint(20, 15));
    CImage second(40, 30);
    FillPattern(second, 90);
    widget->toSnapshot = CopyOf(second);
    widget->toOffset = CIntPoint(20, 15);
    ASSERT_EQ(widget->SetProgress(1.0f, 0), eSuccess);
    for (i32 y = 0; y < 30; ++y)
        for (i32 x = 0; x < 40; ++x)
            ASSERT_EQ(At(x + 20, y + 15), second.PixelRow(y)[x]);
    ASSERT_EQ(widget->SetProgress(0.5f, 0), eSuccess);
    // Both at half size, 10 pixels either side of the common centre.
    EXPECT_EQ(widget->lastDirty, CIntRect(20, 22, 60, 38));
}

TEST_F(FurtherFixture, WipeShowsTheWholePictureAtStartAndOnlyTheEdgeAtTheEnd)
{
    Make(60, 50, TransitionWipe, 1);
    ASSERT_EQ(widget->SetProgress(0.0f, 0), eSuccess);
    for (i32 y = 0; y < 30; ++y)
        for (i32 x = 0; x < 40; ++x)
            ASSERT_EQ(At(x + 7, y + 5), picture.PixelRow(y)[x]) << x << "," << y;
    ASSERT_EQ(widget->SetProgress(1.0f, 0), eSuccess);
    // Copied now because the next SetProgress replaces lastDirty. Pixels still visible at the end
    // must lie inside this rectangle and number fewer than 120 of the picture's 1200.
    const CIntRect edge = widget->lastDirty;
    int shown = 0;
    for (i32 y = 5; y < 35; ++y) {
        for (i32 x = 7; x < 47; ++x) {
            if (PixelAlpha(At(x, y)) == 0)
                continue;
            ++shown;
            EXPECT_TRUE(x >= edge.left && x < edge.right && y >= edge.top && y < edge.bottom) << x << "," << y;
        }
    }
    EXPECT_LT(shown, 40 * 30 / 10);
    // Half way, the edge runs down across every row, one pixel beyond at
    // the top and bottom: the default angle sweeps across the columns, and
    // the picture is partly shown.
    ASSERT_EQ(widget->SetProgress(0.5f, 0), eSuccess);
    EXPECT_EQ(widget->lastDirty.top, 4);
    EXPECT_EQ(widget->lastDirty.bottom, 35);
    EXPECT_GT(widget->lastDirty.Width(), 2);
    EXPECT_LT(widget->lastDirty.Width(), 40);
    // Two pixels of one row, near the left and right sides, must differ in alpha, as the edge lies
    // between them.
    EXPECT_NE(PixelAlpha(At(8, 20)), PixelAlpha(At(45, 20)));
}

TEST_F(FurtherFixture, NoiseDissolveBurnsBelowItsThreshold)
{
    Make(60, 50, TransitionNoiseDissolve, 0);
    widget->colour = 0xFFFF0000;
    ASSERT_EQ(widget->SetProgress(0.0f, 0), eSuccess);
    int partial = 0;
    for (i32 y = 0; y < 30; ++y) {
        for (i32 x = 0; x < 40; ++x) {
            const u16 n = Noise(x, y);
            const CPixel got = At(x + 7, y + 5);
            // At progress 0, noise of 12256 or more must leave the pixel exactly as it was, and
            // noise below 8160 must already have made it less than opaque. Values in between are
            // in transition and are not checked.
            if (n >= 8160 + 4096) {
                ASSERT_EQ(got, picture.PixelRow(y)[x]) << x << "," << y;
            }
            if (n < 8160) {
                ASSERT_LT(PixelAlpha(got), 255u) << x << "," << y;
                ++partial;
            }
        }
    }
    // Guards against a map with no low values, for which the check above would never have run.
    EXPECT_GT(partial, 0);
    ASSERT_EQ(widget->SetProgress(1.0f, 0), eSuccess);
    for (i32 y = 5; y < 35; ++y)
        for (i32 x = 7; x < 47; ++x)
            ASSERT_LE(PixelAlpha(At(x, y)), 1u);
}

TEST_F(FurtherFixture, NoiseDissolveOfAFlatMapIsZero)
{
    // A one-pixel picture gives a map of a single sample, whose lowest and highest values
    // coincide. That sample must come out as 0.
    Make(1, 1, TransitionNoiseDissolve, 0, CIntPoint(0, 0));
    ASSERT_EQ(widget->SetProgress(0.3f, 0), eSuccess);
    ASSERT_NE(widget->noise, nullptr);
    EXPECT_EQ(Noise(0, 0), 0);
}
