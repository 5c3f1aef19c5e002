/*
 * Lays ink that sinks into bare paper, flattens relief and picks up a little of the colour it
 * crosses. LoadBrush fills the head with inkColour, MixPickedCell tints each entry with picked
 * paint and draws it back towards inkColour, and PaintCell samples the load, gets its strength
 * from InkAmount and blends it in. Two values carry over between calls: inkColour from LoadBrush
 * and lastWidth from GetDabSize, so both must run before the cells are painted. The tip curves
 * depend on inkFlow, coveringInk and size, and need RebuildTip after a change.
 */
#include "Tools/Paint/CPenNew.h"

#include <algorithm>
#include <cmath>

#include "Tools/Paint/PaintCellMath.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Pixels/GammaTables.h"
#include "Vorlik/Imaging/Pixels/PixelColourSpace.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {
// Bends s while keeping 0 at 0 and 1 at 1; k is the result at s = 0.5, so k = 0.7 lifts the middle
// to 0.7.
f32 Bias(f32 s, f32 k) { return s / ((1.0f / k - 2.0f) * (1.0f - s) + 1.0f); }

// Reads one float of the part when it lies inside it; a value that is not
// finite leaves the setting as it was, others are kept to [0, 1].
eResult ReadUnit(vCStream* stream, i32 length, i32 end, f32* setting)
{
    // end is the offset just past the field; a part too short for it counts as success and the
    // setting stays.
    if (length < end)
        return eSuccess;
    f32 value = 0.0f;
    eResult r = stream->ReadFloat(value);
    if (r == eSuccess && std::isfinite(value))
        *setting = paint_math::ClampUnit(value);
    return r;
}
}

CPenNew::CPenNew()
{
    toolID = kToolPen;
    RebuildTip();
}

u32 CPenNew::ResetDefaults()
{
    inkFlow = 0.5f;
    pressureWidth = 0.5f;
    coveringInk = 0;
    return CToolBase::ResetDefaults();
}

f32 CPenNew::GetDabSize(f32 pressure)
{
    // Full pressure gives 1, none gives 1 - pressureWidth. With pressureWidth 0.5, pressure 0.6
    // gives 1 - 0.5 × 0.8 = 0.6. The max keeps pressures above 1 from taking the root of a
    // negative.
    f32 k = 1.0f - pressureWidth * std::sqrt(std::max(0.0f, 1.0f - pressure * pressure));
    f32 low = GetMinSize();
    // Kept before the floor of 2.5 is applied, because InkAmount fades thinner lines by it: a
    // width of 1.25 paints a 2.5 dab at half the base ink.
    lastWidth = low + (GetMaxSize() - low) * (0.01f + size) * k;
    return std::max(lastWidth, 2.5f);
}

CPixel CPenNew::InkFor(CPixel colour) const
{
    if (coveringInk)
        return colour;
    f32 h = 0.0f;
    f32 l = 0.0f;
    f32 s = 0.0f;
    RGBToHSL(&colour, &h, &l, &s);
    if (!(l > 0.5f))
        return colour;
    // A light colour becomes its mid-lightness hue at lower alpha, so the surface below supplies
    // the lightness. Lightness 0.75 gives t = 0.5 and a factor of 0.3, turning alpha 200 into 60;
    // white ends at 0.
    f32 t = 2.0f * (1.0f - l);
    i32 alpha = RoundFloatToInt(t / ((1.0f - t) * 1.3333333f + 1.0f) * f32(PixelAlpha(colour)));
    CPixel ink = colour;
    HSLToRGB(&ink, h, 0.5f, s);
    return PixelWithAlpha(ink, u32(std::clamp(alpha, 0, 255)));
}

void CPenNew::LoadBrush()
{
    inkColour = InkFor(GetCurrentColour());
    CLoadCell entry;
    entry.colour = inkColour;
    for (CLoadCell& e : currentHead.load)
        e = entry;
}

eResult CPenNew::SaveOwnSettings(vCStream* stream)
{
    // The order must match LoadOwnSettings, which expects the fields to end at 4, 8 and 12 bytes.
    eResult r = stream->WriteFloat(pressureWidth);
    if (r == eSuccess)
        r = stream->WriteFloat(inkFlow);
    return r != eSuccess ? r : stream->WriteBool(coveringInk);
}

eResult CPenNew::LoadOwnSettings(vCStream* stream, i32 length)
{
    // Each field only while it lies inside the part: an older 8-byte part
    // leaves the covering flag alone.
    eResult r = ReadUnit(stream, length, 4, &pressureWidth);
    if (r == eSuccess)
        r = ReadUnit(stream, length, 8, &inkFlow);
    if (r != eSuccess)
        return r;
    if (length >= 12) {
        u32 flag = 0;
        if ((r = stream->ReadBool(flag)) != eSuccess)
            return r;
        coveringInk = flag != 0 ? 1 : 0;
    }
    RebuildTip();
    return eSuccess;
}

void CPenNew::RebuildTip()
{
    f32 flowBias = 0.2f * inkFlow + 0.6f;
    // The covering tip's pick-up bias is kept below 1 so sizes above 1 do
    // not divide by zero across the head.
    f32 pickBias = 0.12f * std::min(size, 1.0f) + 0.84f;
    for (i32 i = 0; i < kHeadEntries; ++i) {
        // The centre, 59.5, falls between entries 59 and 60, so the curves are symmetric; s drops
        // to about 0 at both ends, where coverage vanishes and pick-up nears 1.
        f32 s;
        if (coveringInk) {
            f32 x = 0.97f * (f32(i) - 59.5f) / 59.5f;
            s = 0.9409f - x * x;
            tip[i].pickUp = 1.0f - 0.95f * Bias(s, pickBias);
        } else {
            f32 x = (f32(i) - 59.5f) / 59.5f;
            s = 1.0f - x * x;
            // The same curve as Bias with k = 0.8, written out: s = 0.5 gives 0.8, so a pick-up of
            // 0.24.
            tip[i].pickUp = 1.0f - 0.95f * s / ((1.0f - s) * -0.75f + 1.0f);
        }
        tip[i].coverage = Bias(s, flowBias);
    }
}

u32 CPenNew::MixPickedCell(const CPaintCell* picked, CLoadCell* entry, i32 index)
{
    if (!picked)
        return 0;
    CPaintCell cell = *picked;
    // Raised paint gives up more colour than a flat cell. At inkFlow 0.5 the strength is 30 over
    // relief, against 10 or 5 without it.
    f32 sc = inkFlow * inkFlow * (cell.thickness != 0 ? 120.0f : (coveringInk ? 40.0f : 20.0f));
    CPixel taken = paint_math::ScaleAlpha(cell.colour, u32(RoundFloatToInt(sc) + 1));
    CPixel mixed = entry->colour;
    BlendPixelOver(&mixed, &taken);
    // The floor makes even the least absorbent entries return towards the pen's own ink: a pick-up
    // of 0.05 gives 6, a pick-up of 1 gives 101. This blend comes after the picked paint, so the
    // ink has the last word.
    i32 kc = std::max(5, RoundFloatToInt(100.0f * tip[index].pickUp)) + 1;
    CPixel ink = paint_math::ScaleAlpha(inkColour, u32(kc));
    BlendPixelOver(&mixed, &ink);
    // Blending over can only raise alpha, so translucent ink would build up to opaque along a
    // stroke. This pulls it back by an eleventh: 200 against an ink of 90 becomes 190.
    if (!coveringInk)
        mixed = PixelWithAlpha(mixed, (10 * PixelAlpha(mixed) + PixelAlpha(inkColour)) / 11);
    entry->colour = mixed;
    return 0;
}

f32 CPenNew::InkAmount(f32 pa, f32 e, CPixel load, i32 grain, f32 u, f32* q) const
{
    f32 alpha = f32(PixelAlpha(load));
    f32 base = pa * e * alpha / 256.0f;
    // Hair lines are fainter.
    if (lastWidth < 2.5f)
        base = base * lastWidth / 2.5f;
    f32 cv = coveringInk ? pa * e : pa * e * alpha / 255.0f;
    f32 flat = std::min(cv, 210.0f);
    i32 sm = RoundFloatToInt(256.0f * u);
    i32 glo = previousHead.grainLow + (((currentHead.grainLow - previousHead.grainLow) * sm) >> 8);
    i32 ghi = previousHead.grainHigh + (((currentHead.grainHigh - previousHead.grainHigh) * sm) >> 8);
    // std::clamp needs ordered bounds, so an inverted range skips it; a negative result is caught
    // by the max in fr.
    i32 above = ghi < glo ? grain - glo : std::clamp(grain - glo, 0, ghi - glo);
    f32 rel = f32(above) / f32(std::max(1, ghi - glo));
    // Pressure is interpolated along the dab. q is its root times 1.2, so 0.25 gives 0.6 and about
    // 0.69 already reaches 1; PaintCell reuses q for flattening.
    f32 pu = previousHead.sample.point.pressure
        + (currentHead.sample.point.pressure - previousHead.sample.point.pressure) * u;
    *q = std::min(1.0f, 1.2f * std::sqrt(std::max(0.0f, pu)));
    // Higher grain and firmer pressure take more ink: with q and pa at 1, fr is 1.3 in the hollows
    // and 2.3 on the peaks, before squaring.
    f32 fr = std::max(0.0f, 0.3f * *q + rel + *q * pa) / (0.3f * *q + 0.7f);
    f32 grainy = std::min(210.0f, std::max(*q, 0.2f) * base * fr * fr);
    // inkFlow slides from grain-broken ink at 0 to an even film at 1. Both inputs are capped at
    // 210, so the result is too.
    f32 ink = grainy + inkFlow * (flat - grainy);
    i32 sum = i32(PixelRed(load) + PixelGreen(load) + PixelBlue(load));
    // Light ink fades further: a channel sum of 576 halves it.
    if (!coveringInk && sum > 384)
        ink *= 1.0f - f32(sum - 384) / 384.0f;
    return ink;
}

void CPenNew::PaintCell(CPaintCell* cell, i32 grain, const CFloatPoint* uv, f32 headWidth, i32 edgeCoverage)
{
    f32 u = uv->x;
    f32 v = uv->y;
    CPaintCell load {};
    f32 pa = 0.0f;
    SampleLoad(&load, &pa, u, mirrored ? 1.0f - v : v, headWidth);
    pa = paint_math::ShapeEdge(pa, dabKind, u, v);
    f32 q = 0.0f;
    i32 inkA = RoundFloatToInt(InkAmount(pa, f32(edgeCoverage), load.colour, grain, u, &q));

    CPaintCell c = *cell;
    // Ink presses paint flat; even where it barely touches, paint loses a unit.
    i32 t = c.thickness;
    // With t = 100 and q and pa at 1, about 40 units go. The clamp stops light pressure from
    // raising paint and the thickness from going below zero.
    i32 d = RoundFloatToInt(f32(t) * (q - 0.5f) * 0.8f * pa + 0.5f);
    c.thickness = u16(t - std::clamp(d, 0, t));
    // The cell's colour as seen over white, taken before the drying step thins it; the channel mix
    // below compares ink with this.
    CPixel under = 0xFFFFFFFFu;
    CPixel own = c.colour;
    BlendPixelOver(&under, &own);
    // Tested after flattening, so a cell just pressed down to zero counts as bare.
    if (c.thickness == 0) {
        // Bare paper drinks the ink: it dries and thins what colour it holds.
        u32 wet = c.wetness;
        c.wetness = u16(wet - ((wet * u32(std::max(inkA, 0))) >> 8));
        // At inkFlow 0.5 and pa 1 this is 35, leaving 221/256 of the cell's alpha.
        i32 thin = RoundFloatToInt(70.0f * inkFlow * pa / (3.0f - 2.0f * pa));
        c.colour = paint_math::ScaleAlpha(c.colour, u32(std::clamp(256 - thin, 0, 256)));
    }
    if (inkA > 0) {
        u8 level = u8(std::clamp(RoundFloatToInt(GetColourValue() * 255.0f), 0, 255));
        i32 s = RoundFloatToInt(256.0f * inkFlow);
        // Transparent ink takes the darker value per channel, so it never lightens the surface.
        // Covering ink may lighten, less as inkFlow rises: ink 200 over 100 at flow 0.5 gives 150.
        auto channel = [&](u32 ink, u32 surface) -> u32 {
            if (!coveringInk || ink < surface)
                return std::min(ink, surface);
            return u32(i32(surface) + (((i32(ink) - i32(surface)) * (256 - s)) >> 8));
        };
        CPixel src = MakePixel(u32(std::min(inkA, 255)), channel(PixelRed(load.colour), PixelRed(under)),
            channel(PixelGreen(load.colour), PixelGreen(under)), channel(PixelBlue(load.colour), PixelBlue(under)));
        BlendIntoPaintCellGamma(&c, &src, 128, level, &gGammaTables);
    }
    *cell = c;
}

u32 CPenNew::GetProperties(vCArray<CToolProperty*>* list)
{
    if (!list)
        return 0;
    paint_math::AddProperties(list,
        { { kPropertyPressureResponse, kToolPropertyValue }, { kPropertyPressureWidth, kToolPropertyValue },
            { kPropertyInkFlow, kToolPropertyValue }, { kPropertyCoveringInk, kToolPropertySwitch },
            { kPropertyReset, kToolPropertyReset } });
    return 0;
}

u32 CPenNew::SetProperty(u32 id, f32 value)
{
    // Width and flow refuse infinities and NaN, while the covering switch refuses only NaN, so an
    // infinity turns it on. A refused value leaves its setting unchanged.
    bool finite = std::isfinite(value);
    if (id == kPropertyPressureResponse)
        SetPressureResponse(value);
    else if (id == kPropertyPressureWidth && finite)
        pressureWidth = paint_math::ClampUnit(value);
    else if (id == kPropertyInkFlow && finite)
        inkFlow = paint_math::ClampUnit(value);
    else if (id == kPropertyCoveringInk && !std::isnan(value))
        coveringInk = value != 0.0f ? 1 : 0;
    RebuildTip();
    return 0;
}

f32 CPenNew::GetProperty(u32 id) const
{
    // An unknown id reads as 0, which a caller can't tell from a setting at 0.
    switch (id) {
    case kPropertyPressureResponse:
        return pressureResponse;
    case kPropertyPressureWidth:
        return pressureWidth;
    case kPropertyInkFlow:
        return inkFlow;
    case kPropertyCoveringInk:
        return coveringInk ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}
