#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CRLE.h"
#include "Vorlik/Imaging/Pixels/LerpPixelPremultiplied.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"
#include "Vorlik/Imaging/Resources/vCImageList.h"
#include "Vorlik/Widgets/Shapes/CRoRectWidget.h"

namespace {

// The widget's drawing as plain pixels, rendered into a transparent image
// through the destination-alpha blend, which hands every pixel through.
std::vector<CPixel> Drawn(CRoRectWidget& widget, i32 w, i32 h)
{
    widget.rect = CIntRect(0, 0, w, h);
    EXPECT_EQ(widget.Rebuild(1, 0), eSuccess);
    CImage target(w, h);
    target.Clear();
    CWidgetBlendAlphaScope scope;
    EXPECT_EQ(widget.Render(CIntRect(0, 0, w, h), &target, 255), eSuccess);
    std::vector<CPixel> out;
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x)
            out.push_back(target.PixelRow(y)[x]);
    return out;
}

// cairo's coverage of the same shape: corners of radius R + 1/2 about the
// centre of pixel (R, R), so that a pixel R from it lies half a pixel inside.
std::vector<u32> CairoAlpha(i32 w, i32 h, double R, u32 corners)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(surface);
    const double r = R + 0.5;
    auto corner = [&](u32 flag, double cx, double cy, double a0, double x, double y) {
        if (corners & flag)
            cairo_arc(cr, cx, cy, r, a0, a0 + M_PI / 2);
        else
            cairo_line_to(cr, x, y);
    };
    corner(eRoRectTopLeft, r, r, M_PI, 0, 0);
    corner(eRoRectTopRight, w - r, r, 3 * M_PI / 2, w, 0);
    corner(eRoRectBottomRight, w - r, h - r, 0, w, h);
    corner(eRoRectBottomLeft, r, h - r, M_PI / 2, 0, h);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_fill(cr);
    cairo_surface_flush(surface);
    std::vector<u32> out;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x)
            out.push_back(data[y * stride + x]);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

}

TEST(RoRectWidget, CornersFollowCairosArcs)
{
    struct Case {
        i32 w, h;
        f32 radius;
        u32 corners;
    };
    const Case cases[] = { { 100, 60, 20.0f, 15 }, { 64, 48, 7.5f, 15 }, { 50, 50, 12.0f, 5 }, { 33, 80, 3.0f, 10 } };
    for (const Case& c : cases) {
        CRoRectWidget widget;
        widget.colour = 0xFF3366CC;
        widget.radius = c.radius;
        widget.cornerFlags = c.corners;
        std::vector<CPixel> ours = Drawn(widget, c.w, c.h);
        std::vector<u32> theirs = CairoAlpha(c.w, c.h, c.radius, c.corners);
        for (size_t i = 0; i < ours.size(); ++i) {
            const i32 x = i32(i % size_t(c.w));
            const i32 y = i32(i / size_t(c.w));
            const u32 a = PixelAlpha(ours[i]);
            // Off the one-pixel ring both are whole: solid or clear.
            if (a == 255 || a == 0) {
                EXPECT_NEAR(double(a), double(theirs[i]), 64.0) << x << "," << y << " r " << c.radius;
                if (theirs[i] == 255 || theirs[i] == 0) {
                    EXPECT_EQ(a, theirs[i]) << x << "," << y << " r " << c.radius;
                }
            } else {
                EXPECT_NEAR(double(a), double(theirs[i]), 64.0) << x << "," << y << " r " << c.radius;
            }
            if (a != 0) {
                EXPECT_EQ(ours[i] & kPixelColourMask, 0x3366CCu);
            }
        }
    }
}

TEST(RoRectWidget, DefaultsCutTheCornersAndCodeTheImage)
{
    CRoRectWidget widget;
    std::vector<CPixel> px = Drawn(widget, 100, 60);
    ASSERT_NE(widget.GetImage(), nullptr);
    EXPECT_TRUE(widget.GetImage()->IsCompressed());
    const i32 centres[4][2] = { { 20, 20 }, { 79, 20 }, { 20, 39 }, { 79, 39 } };
    for (const auto& centre : centres) {
        for (i32 y = 0; y < 60; ++y) {
            for (i32 x = 0; x < 100; ++x) {
                // Only the quarter of the corner square toward its edges.
                const bool outX = centre[0] < 50 ? x <= centre[0] : x >= centre[0];
                const bool outY = centre[1] < 30 ? y <= centre[1] : y >= centre[1];
                if (!outX || !outY)
                    continue;
                const double d = std::hypot(x - centre[0], y - centre[1]);
                const CPixel p = px[size_t(y * 100 + x)];
                if (d > 21.0)
                    EXPECT_EQ(p, 0u) << x << "," << y;
                else if (d <= 20.0)
                    EXPECT_EQ(p, 0xFFFFFFFFu) << x << "," << y;
                else
                    EXPECT_LT(PixelAlpha(p), 255u) << x << "," << y;
            }
        }
    }
}

TEST(RoRectWidget, FractionalBorderMixesItsInnerEdge)
{
    const CPixel F = 0xFF2080C0;
    const CPixel C = 0xFFE0E020;
    CRoRectWidget widget;
    widget.colour = F;
    widget.borderColour = C;
    widget.borderWidth = 2.5f;
    widget.radius = 0.0f;
    std::vector<CPixel> px = Drawn(widget, 40, 30);
    EXPECT_FALSE(widget.GetImage()->IsCompressed());
    const CPixel edge = LerpPixelPremultiplied(F, C, 128);
    const CPixel crossing = LerpPixelPremultiplied(edge, C, 128);
    for (i32 y = 0; y < 30; ++y) {
        for (i32 x = 0; x < 40; ++x) {
            CPixel want = F;
            const bool edgeRow = (y == 2 || y == 27) && x >= 2 && x <= 37;
            const bool edgeCol = (x == 2 || x == 37) && y >= 2 && y <= 27;
            if (y <= 1 || y >= 28 || x <= 1 || x >= 38)
                want = C;
            else if (edgeRow && edgeCol)
                want = crossing;
            else if (edgeRow || edgeCol)
                want = edge;
            ASSERT_EQ(px[size_t(y * 40 + x)], want) << x << "," << y;
        }
    }
}

TEST(RoRectWidget, TopBarFillsTheCornersInsideTheBorder)
{
    CRoRectWidget widget;
    widget.colour = 0xFFFFFFFF;
    widget.borderColour = 0xFF000000;
    widget.borderWidth = 2.0f;
    widget.topBarHeight = 25.0f;
    widget.radius = 8.0f;
    std::vector<CPixel> px = Drawn(widget, 50, 40);
    for (i32 x = 3; x < 47; ++x)
        EXPECT_EQ(px[size_t(24 * 50 + x)], 0xFF000000u) << x;
    // Inside the border ring of the top-left corner, below the bar: fill.
    EXPECT_EQ(px[size_t(26 * 50 + 5)], 0xFFFFFFFFu);
    EXPECT_EQ(px[size_t(6 * 50 + 6)], 0xFF000000u);
}

TEST(RoRectWidget, WritesStayInsideWhateverTheSettings)
{
    // A border wider than the widget, a negative one, one far beyond any
    // row, a radius larger than half the widget: ASan watches every write,
    // and the test's time limit any walk over rows that do not exist.
    const f32 borders[] = { 50.0f, -3.0f, 0.5f, 1e17f, -1e17f };
    for (f32 b : borders) {
        CRoRectWidget widget;
        widget.borderWidth = b;
        widget.radius = 30.0f;
        widget.topBarHeight = 90.0f;
        std::vector<CPixel> px = Drawn(widget, 40, 3);
        EXPECT_EQ(px.size(), 120u);
        std::vector<CPixel> one = Drawn(widget, 1, 1);
        EXPECT_EQ(one.size(), 1u);
    }
}

TEST(RoRectWidget, OverlappingCornersScaleOncePerCorner)
{
    CRoRectWidget widget;
    widget.radius = 30.0f;
    std::vector<CPixel> px = Drawn(widget, 40, 40);
    // The middle of the top row lies in both top corners' squares, outside
    // both circles' reach: transparent.
    EXPECT_EQ(PixelAlpha(px[size_t(20)]), 0u);
    // The centre lies within both radii: untouched.
    EXPECT_EQ(px[size_t(20 * 40 + 20)], 0xFFFFFFFFu);
}

TEST(RoRectWidget, PicturesAndListsFromOutsideKeepTheDrawing)
{
    CRoRectWidget widget;
    std::vector<CPixel> before = Drawn(widget, 30, 30);
    CImage* own = widget.GetImage();
    // Called through the image widget, as any holder of one would.
    CImWidget& asImageWidget = widget;
    CImage outside(30, 30);
    EXPECT_EQ(asImageWidget.SetImage(&outside, 1, 0), eSuccess);
    vCImageList list(0);
    ASSERT_EQ(list.images.Add(&outside), eSuccess);
    EXPECT_EQ(asImageWidget.SetImageList(&list), eSuccess);
    EXPECT_EQ(asImageWidget.SetImageIndex(0, 1, 0), eSuccess);
    EXPECT_EQ(asImageWidget.NextImage(1, 0), eSuccess);
    EXPECT_EQ(widget.GetImage(), own);
    EXPECT_EQ(widget.GetImageList(), nullptr);
    EXPECT_EQ(Drawn(widget, 30, 30), before);
}
