/*
 * Turns a widget point into an index into the gradient's colour table and blends the colour found
 * there. Prepare works out the constants for the current type and size once, and SourceRow applies
 * them to whole rows. Update stores such rows in an image that takes its alpha from the widget,
 * and Render then only blends that image; UpdateBounds drops it, after which Render computes the
 * rows as it draws. Both paths rebuild the table first if the gradient is dirty.
 */
#include "Vorlik/Widgets/Effects/CWidgetEffectGradient.h"

#include <algorithm>
#include <cmath>

#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Widgets/Effects/EffectDrawing.h"

namespace {

constexpr f32 kTwoPi = 6.2831855f;
// A full turn times this gives 4095, the same end index that the linear and radial formulas aim
// for.
constexpr f32 kIndexPerRadian = 651.7395f;
constexpr i64 kLastIndex = CGradient::kTableEntries - 1;

// A row of the vertical linear gradient has no index of its own: the
// gradient's row lookup gives its colour.
constexpr i64 kRowLookup = -0x7FFFFFFFFFFFLL;

}

// Filled by Prepare. start, dx and dy are table positions with 16 fraction bits, the index in the
// upper half; scale is table entries per pixel of distance, and phi is the angular shift in
// radians.
struct CWidgetEffectGradient::Geometry {
    i32 type { -1 };
    i32 w { 0 };
    i32 h { 0 };
    bool vertical { false };
    u32 start { 0 };
    i32 dx { 0 };
    i32 dy { 0 };
    i32 cx { 0 };
    i32 cy { 0 };
    f64 scale { 0.0 };
    f32 phi { 0.0f };
};

CWidgetEffectGradient::CWidgetEffectGradient()
    : gradient(0xFF000000, 0xFFFFFFFF)
{
}

CWidgetEffectGradient::~CWidgetEffectGradient()
{
    delete preRendered;
}

u32 CWidgetEffectGradient::GetEffectType() const
{
    return kGradientEffectType;
}

// Gives false for an unknown type or for numbers that are not finite, and g must not be used then.
// angle counts turns, not degrees or radians.
bool CWidgetEffectGradient::Prepare(Geometry& g, i32 w, i32 h, bool drawing)
{
    g.type = type;
    g.w = w;
    g.h = h;
    if (type == eGradientLinear) {
        if (angle == 0.0f) {
            g.vertical = true;
            return true;
        }
        f32 theta = angle * kTwoPi;
        f32 sn = sinf(theta);
        f32 cs = cosf(theta);
        // The widget's extent along the gradient's direction, which the table has to span. At
        // angle 0.25 a widget 100 wide has length 100, so dx is about -2683658, nearly 41 entries
        // down per column.
        f32 length = std::fabs(f32(h) * cs) + std::fabs(f32(w) * sn);
        // Far past one turn the steps would not fit; the table's ends
        // stand in.
        f64 fx = std::clamp(f64(-sn / length) * 65535.0 * 4095.0, -2.0e9, 2.0e9);
        f64 fy = std::clamp(f64(cs / length) * 65535.0 * 4095.0, -2.0e9, 2.0e9);
        // An angle that is not finite ends up as NaN, which the clamp lets through and which has
        // no defined conversion to an integer.
        if (!std::isfinite(fx) || !std::isfinite(fy))
            return false;
        g.dx = i32(RoundHalfAway(fx));
        g.dy = i32(RoundHalfAway(fy));
        // k is the middle of the table; taking off half the extent both ways puts it at the
        // widget's centre.
        u32 k = drawing ? kDrawStart : kPreRenderStart;
        // The 32-bit accumulator wraps; unsigned arithmetic keeps that
        // defined.
        g.start = k - u32(i64(g.dx) * w / 2) - u32(i64(g.dy) * h / 2);
        return true;
    }
    if (type != eGradientRadial && type != eGradientAngular)
        return false;
    if (!std::isfinite(centreX) || !std::isfinite(centreY))
        return false;
    g.cx = i32(std::clamp<i64>(RoundHalfAway(f64(f32(w) * centreX)), -0x40000000, 0x40000000));
    g.cy = i32(std::clamp<i64>(RoundHalfAway(f64(f32(h) * centreY)), -0x40000000, 0x40000000));
    if (type == eGradientRadial) {
        // The farther side in each direction, so that the farthest corner lands on index 4095. For
        // a centred 100 × 100 widget that distance is 70.7 and the scale about 57.9.
        f32 fx = centreX > 0.5f ? centreX : 1.0f - centreX;
        f32 fy = centreY > 0.5f ? centreY : 1.0f - centreY;
        f64 rx = f64(fx * f32(w));
        f64 ry = f64(fy * f32(h));
        f64 scale = 4095.0 / std::sqrt(rx * rx + ry * ry);
        g.scale = drawing ? f64(f32(scale)) : scale;
        return true;
    }
    f32 phi = (1.0f - angle - 0.25f) * kTwoPi;
    if (phi > kTwoPi)
        phi -= kTwoPi;
    else if (phi < 0.0f)
        phi += kTwoPi;
    // For an angle from 0 to 1 the added π keeps the sum with atan2 between 0 and 4π, so taking
    // off one turn is enough. At angle 0 a point right of the centre gives 2.5π, then 0.5π, which
    // is index 1024.
    g.phi = f32(f64(phi) + M_PI);
    return true;
}

// SourceRow repeats these formulas instead of calling this, so a change has to be made in both, or
// IndexAt no longer tells what is drawn.
i64 CWidgetEffectGradient::RawIndex(const Geometry& g, i32 x, i32 y)
{
    switch (g.type) {
    case eGradientLinear: {
        if (g.vertical)
            return kRowLookup;
        u32 value = g.start + u32(g.dx) * u32(x) + u32(g.dy) * u32(y);
        return i32(value) >> 16;
    }
    case eGradientRadial: {
        i64 ex = i64(x) - g.cx;
        i64 ey = i64(y) - g.cy;
        f64 distance = std::sqrt(f64(ex * ex + ey * ey));
        return RoundHalfAway(distance * g.scale);
    }
    default: {
        f32 a = f32(std::atan2(f64(y) - g.cy, f64(x) - g.cx) + f64(g.phi));
        if (a > kTwoPi)
            a -= kTwoPi;
        return RoundHalfAway(f64(a * kIndexPerRadian));
    }
    }
}

i64 CWidgetEffectGradient::IndexAt(i32 x, i32 y, i32 w, i32 h, bool drawing)
{
    Geometry g;
    if (!Prepare(g, w, h, drawing))
        return -1;
    return RawIndex(g, x, y);
}

// The colours of count pixels of row y from column x on, each geometry in a
// loop of its own.
void CWidgetEffectGradient::SourceRow(const Geometry& g, i32 x, i32 y, CPixel* out, i32 count)
{
    const CPixel* table = gradient.table;
    switch (g.type) {
    case eGradientLinear: {
        if (g.vertical) {
            std::fill(out, out + count, gradient.GetColour(y, g.h));
            return;
        }
        // Adding dx per pixel gives the same value as multiplying by the column, because both wrap
        // alike in 32 bits.
        u32 value = g.start + u32(g.dx) * u32(x) + u32(g.dy) * u32(y);
        for (i32 i = 0; i < count; ++i, value += u32(g.dx))
            out[i] = table[std::clamp<i32>(i32(value) >> 16, 0, i32(kLastIndex))];
        return;
    }
    case eGradientRadial: {
        const i64 ey = i64(y) - g.cy;
        for (i32 i = 0; i < count; ++i) {
            const i64 ex = i64(x + i) - g.cx;
            i64 index = RoundHalfAway(std::sqrt(f64(ex * ex + ey * ey)) * g.scale);
            out[i] = table[std::clamp<i64>(index, 0, kLastIndex)];
        }
        return;
    }
    default: {
        const f64 dy = f64(y) - g.cy;
        for (i32 i = 0; i < count; ++i) {
            f32 angle = f32(std::atan2(dy, f64(x + i) - g.cx) + f64(g.phi));
            if (angle > kTwoPi)
                angle -= kTwoPi;
            i64 index = RoundHalfAway(f64(angle * kIndexPerRadian));
            out[i] = table[std::clamp<i64>(index, 0, kLastIndex)];
        }
        return;
    }
    }
}

eResult CWidgetEffectGradient::UpdateBounds()
{
    return DropPreRendered(owner, bounds, preRendered);
}

eResult CWidgetEffectGradient::Update(CImage* image)
{
    if (LacksSourceImage(owner, image))
        return UpdateBounds();
    i32 w = 0;
    i32 h = 0;
    eResult result = eSuccess;
    if (!ReadyPreRendered(owner, bounds, preRendered, w, h, result))
        return result;
    if (gradient.dirty)
        gradient.BuildTable();
    Geometry g;
    if (!Prepare(g, w, h, false))
        return eSuccess;
    CImNav out(preRendered);
    CImNav in(image);
    if (!out.locked || !in.locked)
        return eOutOfMemory;
    const i32 columns = std::min(w, in.width);
    for (i32 y = 0; y < std::min(h, in.height); ++y) {
        CPixel* row = out.Row32(y);
        const CPixel* alphaRow = in.Row32(y);
        // The row's colours go straight into the pre-rendered row, which
        // then takes the widget's alpha.
        SourceRow(g, 0, y, row, columns);
        for (i32 x = 0; x < columns; ++x) {
            CPixel col = row[x];
            // The colour's alpha is the top byte of col >> 8. An alpha of 255 becomes 128 under a
            // widget alpha of 128 and stays 255 under 255; the largest product, 0xFFFFFF × 256,
            // still fits in 32 bits.
            u32 alpha = ((col >> 8) * (PixelAlpha(alphaRow[x]) + 1)) >> 24;
            row[x] = PixelWithAlpha(col, alpha);
        }
    }
    return eSuccess;
}

eResult CWidgetEffectGradient::Render(const CIntRect& rect, CImage* target, u32 amount)
{
    if (amount == 0)
        return eSuccess;
    u32 a = amount + 1;
    CEffectTarget t(target, rect);
    if (!t.Locked())
        return eOutOfMemory;
    if (t.Empty() || !IsEffectBlend(blend))
        return eSuccess;
    if (preRendered) {
        // The target's area in the widget's coordinates, which are also those of the pre-rendered
        // image.
        CIntRect own(t.originX, t.originY, t.originX + t.nav.width, t.originY + t.nav.height);
        CImNav source(preRendered, &own);
        if (!source.locked)
            return eOutOfMemory;
        // The pre-rendered image covers the widget; a rectangle past it
        // gets only the part it shares.
        i32 sx = source.clip.left - t.originX;
        i32 sy = source.clip.top - t.originY;
        for (i32 y = 0; y < source.height; ++y)
            BlendEffectRow(t.nav.Row32(y + sy) + sx, source.Row32(y), source.width, a, blend);
        return eSuccess;
    }
    i32 w = bounds.Width();
    i32 h = bounds.Height();
    if (gradient.dirty)
        gradient.BuildTable();
    Geometry g;
    if (!Prepare(g, w, h, true))
        return eSuccess;
    // The colours need a row of their own, because the blend still has to read the target's
    // pixels.
    CMemBlockT<CPixel> line(t.nav.width, false);
    if (!line.data)
        return eOutOfMemory;
    for (i32 y = 0; y < t.nav.height; ++y) {
        SourceRow(g, t.originX, t.originY + y, line.data, t.nav.width);
        BlendEffectRow(t.nav.Row32(y), line.data, t.nav.width, a, blend);
    }
    return eSuccess;
}
