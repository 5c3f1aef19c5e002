#pragma once

#include "Vorlik/Widgets/Kinds/CImWidget.h"

// An image widget placed in fractions of a pixel: its pixel rectangle sits
// at the whole part of its float position and, with a source picture, it
// redraws its own image as the source shifted right and down by the
// fraction. It is always one pixel wider and taller than asked, to leave
// room for the shift. Whole-pixel moves through this class go through the
// float position. For any position, negative ones included, the whole pixel
// is the floor and the fraction what is left, so the two always add up to
// the position.
class CSubPixImWidget : public CImWidget {
public:
    f32 x { 0.0f };
    f32 y { 0.0f };
    // Owned unless pooled. The image widget's image is the drawing shown,
    // normally (source width + 1) × (source height + 1).
    CImage* source { nullptr };

    CSubPixImWidget();
    ~CSubPixImWidget() override;

    eWidgetType GetWidgetType() const override { return kSubPixImWidgetType; }
    eResult OnSizeChanged() override;

    // One pixel more each way than asked.
    eResult SetSize(i32 w, i32 h, u32 redraw);
    eResult SetPosition(i32 px, i32 py, u32 redraw) { return SetFloatPosition(f32(px), f32(py), redraw); }
    eResult SetX(i32 px, u32 redraw) { return SetFloatX(f32(px), redraw); }
    eResult SetY(i32 py, u32 redraw) { return SetFloatY(f32(py), redraw); }
    // Always redraws, whatever redraw says.
    eResult MoveBy(i32 dx, i32 dy, u32 redraw) { return MoveFloatBy(f32(dx), f32(dy), redraw); }

    eResult SizeToImage(u32 redraw) override;
    // Takes picture as the source (owned unless pooled); with the image flag
    // set, a copy of it scaled to the widget's size instead. The own image
    // is redrawn by the next size change or float move.
    eResult SetImage(CImage* picture, u32 sizeToImage, u32 redraw) override;
    // Draws the source shifted by the fraction; keeps the image as it is
    // without a source.
    eResult UpdateImage() override;

    virtual eResult SetFloatPosition(f32 fx, f32 fy, u32 redraw);
    virtual eResult SetFloatPosition(const CFloatPoint& p, u32 redraw) { return SetFloatPosition(p.x, p.y, redraw); }
    virtual eResult SetFloatX(f32 fx, u32 redraw);
    virtual eResult SetFloatY(f32 fy, u32 redraw);
    virtual eResult MoveFloatBy(const CFloatPoint& d, u32 redraw);
    virtual eResult MoveFloatBy(f32 dx, f32 dy, u32 ignored);

    // The whole pixel of a position, and the 1/256 fraction left over.
    static i32 WholePixel(f32 position);
    static u32 Fraction(f32 position);

private:
    void DropSource();
};
