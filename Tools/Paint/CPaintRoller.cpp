/*
 * Fills a wide head with a thin coat and lays it cell by cell, as colour thinned by the grain and
 * as slight relief. LoadBrush fills the current head's entries from the colour, size and
 * loadFactor; PaintCell samples that load, weighs it by coverage and blends it into the canvas
 * cell. Grain limits are interpolated from the previous head to the current one along the dab.
 */
#include "Tools/Paint/CPaintRoller.h"

#include <algorithm>
#include <cmath>

#include "Tools/Paint/OwnSettingReaders.h"
#include "Tools/Paint/PaintCellMath.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Pixels/GammaTables.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

CPaintRoller::CPaintRoller()
{
    toolID = kToolRoller;
    reloadOnColour = 0;
    pressureResponse = 0.25f;
    RebuildTip();
}

u32 CPaintRoller::ResetDefaults()
{
    loadFactor = 0.5f;
    secondSetting = 0.5f;
    reloadOnColour = 0;
    u32 r = CToolBase::ResetDefaults();
    pressureResponse = 0.25f;
    return r;
}

f32 CPaintRoller::GetDabSize(f32) { return 3.0f + size * (400.0f - 3.0f); }

i32 CPaintRoller::LoadReserve() const
{
    // At size 0.5 and factor 0.5 this is 6207.5 × 0.25, so 1552. Sizes above about 1.43 would turn
    // it negative, and LoadBrush needs it within 16 bits for its shift.
    i32 reserve = RoundFloatToInt((9550.0f - 6685.0f * size) * loadFactor * loadFactor);
    return std::clamp(reserve, 0, 65535);
}

void CPaintRoller::LoadBrush()
{
    // About a fifth of the colour's alpha: 255 becomes 50.
    CPixel col = paint_math::ScaleAlpha(GetCurrentColour(), 51);
    u32 level = u32(std::clamp(RoundFloatToInt(GetColourValue() * 255.0f), 0, 255));
    u32 reserve = u32(LoadReserve());
    u32& s1 = randomState[0];
    u32& s2 = randomState[1];
    for (CLoadCell& entry : currentHead.load) {
        // The colour blends over what the entry already holds, so repeated loads build up, while
        // the reserve below is replaced.
        BlendPixelOverGamma(&entry.colour, &col, &gGammaTables);
        s1 = (s1 & 0xFFFFu) * 36969u + (s1 >> 16) + 214013u;
        s2 = (s2 & 0xFFFFu) * 18000u + (s2 >> 16) + 0x9E3779B9u;
        entry.thickness = ((s1 ^ s2) & 3u) | (reserve << 16);
        entry.gloss = 250;
        entry.valueLevel = level;
    }
}

eResult CPaintRoller::SaveOwnSettings(vCStream* stream)
{
    eResult r = stream->WriteFloat(secondSetting);
    return r != eSuccess ? r : stream->WriteFloat(loadFactor);
}

eResult CPaintRoller::LoadOwnSettings(vCStream* stream, i32 length)
{
    i64 start = stream->GetPosition();
    eResult r = own_settings::ReadUnit(stream, length, start, &secondSetting);
    return r != eSuccess ? r : own_settings::ReadUnit(stream, length, start, &loadFactor);
}

void CPaintRoller::RebuildTip()
{
    for (i32 i = 0; i < kHeadEntries; ++i) {
        f32 t = i < 5 ? f32(i) / 5.0f * 0.97f : (i > 115 ? f32(119 - i) / 5.0f * 0.97f : 0.97f);
        // t is 0 at both ends and 0.97 from entry 5 to 115, where the pair comes to about 0.96 and
        // 0.06; at the ends it is 0 and 1.
        tip[i] = { 0.96f * t / (1.0f - 0.97959185f * (1.0f - t)), 1.0f - 0.94f * t / (1.0f - 0.98989904f * (1.0f - t)) };
    }
}

void CPaintRoller::PaintCell(CPaintCell* cell, i32 grain, const CFloatPoint* uv, f32 headWidth, i32 edgeCoverage)
{
    f32 u = uv->x;
    f32 vs = mirrored ? 1.0f - uv->y : uv->y;
    CPaintCell load {};
    f32 pa = 0.0f;
    SampleLoad(&load, &pa, u, vs, headWidth);
    // Alpha 50, edge coverage 255 and pa 0.96 give 12240 >> 8, so 47.
    i32 cov = std::clamp(RoundFloatToInt(f32(PixelAlpha(load.colour)) * f32(edgeCoverage) * pa) >> 8, 0, 255);
    if (cov == 0)
        return;
    // The grain range at u as the wax tools blend it; the hollows get half.
    i32 sm = RoundFloatToInt(256.0f * u);
    i32 glo = previousHead.grainLow + (((currentHead.grainLow - previousHead.grainLow) * sm) >> 8);
    i32 ghi = previousHead.grainHigh + (((currentHead.grainHigh - previousHead.grainHigh) * sm) >> 8);
    // Runs from 1 at the low limit to 0 at the high one; a flat range keeps 0 and avoids a
    // division by zero.
    f32 depth = 0.0f;
    if (ghi > glo)
        depth = f32(ghi - std::clamp(grain, glo, ghi)) / f32(ghi - glo);
    i32 alpha = std::clamp(RoundFloatToInt(f32(cov) * (1.0f - 0.5f * depth)), 0, 255);
    CPaintCell c = *cell;
    if (alpha != 0) {
        CPixel src = PixelWithAlpha(load.colour, u32(alpha));
        BlendIntoPaintCellGamma(&c, &src, load.gloss, load.valueLevel, &gGammaTables);
    }
    // Relief follows cov, not the grain-thinned alpha, and stops at 65535 instead of wrapping.
    c.thickness = u16(std::min<u32>(65535u, u32(c.thickness) + ((u32(load.thickness) * u32(cov)) >> 8)));
    *cell = c;
}
