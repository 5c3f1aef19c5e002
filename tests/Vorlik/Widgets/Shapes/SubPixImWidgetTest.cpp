/*
 * Moves a picture to fractional positions and checks the image the widget resamples for it. The
 * widget's rectangle starts at the whole pixel at or below the position, and the fraction left
 * over shifts the picture inside an image one pixel wider and taller than the picture. A picture
 * given to SetImage becomes the source that later moves resample; without a source, moves leave
 * the image as it is. The fixture keeps the widget in a root, so that redraw requests can be
 * observed too.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/widgets/TestRootWidget.h"
#include "Vorlik/Widgets/Shapes/CSubPixImWidget.h"

namespace {

struct SubPixFixture : ::testing::Test {
    TestRootWidget root { 100, 60 };
    CSubPixImWidget* widget { new CSubPixImWidget };

    void SetUp() override
    {
        widget->visible = 1;
        ASSERT_EQ(root.AddChild(widget, 0), eSuccess);
    }

    // An opaque picture of distinct pixels, handed over as the source.
    CImage* Source(i32 w, i32 h)
    {
        CImage* picture = new CImage(w, h);
        // Products above 255 run into the next channel up, but the alpha stays 0xFF because its
        // bits are already set: x = 15 gives a red term of 352, or 0x160, whose top bit falls on
        // the alpha.
        for (i32 y = 0; y < h; ++y)
            for (i32 x = 0; x < w; ++x)
                picture->PixelRow(y)[x] = 0xFF000000u | u32(x * 23 + 7) << 16 | u32(y * 29 + 3) << 8 | u32((x ^ y) * 9);
        return picture;
    }
    // The coordinates are those of the widget's image, not of the root, and they are not checked
    // against its size.
    CPixel At(i32 x, i32 y) const { return widget->GetImage()->PixelRow(y)[x]; }
};

}

TEST_F(SubPixFixture, IsOnePixelLargerThanAsked)
{
    ASSERT_EQ(widget->SetSize(20, 8, 0), eSuccess);
    EXPECT_EQ(widget->GetWidth(), 21);
    EXPECT_EQ(widget->GetHeight(), 9);
    ASSERT_NE(widget->GetImage(), nullptr);
    EXPECT_EQ(widget->GetImage()->width, 21);
    EXPECT_EQ(widget->GetImage()->height, 9);
}

TEST_F(SubPixFixture, WholePositionCopiesAndClearsTheExtraColumnAndRow)
{
    CImage* picture = Source(12, 7);
    ASSERT_EQ(widget->SetImage(picture, 1, 0), eSuccess);
    ASSERT_EQ(widget->SetFloatX(3.0f, 0), eSuccess);
    // The 12 by 7 picture gives a 13 by 8 rectangle, starting at the position asked for.
    EXPECT_EQ(widget->rect, CIntRect(3, 0, 16, 8));
    for (i32 y = 0; y < 8; ++y) {
        for (i32 x = 0; x < 13; ++x) {
            // With no fraction, nothing reaches the extra column 12 and row 7. They hold white
            // with zero alpha, not zero in every channel.
            const CPixel want = (x == 12 || y == 7) ? 0x00FFFFFFu : picture->PixelRow(y)[x];
            ASSERT_EQ(At(x, y), want) << x << "," << y;
        }
    }
}

TEST_F(SubPixFixture, HalfPixelShiftMatchesPillowsBilinearTransform)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    CImage* picture = Source(16, 10);
    ASSERT_EQ(widget->SetImage(picture, 1, 0), eSuccess);
    TempFolder temp;
    {
        std::ofstream out(temp.Path("in.raw"), std::ios::binary);
        // Rows are written as raw 4-byte pixels in memory order and read back in the same way, so
        // the comparison needs no channel conversion.
        for (i32 y = 0; y < 10; ++y)
            out.write(reinterpret_cast<const char*>(picture->PixelRow(y)), 16 * 4);
    }
    const f32 shifts[][2] = { { 3.5f, 2.0f }, { 3.5f, 2.5f }, { 7.25f, 1.75f } };
    for (const auto& s : shifts) {
        ASSERT_EQ(widget->SetFloatPosition(s[0], s[1], 0), eSuccess);
        // The cast truncates, which equals the floor only because these positions are positive.
        EXPECT_EQ(widget->rect.left, i32(s[0]));
        int status = -1;
        const f32 dx = s[0] - i32(s[0]);
        const f32 dy = s[1] - i32(s[1]);
        RunPythonScript(std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Widgets/Shapes/pillow_shift.py",
            { "16", "10", std::to_string(dx), std::to_string(dy), temp.Path("in.raw"), temp.Path("out.raw") },
            &status);
        ASSERT_EQ(status, 0);
        std::ifstream in(temp.Path("out.raw"), std::ios::binary);
        for (i32 y = 0; y < 11; ++y) {
            for (i32 x = 0; x < 17; ++x) {
                CPixel theirs = 0;
                // Read before the skip below, so that the stream moves on for every one of the 17
                // by 11 pixels and stays in step with x and y.
                in.read(reinterpret_cast<char*>(&theirs), 4);
                // Inside: every pixel whose four neighbours lie in the source.
                if (x < 1 || y < 1 || x > 15 || y > 9 || (dy == 0.0f && y > 9))
                    continue;
                // One step of difference per channel is allowed for rounding.
                for (u32 c = 0; c < 4; ++c)
                    ASSERT_NEAR(double(PixelChannel(At(x, y), c)), double(PixelChannel(theirs, c)), 1.0)
                        << s[0] << "," << s[1] << " at " << x << "," << y << " channel " << c;
            }
        }
    }
}

TEST_F(SubPixFixture, TransparentNeighboursLendNoColour)
{
    CImage* picture = new CImage(2, 1);
    picture->PixelRow(0)[0] = 0x00000000;
    picture->PixelRow(0)[1] = 0xFFFF0000;
    ASSERT_EQ(widget->SetImage(picture, 1, 0), eSuccess);
    // At a fraction of one half, image column 1 takes equal parts of source columns 0 and 1.
    ASSERT_EQ(widget->SetFloatPosition(0.5f, 0.0f, 0), eSuccess);
    // Between the clear pixel and the red one: red at half alpha, not a
    // darkened red.
    EXPECT_EQ(At(1, 0) & kPixelColourMask, 0xFF0000u);
    EXPECT_NEAR(double(PixelAlpha(At(1, 0))), 128.0, 1.0);
}

TEST_F(SubPixFixture, NegativePositionsFloorTheWholePixel)
{
    CImage* picture = Source(6, 4);
    ASSERT_EQ(widget->SetImage(picture, 1, 0), eSuccess);
    ASSERT_EQ(widget->SetFloatX(-2.25f, 0), eSuccess);
    // The floor of -2.25 is -3, where truncation would give -2. The fraction is then 0.75, or 192
    // in 256ths.
    EXPECT_EQ(widget->rect.left, -3);
    EXPECT_EQ(CSubPixImWidget::Fraction(-2.25f), 192u);
    // The picture lies at -3 + 0.75, so the image's column 0 holds a
    // quarter of the source's column 0 beside the clear space left of it:
    // that colour at a quarter of its alpha.
    EXPECT_EQ(At(0, 1) & kPixelColourMask, picture->PixelRow(1)[0] & kPixelColourMask);
    EXPECT_NEAR(double(PixelAlpha(At(0, 1))), 64.0, 1.0);
}

TEST_F(SubPixFixture, FloatMovesRedrawEvenWithinOnePixel)
{
    CImage* picture = Source(8, 8);
    ASSERT_EQ(widget->SetImage(picture, 1, 0), eSuccess);
    ASSERT_EQ(widget->SetFloatX(5.0f, 0), eSuccess);
    const CPixel before = At(4, 4);
    // Cleared after the first placement, so that what the region holds later comes from the
    // half-pixel move.
    root.dirty.Clear();
    root.renderOnBlit = 0;
    ASSERT_EQ(widget->MoveFloatBy(0.5f, 0.0f, 0), eSuccess);
    // The move from 5 to 5.5 keeps the same rectangle, so a redraw cannot depend on the rectangle
    // changing; the pixel differs because it now mixes two source columns.
    EXPECT_EQ(widget->rect.left, 5);
    EXPECT_EQ(widget->GetWidth(), 9);
    EXPECT_NE(At(4, 4), before);
    EXPECT_FALSE(root.dirty.IsEmpty());
    EXPECT_GE(root.blitCount, 1);
}

TEST_F(SubPixFixture, KeepsAPooledSourceAndTheImageWithoutOne)
{
    CImage pooled(4, 4);
    pooled.pooled = 1;
    {
        // The inner widget is destroyed at the end of this block while the picture lives on the
        // stack, so it must not delete a source marked as pooled.
        CSubPixImWidget alone;
        ASSERT_EQ(alone.SetImage(&pooled, 0, 0), eSuccess);
    }
    EXPECT_EQ(pooled.width, 4);
    ASSERT_EQ(widget->SetSize(5, 5, 0), eSuccess);
    // The pixel is drawn straight into the image with no source set. The move to a fractional
    // position must then leave it neither shifted nor blended.
    widget->GetImage()->PixelRow(2)[2] = 0xFF123456;
    ASSERT_EQ(widget->SetFloatPosition(2.5f, 1.5f, 0), eSuccess);
    EXPECT_EQ(At(2, 2), 0xFF123456u);
}

// With the image widget's image flag set, a picture is scaled to the
// widget's size and the given one let go; the thumb's picture made through
// the image widget's blend survives moves without a source.
TEST_F(SubPixFixture, ImageFlagScalesThePictureToTheWidget)
{
    ASSERT_EQ(widget->SetSize(9, 5, 0), eSuccess);
    ASSERT_EQ(widget->UpdateLayout(0), eSuccess);
    widget->SetImageFlag(1);
    CImage* picture = Source(40, 24);
    ASSERT_EQ(widget->SetImage(picture, 0, 0), eSuccess);
    ASSERT_NE(widget->source, nullptr);
    // Only the addresses are compared: the given picture has been let go, so it must not be read
    // after SetImage.
    EXPECT_NE(widget->source, picture);
    // The new source has the widget's real size, 10 by 6, and not the 9 by 5 passed to SetSize.
    EXPECT_EQ(widget->source->width, 10);
    EXPECT_EQ(widget->source->height, 6);
}

TEST_F(SubPixFixture, BlendedPictureSurvivesMovesWithoutASource)
{
    ASSERT_EQ(widget->SetSize(4, 3, 0), eSuccess);
    ASSERT_EQ(widget->UpdateLayout(0), eSuccess);
    // 5 by 4 is the widget's size after SetSize(4, 3). Both pictures hold one same opaque colour,
    // so the half-and-half blend gives that colour again, and a resampling that drew in clear
    // space at the edges would show as a lower alpha.
    CImage a(5, 4);
    CImage b(5, 4);
    for (i32 y = 0; y < 4; ++y) {
        std::fill(a.PixelRow(y), a.PixelRow(y) + 5, 0xFF102030u);
        std::fill(b.PixelRow(y), b.PixelRow(y) + 5, 0xFF102030u);
    }
    CImWidget& asImageWidget = *widget;
    ASSERT_EQ(asImageWidget.SetBlendedImage(&a, &b, 0.5f, 0, 0), eSuccess);
    ASSERT_EQ(widget->SetFloatX(7.25f, 0), eSuccess);
    ASSERT_EQ(widget->UpdateLayout(0), eSuccess);
    for (i32 y = 0; y < 4; ++y)
        for (i32 x = 0; x < 5; ++x)
            ASSERT_EQ(At(x, y), 0xFF102030u) << x << "," << y;
}
