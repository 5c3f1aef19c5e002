/*
 * Draws one frame of a slide, a wipe or a noise dissolve at progress p into the widget's image.
 * Each effect fetches the from and to snapshots, clips its area to the target, and ends a drawn
 * frame by passing an area to AddDirtyRect. Slide erases the image and resamples scaled pictures
 * into it, while the other two write each pixel of their area themselves, tinting the snapshots
 * with the widget's colour. The dissolve also needs a noise map, which PrepareNoise supplies with
 * TurbulenceNoise as the generator. With no snapshot present, each effect returns eSuccess and
 * draws no picture.
 */
#include <algorithm>
#include <cmath>

#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Filters/ImageResample.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav16.h"
#include "Vorlik/Imaging/Images/CImage16.h"
#include "Vorlik/Imaging/Noise/CNoise.h"
#include "Vorlik/Imaging/Noise/NoiseKinds.h"
#include "Vorlik/Imaging/Pixels/LerpPixelPremultiplied.h"
#include "Vorlik/Widgets/Transitions/TransitionEffects.h"
#include "Vorlik/Widgets/Transitions/TransitionPixels.h"

namespace {

using namespace TransitionPixels;

// Takes 64 bits because edge distances and noise differences can lie far outside a byte; narrowing
// them before the clamp could wrap a huge value into range.
i32 Clamp255(i64 v)
{
    return i32(std::clamp<i64>(v, 0, 255));
}

// A snapshot rectangle scaled about its centre, with the centre moved
// sideways by shift. Worked in 64 bits and kept within a range no image
// reaches, so a wild progress cannot overflow the placement.
constexpr i64 kFar = i64(1) << 28;

i32 Keep(i64 v)
{
    return i32(std::clamp<i64>(v, -kFar, kFar));
}

// Scales the two halves on either side of the centre separately, so an odd size loses no pixel and
// scale 1 with shift 0 returns r itself. For example, 10..110 at scale 0.5 has its centre at 60
// and halves of -25 and 25, which gives 35..85.
CIntRect Place(const CIntRect& r, f32 scale, i64 shift)
{
    const i64 w = r.Width();
    const i64 h = r.Height();
    const i64 cx = (i64(r.left) + r.right) >> 1;
    const i64 cy = (i64(r.top) + r.bottom) >> 1;
    const i64 left = Keep(RoundFloatToInt(f32(-(w >> 1)) * scale));
    const i64 right = Keep(RoundFloatToInt(f32(w - (w >> 1)) * scale));
    const i64 top = Keep(RoundFloatToInt(f32(-(h >> 1)) * scale));
    const i64 bottom = Keep(RoundFloatToInt(f32(h - (h >> 1)) * scale));
    const i64 sw = right - left;
    const i64 sh = bottom - top;
    const i64 x = cx + Keep(shift) - (sw >> 1);
    const i64 y = cy - (sh >> 1);
    return CIntRect(Keep(x), Keep(y), Keep(x + sw), Keep(y + sh));
}

// Resamples the part `from` of a picture into `into` of the target (the
// target navigator keeps to the image); over composites instead of
// replacing. An empty destination draws nothing.
eResult ResampleInto(CImage* target, const CIntRect& into, CImage* picture, const CIntRect& from, bool over)
{
    CIntRect onTarget = into;
    if (!ClipToTarget(onTarget, target) || from.IsEmpty())
        return eSuccess;
    // Built from the unclipped rectangle: onTarget only answers whether anything would show.
    // Passing the clipped one would squeeze the whole picture into the visible part.
    CImNav dst(target, &into);
    CImNav src(picture, &from);
    if (!dst.locked || !src.locked)
        return eOutOfMemory;
    return over ? ResampleNavOver(&dst, &src) : ResampleNavBilinearAlpha(&dst, &src);
}

}

eResult TransitionSlide(u32, CTransitionWidget* widget, f32 p)
{
    CImage* target = widget->GetImage();
    if (!target || !target->hasPixels)
        return eOutOfMemory;
    // The scaled pictures leave parts of the image uncovered, and those must not keep pixels of
    // the previous frame.
    Erase(widget);
    const Snapshot from = FromSnapshot(widget);
    const Snapshot to = ToSnapshot(widget);
    if (from.image && to.image) {
        // The pictures part sideways by up to a quarter of their widths times ramp. Were ramp 1 at
        // p = 0.5, two snapshots at 0..200 would be halved and shifted by 50 each way, landing
        // side by side at 0..100 and 100..200.
        const f32 ramp = Ramp(p);
        const CIntRect placedF = Place(from.rect, 1.0f - p, -i64(RoundFloatToInt(f32(from.rect.Width()) * ramp * 0.25f)));
        const CIntRect placedS = Place(to.rect, p, RoundFloatToInt(f32(to.rect.Width()) * ramp * 0.25f));
        CIntRect area = placedF | placedS;
        if (!ClipToTarget(area, target))
            return eSuccess;
        const CIntRect wholeF(0, 0, from.image->width, from.image->height);
        const CIntRect wholeS(0, 0, to.image->width, to.image->height);
        // The snapshot with the larger scale goes on top. The first one drawn replaces the pixels
        // beneath it and the second composites over, so the order and the last argument must
        // change together.
        const bool fromFirst = p >= 0.5f;
        eResult result = fromFirst ? ResampleInto(target, placedF, from.image, wholeF, false)
                                   : ResampleInto(target, placedS, to.image, wholeS, false);
        if (result == eSuccess)
            result = fromFirst ? ResampleInto(target, placedS, to.image, wholeS, true)
                               : ResampleInto(target, placedF, from.image, wholeF, true);
        if (result != eSuccess)
            return result;
        widget->AddDirtyRect(area);
        return eSuccess;
    }
    const Snapshot& only = to.image ? to : from;
    if (!only.image)
        return eSuccess;
    const f32 u = to.image ? p : 1.0f - p;
    CIntRect placed = Place(only.rect, u, 0);
    CIntRect source(0, 0, only.image->width, only.image->height);
    if (placed.left < 0)
        source.left -= placed.left;
    if (placed.top < 0)
        source.top -= placed.top;
    if (!ClipToTarget(placed, target))
        return eSuccess;
    // Below three pixels either way nothing is resampled and the image stays clear there, but the
    // area is still reported because the erase changed it.
    if (placed.Width() >= 3 && placed.Height() >= 3) {
        eResult result = ResampleInto(target, placed, only.image, source, false);
        if (result != eSuccess)
            return result;
    }
    widget->AddDirtyRect(placed);
    return eSuccess;
}

namespace {

// The wipe's edge line over a rectangle of w × h: e(i, j) = 255 - L / E,
// in the soft edge when 0..255.
struct WipeEdge {
    i64 E;
    i64 dx;
    i64 dy;
    i64 start;

    // Sets the line so that it crosses the whole rectangle as v goes from 0 to 1. For angle 0.25,
    // edge 0.04 and 200 × 200: E = 13, dx = -290 and dy = 0. At v = 0.5 start is 28968, so column
    // 88 gives -10, column 89 gives 13, column 99 gives 236 and column 100 gives 257: the soft
    // edge covers columns 89 to 99. At v = 0 even the last column gives -55, and at v = 1 the
    // first gives 547.
    WipeEdge(f32 angle, f32 edge, i32 w, i32 h, f32 v)
    {
        const f32 theta = 2.0f * f32(kPi) * angle;
        const f32 st = std::sin(theta);
        const f32 ct = std::cos(theta);
        // At least 1, since At divides by E; a zero edge on a large area would otherwise round to
        // 0.
        E = std::max<i64>(1, RoundFloatToInt(65536.0f * edge / f32(std::max(w, h))));
        const f32 dn = std::fabs(f32(h) * ct) + std::fabs(f32(w) * st) + 2.0f * f32(E);
        dx = RoundFloatToInt(-st / dn * 65535.0f);
        dy = RoundFloatToInt(ct / dn * 65535.0f);
        const i64 l0 = -(dx * w) / 2 - (i64(h) * dy) / 2 - 2 * E + 32768;
        start = l0 - RoundFloatToInt(v * f32(E + 65535));
    }
    i64 At(i32 i, i32 j) const { return 255 - (start + j * dy + i * dx) / E; }
};

// Bounds the soft-edge pixels, in coordinates relative to the area. The starting values are
// inverted, so left > right means that no pixel was added.
struct EdgeBox {
    i32 left { INT32_MAX };
    i32 top { INT32_MAX };
    i32 right { INT32_MIN };
    i32 bottom { INT32_MIN };

    void Add(i32 i, i32 j)
    {
        left = std::min(left, i);
        top = std::min(top, j);
        right = std::max(right, i);
        bottom = std::max(bottom, j);
    }
    // The right and bottom members are inclusive, so adding 1 makes them exclusive bounds; left
    // and top move out by one pixel. Columns 5 to 8 in an area starting at 10 report 14..19.
    CIntRect Report(const CIntRect& area) const
    {
        if (left > right)
            return CIntRect();
        return CIntRect(area.left + left - 1, area.top + top - 1, area.left + right + 1, area.top + bottom + 1);
    }
};

}

eResult TransitionWipe(u32, CTransitionWidget* widget, f32 p)
{
    CImage* target = widget->GetImage();
    if (!target || !target->hasPixels)
        return eOutOfMemory;
    const Snapshot from = FromSnapshot(widget);
    const Snapshot to = ToSnapshot(widget);
    const bool both = from.image && to.image;
    const Snapshot& only = to.image ? to : from;
    if (!only.image)
        return eSuccess;
    CIntRect area = both ? (from.rect | to.rect) : only.rect;
    if (!ClipToTarget(area, target))
        return eSuccess;
    const f32 v = both || !to.image ? p : 1.0f - p;
    const WipeEdge edge(widget->wipeAngle, widget->wipeEdge, area.Width(), area.Height(), v);
    const CPixel K = widget->colour;
    const u32 ka = PixelAlpha(K);
    EdgeBox box;
    for (i32 j = 0; j < area.Height(); ++j) {
        const i32 y = area.top + j;
        CPixel* row = target->PixelRow(y);
        for (i32 i = 0; i < area.Width(); ++i) {
            const i32 x = area.left + i;
            const i64 raw = edge.At(i, j);
            // Tests the value before clamping: afterwards every pixel beyond the edge would read 0
            // or 255 and count as part of it.
            if (raw >= 0 && raw <= 255)
                box.Add(i, j);
            const u32 e = u32(Clamp255(raw));
            // The tints run against each other along e. With ka = 255, e = 0 gives kF = 0 and kS =
            // 255, and e = 255 gives the reverse; adding 1 and subtracting from 256 make both ends
            // exact under the shift by 8.
            const u32 kF = (ka * (e + 1)) >> 8;
            const u32 kS = (ka * (256 - e)) >> 8;
            if (!both) {
                row[x] = AlphaScale(Tint(only.At(x, y), K, kS), e + 1);
                continue;
            }
            const bool inF = from.Contains(x, y);
            const bool inS = to.Contains(x, y);
            if (inF && inS)
                row[x] = LerpPixelPremultiplied(Tint(from.At(x, y), K, kF), Tint(to.At(x, y), K, kS), e);
            else if (inF)
                row[x] = AlphaScale(Tint(from.At(x, y), K, kF), e + 1);
            else if (inS)
                row[x] = AlphaScale(Tint(to.At(x, y), K, kS), 256 - e);
            else
                row[x] = 0;
        }
    }
    widget->AddDirtyRect(box.Report(area));
    return eSuccess;
}

namespace {

// Rows are packed at two bytes per pixel without padding, and y is not checked here.
u16* NoiseRow16(CImage16* noise, i32 y)
{
    return reinterpret_cast<u16*>(noise->pixels + ptrdiff_t(y) * noise->width * 2);
}

// Works in three passes whose order matters: sample the even columns of even rows, stretch those
// samples to the full range, then average the pixels between. Averaging first would leave the
// in-between pixels unstretched.
u32 TurbulenceNoise(CImage16* noise)
{
    CNoise gradients;
    const u32 r1 = TransitionRandom.Step();
    const u32 r2 = TransitionRandom.Step();
    // Held for its lock while the rows are written directly through noise->pixels.
    CImNav16 nav(noise);
    if (!nav.locked)
        return eOutOfMemory;
    u32 lowest = 0xFFFFFF;
    u32 highest = 0;
    for (i32 y = 0; y < noise->height; y += 2) {
        const i64 Y = i64(r2) * 3096 + i64(y >> 1) * 6192;
        u16* row = NoiseRow16(noise, y);
        for (i32 x = 0; x < noise->width; x += 2) {
            const i64 X = i64(r1) * 3096 + i64(x >> 1) * 6192;
            const u32 n = 65535 - (PerlinTurbulence(f32(X) / 1000.0f, f32(Y) / 1000.0f) & 0xFFFF);
            row[x] = u16(n);
            lowest = std::min(lowest, n);
            highest = std::max(highest, n);
        }
    }
    // Spread the samples over the whole 16 bits; a flat map has no spread
    // to divide by and becomes 0.
    const u32 scale = highest > lowest ? 0xFFFFFFFFu / (highest - lowest) : 0;
    // The product cannot overflow, as the largest difference times scale is at most 0xFFFFFFFF.
    // With samples from 10000 to 50000, scale is 107374, so 30000 becomes 32767 and 50000 becomes
    // 65535.
    for (i32 y = 0; y < noise->height; y += 2) {
        u16* row = NoiseRow16(noise, y);
        for (i32 x = 0; x < noise->width; x += 2)
            row[x] = u16(((u32(row[x]) - lowest) * scale) >> 16);
    }
    const i32 w = noise->width;
    const i32 h = noise->height;
    u16* top = NoiseRow16(noise, 0);
    for (i32 x = 1; x < w - 1; x += 2)
        top[x] = u16((top[x - 1] + top[x + 1]) >> 1);
    // Each pass fills the odd columns of the row below before averaging with them, and the next
    // pass reuses that row as above. The bounds stop one short because the averages read x + 1 and
    // y + 1.
    for (i32 y = 1; y < h - 1; y += 2) {
        u16* above = NoiseRow16(noise, y - 1);
        u16* row = NoiseRow16(noise, y);
        u16* below = NoiseRow16(noise, y + 1);
        for (i32 x = 0; x <= w - 2; ++x) {
            if (x & 1)
                below[x] = u16((below[x - 1] + below[x + 1]) >> 1);
            row[x] = u16((above[x] + below[x]) >> 1);
        }
    }
    return eSuccess;
}

// Positions outside the map read as 0, the lowest noise value, so an area larger than the map
// cannot read beyond it.
u16 NoiseAt(CImage16* noise, i32 x, i32 y)
{
    if (x < 0 || y < 0 || x >= noise->width || y >= noise->height)
        return 0;
    return NoiseRow16(noise, y)[x];
}

}

eResult TransitionNoiseDissolve(u32, CTransitionWidget* widget, f32 p)
{
    CImage* target = widget->GetImage();
    if (!target)
        return eOutOfMemory;
    CImage16* noise = nullptr;
    eResult result = PrepareNoise(widget, noise, TurbulenceNoise);
    if (result != eSuccess)
        return result;
    const Snapshot from = FromSnapshot(widget);
    const Snapshot to = ToSnapshot(widget);
    const bool both = from.image && to.image;
    const Snapshot& only = to.image ? to : from;
    if (!only.image || !target->hasPixels)
        return eSuccess;
    CIntRect area = both ? (from.rect | to.rect) : only.rect;
    if (!ClipToTarget(area, target))
        return eSuccess;
    const CPixel K = widget->colour;
    const i64 ka = PixelAlpha(K);
    if (!both) {
        const f32 v = to.image ? 1.0f - p : p;
        const i64 t = RoundFloatToInt(v * 65535.0f);
        for (i32 y = area.top; y < area.bottom; ++y) {
            CPixel* row = target->PixelRow(y);
            for (i32 x = area.left; x < area.right; ++x) {
                // The noise is anchored to the snapshot's own origin, so clipping the area does
                // not shift the pattern.
                const i64 n = NoiseAt(noise, x - only.offset.x, y - only.offset.y);
                const u32 a = u32(Clamp255((n - t) >> 5));
                const u32 k = u32(((256 - Clamp255((n - 4096 - t) >> 5)) * ka) >> 8);
                row[x] = AlphaScale(Tint(only.At(x, y), K, k), a + 1);
            }
        }
        widget->AddDirtyRect(area);
        return eSuccess;
    }
    // 69631 is 65535 + 4096: at p = 1 even the highest noise value has passed the 4096 by which
    // the to picture's tint outlasts the switch.
    const i64 t = RoundFloatToInt(p * 69631.0f);
    for (i32 j = 0; j < area.Height(); ++j) {
        const i32 y = area.top + j;
        CPixel* row = target->PixelRow(y);
        for (i32 i = 0; i < area.Width(); ++i) {
            const i32 x = area.left + i;
            const i64 n = NoiseAt(noise, i, j);
            // A pixel switches while t climbs through the last 8160 below n. The from picture
            // takes kS, reaching full tint about 4096 before the switch ends; the to picture takes
            // kF, losing its tint by about 4096 after. With n = 40000, t = 36000 and ka = 255, w
            // is 130, kF 253 and kS 255.
            const u32 w = u32(255 - Clamp255((n - t) >> 5));
            const u32 kF = u32(((Clamp255((n + 4096 - t) >> 5) + 1) * ka) >> 8);
            const u32 kS = u32(((256 - Clamp255((n - 4096 - t) >> 5)) * ka) >> 8);
            const bool inF = from.Contains(x, y);
            const bool inS = to.Contains(x, y);
            if (inF && inS)
                row[x] = LerpPixelPremultiplied(Tint(from.At(x, y), K, kS), Tint(to.At(x, y), K, kF), w);
            else if (inF)
                row[x] = AlphaScale(Tint(from.At(x, y), K, kS), w + 1);
            else if (inS)
                row[x] = AlphaScale(Tint(to.At(x, y), K, kF), 256 - w);
            else
                row[x] = 0;
        }
    }
    widget->AddDirtyRect(area);
    return eSuccess;
}
