#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Kinds/support/KindsFixture.h"
#include "support/widgets/TestRootWidget.h"
#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Kinds/CRotaterWidget.h"
#include "Vorlik/Widgets/Kinds/CStaticWidget.h"

using namespace kinds_test;

namespace {

// A smooth opaque picture: bilinear sampling of it differs little between
// implementations that round differently.
CImage* Smooth(i32 w, i32 h)
{
    CImage* image = new CImage(w, h);
    for (i32 y = 0; y < h; ++y) {
        for (i32 x = 0; x < w; ++x) {
            u32 r = u32(128 + 120 * std::sin(x * 0.21));
            u32 g = u32(128 + 120 * std::cos(y * 0.17));
            u32 b = u32((x * 3 + y * 2) & 0xFF);
            image->PixelRow(y)[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    return image;
}

CRotaterWidget* Rotater(CWidget* parent, i32 w, i32 h)
{
    CRotaterWidget* widget = new CRotaterWidget;
    widget->visible = 1;
    widget->axisX.size = f32(w);
    widget->axisY.size = f32(h);
    EXPECT_EQ(parent->AddChild(widget, 0), eSuccess);
    return widget;
}

u32 Channel(CPixel p, int shift)
{
    return (p >> shift) & 0xFF;
}

class RotaterOracle : public ResourceFixture {
};

}

// The turned picture equals Pillow's bilinear affine transform of the
// source under the same mapping, inside the area where every sample has
// all four neighbours in the source.
TEST_F(RotaterOracle, MatchesPillowsAffineTransform)
{
    SKIP_IF_MISSING(MissingPython({ "PIL.Image" }));
    const i32 sw = 60, sh = 40, dw = 60, dh = 40;
    for (f32 angle : { 0.5235988f, 0.0f, -1.1f }) {
        TestRootWidget root(100, 100);
        CRotaterWidget* widget = Rotater(&root, dw, dh);
        CImage* source = Smooth(sw, sh);
        std::string raw(8 + size_t(sw * sh * 4), '\0');
        uint32_t size[2] = { uint32_t(sw), uint32_t(sh) };
        memcpy(raw.data(), size, 8);
        for (i32 y = 0; y < sh; ++y) {
            for (i32 x = 0; x < sw; ++x) {
                CPixel p = source->PixelRow(y)[x];
                unsigned char rgba[4] = { u8(p >> 16), u8(p >> 8), u8(p), u8(p >> 24) };
                memcpy(raw.data() + 8 + (y * sw + x) * 4, rgba, 4);
            }
        }
        WriteFileText(m_temp.Path("source.raw"), raw);
        ASSERT_EQ(widget->SetSourceImage(source, 0), eSuccess);
        widget->angle = angle;
        widget->needsRedraw = 1;
        ASSERT_EQ(widget->UpdateImage(), eSuccess);

        // Output pixel x shows the source at (sw / 2 - 0.5) + cs (x - cx)
        // - sn (y - cy), and so on, with sn = sin(-angle); Pillow puts pixel
        // centres at + 0.5 on both sides.
        double step = double(sw) / dw;
        double sn = std::sin(-double(angle)), cs = std::cos(-double(angle));
        double cx = dw * 0.5, cy = dh * 0.5;
        double a = cs * step, b = -sn * step, c = sw * 0.5 - cs * step * (0.5 + cx) + sn * step * (0.5 + cy);
        double d = sn * step, e = cs * step, f = sh * 0.5 - sn * step * (0.5 + cx) - cs * step * (0.5 + cy);
        int status = -1;
        RunPythonScript(KindsSupport("pillow_affine.py"),
            { m_temp.Path("source.raw"), m_temp.Path("turned.raw"), std::to_string(dw), std::to_string(dh),
                std::to_string(a), std::to_string(b), std::to_string(c), std::to_string(d), std::to_string(e),
                std::to_string(f) },
            &status);
        ASSERT_EQ(status, 0);
        std::string turned = ReadFileText(m_temp.Path("turned.raw"));
        ASSERT_EQ(turned.size(), 8 + size_t(dw * dh * 4));
        int worst = 0;
        int compared = 0;
        for (i32 y = 0; y < dh; ++y) {
            for (i32 x = 0; x < dw; ++x) {
                double u = a * (x + 0.5) + b * (y + 0.5) + c - 0.5;
                double v = d * (x + 0.5) + e * (y + 0.5) + f - 0.5;
                if (u < 0.05 || v < 0.05 || u > sw - 1.05 || v > sh - 1.05)
                    continue;
                ++compared;
                CPixel ours = widget->GetImage()->PixelRow(y)[x];
                const unsigned char* theirs = reinterpret_cast<const unsigned char*>(turned.data()) + 8 + (y * dw + x) * 4;
                int diffs[4] = { int(Channel(ours, 16)) - theirs[0], int(Channel(ours, 8)) - theirs[1],
                    int(Channel(ours, 0)) - theirs[2], int(Channel(ours, 24)) - theirs[3] };
                for (int diff : diffs)
                    worst = std::max(worst, std::abs(diff));
            }
        }
        EXPECT_GT(compared, dw * dh / 3) << angle;
        EXPECT_LE(worst, 2) << "angle " << angle;
    }
}

TEST(RotaterWidget, AQuarterTurnPutsTheTopEdgeOnTheRight)
{
    TestRootWidget root(40, 40);
    CRotaterWidget* widget = Rotater(&root, 20, 20);
    CImage* source = new CImage(20, 20);
    CImNav(source).Fill(0xFF0000FF);
    for (i32 x = 0; x < 20; ++x)
        source->PixelRow(0)[x] = 0xFFFF0000;
    ASSERT_EQ(widget->SetSourceImage(source, 0), eSuccess);
    widget->angle = 1.5707964f;
    widget->needsRedraw = 1;
    root.InvalidateRect(CIntRect(0, 0, 40, 40), 1);
    const CImage& shown = *widget->GetImage();
    // The red row lands on the last column, shared by half with the blue
    // row beside it, as every sample lies half a pixel off.
    for (i32 y = 3; y < 17; ++y) {
        EXPECT_NEAR(double(Channel(shown.PixelRow(y)[19], 16)), 127.5, 2.0) << y;
        EXPECT_LT(Channel(shown.PixelRow(y)[18], 16), 10u) << y;
        EXPECT_LT(Channel(shown.PixelRow(y)[0], 16), 10u) << y;
        EXPECT_LT(Channel(shown.PixelRow(0)[y], 16), 10u) << y;
    }
    EXPECT_EQ(widget->needsRedraw, 0u);
}

// Without a turn the picture moves by half a pixel: each destination pixel
// is the mean of two source pixels, and the left and top edges are half
// transparent.
TEST(RotaterWidget, NoTurnShiftsByHalfAPixel)
{
    TestRootWidget root(40, 40);
    CRotaterWidget* widget = Rotater(&root, 16, 16);
    CImage* source = new CImage(16, 16);
    for (i32 y = 0; y < 16; ++y) {
        for (i32 x = 0; x < 16; ++x)
            source->PixelRow(y)[x] = 0xFF000000u | u32(x * 16) << 16 | u32(y * 16);
    }
    ASSERT_EQ(widget->SetSourceImage(source, 0), eSuccess);
    ASSERT_EQ(widget->UpdateImage(), eSuccess);
    const CImage& shown = *widget->GetImage();
    EXPECT_NEAR(double(Channel(shown.PixelRow(5)[5], 16)), (4 * 16 + 5 * 16) / 2.0, 1.0);
    EXPECT_NEAR(double(Channel(shown.PixelRow(5)[5], 0)), (4 * 16 + 5 * 16) / 2.0, 1.0);
    EXPECT_NEAR(double(PixelAlpha(shown.PixelRow(5)[0])), 127.5, 1.0);
    EXPECT_NEAR(double(PixelAlpha(shown.PixelRow(0)[5])), 127.5, 1.0);
    EXPECT_EQ(PixelAlpha(shown.PixelRow(5)[5]), 255u);
}

// Shrunk below half size the picture is taken from the pyramid: a one-pixel
// checkerboard, whose every direct sample would alias, becomes an even grey.
TEST(RotaterWidget, SmallScalesSampleThePyramid)
{
    TestRootWidget root(100, 100);
    CRotaterWidget* widget = Rotater(&root, 45, 45);
    CImage* source = new CImage(100, 100);
    for (i32 y = 0; y < 100; ++y) {
        for (i32 x = 0; x < 100; ++x)
            source->PixelRow(y)[x] = (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
    }
    ASSERT_EQ(widget->SetSourceImage(source, 0), eSuccess);
    ASSERT_EQ(widget->UpdateImage(), eSuccess);
    const CImage& shown = *widget->GetImage();
    for (i32 y = 8; y < 37; ++y) {
        for (i32 x = 8; x < 37; ++x)
            ASSERT_NEAR(double(Channel(shown.PixelRow(y)[x], 8)), 127.5, 4.0) << x << "," << y;
    }
}

TEST(RotaterWidget, RedrawsOnlyWhenAsked)
{
    TestRootWidget root(40, 40);
    CRotaterWidget* widget = Rotater(&root, 30, 20);
    CImage* source = Smooth(30, 20);
    ASSERT_EQ(source->Compress(), eSuccess);
    ASSERT_EQ(widget->SetSourceImage(source, 0), eSuccess);
    EXPECT_FALSE(source->IsCompressed());
    EXPECT_GT(widget->pyramid.levelCount, 0);
    root.InvalidateRect(CIntRect(0, 0, 40, 40), 1);
    std::vector<CPixel> before(widget->GetImage()->PixelRow(0), widget->GetImage()->PixelRow(0) + 600);
    widget->angle = 0.7f;
    widget->Invalidate(1);
    std::vector<CPixel> same(widget->GetImage()->PixelRow(0), widget->GetImage()->PixelRow(0) + 600);
    EXPECT_EQ(before, same);
    widget->needsRedraw = 1;
    widget->Invalidate(1);
    std::vector<CPixel> after(widget->GetImage()->PixelRow(0), widget->GetImage()->PixelRow(0) + 600);
    EXPECT_NE(before, after);
    EXPECT_EQ(widget->SetSourceImage(nullptr, 0), eBadParameter);
}

// A turning widget given a shared image to show draws into a copy of its
// own, never into the shared one.
TEST(RotaterWidget, NeverDrawsIntoASharedImage)
{
    FakeAppServices app;
    TestRootWidget root(40, 40);
    CRotaterWidget* widget = Rotater(&root, 20, 20);
    CImage* shared = new CImage(20, 20);
    CImNav(shared).Fill(0xFF445566);
    ASSERT_EQ(app.pools[kImagePool].Add(shared), eSuccess);
    ASSERT_EQ(widget->SetImage(shared, 0, 0), eSuccess);
    ASSERT_EQ(widget->SetSourceImage(Smooth(20, 20), 0), eSuccess);
    root.InvalidateRect(CIntRect(0, 0, 40, 40), 1);
    EXPECT_NE(widget->GetImage(), shared);
    for (i32 y = 0; y < 20; ++y) {
        for (i32 x = 0; x < 20; ++x)
            ASSERT_EQ(shared->PixelRow(y)[x], 0xFF445566u);
    }
    EXPECT_EQ(widget->needsRedraw, 0u);
}

// ---- static widget ----

namespace {

CCoWidget* AddBox(TestRootWidget& root, u32 colour, i32 x, i32 y, i32 w, i32 h, i32 index)
{
    CCoWidget* box = new CCoWidget;
    box->visible = 1;
    box->colour = colour;
    box->axisX.position = x;
    box->axisY.position = y;
    box->axisX.size = w;
    box->axisY.size = h;
    EXPECT_EQ(root.AddChild(box, index), eSuccess);
    return box;
}

// A 20 × 10 static widget at (5, 6), in front of what the root holds.
CStaticWidget* AddStill(TestRootWidget& root)
{
    CStaticWidget* still = new CStaticWidget;
    still->visible = 1;
    still->axisX.position = 5;
    still->axisY.position = 6;
    still->axisX.size = 20;
    still->axisY.size = 10;
    EXPECT_EQ(root.AddChild(still, 0), eSuccess);
    still->colour = 0xFF00FFFF;
    return still;
}

}

TEST(StaticWidget, FreezesWhatLiesBehindIt)
{
    TestRootWidget root(40, 30, 0xFF000000);
    CCoWidget* back = AddBox(root, 0xFFC00000, 0, 0, 40, 30, 0);
    CStaticWidget* still = AddStill(root);
    ASSERT_FALSE(HasFailure());
    root.InvalidateRect(CIntRect(0, 0, 40, 30), 1);
    // Before its snapshot it draws nothing.
    EXPECT_EQ(root.WindowPixel(10, 10), 0xFFC00000u);

    ASSERT_EQ(still->Snapshot(), eSuccess);
    EXPECT_EQ(still->frozen, 1u);
    EXPECT_EQ(still->opaqueBlit, 1u);
    back->SetColour(0xFF00C000, 1);
    EXPECT_EQ(root.WindowPixel(10, 10), 0xFFC00000u);
    EXPECT_EQ(root.WindowPixel(24, 15), 0xFFC00000u);
    EXPECT_EQ(root.WindowPixel(25, 15), 0xFF00C000u);
    EXPECT_EQ(root.WindowPixel(4, 10), 0xFF00C000u);
    // What lies in front still draws.
    AddBox(root, 0xFF0000C0, 8, 8, 4, 4, 1);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(root.WindowPixel(9, 9), 0xFF0000C0u);
    CImage whole(40, 30);
    ASSERT_EQ(root.RenderWholeInto(whole), eSuccess);
    for (i32 y = 0; y < 30; ++y) {
        for (i32 x = 0; x < 40; ++x)
            ASSERT_EQ(root.WindowPixel(x, y), whole.PixelRow(y)[x]) << x << "," << y;
    }

    CStaticWidget alone;
    alone.visible = 1;
    alone.SetSize(10, 10, 0);
    EXPECT_EQ(alone.Snapshot(), eSuccess);
    EXPECT_EQ(alone.frozen, 0u);
    CImage target(10, 10);
    CImNav(&target).Fill(0xFF123456);
    ASSERT_EQ(alone.Render(CIntRect(0, 0, 10, 10), &target, 255), eSuccess);
    EXPECT_EQ(target.PixelRow(5)[5], 0xFF123456u);
}

// The frozen picture holds what lies behind the widget only, whether the
// widget is drawn last (the tree drawn straight into its image) or a widget
// lies in front of it (the tree drawn into a picture of its own first).
TEST(StaticWidget, TheFrozenPictureHoldsOnlyWhatLiesBehind)
{
    for (bool inFront : { false, true }) {
        SCOPED_TRACE(inFront ? "a widget in front" : "drawn last");
        TestRootWidget root(40, 30, 0xFF000000);
        AddBox(root, 0xFFC00000, 10, 0, 30, 30, 0);
        CStaticWidget* still = AddStill(root);
        if (inFront)
            AddBox(root, 0xFF0000C0, 12, 8, 4, 4, 0);
        ASSERT_FALSE(HasFailure());
        ASSERT_EQ(still->Snapshot(), eSuccess);
        ASSERT_EQ(still->frozen, 1u);
        CImage* picture = still->GetImage();
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(picture->width, 20);
        ASSERT_EQ(picture->height, 10);
        EXPECT_EQ(picture->offsetX, 0);
        EXPECT_EQ(picture->offsetY, 0);
        for (i32 y = 0; y < 10; ++y) {
            for (i32 x = 0; x < 20; ++x) {
                // Left of the back widget the root shows its own colour.
                const CPixel behind = x + 5 >= 10 ? 0xFFC00000u : 0xFF000000u;
                ASSERT_EQ(picture->PixelRow(y)[x], behind) << x << "," << y;
            }
        }
    }
}
