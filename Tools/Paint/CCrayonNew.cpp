/*
 * Lays wax colour on single canvas cells from a load held in currentHead and a tip table indexed
 * across the head. RebuildTip derives that table from size, LoadBrush tints the load with the
 * current colour, and MixPickedCell alters one load entry at a time from canvas paint. PaintCell
 * reads the load back through SampleLoad and works on a copy of the cell. Of these steps only
 * PaintCell uses grainContrast, so changing it needs no new tip table.
 */
#include "Tools/Paint/CCrayonNew.h"

#include <algorithm>
#include <cmath>

#include "Tools/Paint/PaintCellMath.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Pixels/GammaTables.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {
// Expects s in 0..1 and keeps both ends fixed. A k of 0.5 returns s unchanged and a larger k lifts
// the middle: k 0.75 turns 0.5 into 0.75.
f32 Bias(f32 s, f32 k) { return s / ((1.0f / k - 2.0f) * (1.0f - s) + 1.0f); }

// x + floor((target - x) × 180 / 256).
u32 MoveMost(u32 x, i32 target)
{
    // Integer division truncates toward zero, so the negative side is rounded down by hand: 200
    // toward 100 gives -18000, a step of -71 and the result 129. A value one below its target
    // stays there, as 180 / 256 is 0.
    i32 step = (target - i32(x)) * 180;
    return u32(i32(x) + (step >= 0 ? step / 256 : -((-step + 255) / 256)));
}

// x moved toward target by floor((target - x) × k / 256), on unsigned 32-bit
// products kept to 8 bits.
u32 MoveByte(u32 x, u32 target, u32 k) { return (x + (((target - x) * k) >> 8)) & 0xFF; }
}

CCrayonNew::CCrayonNew()
{
    toolID = kToolCrayon;
    RebuildTip();
}

u32 CCrayonNew::ResetDefaults()
{
    grainContrast = 0.5f;
    return CToolBase::ResetDefaults();
}

f32 CCrayonNew::GetDabSize(f32 pressure) { return paint_math::WaxDabSize(size, pressure); }

void CCrayonNew::LoadBrush()
{
    CPixel col = GetCurrentColour();
    i32 level = RoundFloatToInt(GetColourValue() * 255.0f);
    // Level 0 gives gloss 230 and level 255 gives 254, so the sum stays within a byte.
    i32 gloss = ((level * 25) >> 8) + 230;
    for (CLoadCell& entry : currentHead.load) {
        CPixel mixed = col;
        // The old load, its alpha reduced, goes over the new colour, so earlier paint still shows
        // after a colour change.
        CPixel old = paint_math::ScaleAlpha(entry.colour, 181);
        BlendPixelOverGamma(&mixed, &old, &gGammaTables);
        entry.colour = mixed;
        entry.valueLevel = MoveMost(entry.valueLevel, level);
        entry.gloss = MoveMost(entry.gloss, gloss);
        entry.thickness = 0;
    }
}

eResult CCrayonNew::SaveOwnSettings(vCStream* stream) { return stream->WriteFloat(grainContrast); }

eResult CCrayonNew::LoadOwnSettings(vCStream* stream, i32 length)
{
    // A part too short for the float counts as success and leaves the contrast as it was.
    if (length < 4)
        return eSuccess;
    f32 value = 0.0f;
    eResult r = stream->ReadFloat(value);
    if (r == eSuccess && std::isfinite(value))
        grainContrast = paint_math::ClampUnit(value);
    return r;
}

void CCrayonNew::RebuildTip()
{
    f32 k = 0.12f * std::min(size, 1.0f) + 0.84f;
    for (i32 i = 0; i < kHeadEntries; ++i) {
        // Entry 60 is the middle of the head. At entry 0, x is -0.95 and s is about 0, so coverage
        // vanishes there while pick-up is near 1.
        f32 x = 0.95f * f32(i - 60) / 60.0f;
        f32 s = 0.9025f - x * x;
        tip[i] = { s, 1.0f - 0.95f * Bias(s, k) };
    }
}

u32 CCrayonNew::MixPickedCell(const CPaintCell* picked, CLoadCell* entry, i32 index)
{
    if (!picked)
        return 0;
    f32 p = currentHead.sample.point.pressure;
    // At full pressure this is 201 on a stroke's first dab and 129 on later ones; without pressure
    // it is 1.
    i32 strength = RoundFloatToInt(p * (dabKind == kDabFirst ? 200.0f : 128.0f)) + 1;
    CPaintCell cell = *picked;
    CPixel taken = paint_math::ScaleAlpha(cell.colour, u32(strength));
    BlendPixelOverGamma(&entry->colour, &taken, &gGammaTables);
    f32 p5 = p * p * p * p * p;
    // The fifth power keeps the crayon's own colour faint until it is pressed hard. With coverage
    // 0.9025, pressure 0.5 gives 8 and pressure 1 gives 231; the clamp holds kk within 4..256.
    u32 kk = u32(std::clamp(RoundFloatToInt(p5 * 255.0f * tip[index].coverage), 3, 255)) + 1;
    CPixel own = paint_math::ScaleAlpha(GetCurrentColour(), kk);
    BlendPixelOverGamma(&entry->colour, &own, &gGammaTables);
    u32 level = u32(RoundFloatToInt(GetColourValue() * 255.0f));
    entry->valueLevel = MoveByte(entry->valueLevel, level, kk);
    entry->gloss = MoveByte(entry->gloss, 230, kk);
    return 0;
}

void CCrayonNew::PaintCell(CPaintCell* cell, i32 grain, const CFloatPoint* uv, f32 headWidth, i32 edgeCoverage)
{
    f32 u = uv->x;
    f32 v = uv->y;
    CPaintCell load {};
    f32 pa = 0.0f;
    SampleLoad(&load, &pa, u, mirrored ? 1.0f - v : v, headWidth);
    pa = paint_math::ShapeEdge(pa, dabKind, u, v);
    i32 cov = RoundFloatToInt(f32(PixelAlpha(load.colour)) * f32(edgeCoverage) * pa) >> 8;
    f32 depth = paint_math::GrainTopDepth(previousHead, currentHead, grain, u);
    f32 pu = previousHead.sample.point.pressure
        + (currentHead.sample.point.pressure - previousHead.sample.point.pressure) * u;
    f32 q = pu * pu;
    CPaintCell c = *cell;
    u32 wet = c.wetness;
    c.wetness = u16(wet - ((wet * u32(cov)) >> 8));
    // t is at most 1, so the wear at the end cannot take off more thickness than the cell has.
    f32 t = std::min(1.0f, q * 0.8f * pa);
    // d sets how gradually the colour fades with depth: higher contrast makes it smaller and the
    // edge of the grain harder. Cells deeper than d + t receive no colour.
    f32 d = 0.2f * (1.0f - grainContrast) + 0.2f * q;
    // Without pressure nothing is laid, and d may then be 0.
    f32 alpha = q == 0.0f ? 0.0f : std::max(0.0f, d - depth + t) * q * f32(cov) / d;
    // The quotient can pass 255: with q 1, contrast 0.5, depth 0, t 0.8 and cov 254 it is about
    // 931, so it is capped here at 242.5 before becoming an alpha byte.
    alpha = std::min(alpha, 230.0f + 25.0f * grainContrast);
    i32 a = RoundFloatToInt(alpha);
    if (a != 0) {
        CPixel src = PixelWithAlpha(load.colour, u32(a));
        BlendIntoPaintCellGamma(&c, &src, load.gloss, load.valueLevel, &gGammaTables);
    }
    i32 thickness = c.thickness;
    // Wear is a share of the relief: thickness 1000 at pressure 0.5 and pa 1 gives t 0.2 and
    // leaves 800. Like the drying above, it also happens where no colour was laid.
    c.thickness = u16(thickness - RoundFloatToInt(f32(thickness) * t));
    *cell = c;
}

u32 CCrayonNew::GetProperties(vCArray<CToolProperty*>* list)
{
    paint_math::AddProperties(list,
        { { kPropertyPressureResponse, kToolPropertyValue }, { kPropertyCrayonContrast, kToolPropertyValue },
            { kPropertyReset, kToolPropertyReset } });
    return 0;
}

u32 CCrayonNew::SetProperty(u32 id, f32 value)
{
    if (id == kPropertyPressureResponse)
        SetPressureResponse(value);
    else if (id == kPropertyCrayonContrast && std::isfinite(value))
        grainContrast = paint_math::ClampUnit(value);
    return 0;
}

f32 CCrayonNew::GetProperty(u32 id) const
{
    if (id == kPropertyPressureResponse)
        return pressureResponse;
    if (id == kPropertyCrayonContrast)
        return grainContrast;
    return 0.0f;
}
