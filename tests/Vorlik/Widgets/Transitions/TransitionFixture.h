#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "support/widgets/TestRootWidget.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Transitions/CTransitionWidget.h"

// A pattern to capture: a translucent backdrop with an opaque square and a
// square of its own colour and alpha on top, so that every capture shows
// whether transparency, opacity and order came through.
inline CCoWidget* AddBox(CWidget* parent, i32 x, i32 y, i32 w, i32 h, CPixel colour)
{
    CCoWidget* box = new CCoWidget;
    box->visible = 1;
    box->colour = colour;
    box->axisX.position = f32(x);
    box->axisY.position = f32(y);
    box->axisX.size = f32(w);
    box->axisY.size = f32(h);
    EXPECT_EQ(parent->AddChild(box, 0), eSuccess);
    EXPECT_EQ(box->UpdateLayout(0), eSuccess);
    return box;
}

inline CCoWidget* AddPane(CWidget* root, i32 x, i32 y, i32 w, i32 h)
{
    CCoWidget* pane = AddBox(root, x, y, w, h, 0x80204060);
    AddBox(pane, 4, 4, 10, 8, 0xFFFF8000);
    AddBox(pane, 12, 6, 9, 9, 0xC00080FF);
    return pane;
}

// A picture of distinct opaque pixels.
inline void FillPattern(CImage& image, u32 seed)
{
    for (i32 y = 0; y < image.height; ++y)
        for (i32 x = 0; x < image.width; ++x)
            image.PixelRow(y)[x] = 0xFF000000u | ((u32(x) * 37u + seed) & 0xFF) << 16
                | ((u32(y) * 53u + seed * 3u) & 0xFF) << 8 | ((u32(x + y) * 11u + seed) & 0xFF);
}

inline std::vector<CPixel> Pixels(const CImage& image)
{
    std::vector<CPixel> out;
    for (i32 y = 0; y < image.height; ++y)
        out.insert(out.end(), image.PixelRow(y), image.PixelRow(y) + image.width);
    return out;
}

// A transition widget at (x, y) of size w × h under root, visible, whose
// from slot holds a copy of picture at offset (ox, oy).
inline CTransitionWidget* AddTransition(CWidget* root, i32 x, i32 y, i32 w, i32 h)
{
    CTransitionWidget* widget = new CTransitionWidget;
    EXPECT_EQ(root->AddChild(widget, 0), eSuccess);
    widget->axisX.position = f32(x);
    widget->axisY.position = f32(y);
    widget->axisX.size = f32(w);
    widget->axisY.size = f32(h);
    EXPECT_EQ(widget->UpdateLayout(0), eSuccess);
    return widget;
}

inline CImage* CopyOf(const CImage& picture)
{
    CImage* copy = new CImage(picture.width, picture.height);
    for (i32 y = 0; y < picture.height; ++y)
        std::copy(picture.PixelRow(y), picture.PixelRow(y) + picture.width, copy->PixelRow(y));
    return copy;
}
