/*
 * Removes paint from single cells by an amount built from pressure, head shape and the relief
 * already there. RebuildTip turns softness into a coverage table, ShapedCoverage reads it and
 * shapes the ends of a stroke, PaintCell turns the result into an amount, and Scrape takes that
 * off the cell. Because the table depends on softness, LoadOwnSettings and SetProperty rebuild it
 * after storing a new value.
 */
#include "Tools/Paint/CEraserNew.h"

#include <algorithm>
#include <cmath>

#include "Tools/Paint/PaintCellMath.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCStream.h"

namespace {
// Maps 0..1 onto itself with fixed ends; k 0.5 is the identity and a k nearer 1 pushes values up
// toward 1.
f32 Bias(f32 s, f32 k) { return s / ((1.0f / k - 2.0f) * (1.0f - s) + 1.0f); }
}

CEraserNew::CEraserNew()
{
    toolID = kToolEraser;
    RebuildTip();
}

u32 CEraserNew::ResetDefaults()
{
    softness = 0.5f;
    return CToolBase::ResetDefaults();
}

f32 CEraserNew::GetDabSize(f32 pressure)
{
    // Pressure must not exceed 1, or the root has no real value. Softness also governs how far
    // pressure matters: at softness 1 the size ignores it, while at softness 0.5 and size 0.5 the
    // dab grows from about 33.5 without pressure to 51.5 at full pressure.
    f32 k = 1.0f - ((1.0f - softness) / 1.4f) * std::sqrt(1.0f - pressure * pressure);
    f32 low = GetMinSize();
    return low + (GetMaxSize() - low) * (0.01f + size) * k;
}

eResult CEraserNew::SaveOwnSettings(vCStream* stream) { return stream->WriteFloat(softness); }

eResult CEraserNew::LoadOwnSettings(vCStream* stream, i32 length)
{
    if (length >= 4) {
        f32 value = 0.0f;
        eResult r = stream->ReadFloat(value);
        if (r != eSuccess)
            return r;
        if (std::isfinite(value))
            softness = paint_math::ClampUnit(value);
    }
    RebuildTip();
    return eSuccess;
}

void CEraserNew::RebuildTip()
{
    for (i32 i = 0; i < kHeadEntries; ++i) {
        f32 ga = paint_math::Gauss(f32(i - 60) / 60.0f);
        // Softness 1 gives k 0.5 and leaves the Gauss curve as it is; lower softness raises the
        // flanks and hardens the edge. At softness 0.5, k is 0.75 and a value of 0.5 becomes 0.75.
        tip[i].coverage = Bias(ga, 1.0f - 0.5f * softness);
        tip[i].pickUp = 0.0f;
    }
}

f32 CEraserNew::ShapedCoverage(f32 u, f32 v, f32 headWidth)
{
    f32 pa = 0.0f;
    f32 pb = 0.0f;
    SampleTipPair(&pa, &pb, mirrored ? 1.0f - v : v, headWidth);
    f32 sh;
    switch (dabKind) {
    case kDabSingle: {
        f32 du = 2.0f * (u - 0.5f);
        f32 dv = 2.0f * (v - 0.5f);
        f32 d2 = du * du + dv * dv;
        if (d2 > 1.0f)
            return 0.0f;
        f32 r = std::sqrt(d2);
        pa = 0.0f;
        pb = 0.0f;
        // A lone dab is a round disc, so the table is read again by radius: the centre reads 0.5,
        // its middle, and the rim reads 0, its end.
        SampleTipPair(&pa, &pb, 0.5f - 0.5f * r, headWidth);
        // The outermost two cells of the disc fade to its rim.
        if (2.0f / headWidth > 1.0f - r)
            pa = headWidth * (1.0f - r) * 0.5f * pa;
        return pa;
    }
    case kDabFirst:
    case kDabCornerIn:
        sh = paint_math::Gauss(v - 0.5f) * paint_math::Gauss(1.0f - u);
        break;
    case kDabLast:
    case kDabCornerOut:
        sh = paint_math::Gauss(v - 0.5f) * paint_math::Gauss(u);
        break;
    default:
        return pa;
    }
    // The ends fade over sh from 0.3 down to 0, where 0.15 halves the coverage. The ramp meets the
    // full value at 0.3, so no step shows.
    if (sh <= 0.0f)
        return 0.0f;
    return sh < 0.3f ? pa * sh / 0.3f : pa;
}

void CEraserNew::Scrape(CPaintCell* cell, i32 amount)
{
    CPaintCell c = *cell;
    i32 t = c.thickness;
    c.thickness = u16(t - std::min(t, amount));
    // With thickness 100 and amount 130 the relief goes to 0 and the other 30 comes off each
    // remaining value. With thickness 500 only the relief drops, to 370.
    if (c.thickness == 0) {
        i32 x = amount - t;
        c.colour = PixelWithAlpha(c.colour, u32(std::max(0, i32(PixelAlpha(c.colour)) - x)));
        c.wetness = u16(std::max(0, i32(c.wetness) - x));
        c.gloss = u8(std::max(0, i32(c.gloss) - x));
        c.valueLevel = u8(std::max(0, i32(c.valueLevel) - x));
    }
    *cell = c;
}

void CEraserNew::PaintCell(CPaintCell* cell, i32, const CFloatPoint* uv, f32 headWidth, i32 edgeCoverage)
{
    f32 u = uv->x;
    f32 pa = ShapedCoverage(u, uv->y, headWidth);
    f32 pu = previousHead.sample.point.pressure
        + (currentHead.sample.point.pressure - previousHead.sample.point.pressure) * u;
    i32 t = cell->thickness;
    // The amount grows with the relief, so thick paint does not take many more passes than thin.
    // At full pressure, pa 1 and edge coverage 240 it is t + 280, which clears the relief and any
    // alpha in one go; at half pressure a cell of thickness 1000 loses 320.
    Scrape(cell, RoundFloatToInt(pu * pu * pa * f32(edgeCoverage) / 240.0f * f32(t + 280)));
}

u32 CEraserNew::GetProperties(vCArray<CToolProperty*>* list)
{
    paint_math::AddProperties(list,
        { { kPropertyPressureResponse, kToolPropertyValue }, { kPropertySoftness, kToolPropertyValue },
            { kPropertyReset, kToolPropertyReset } });
    return 0;
}

u32 CEraserNew::SetProperty(u32 id, f32 value)
{
    if (id == kPropertyPressureResponse) {
        SetPressureResponse(value);
    } else if (id == kPropertySoftness && std::isfinite(value)) {
        f32 next = paint_math::ClampUnit(value);
        // The table is rebuilt only when the clamped value differs from the current one.
        if (next != softness) {
            softness = next;
            RebuildTip();
        }
    }
    return 0;
}

f32 CEraserNew::GetProperty(u32 id) const
{
    if (id == kPropertyPressureResponse)
        return pressureResponse;
    if (id == kPropertySoftness)
        return softness;
    return 0.0f;
}
