/*
 * Draws a dial pixel by pixel into the widget's own image and turns points back into values. The
 * setters store a field and go through Changed, which marks the picture stale; Render then redraws
 * it before the base class shows it, so several changes between two renders cost one drawing.
 * UpdateImage works out what the pixels share, PixelAt settles rim and angle, and ArcColour picks
 * the colour at that angle.
 */
#include "Interface/Controls/CVL2PieWidget.h"

#include <algorithm>
#include <cmath>

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {

// The softness of a boundary at distance d from the centre, in turns:
// sharper towards the rim.
constexpr f64 kSoftness = 0.008;

CPixel Lerp(CPixel a, CPixel b, f64 k)
{
    CPixel out;
    LerpPixel(&out, &a, &b, u32(std::clamp(std::round(k), 0.0, 256.0)));
    return out;
}

// The weight of b in a boundary running from b (below `at - e`) to a
// (above `at + e`), for t in between: (at + e - t) × 255 / 2e.
f64 Weight(f64 at, f64 e, f64 t) { return (at + e - t) * 255.0 / (2.0 * e); }

}

// What every pixel of one drawing shares.
struct CVL2PieWidget::Drawing {
    f64 halfWidth;
    f64 halfHeight;
    f64 radius;
    f64 inner;
    f64 outer;
    f64 half;
    f64 end;
    CPixel own;
};

f64 CVL2PieWidget::TurnOf(f64 dx, f64 dy) { return std::atan2(dx, dy) / kFullTurn + 0.5; }

f32 CVL2PieWidget::Clamped(f32 v) const
{
    if (v >= maximum)
        v = maximum;
    if (v <= minimum)
        v = minimum;
    return v;
}

eResult CVL2PieWidget::Changed(u32 redraw)
{
    dirty = 1;
    return Invalidate(redraw);
}

eResult CVL2PieWidget::SetValue(f32 newValue, u32 redraw)
{
    value = Clamped(newValue);
    return Changed(redraw);
}

eResult CVL2PieWidget::SetRange(f32 newMinimum, f32 newMaximum, u32 redraw)
{
    // The negated comparison refuses a NaN bound as well. Equal bounds would make UpdateImage
    // divide by zero.
    if (!(newMinimum < newMaximum))
        return eBadParameter;
    minimum = newMinimum;
    maximum = newMaximum;
    value = Clamped(value);
    return Changed(redraw);
}

eResult CVL2PieWidget::SetGap(f32 newGap, u32 redraw)
{
    gap = std::clamp(newGap, 0.0f, 1.0f);
    return Changed(redraw);
}

eResult CVL2PieWidget::SetRingColour(const CPixel& colour, u32 redraw)
{
    ringColour = colour;
    return Changed(redraw);
}

eResult CVL2PieWidget::SetBackColour(const CPixel& colour, u32 redraw)
{
    backColour = colour;
    return Changed(redraw);
}

// Undoes the mapping of UpdateImage, so the arc ends under the pointer. With a gap of 0.08, t =
// 0.27 gives (0.27 - 0.04) / 0.92 = 0.25 of the range; a point inside the gap gives the nearer
// end.
f32 CVL2PieWidget::ValueFromPoint(const CIntPoint& p) const
{
    const f64 t = TurnOf(f64(GetWidth()) * 0.5 - p.x, p.y - f64(GetHeight()) * 0.5);
    const f64 range = f64(maximum) - f64(minimum);
    if (gap == 0.0f)
        return f32(minimum + range * t);
    f64 d = 1.0 - f64(gap);
    if (!(d > kSmallestArc))
        d = kSmallestArc;
    const f64 u = std::clamp((t - f64(gap) / 2.0) / d, 0.0, 1.0);
    return f32(minimum + range * u);
}

f32 CVL2PieWidget::SetValueFromPoint(const CIntPoint& p, u32 redraw)
{
    SetValue(ValueFromPoint(p), redraw);
    return value;
}

eResult CVL2PieWidget::Render(const CIntRect& clip, CImage* target, u32 opacity)
{
    // A failed drawing leaves dirty set, so the next render tries again.
    if (dirty && image) {
        if (eResult result = UpdateImage(); result != eSuccess)
            return result;
    }
    return CImWidget::Render(clip, target, opacity);
}

// The filled arc's colour at turn t with softness e: the arc, then its end
// into the widget's colour, then the gap's two sides.
CPixel CVL2PieWidget::ArcColour(const Drawing& d, f64 t, f64 e) const
{
    CPixel shade = ringColour;
    if (t > d.end - e)
        shade = t >= d.end + e ? d.own : Lerp(d.own, shade, Weight(d.end, e, t));
    if (gap == 0.0f)
        return shade;
    const f64 closing = 1.0 - d.half;
    if (t > closing - e)
        shade = t >= closing + e ? backColour : Lerp(backColour, shade, Weight(closing, e, t));
    // Here the back colour lies below the boundary, so it is Lerp's second colour, the reverse of
    // the two blends above.
    if (t < d.half + e)
        shade = t <= d.half - e ? backColour : Lerp(shade, backColour, Weight(d.half, e, t));
    return shade;
}

CPixel CVL2PieWidget::PixelAt(const Drawing& d, i32 px, i32 py) const
{
    const f64 dx = d.halfWidth - px;
    const f64 dy = d.halfHeight - py;
    const f64 d2 = dx * dx + dy * dy;
    if (d2 > d.outer)
        return 0;
    const f64 distance = std::sqrt(d2);
    // Coverage in 256ths: 256 up to the radius, then falling to 1 one pixel further out. Half a
    // pixel out it is 128 + 1 = 129, which turns an alpha of 255 into 128.
    const u32 edge = d2 < d.inner ? 256u : u32(std::round((distance - d.radius) * -255.0 + 255.0)) + 1u;
    // With e at 0 in the exact centre, ArcColour's tests leave no band between them, so Weight is
    // not reached and cannot divide by zero.
    const f64 e = d2 == 0.0 ? 0.0 : kSoftness / std::exp(distance / d.radius);
    const CPixel shade = ArcColour(d, TurnOf(dx, -dy), e);
    return PixelWithAlpha(shade, ((shade >> 8) * edge) >> 24);
}

eResult CVL2PieWidget::UpdateImage()
{
    if (!image)
        return eSuccess;
    if (!image->hasPixels)
        return eOutOfMemory;
    if (eResult result = MakeImageOwn(); result != eSuccess)
        return result;
    const i32 w = image->width;
    const i32 h = image->height;
    Drawing d;
    d.halfWidth = f64(w) * 0.5;
    d.halfHeight = f64(h) * 0.5;
    // A 50-pixel image gives a radius of 23; the rim's fade ends at 24, inside the image's edge at
    // 25.
    d.radius = f64(std::min(w, h)) * 0.5 - 2.0;
    d.inner = d.radius * d.radius;
    d.outer = (d.radius + 1.0) * (d.radius + 1.0);
    d.half = f64(gap) * 0.5;
    const f64 f = (f64(value) - f64(minimum)) / (f64(maximum) - f64(minimum));
    d.end = gap == 0.0f ? f : d.half + f * (1.0 - f64(gap));
    d.own = colour;
    CImNav nav(image);
    if (!nav.locked)
        return eOutOfMemory;
    for (i32 py = 0; py < h; ++py) {
        CPixel* row = nav.Row32(py);
        for (i32 px = 0; px < w; ++px)
            row[px] = PixelAt(d, px, py);
    }
    dirty = 0;
    return eSuccess;
}
