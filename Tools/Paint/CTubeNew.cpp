/*
 * Lays a raised bead of paint whose height comes from a fixed profile and the pressure. RebuildTip
 * fills that profile and the head's coverage, and PaintCell reads both at the same mirrored
 * position, so they stay aligned. The coverage ramps depend on the size, so they fit the size they
 * were built for.
 */
#include "Tools/Paint/CTubeNew.h"

#include <algorithm>
#include <cmath>

#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Pixels/GammaTables.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

CTubeNew::CTubeNew()
{
    toolID = kToolTube;
    RebuildTip();
}

f32 CTubeNew::GetDabSize(f32 pressure)
{
    f32 p = std::clamp(pressure, 0.0f, 1.0f);
    // The quarter circle makes width grow slowly at first: at size 0.5, pressures 0, 0.6 and 1
    // give 18.2, 22.46 and 39.5. Clamping keeps the root's argument from going negative.
    f32 f = ((1.0f - std::sqrt(1.0f - p * p)) * 30.0f + 20.0f) * size / 50.0f;
    return 4.0f + f * (75.0f - 4.0f);
}

void CTubeNew::RebuildTip()
{
    f32 s = GetDabSize(1.0f);
    f32 m = std::min(s, 110.0f);
    // Size 1 gives a width of 75 and n = 5, so the ends step 0, 0.2, 0.4 and so on. Small heads
    // give n = 0, which skips the ramp and its division.
    i32 n = RoundFloatToInt(m / 10.0f * m / 120.0f);
    for (i32 i = 0; i < kHeadEntries; ++i) {
        f32 d = f32(i - 60);
        tip[i] = { 1.0f, std::sqrt(3600.0f - d * d) / 60.0f };
        bead[i] = f32(1.0 - (0.5 * std::cos(2.0 * M_PI * f64(i) / 119.0) + 0.5));
    }
    // The ends ramp up over n entries on each side.
    for (i32 i = 0; i < n && i < kHeadEntries / 2; ++i)
        tip[i].coverage = tip[kHeadEntries - 1 - i].coverage = f32(i) / f32(n);
}

void CTubeNew::PaintCell(CPaintCell* cell, i32 grain, const CFloatPoint* uv, f32 headWidth, i32 edgeCoverage)
{
    f32 u = uv->x;
    f32 vs = mirrored ? 1.0f - uv->y : uv->y;
    CPaintCell load {};
    f32 pa = 0.0f;
    SampleLoad(&load, &pa, u, vs, headWidth);
    i32 cov = std::clamp(RoundFloatToInt(f32(PixelAlpha(load.colour)) * f32(edgeCoverage) * pa) >> 8, 0, 255);
    f32 pu = previousHead.sample.point.pressure
        + (currentHead.sample.point.pressure - previousHead.sample.point.pressure) * u;
    i32 height = RoundFloatToInt(512.0f * bead[std::clamp(RoundFloatToInt(119.0f * vs), 0, 119)] * pu);
    // The grain range at u as the oil brush blends it, eased along the dab.
    i32 sm = RoundFloatToInt(256.0f * u * u * (3.0f - 2.0f * u));
    i32 glo = previousHead.grainLow + (((currentHead.grainLow - previousHead.grainLow) * sm) >> 8);
    i32 ghi = previousHead.grainHigh + (((currentHead.grainHigh - previousHead.grainHigh) * sm) >> 8);
    if (ghi >= glo)
        grain = std::clamp(grain, glo, ghi);
    CPaintCell c = *cell;
    i64 t0 = c.thickness;
    // The bead fills up to a level above glo, so high grain and existing paint get less. With glo
    // 100, height 300, grain 150 and t0 50 the rise is 200, of which cov 128 adds 100. It is held
    // at 0, so the cell is not lowered.
    i64 rise = std::max<i64>(0, i64(glo) + height - grain - t0);
    c.thickness = u16(std::min<i64>(65535, t0 + ((rise * cov) >> 8)));
    // The low rims of the bead leave the wetness as it was.
    if (height > 10)
        c.wetness = 65535;
    if (cov != 0) {
        CPixel src = PixelWithAlpha(load.colour, u32(cov));
        u8 level = u8(std::clamp(RoundFloatToInt(GetColourValue() * 255.0f), 0, 255));
        BlendIntoPaintCellGamma(&c, &src, 250, level, &gGammaTables);
    }
    *cell = c;
}
