/*
 * Places a frame widget in a small root, renders the tree into a fresh image and compares pixels
 * with the expected fill, frame and background colours. SetUp makes the widget visible and adds it
 * to the root, Place moves it through the layout, and Shown and CheckAll read the result. Frame
 * rectangles are given in the widget's own coordinates, while the pixel checks use root
 * coordinates. The opacity test skips the root and calls Render on an image directly, because it
 * needs the alpha itself.
 */
#include <gtest/gtest.h>

#include "support/widgets/TestRootWidget.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"
#include "Vorlik/Widgets/Shapes/CFrameWidget.h"

namespace {

constexpr CPixel kBack = 0xFF102030;
constexpr CPixel kFill = 0xFF00FF00;
constexpr CPixel kFrame = 0xFFFF0000;

struct FrameFixture : ::testing::Test {
    TestRootWidget root { 60, 50, kBack };
    CFrameWidget* frame { new CFrameWidget };

    void SetUp() override
    {
        frame->visible = 1;
        frame->colour = kFill;
        frame->frameColour = kFrame;
        ASSERT_EQ(root.AddChild(frame, 0), eSuccess);
    }

    // Goes through UpdateLayout and not through rect, since the widget draws nothing until a size
    // change has reached it. A failed ASSERT here leaves only this helper, and the test goes on.
    void Place(i32 x, i32 y, i32 w, i32 h)
    {
        frame->axisX.position = f32(x);
        frame->axisY.position = f32(y);
        frame->axisX.size = f32(w);
        frame->axisY.size = f32(h);
        ASSERT_EQ(frame->UpdateLayout(0), eSuccess);
    }

    // What the whole tree shows at a root pixel, drawn afresh.
    CPixel Shown(i32 x, i32 y)
    {
        CImage image(60, 50);
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
        EXPECT_EQ(root.RenderWholeInto(image), eSuccess);
        return image.PixelRow(y)[x];
    }

    // Every pixel of the widget (placed at 5, 5) against the expectation.
    template<typename Expect>
    void CheckAll(Expect expect)
    {
        CImage image(60, 50);
        ASSERT_EQ(root.RenderWholeInto(image), eSuccess);
        for (i32 y = 0; y < 50; ++y)
            for (i32 x = 0; x < 60; ++x)
                ASSERT_EQ(image.PixelRow(y)[x], expect(x, y)) << x << "," << y;
    }
};

// The right and bottom edges are exclusive, so (5, 5, 45, 35) covers exactly 40 by 30 pixels.
bool Inside(i32 x, i32 y, i32 l, i32 t, i32 r, i32 b)
{
    return x >= l && x < r && y >= t && y < b;
}

}

TEST_F(FrameFixture, DrawsNothingBeforeItsFirstSizeChange)
{
    frame->rect = CIntRect(0, 0, 40, 30);
    CheckAll([](i32, i32) { return kBack; });
}

TEST_F(FrameFixture, FramedSquareThenRemovedGivesFillBack)
{
    Place(5, 5, 40, 30);
    CheckAll([](i32 x, i32 y) { return Inside(x, y, 5, 5, 45, 35) ? kFill : kBack; });
    // With the widget at 5, 5, the rectangle 10..20 shows at root pixels 15..25.
    ASSERT_EQ(frame->AddFrameRect(CIntRect(10, 10, 20, 20), 0), eSuccess);
    CheckAll([](i32 x, i32 y) {
        if (Inside(x, y, 15, 15, 25, 25))
            return kFrame;
        return Inside(x, y, 5, 5, 45, 35) ? kFill : kBack;
    });
    ASSERT_EQ(frame->RemoveFrameRect(CIntRect(10, 10, 20, 20), 0), eSuccess);
    CheckAll([](i32 x, i32 y) { return Inside(x, y, 5, 5, 45, 35) ? kFill : kBack; });
}

TEST_F(FrameFixture, ResizeDropsOrKeepsTheFrameByItsFlag)
{
    Place(5, 5, 40, 30);
    ASSERT_EQ(frame->AddFrameRect(CIntRect(10, 10, 20, 20), 0), eSuccess);
    Place(5, 5, 44, 34);
    EXPECT_EQ(Shown(20, 20), kFill);

    ASSERT_EQ(frame->AddFrameRect(CIntRect(10, 10, 20, 20), 0), eSuccess);
    // With the flag off the next size change keeps the rectangle, whereas the change to 44 by 34
    // above dropped it.
    frame->SetClearOnResize(0);
    Place(5, 5, 40, 30);
    CheckAll([](i32 x, i32 y) {
        if (Inside(x, y, 15, 15, 25, 25))
            return kFrame;
        return Inside(x, y, 5, 5, 45, 35) ? kFill : kBack;
    });
    ASSERT_EQ(frame->ClearFrameRects(0), eSuccess);
    EXPECT_EQ(Shown(20, 20), kFill);
}

TEST_F(FrameFixture, OpacityScalesBothAlphasAndOpaqueBlitForcesThem)
{
    Place(0, 0, 60, 50);
    ASSERT_EQ(frame->AddFrameRect(CIntRect(0, 0, 10, 10), 0), eSuccess);
    frame->colour = 0xFF000000;
    frame->frameColour = 0x80000000;
    // Rendered straight into a transparent image with the destination-alpha
    // blend, the alpha that arrives is the scaled one.
    CImage target(60, 50);
    target.Clear();
    frame->opacity = 128;
    {
        CWidgetBlendAlphaScope scope;
        ASSERT_EQ(frame->Render(CIntRect(0, 0, 60, 50), &target, 128), eSuccess);
    }
    // Opacity 128 scales by 129/256, rounded down: the fill's 255 becomes 128 and the frame's 0x80
    // becomes 64.
    EXPECT_EQ(PixelAlpha(target.PixelRow(20)[20]), 255u * 129 / 256);
    EXPECT_EQ(PixelAlpha(target.PixelRow(5)[5]), 0x80u * 129 / 256);

    // Now neither the opacity nor the frame colour's 0x80 may show: both regions must arrive with
    // alpha 0xFF, this time without the destination-alpha scope.
    frame->SetOpaqueBlit(1);
    target.Clear();
    ASSERT_EQ(frame->Render(CIntRect(0, 0, 60, 50), &target, 128), eSuccess);
    EXPECT_EQ(target.PixelRow(5)[5], 0xFF000000u);
    EXPECT_EQ(target.PixelRow(20)[20], 0xFF000000u);
}

TEST_F(FrameFixture, TranslucentFrameBlendsOverWhatLiesBehind)
{
    Place(0, 0, 60, 50);
    frame->colour = 0x00000000;
    frame->frameColour = 0x80FFFFFF;
    ASSERT_EQ(frame->AddFrameRect(CIntRect(0, 0, 10, 10), 0), eSuccess);
    CPixel shown = Shown(3, 3);
    // Half of white over the dark background: each channel near the middle.
    EXPECT_NEAR(double(PixelRed(shown)), 0x10 + (255 - 0x10) * 128.0 / 255, 2.0);
    EXPECT_NEAR(double(PixelBlue(shown)), 0x30 + (255 - 0x30) * 128.0 / 255, 2.0);
    EXPECT_EQ(Shown(30, 30), kBack);
}
