/*
 * Drags paint along a stroke by exchanging it between the canvas and a load of entries across the
 * head. MixPickedCell takes from a picked cell, splits the result into a reserve and the amount
 * laid at this dab, and packs both into the entry's thickness word. PaintCell then samples the
 * load, shapes the dab's ends, scrapes wet paint and builds up the new surface. RebuildTip
 * supplies the pick-up and coverage tables that govern this exchange, and they depend on the wedge
 * switch and the size.
 */
#include "Tools/Paint/CSmudgeNew.h"

#include <algorithm>
#include <cmath>

#include "Tools/Paint/PaintCellMath.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Noise/SmoothNoise.h"
#include "Vorlik/Imaging/Pixels/GammaTables.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {
// Bends s while leaving 0 and 1 in place; an s of 0.5 comes out as k, and k = 0.5 changes nothing.
f32 Bias(f32 s, f32 k) { return s / ((1.0f / k - 2.0f) * (1.0f - s) + 1.0f); }

// x moved toward target by d / 256, the step floored.
u32 MoveToward(u32 x, u32 target, i64 d)
{
    // The added 1 lets d = 255 carry 0 all the way to 255. With d = 128, both 100 toward 200 and
    // 200 toward 100 arrive at 150.
    i64 step = (i64(target) - i64(x) + 1) * d;
    i64 moved = i64(x) + (step >= 0 ? step / 256 : -((-step + 255) / 256));
    return u32(std::clamp<i64>(moved, 0, 255));
}

// The load's second word: the reserve (kept full rather than wrapping past
// 16 bits) over the amount laid at this dab.
u32 ReserveWord(i64 gathered, i32 laid)
{
    // Dividing by 20 drops the remainder: a reserve of 1010 is stored as 50 and read back as 1000.
    i64 high = std::min<i64>(gathered / 20, 0xFFFF);
    return (u32(high) << 16) | (u32(laid) & 0xFFFF);
}

// Plain division would round negative values toward zero; here -1 gives -1 and -257 gives -2.
i32 FloorDiv256(i64 x) { return i32(x >= 0 ? x / 256 : -((-x + 255) / 256)); }
}

CSmudgeNew::CSmudgeNew()
{
    toolID = kToolSmudge;
    RebuildTip();
}

u32 CSmudgeNew::ResetDefaults()
{
    wedgeHead = 0;
    return CToolBase::ResetDefaults();
}

f32 CSmudgeNew::GetDabSize(f32 pressure)
{
    f32 low = GetMinSize();
    // Pressure moves the size term between 0.8 and 1: at size 0.5 the dab goes from 50.4 to 62.
    return low + (GetMaxSize() - low) * ((10.0f * pressure + 40.0f) / 50.0f) * size;
}

eResult CSmudgeNew::SaveOwnSettings(vCStream* stream) { return stream->WriteBool(wedgeHead); }

eResult CSmudgeNew::LoadOwnSettings(vCStream* stream, i32 length)
{
    // The flag is read only when it lies inside the part.
    if (length >= 4) {
        u32 flag = 0;
        eResult r = stream->ReadBool(flag);
        if (r != eSuccess)
            return r;
        wedgeHead = flag != 0 ? 1 : 0;
    }
    RebuildTip();
    return eSuccess;
}

void CSmudgeNew::RebuildTip()
{
    for (i32 i = 0; i < kHeadEntries; ++i) {
        if (wedgeHead) {
            // In the wedge, pick-up falls from 0.95 at entry 0 to about 0.02 at entry 119, while
            // coverage climbs from 0 to about 0.93.
            f32 w = f32(i) * 0.008333334f;
            f32 m = 0.95f * w * w;
            tip[i].pickUp = 0.95f - m;
            tip[i].coverage = 0.95f * m * m / ((1.0f - m * m) * -0.88888884f + 1.0f);
        } else {
            // The factor 0.94 keeps x * x at or below 0.8836, so s stays positive at both ends.
            // Coverage is about 0.23 there and 0.99 in the middle; pick-up runs the opposite way.
            f32 x = 0.94f * (f32(i) - 59.5f) / 59.5f;
            f32 s = 0.9025f - x * x;
            tip[i].pickUp = 1.0f - 0.95f * Bias(s, 0.12f * std::min(size, 1.0f) + 0.85f);
            tip[i].coverage = s / ((1.0f - s) * -0.9361702f + 1.0f);
        }
    }
}

i32 CSmudgeNew::Deposit(f64 x, f32 cap, f32 b, f32 f) const
{
    f32 p = currentHead.sample.point.pressure;
    // The outer cap matters because the factor can pass 1: f = 0.85 at full pressure gives 1.1475,
    // which would lift 1600 to 1836.
    return RoundFloatToInt(std::min(cap, std::min(cap, f32(x) * b) * f * (p * f + 0.5f)));
}

u32 CSmudgeNew::MixPickedCell(const CPaintCell* picked, CLoadCell* entry, i32 index)
{
    f32 p = currentHead.sample.point.pressure;
    i64 reserve = 20 * i64(entry->thickness >> 16);
    f32 a = tip[index].coverage;
    f32 b = tip[index].pickUp;
    f32 f = 0.7f + 0.15f * (f32(entry->valueLevel) / 255.0f);
    f32 cap = p * 2000.0f * 0.79999995f;
    u32 ae = PixelAlpha(entry->colour);
    if (!picked) {
        // Off the layer the gathered paint still drains, and what is left
        // stays opaque.
        i32 laid = Deposit(f64(reserve), cap, b, f);
        // An entry can lay more than it holds, for example 1090 from 1000 at pick-up 0.95 and
        // factor 1.1475, so the rest is held at 0.
        i64 left = std::max<i64>(0, reserve - laid);
        entry->thickness = ReserveWord(left, laid);
        if (left > 0 && ae != 0)
            entry->colour = PixelWithAlpha(entry->colour, 255);
        return 0;
    }
    CPaintCell cell = *picked;
    u32 sampledAlpha = PixelAlpha(cell.colour);
    i64 wk = cell.wetness != 0 ? 256 : 0;
    i64 gatherable = i64(cell.thickness) * wk / 3;
    i32 pickB = RoundFloatToInt(b * f32(sampledAlpha) * 0.7f);
    // Dry opaque paint can be scraped up too.
    if (gatherable == 0 && sampledAlpha > 251)
        gatherable = RoundFloatToInt(f32(sampledAlpha) * a * p * 0.125f);
    // From here wk matters only to the fade at the end: 256 keeps the faded alpha, and the 0 left
    // by scraping dry paint clears it.
    if (gatherable == 0)
        wk = 256;
    i32 laid;
    i64 left;
    // The larger side decides what is laid. With b 0.5, f 0.7 and full pressure, reserve 1000
    // against gatherable 200 lays 336 and leaves 664; swapped, it lays 504 from the sum and leaves
    // 696.
    if (reserve > gatherable) {
        laid = Deposit(f64(reserve - gatherable), cap, b, f);
        left = std::max<i64>(0, reserve - laid);
    } else {
        laid = Deposit(f64(reserve + gatherable), cap, b, f);
        left = reserve + std::max<i64>(0, gatherable - laid);
    }
    entry->thickness = ReserveWord(left, laid);
    // With no reserve and nothing laid, the colour picked up follows pressure instead of the tip's
    // pick-up.
    if (entry->thickness == 0)
        pickB = RoundFloatToInt(f32(sampledAlpha) * 0.5f * p);

    if (pickB != 0) {
        // The weight of the new colour drops as the two amounts near each other. For pickB 100,
        // reserve 200 against 1000 gives 90, and equal amounts give 75. Testing gatherable for
        // zero first keeps both divisions valid.
        i64 d;
        if (gatherable == 0)
            d = pickB / 2;
        else if (reserve < gatherable)
            d = pickB - ((i64(pickB) * reserve) / gatherable) / 2;
        else
            d = pickB - (i64(pickB) * gatherable / (reserve + gatherable)) / 2;
        d = std::clamp<i64>(d, 0, 255);
        CPixel source = PixelWithAlpha(cell.colour, u32(d));
        // An entry without alpha has nothing to blend with, so it takes the cell's level and gloss
        // whole.
        if (ae == 0) {
            entry->colour = source;
            entry->valueLevel = cell.valueLevel;
            entry->gloss = cell.gloss;
        } else {
            BlendPixelOverGamma(&entry->colour, &source, &gGammaTables);
            entry->valueLevel = MoveToward(entry->valueLevel, cell.valueLevel, d);
            entry->gloss = MoveToward(entry->gloss, cell.gloss, d);
        }
    }

    u32 ea = PixelAlpha(entry->colour);
    if (laid > 0 && ea != 0) {
        entry->colour = PixelWithAlpha(entry->colour, 255);
    } else if (pickB < i32(ae)) {
        // The fade starts from the alpha held before the blend: 200 with pickB 100 becomes 190.
        f64 alpha = std::clamp(std::round(0.9 * f64(ae) + 0.1 * f64(pickB)), 0.0, 255.0);
        entry->colour = PixelWithAlpha(entry->colour, u32((i64(alpha) * wk) >> 8));
    }
    return 0;
}

f32 CSmudgeNew::ShapeEnds(f32 pa, f32 u, f32 v, f32 headWidth) const
{
    if (dabKind == kDabOrdinary)
        return pa;
    i32 x = i32(u32(RoundFloatToInt(u * 40.0f)) + paintedLength);
    f32 n = f32(SmoothNoise16(randomState, x, RoundFloatToInt(20000.0f * v * headWidth))) / 65535.0f;
    f32 along = (dabKind == kDabFirst || dabKind == kDabCornerIn) ? 1.0f - u : u;
    // Noise adds at most 0.475, so by itself it stays under the cut at 0.5. Between 0.5 and 0.73
    // the profile ramps up; 0.615 gives half of pa.
    f32 sh = 0.475f * n + paint_math::Gauss(along);
    if (sh <= 0.5f)
        return 0.0f;
    return sh < 0.73f ? pa * (sh - 0.5f) / 0.23f : pa;
}

i32 CSmudgeNew::ThinCoverage(i32 cov, i32 lt, i32 glo, i32 ghi, i32 surface)
{
    f32 w4 = f32(lt) / 32.0f;
    f32 c1 = f32(cov) + f32(256 - cov) * w4;
    i32 depth = ghi > surface ? ghi - glo : surface - glo;
    // A flat grain range would otherwise divide by zero.
    if (depth <= 1)
        depth = 1;
    f32 r = f32(surface - glo) / f32(depth);
    // At lt 32 the result is cov itself, which joins the thick case in PaintCell. At lt 0, cov 128
    // and a surface halfway up the range, it is 32.
    return RoundFloatToInt((c1 * w4 + c1 * r * (1.0f - w4)) * f32(cov)) >> 8;
}

void CSmudgeNew::PaintCell(CPaintCell* cell, i32 grain, const CFloatPoint* uv, f32 headWidth, i32 edgeCoverage)
{
    f32 u = uv->x;
    f32 v = uv->y;
    f32 e = f32(edgeCoverage);
    CPaintCell load {};
    f32 pa = 0.0f;
    f32 vs = mirrored ? 1.0f - v : v;
    if (dabKind == kDabSingle) {
        i32 x = i32(u32(RoundFloatToInt(u * 500000.0f)) + paintedLength);
        f32 n = f32(SmoothNoise16(randomState, x, RoundFloatToInt(v * 1000000.0f)));
        // The noise shifts the sampling position by at most a sixteenth of the head.
        vs = paint_math::ClampUnit(vs + (n - 32768.0f) / 524287.0f);
    }
    SampleLoad(&load, &pa, u, vs, headWidth);
    pa = ShapeEnds(pa, u, v, headWidth);
    i32 cov = RoundFloatToInt(f32(PixelAlpha(load.colour)) * e * pa) >> 8;

    CPaintCell c = *cell;
    bool wet = c.wetness != 0;
    // Smoothstep in 256ths: u = 0.25 gives 40, so a low going from 100 to 200 reads 115.
    i32 sm = RoundFloatToInt(256.0f * u * u * (3.0f - 2.0f * u));
    i32 glo = previousHead.grainLow + (((currentHead.grainLow - previousHead.grainLow) * sm) >> 8);
    i32 ghi = previousHead.grainHigh + (((currentHead.grainHigh - previousHead.grainHigh) * sm) >> 8);
    // std::clamp needs its bounds in order, hence the test.
    if (ghi >= glo)
        grain = std::clamp(grain, glo, ghi);
    i32 t0 = c.thickness;
    // Dry paint raises the surface by half its thickness; wet paint is subtracted later, through
    // t1.
    i32 surface = grain + (wet ? 0 : t0 / 2);
    i32 lt = RoundFloatToInt(0.99f * f32(load.thickness));
    i64 x = std::clamp<i64>(i64(glo) + i64(cov) * lt / 1900 - surface, 0, 65535);

    // Wet paint is scraped, never below 5 units; dry paint is not.
    f32 pu = previousHead.sample.point.pressure
        + (currentHead.sample.point.pressure - previousHead.sample.point.pressure) * u;
    f32 pp = pu >= 1.0f ? 1.0f : pu * pu;
    i32 scrape = wet ? RoundFloatToInt(pp * pa * f32(cov) * e * f32(t0 + 280) / 65536.0f) : 0;
    i32 t1 = t0 - std::min(std::max(scrape, 0), std::max(0, t0 - 5));
    i64 y = x - (wet ? t1 : 0);
    // On wet paint with glo 100, grain 120, cov 255, lt 1000 and t1 50, x is 114 and y 64, so the
    // thickness becomes 113. Where y is not positive, the scraped thickness stands.
    c.thickness = u16(y > 0 ? std::min<i64>(65535, t1 + ((y * cov) >> 8)) : t1);

    if (lt > 32) {
        c.wetness = 65535;
    } else {
        cov = ThinCoverage(cov, lt, glo, ghi, surface);
        u32 alpha = PixelAlpha(c.colour);
        if (c.thickness == 0 && lt == 0 && alpha != 0) {
            // A thin smear of coverage.
            i32 kk = RoundFloatToInt(pu * e * pa / 20.0f);
            // With kk 13, alpha 200 moves toward a load alpha of 100 by 6, to 194.
            i32 moved = i32(alpha) + FloorDiv256((i64(PixelAlpha(load.colour)) - i64(alpha) + 1) * kk);
            c.colour = PixelWithAlpha(c.colour, u32(std::clamp(moved, 0, 255)));
        }
    }
    cov = std::clamp(cov, 0, 255);
    if (cov != 0) {
        CPixel src = PixelWithAlpha(load.colour, u32(cov));
        BlendIntoPaintCellGamma(&c, &src, u8(load.gloss), u8(load.valueLevel), &gGammaTables);
    }
    *cell = c;
}

u32 CSmudgeNew::GetProperties(vCArray<CToolProperty*>* list)
{
    if (!list)
        return 0;
    paint_math::AddProperties(list,
        { { kPropertyPressureResponse, kToolPropertyValue }, { kPropertyWedgeHead, kToolPropertySwitch },
            { kPropertyReset, kToolPropertyReset } });
    return 0;
}

u32 CSmudgeNew::SetProperty(u32 id, f32 value)
{
    if (id == kPropertyPressureResponse)
        SetPressureResponse(value);
    else if (id == kPropertyWedgeHead && !std::isnan(value))
        wedgeHead = value != 0.0f ? 1 : 0;
    RebuildTip();
    return 0;
}

f32 CSmudgeNew::GetProperty(u32 id) const
{
    if (id == kPropertyPressureResponse)
        return pressureResponse;
    if (id == kPropertyWedgeHead)
        return wedgeHead ? 1.0f : 0.0f;
    return 0.0f;
}
