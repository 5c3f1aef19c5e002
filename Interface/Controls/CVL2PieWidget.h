#pragma once

#include "Vorlik/Imaging/Pixels/CPixel.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

// The disc of a dial: an image widget that draws itself. Its filled arc, in
// the ring colour, grows clockwise from the top as the value rises from
// the minimum to the maximum; the rest of the disc shows the widget's own
// colour, and a gap at the top the back colour. Every boundary is soft over
// a few thousandths of a turn, narrowing towards the rim, and the rim fades
// out over one pixel. The picture is drawn again only before a render that
// follows a change.
//
// Angles are in turns clockwise from the top: for a point (x, y) of a w × h
// widget, t = atan2(w/2 - x, y - h/2) / 2π + 0.5, worked in double
// precision with 2π taken as the single-precision constant.
class CVL2PieWidget : public CImWidget {
public:
    static constexpr f64 kFullTurn = 6.2831854820251465;
    static constexpr CPixel kRingColour = 0xFF999999;
    static constexpr CPixel kBackColour = 0xFFDDDDDD;
    // The narrowest d a gap leaves for the arc.
    static constexpr f64 kSmallestArc = 0.00001;

    // Always within [minimum, maximum].
    f32 value { 0.0f };
    // The part of the turn left open at the top, 0 to 1.
    f32 gap { 0.08f };
    u32 dirty { 1 };
    CPixel ringColour { kRingColour };
    CPixel backColour { kBackColour };
    f32 minimum { 0.0f };
    f32 maximum { 1.0f };

    CVL2PieWidget() = default;
    ~CVL2PieWidget() override = default;

    eResult Render(const CIntRect& clip, CImage* target, u32 opacity) override;
    // Draws the disc into the widget's image; 5 for an image without pixels.
    eResult UpdateImage() override;

    // The value at a point of the widget (its own coordinates).
    f32 ValueFromPoint(const CIntPoint& p) const;
    // Each stores, marks the picture for drawing and invalidates the widget.
    // A value is clamped to the range: to the maximum first, then to the
    // minimum.
    eResult SetValue(f32 newValue, u32 redraw);
    // 6, changing nothing, when minimum is not below maximum.
    eResult SetRange(f32 newMinimum, f32 newMaximum, u32 redraw);
    // Clamped to [0, 1].
    eResult SetGap(f32 newGap, u32 redraw);
    eResult SetRingColour(const CPixel& colour, u32 redraw);
    eResult SetBackColour(const CPixel& colour, u32 redraw);
    f32 SetValueFromPoint(const CIntPoint& p, u32 redraw);

    // The angle convention: the turn of the offset (dx, dy) = (w/2 - x,
    // y - h/2), from 0 at the top to 1.
    static f64 TurnOf(f64 dx, f64 dy);

private:
    struct Drawing;
    eResult Changed(u32 redraw);
    f32 Clamped(f32 v) const;
    CPixel PixelAt(const Drawing& d, i32 px, i32 py) const;
    CPixel ArcColour(const Drawing& d, f64 t, f64 e) const;
};
