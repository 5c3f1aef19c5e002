#pragma once

#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

// The disc of a choice: an image widget that draws itself as `count` equal
// segments, one per choice, clockwise from the top. The chosen segment is
// filled and marked by a dot near the rim, the segment under the pointer is
// tinted, dividers separate the segments; every boundary is soft over a
// few thousandths of a turn, narrowing towards the rim, and the rim fades
// out over one pixel. The picture is drawn again only before a render that
// follows a change.
//
// Angles follow the dial's convention (CVL2PieWidget::TurnOf): turns
// clockwise from the top.
class CVL3RadWidget : public CImWidget {
public:
    static constexpr u32 kFewest = 2;
    static constexpr u32 kMost = 999;
    static constexpr CPixel kSelectedColour = 0xFFDDDDDD;
    static constexpr CPixel kLineColour = 0xFF999999;
    static constexpr CPixel kHoverColour = 0xFFA9C240;
    static constexpr CPixel kMarkerColour = 0xFF808080;

    u32 selection { 0 };
    u32 count { 5 };
    // The segment under the pointer, -1 for none.
    i32 hover { -1 };
    u32 dirty { 1 };
    CPixel selectedColour { kSelectedColour };
    CPixel lineColour { kLineColour };
    // Multiplied into the hovered segment; its alpha sets the strength.
    CPixel hoverColour { kHoverColour };
    CPixel markerColour { kMarkerColour };
    // The dot's diameter, and how far inside the rim its centre sits.
    f32 markerSize { 3.0f };
    f32 markerInset { 4.0f };

    CVL3RadWidget() = default;
    ~CVL3RadWidget() override = default;

    eResult Render(const CIntRect& clip, CImage* target, u32 opacity) override;
    // Draws the disc into the widget's image; 5 for an image without pixels.
    eResult UpdateImage() override;
    // The same drawing with every divider tried at every pixel, where
    // UpdateImage tries only those near the pixel's angle: the two must
    // agree bit for bit.
    eResult UpdateImageTryingEveryDivider();

    // Each setter stores, marks the picture for drawing and invalidates the
    // widget with its redraw flag. A selection at or past the count becomes
    // the last segment.
    eResult SetSelection(u32 index, u32 redraw);
    // The segment of the integer part of count × v.
    eResult SetSelectionFromValue(f32 v);
    // Clamped to -1 .. count - 1.
    eResult SetHover(i32 index, u32 redraw);
    // The segment at a point of the widget (its own coordinates).
    u32 SegmentFromPoint(const CIntPoint& p) const;
    u32 SetSelectionFromPoint(const CIntPoint& p, u32 redraw);
    // 6, changing nothing, outside kFewest .. kMost.
    eResult SetCount(u32 newCount, u32 redraw);
    // 6, changing nothing, outside 1 to below 1000 and -1000 to below 1000.
    eResult SetMarkerSize(f32 size, u32 redraw);
    eResult SetMarkerInset(f32 inset, u32 redraw);
    eResult SetSelectedColour(const CPixel& colour, u32 redraw);
    eResult SetLineColour(const CPixel& colour, u32 redraw);
    eResult SetHoverColour(const CPixel& colour, u32 redraw);
    eResult SetMarkerColour(const CPixel& colour, u32 redraw);

    // Where the dot's centre lies from the disc's centre, to the right and
    // upwards, for the present selection.
    CFloatPoint MarkerOffset() const;

private:
    struct Drawing;
    eResult Changed(u32 redraw);
    eResult Draw(bool everyDivider);
    CPixel PixelAt(const Drawing& d, i32 px, i32 py) const;
    CPixel ChosenColour(const Drawing& d, CPixel colour, f64 t, f64 e) const;
    CPixel DividerColour(const Drawing& d, CPixel colour, f64 t, f64 e) const;
    CPixel DividersInTurn(const Drawing& d, CPixel colour, f64 t, f64 width) const;
    bool SettlesBetween(const Drawing& d, u32 last, f64 t, f64 width) const;
    CPixel DividersFrom(const Drawing& d, CPixel colour, u32 from, u32 last, f64 t, f64 width, bool& settled) const;
    CPixel HoverColour(const Drawing& d, CPixel colour, f64 t, f64 e) const;
};
