/*
 * Lays chalk into one paint cell at a time. The constructor builds the tip's profile, and
 * PaintCell samples it, weighs it against the paper grain and pressure, and blends in a speckled
 * colour while lowering the cell's wetness and thickness.
 */
#include "Tools/Paint/CChalkNew.h"

#include <algorithm>
#include <cmath>

#include "Tools/Paint/PaintCellMath.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Pixels/GammaTables.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

CChalkNew::CChalkNew()
{
    toolID = kToolChalk;
    RebuildTip();
}

f32 CChalkNew::GetDabSize(f32 pressure) { return paint_math::WaxDabSize(size, pressure); }

void CChalkNew::RebuildTip()
{
    for (i32 i = 0; i < kHeadEntries; ++i) {
        // A parabola that is 0 at entry 0 and peaks at 0.9025 at entry 60.
        f32 x = 0.95f * f32(i - 60) / 60.0f;
        tip[i] = { 0.9025f - x * x, 0.0f };
    }
}

u32 CChalkNew::NextSpeckle()
{
    u32& s1 = randomState[0];
    u32& s2 = randomState[1];
    // Both states wrap at 32 bits; the added constants move a zero state on. The result is 0 to
    // 65535.
    s1 = 36969u * (s1 & 0xFFFFu) + (s1 >> 16) + 214013u;
    s2 = 18000u * (s2 & 0xFFFFu) + (s2 >> 16) + 0x9E3779B9u;
    return (s1 ^ s2) & 0xFFFFu;
}

void CChalkNew::PaintCell(CPaintCell* cell, i32 grain, const CFloatPoint* uv, f32 headWidth, i32 edgeCoverage)
{
    f32 u = uv->x;
    f32 v = uv->y;
    f32 pa = 0.0f;
    f32 pb = 0.0f;
    SampleTipPair(&pa, &pb, mirrored ? 1.0f - v : v, headWidth);
    CPixel col = GetCurrentColour();
    pa = paint_math::ShapeEdge(pa, dabKind, u, v);
    i32 cov = RoundFloatToInt(f32(PixelAlpha(col)) * pa * f32(edgeCoverage)) >> 8;
    f32 depth = paint_math::GrainTopDepth(previousHead, currentHead, grain, u);
    f32 pu = previousHead.sample.point.pressure
        + (currentHead.sample.point.pressure - previousHead.sample.point.pressure) * u;
    CPaintCell c = *cell;
    u32 wet = c.wetness;
    // Coverage 128 halves the wetness.
    c.wetness = u16(wet - ((wet * u32(cov)) >> 8));
    f32 t = std::min(1.0f, pu * 0.8f * pa);
    f32 d = std::min(1.0f, 0.2f * pu + 0.2f);
    // With pu 1, pa 0.9, depth 0.5 and cov 100, t is 0.72, d is 0.4 and alpha is 155. Deep grain
    // takes the sum below zero, which leaves no colour.
    f32 alpha = std::max(0.0f, d - depth + t) * pu * f32(cov) / d;
    i32 aa = RoundFloatToInt(alpha);
    if (aa > 254)
        aa = 255;
    if (aa < 0)
        aa = 0;
    if (aa != 0) {
        // Drawn only for cells that take colour, so the random sequence depends on which cells are
        // painted.
        u32 r = NextSpeckle();
        u8 gloss = u8((u32(aa) * r) >> 16);
        u8 level = u8(RoundFloatToInt(GetColourValue() * f32(r)) >> 8);
        CPixel src = PixelWithAlpha(col, u32(aa));
        BlendIntoPaintCellGamma(&c, &src, gloss, level, &gGammaTables);
    }
    i32 thickness = c.thickness;
    // Applies even where no colour was laid: t of 0.72 takes 1000 down to 280.
    c.thickness = u16(thickness - RoundFloatToInt(f32(thickness) * t));
    *cell = c;
}

u32 CChalkNew::GetProperties(vCArray<CToolProperty*>* list)
{
    paint_math::AddProperties(
        list, { { kPropertyPressureResponse, kToolPropertyValue }, { kPropertyReset, kToolPropertyReset } });
    return 0;
}

u32 CChalkNew::SetProperty(u32 id, f32 value)
{
    if (id == kPropertyPressureResponse)
        SetPressureResponse(value);
    return 0;
}

f32 CChalkNew::GetProperty(u32 id) const { return id == kPropertyPressureResponse ? pressureResponse : 0.0f; }
