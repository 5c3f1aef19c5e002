#include "Interface/Controls/CVL3RadWidget.h"

#include <algorithm>
#include <cmath>

#include "Interface/Controls/CVL2PieWidget.h"
#include "Vorlik/Core/MathUtils.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelLanes.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {

// The softness of a boundary at the centre, in turns; it narrows towards
// the rim.
constexpr f64 kSoftness = 0.008;

// k rounded half away from zero, within 0..256; the rounding done by hand
// is std::round's, without a call per divider.
[[gnu::always_inline]] inline u32 Amount(f64 k)
{
    if (!(k > 0.0))
        return 0;
    if (k >= 256.0)
        return 256;
    const u32 whole = u32(k);
    return k - f64(whole) >= 0.5 ? whole + 1 : whole;
}

// LerpPixel's mix, inline: it runs for several dividers at every pixel.
CPixel Lerp(CPixel a, CPixel b, f64 k) { return MixPixelLanes(a, b, Amount(k)); }

// The top byte of (pixel >> 8) × factor: the alpha scaled by factor / 256.
u32 ScaledAlpha(CPixel pixel, u32 factor) { return ((pixel >> 8) * factor) >> 24; }

// Whether a divider at turn s softens the colour at turn u.
[[gnu::always_inline]] inline bool Touches(f64 s, f64 u, f64 width) { return s - width < u && u < s + width; }

// One divider at turn s over the colour at turn u: the line fades in over
// `width` before s and out over `width` after it.
CPixel WithDivider(CPixel colour, CPixel line, f64 s, f64 u, f64 width)
{
    if (!Touches(s, u, width))
        return colour;
    if (u >= s)
        return Lerp(colour, line, (s + width - u) * 255.0 / width);
    return Lerp(line, colour, (s - u) * 255.0 / width);
}

// Amount(gap × 255 / width) from gap × scale, scale being 255 / width,
// without a division per divider: the two products differ by far less
// than 1e-9, so they round alike unless they lie that close to a half,
// where the division decides.
[[gnu::always_inline]] inline u32 ScaledAmount(f64 gap, f64 width, f64 scale)
{
    const f64 k = gap * scale;
    if (k >= 0.0 && k < 256.0) {
        const f64 half = k - f64(u32(k)) - 0.5;
        if (half > 1e-9 || half < -1e-9)
            return Amount(k);
    }
    return Amount(gap * 255.0 / width);
}

// WithDivider with the amounts found through ScaledAmount.
[[gnu::always_inline]] inline CPixel WithNearDivider(CPixel colour, CPixel line, f64 s, f64 u, f64 width, f64 scale)
{
    if (!Touches(s, u, width))
        return colour;
    if (u >= s)
        return MixPixelLanes(colour, line, ScaledAmount(s + width - u, width, scale));
    return MixPixelLanes(line, colour, ScaledAmount(s - u, width, scale));
}

// Every channel of the shade at the line colour's value or one below it.
[[gnu::always_inline]] inline bool IsSettledOn(CPixel shade, CPixel line)
{
    bool far = false;
    for (u32 shift = 0; shift < 32; shift += 8)
        far |= ((line >> shift) & 0xFFu) - ((shade >> shift) & 0xFFu) > 1u;
    return !far;
}

// The settled colour: each channel the line's, or one below it where the
// shade's lies below the line's.
[[gnu::always_inline]] inline CPixel SettledShade(CPixel shade, CPixel line)
{
    CPixel out = 0;
    for (u32 shift = 0; shift < 32; shift += 8) {
        const u32 l = (line >> shift) & 0xFFu;
        out |= (l - (((shade >> shift) & 0xFFu) < l ? 1u : 0u)) << shift;
    }
    return out;
}

// Whether a divider at turn s after u mixes some of the colour into the
// line's, rather than copying the line colour whole: Amount of its mix
// above 0. A gap of a 255th of the width or more surely rounds up; only
// closer ones need the division.
[[gnu::always_inline]] inline bool KeepsSomeColour(f64 s, f64 u, f64 width)
{
    return (s - u) * 255.0 >= width || Amount((s - u) * 255.0 / width) > 0;
}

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
    // The most any channel of the fill or the chosen colour lies from the
    // line colour's.
    f64 reach;
    // Divider i's turn, i / count, for i up to count - 1, then a turn
    // past the last that touches nothing.
    const f64* turns;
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
CPixel CVL3RadWidget::DividersInTurn(const Drawing& d, CPixel colour, f64 t, f64 width) const
{
    const f64 n = f64(count);
    colour = WithDivider(colour, lineColour, 0.0, t - 1.0 > -width ? t - 1.0 : t, width);
    u32 first = 1;
    u32 last = count - 1;
    if (!d.everyDivider) {
        first = u32(std::clamp(std::floor((t - width) * n) - 1.0, 1.0, n));
        last = u32(std::clamp(std::ceil((t + width) * n) + 1.0, 0.0, n - 1.0));
    }
    for (u32 i = first; i <= last; ++i)
        colour = WithDivider(colour, lineColour, f64(i) / n, t, width);
    return colour;
}

// Each divider mixes the line colour into every channel c as
// floor((c × (256 - k) + line × k) / 256) for some k, which keeps the order
// of any two colours and leaves the line colour as it is. So whatever the
// dividers before a given one made of a channel, it lies between its first
// value and the line's, and what the dividers from that one on make of it
// lies between what they make of those two. When they take a channel to the
// line's value, or to one below it from below (where the floor holds it),
// the earlier dividers are settled: none needs trying. The later ones keep
// it there unless one lies so close after t that it copies the line colour
// whole (k = 256), which only the first after t can, since they pull less
// the farther they lie; before t no divider copies it whole. Divider 0,
// reached from beyond the full turn, comes first: when it copies the line
// colour whole, the line colour is the answer.
CPixel CVL3RadWidget::DividerColour(const Drawing& d, CPixel colour, f64 t, f64 e) const
{
    const f64 width = 2.0 * e;
    if (d.everyDivider)
        return DividersInTurn(d, colour, t, width);
    // At the very centre no divider is soft: none touches.
    if (!(width > 0.0))
        return colour;
    const bool wrapped = t - 1.0 > -width;
    if (wrapped && !KeepsSomeColour(0.0, t - 1.0, width))
        return lineColour;
    const f64* turns = d.turns;
    const u32 lowest = wrapped ? 1u : 0u;
    // The last divider at or before t; t × count is not negative, so
    // truncation is its floor.
    u32 last = std::min(u32(t * f64(count)), count - 1);
    while (last + 1 < count && turns[last + 1] <= t)
        ++last;
    while (last > lowest && turns[last] > t)
        --last;
    if (!wrapped && SettlesBetween(d, last, t, width))
        return SettledShade(colour, lineColour);
    // From the last divider before t, then from a few earlier ones.
    for (u32 back : { 0u, 3u }) {
        const u32 from = last > lowest + back ? last - back : lowest;
        bool settled = false;
        const CPixel shade = DividersFrom(d, colour, from, last, t, width, settled);
        // Divider 0 from beyond the full turn always comes before.
        const bool alone = !wrapped && (from == 0 || !Touches(turns[from - 1], t, width));
        if (settled || alone)
            return shade;
    }
    return DividersInTurn(d, colour, t, width);
}

// Whether the two dividers around t surely settle the colour, known
// without mixing: with k before t at most 1.5 above its gap in 255ths of
// the width and k after t at most 0.5 above its own, a channel r from the
// line's comes within floor(floor(r × k / 256) × k' / 256) of it, which
// stays under 1 above and reaches -1 below when (r × k / 256 + 1) × k' is
// at most 255. The divider after t must keep some colour (k' of 1 or
// more), so that one below the line's stays there.
bool CVL3RadWidget::SettlesBetween(const Drawing& d, u32 last, f64 t, f64 width) const
{
    const f64 before = d.turns[last];
    const f64 after = d.turns[last + 1];
    if (!Touches(before, t, width) || !Touches(after, t, width) || (after - t) * 255.0 < width)
        return false;
    const f64 scale = 255.0 / width;
    const f64 pullBefore = (t - before) * scale + 1.5 + 1e-6;
    const f64 pullAfter = (after - t) * scale + 0.5 + 1e-6;
    return (d.reach * pullBefore / 256.0 + 1.0) * pullAfter <= 255.0;
}

// The dividers from index `from` on over the colour at t, stopping once
// the colour has settled for good after the last divider at or before t;
// `settled` tells whether it did.
CPixel CVL3RadWidget::DividersFrom(const Drawing& d, CPixel colour, u32 from, u32 last, f64 t, f64 width,
    bool& settled) const
{
    const f64* turns = d.turns;
    const f64 scale = 255.0 / width;
    CPixel shade = colour;
    for (u32 i = from; i < count; ++i) {
        const f64 s = turns[i];
        if (s > t && !Touches(s, t, width))
            break;
        shade = WithNearDivider(shade, lineColour, s, t, width, scale);
        if (i >= last && IsSettledOn(shade, lineColour) && KeepsSomeColour(turns[i + 1], t, width)) {
            settled = true;
            return shade;
        }
    }
    settled = IsSettledOn(shade, lineColour);
    return shade;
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
    d.reach = 0.0;
    for (u32 shift = 0; shift < 32; shift += 8) {
        const i32 l = i32((lineColour >> shift) & 0xFFu);
        for (CPixel fill : { colour, selectedColour })
            d.reach = std::max(d.reach, f64(std::abs(i32((fill >> shift) & 0xFFu) - l)));
    }
    f64 turns[kMost + 1];
    for (u32 i = 0; i < count; ++i)
        turns[i] = f64(i) / f64(count);
    turns[count] = 2.0;
    d.turns = turns;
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
