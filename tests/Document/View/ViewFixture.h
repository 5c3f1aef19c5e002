#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "support/document/RecordingBackbone.h"
#include "support/widgets/TestRootWidget.h"
#include "Vorlik/Imaging/Images/CImage.h"

// A widget placed in `owner` at (x, y), w × h, shown.
inline CWidget* PlaceWidget(CWidget* owner, i32 x, i32 y, i32 w, i32 h)
{
    CWidget* widget = new CWidget;
    widget->visible = 1;
    widget->axisX.position = f32(x);
    widget->axisY.position = f32(y);
    widget->axisX.size = f32(w);
    widget->axisY.size = f32(h);
    EXPECT_EQ(owner->AddChild(widget, 0), eSuccess);
    return widget;
}

// Where the window differs from the whole tree drawn afresh (the first
// pixel and its two colours, the count and their bounds), or "" when it
// does not.
inline std::string WindowDifference(TestRootWidget& root)
{
    CImage fresh;
    if (fresh.SetSize(root.GetWidth(), root.GetHeight()) != eSuccess || root.RenderWholeInto(fresh) != eSuccess)
        return "no fresh drawing";
    CIntRect bounds;
    i32 count = 0;
    char first[96] = "";
    for (i32 y = 0; y < root.GetHeight(); ++y) {
        for (i32 x = 0; x < root.GetWidth(); ++x) {
            CPixel shown = root.WindowPixel(x, y), drawn = fresh.PixelRow(y)[x];
            if (shown == drawn)
                continue;
            if (count++ == 0) {
                snprintf(first, sizeof first, "%d,%d shows %08X for %08X", x, y, u32(shown), u32(drawn));
                bounds = CIntRect(x, y, x + 1, y + 1);
            }
            bounds.Union(CIntRect(x, y, x + 1, y + 1));
        }
    }
    if (count == 0)
        return "";
    return std::string(first) + "; " + std::to_string(count) + " pixels within " + std::to_string(bounds.left) + ","
        + std::to_string(bounds.top) + " to " + std::to_string(bounds.right) + "," + std::to_string(bounds.bottom);
}

// A canvas shown in a display widget that sits off the root's origin: the
// root is 1000 × 800, the display widget's parent 800 × 600 at (40, 30),
// the display widget fills its parent.
class ViewFixture : public ::testing::Test {
protected:
    static constexpr i32 kParentX = 40;
    static constexpr i32 kParentY = 30;

    void SetUp() override
    {
        parent = Place(&root, kParentX, kParentY, 800, 600);
        view = Place(parent, 0, 0, 800, 600);
        canvas.SetBackbone(&backbone);
        ASSERT_EQ(canvas.Init(), eSuccess);
    }

    static CWidget* Place(CWidget* owner, i32 x, i32 y, i32 w, i32 h) { return PlaceWidget(owner, x, y, w, h); }

    // A w × h painting at zoom 1, its top-left at (left, top) of the widget.
    void Show(i32 w, i32 h, i32 left, i32 top)
    {
        ASSERT_EQ(canvas.SetSize(w, h), eSuccess);
        canvas.viewWidget = view;
        view->SetRenderProc(&CCanvas::ViewRenderProc, &canvas);
        view->SetOpaqueThreshold(1);
        canvas.viewRect = CIntRect(left, top, left + w, top + h);
    }

    // Smooth opaque colours, so that filters of nearby kinds agree.
    void PaintSmooth()
    {
        for (i32 y = 0; y < canvas.height; ++y) {
            CPixel* row = canvas.displayImage->PixelRow(y);
            for (i32 x = 0; x < canvas.width; ++x) {
                u32 r = u32(128 + 100 * std::sin(x / 9.0));
                u32 g = u32(128 + 100 * std::cos(y / 7.0));
                u32 b = u32(128 + 90 * std::sin((x + y) / 11.0));
                row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
            }
        }
    }

    // Rough opaque colours from a fixed generator, for exact copies.
    void PaintNoise(u32 seed)
    {
        for (i32 y = 0; y < canvas.height; ++y) {
            CPixel* row = canvas.displayImage->PixelRow(y);
            for (i32 x = 0; x < canvas.width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                row[x] = 0xFF000000u | (seed >> 8);
            }
        }
    }

    TestRootWidget root { 1000, 800 };
    CWidget* parent { nullptr };
    CWidget* view { nullptr };
    RecordingBackbone backbone;
    CCanvas canvas;
};

// The aligned view of a 300 × 200 target over a patterned background, by
// the fast way or the plain per-pixel one, as rows of pixels.
inline std::vector<CPixel> DrawnAligned(CCanvas& canvas, const CIntRect& clip, bool reference)
{
    CImage out;
    EXPECT_EQ(out.SetSize(300, 200), eSuccess);
    for (i32 y = 0; y < 200; ++y)
        for (i32 x = 0; x < 300; ++x)
            out.PixelRow(y)[x] = 0x12345678u + u32(x * 7 + y * 1031);
    EXPECT_EQ(canvas.RenderViewAligned(clip, &out, reference), eSuccess);
    std::vector<CPixel> pixels;
    for (i32 y = 0; y < 200; ++y)
        pixels.insert(pixels.end(), out.PixelRow(y), out.PixelRow(y) + 300);
    return pixels;
}
