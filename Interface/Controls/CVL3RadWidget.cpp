#include "Interface/Controls/CVL3RadWidget.h"

#include <algorithm>
#include <cmath>

#include "Interface/Controls/CVL2PieWidget.h"
#include "Vorlik/Core/MathUtils.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {

// The softness of a boundary at the centre, in turns; it narrows towards
// the rim.
constexpr f64 kSoftness = 0.008;

u32 Amount(f64 k) { return u32(std::clamp(std::round(k), 0.0, 256.0)); }

CPixel Lerp(CPixel a, CPixel b, f64 k)
{
    CPixel out;
    LerpPixel(&out, &a, &b, Amount(k));
    return out;
}

// The top byte of (pixel >> 8) × factor: the alpha scaled by factor / 256.
u32 ScaledAlpha(CPixel pixel, u32 factor) { return ((pixel >> 8) * factor) >> 24; }

}

// What every pixel of one drawing shares.
struct CVL3RadWidget::Drawing {
    f64 halfWidth;
    f64 halfHeight;
    f64 radius;
    f64 inner;
    f64 outer;
    f64 selStart;
    f64 selEnd;
    f64 hovStart;
    f64 hovEnd;
    // The dot's centre in the frame of (w/2 - x, h/2 - y), and its radius.
    f64 dotX;
    f64 dotY;
    f64 dot;
    f64 dotInner;
    f64 dotOuter;
    bool everyDivider;
};

eResult CVL3RadWidget::Changed(u32 redraw)
{
    dirty = 1;
    return Invalidate(redraw);
}

eResult CVL3RadWidget::SetSelection(u32 index, u32 redraw)
{
    selection = std::min(index, count - 1);
    return Changed(redraw);
}

eResult CVL3RadWidget::SetSelectionFromValue(f32 v)
{
    const f64 at = std::trunc(f64(count) * f64(v));
    return SetSelection(at <= 0.0 ? 0u : (at >= f64(count) ? count : u32(at)), 1);
}

eResult CVL3RadWidget::SetHover(i32 index, u32 redraw)
{
    hover = std::clamp(index, -1, i32(count) - 1);
    return Changed(redraw);
}

u32 CVL3RadWidget::SegmentFromPoint(const CIntPoint& p) const
{
    const f64 t = CVL2PieWidget::TurnOf(f64(GetWidth()) * 0.5 - p.x, p.y - f64(GetHeight()) * 0.5);
    return std::min(u32(std::max(0.0, std::trunc(t * f64(count)))), count - 1);
}

u32 CVL3RadWidget::SetSelectionFromPoint(const CIntPoint& p, u32 redraw)
{
    const u32 segment = SegmentFromPoint(p);
    SetSelection(segment, redraw);
    return segment;
}

eResult CVL3RadWidget::SetCount(u32 newCount, u32 redraw)
{
    if (newCount < kFewest || newCount > kMost)
        return eBadParameter;
    count = newCount;
    selection = std::min(selection, count - 1);
    hover = std::min(hover, i32(count) - 1);
    return Changed(redraw);
}

eResult CVL3RadWidget::SetMarkerSize(f32 size, u32 redraw)
{
    if (!(size >= 1.0f && size < 1000.0f))
        return eBadParameter;
    markerSize = size;
    return Changed(redraw);
}

eResult CVL3RadWidget::SetMarkerInset(f32 inset, u32 redraw)
{
    if (!(inset >= -1000.0f && inset < 1000.0f))
        return eBadParameter;
    markerInset = inset;
    return Changed(redraw);
}

eResult CVL3RadWidget::SetSelectedColour(const CPixel& colour, u32 redraw)
{
    selectedColour = colour;
    return Changed(redraw);
}

eResult CVL3RadWidget::SetLineColour(const CPixel& colour, u32 redraw)
{
    lineColour = colour;
    return Changed(redraw);
}

eResult CVL3RadWidget::SetHoverColour(const CPixel& colour, u32 redraw)
{
    hoverColour = colour;
    return Changed(redraw);
}

eResult CVL3RadWidget::SetMarkerColour(const CPixel& colour, u32 redraw)
{
    markerColour = colour;
    return Changed(redraw);
}

// The sine and cosine come from the shared table, interpolated, as every
// angle the interface draws with.
CFloatPoint CVL3RadWidget::MarkerOffset() const
{
    const f32 radius = f32(std::min(GetWidth(), GetHeight())) * 0.5f - 2.0f;
    const f32 angle = (f32(selection) + 0.5f) / f32(count) * f32(CVL2PieWidget::kFullTurn);
    const SinCosEntry sc = LookupSinCos(angle);
    const f32 reach = radius - markerInset;
    return CFloatPoint(sc.sin * reach, sc.cos * reach);
}

eResult CVL3RadWidget::Render(const CIntRect& clip, CImage* target, u32 opacity)
{
    if (dirty && image) {
        if (eResult result = UpdateImage(); result != eSuccess)
            return result;
    }
    return CImWidget::Render(clip, target, opacity);
}

// The chosen segment's fill, soft at both of its sides.
CPixel CVL3RadWidget::ChosenColour(const Drawing& d, CPixel colour, f64 t, f64 e) const
{
    if (!(d.selStart - e < t && t < d.selEnd + e))
        return colour;
    if (t < d.selStart + e)
        return Lerp(selectedColour, colour, (d.selStart + e - t) * 255.0 / (2.0 * e));
    if (t > d.selEnd - e)
        return Lerp(colour, selectedColour, (d.selEnd + e - t) * 255.0 / (2.0 * e));
    return selectedColour;
}

// The dividers within 2e of t, in the order of their index; the one at the
// top also catches angles just below the full turn. Only the dividers whose
// index lies near t × count can be that close, unless every one is tried
// for the comparison.
CPixel CVL3RadWidget::DividerColour(const Drawing& d, CPixel colour, f64 t, f64 e) const
{
    const f64 width = 2.0 * e;
    const f64 n = f64(count);
    auto apply = [&](u32 i, f64 u) {
        const f64 s = f64(i) / n;
        if (!(s - width < u && u < s + width))
            return;
        if (u >= s)
            colour = Lerp(colour, lineColour, (s + width - u) * 255.0 / width);
        else
            colour = Lerp(lineColour, colour, (s - u) * 255.0 / width);
    };
    apply(0, t - 1.0 > -width ? t - 1.0 : t);
    u32 first = 1;
    u32 last = count - 1;
    if (!d.everyDivider) {
        first = u32(std::clamp(std::floor((t - width) * n) - 1.0, 1.0, n));
        last = u32(std::clamp(std::ceil((t + width) * n) + 1.0, 0.0, n - 1.0));
    }
    for (u32 i = first; i <= last; ++i)
        apply(i, t);
    return colour;
}

// The tint multiplied into the hovered segment, fading in at its sides.
CPixel CVL3RadWidget::HoverColour(const Drawing& d, CPixel colour, f64 t, f64 e) const
{
    if (hover < 0 || hover >= i32(count) || !(d.hovStart - e < t && t < d.hovEnd + e))
        return colour;
    CPixel tint = hoverColour;
    if (t < d.hovStart + e)
        tint = PixelWithAlpha(tint, ScaledAlpha(tint, 256 - Amount((d.hovStart + e - t) * 256.0 / (2.0 * e))));
    else if (t > d.hovEnd - e)
        tint = PixelWithAlpha(tint, ScaledAlpha(tint, Amount((d.hovEnd + e - t) * 256.0 / (2.0 * e))));
    CPixel out;
    MultiplyPixelTruncated(&out, &tint, &colour);
    return out;
}

CPixel CVL3RadWidget::PixelAt(const Drawing& d, i32 px, i32 py) const
{
    const f64 dx = d.halfWidth - px;
    const f64 dy = d.halfHeight - py;
    const f64 d2 = dx * dx + dy * dy;
    if (d2 > d.outer)
        return 0;
    const f64 distance = std::sqrt(d2);
    const u32 edge = d2 < d.inner ? 255u : Amount((distance - d.radius) * -255.0 + 255.0);
    const f64 t = CVL2PieWidget::TurnOf(dx, -dy);
    const f64 e = d2 == 0.0 ? 0.0 : kSoftness / std::exp(distance / d.radius);
    CPixel shade = ChosenColour(d, colour, t, e);
    shade = DividerColour(d, shade, t, e);
    const f64 qx = dx - d.dotX;
    const f64 qy = dy - d.dotY;
    const f64 q2 = qx * qx + qy * qy;
    if (q2 < d.dotOuter)
        shade = q2 <= d.dotInner ? markerColour : Lerp(markerColour, shade, (std::sqrt(q2) - d.dot) * 255.0);
    shade = HoverColour(d, shade, t, e);
    return PixelWithAlpha(shade, ScaledAlpha(shade, edge + 1));
}

eResult CVL3RadWidget::UpdateImage() { return Draw(false); }

eResult CVL3RadWidget::UpdateImageTryingEveryDivider() { return Draw(true); }

eResult CVL3RadWidget::Draw(bool everyDivider)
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
    d.everyDivider = everyDivider;
    d.halfWidth = f64(w) * 0.5;
    d.halfHeight = f64(h) * 0.5;
    d.radius = f64(std::min(w, h)) * 0.5 - 2.0;
    d.inner = d.radius * d.radius;
    d.outer = (d.radius + 1.0) * (d.radius + 1.0);
    d.selStart = f64(selection) / f64(count);
    d.selEnd = f64(selection + 1) / f64(count);
    d.hovStart = f64(hover) / f64(count);
    d.hovEnd = f64(hover + 1) / f64(count);
    const CFloatPoint marker = MarkerOffset();
    d.dotX = -f64(marker.x);
    d.dotY = f64(marker.y);
    d.dot = f64(markerSize) * 0.5;
    d.dotInner = d.dot * d.dot;
    d.dotOuter = (d.dot + 1.0) * (d.dot + 1.0);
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
