/*
 * Shades each cell with the current colour at an alpha worked out from head profile, pressure and
 * grain, without sampling a paint load. RebuildTip turns the side shading into the coverage
 * profile that PaintCell samples, so SetProperty and a successful LoadOwnSettings end by
 * rebuilding it. The three dab entry points go through WithTilt, which may replace the axes of
 * both heads before it hands the dab to the base class. PaintCell interpolates pressure between
 * previousHead and currentHead by u.
 */
#include "Tools/Paint/CPencilNew.h"

#include <algorithm>
#include <cmath>

#include "Tools/Paint/PaintCellMath.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Pixels/GammaTables.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

CPencilNew::CPencilNew()
{
    toolID = kToolPencil;
    RebuildTip();
}

u32 CPencilNew::ResetDefaults()
{
    sideShading = 0.0f;
    grainContrast = 0.5f;
    return CToolBase::ResetDefaults();
}

// At size 0.5 and full pressure r0 is 2 + 0.3 + 3 = 5.3. The widening reaches 3 at a side shading
// of 0.75, so both branches meet there, at 15.9.
f32 CPencilNew::GetDabSize(f32 pressure)
{
    f32 low = GetMinSize();
    f32 r0 = low + 0.3f * pressure + (GetMaxSize() - low) * std::max(0.1f, size);
    return sideShading < 0.75f ? r0 * (1.0f + 2.6666667f * sideShading) : 3.0f * r0;
}

eResult CPencilNew::SaveOwnSettings(vCStream* stream)
{
    // LoadOwnSettings tells the fields apart by position alone, so this order must match its
    // reads.
    eResult r = stream->WriteFloat(sideShading);
    return r != eSuccess ? r : stream->WriteFloat(grainContrast);
}

eResult CPencilNew::LoadOwnSettings(vCStream* stream, i32 length)
{
    f32 value = 0.0f;
    eResult r = eSuccess;
    // A field is read only while it lies inside the part; a value that is
    // not finite leaves the setting as it was.
    if (length >= 4) {
        if ((r = stream->ReadFloat(value)) != eSuccess)
            return r;
        if (std::isfinite(value))
            sideShading = paint_math::ClampUnit(value);
    }
    if (length >= 8) {
        if ((r = stream->ReadFloat(value)) != eSuccess)
            return r;
        if (std::isfinite(value))
            grainContrast = paint_math::ClampUnit(value);
    }
    RebuildTip();
    return eSuccess;
}

void CPencilNew::RebuildTip()
{
    f32 s = sideShading;
    for (i32 i = 0; i < kHeadEntries; ++i) {
        f32 fi = f32(i);
        f32 a;
        if (s <= 0.75f) {
            // The peak entry slides from 60 at no shading to 12 at 0.75; the profile falls to 0 at
            // entry 119.
            f32 w = (1.0f - s / 0.75f) * 48.0f + 12.0f;
            a = fi <= w ? fi / w : 1.0f - (fi - w) / (119.0f - w);
        } else {
            // Past 0.75 the peak sinks into a plateau. Just above 0.75, h is 1 and e is 119, which
            // continues the other branch; at 1, a stays at 0.5 from entry 12 to 107 and then
            // drops.
            f32 t = 1.0f - 4.0f * (s - 0.75f);
            f32 h = 0.5f * t + 0.5f;
            f32 m = 1.0f - t;
            f32 e = 119.0f - 12.0f * m;
            if (i <= 12)
                a = (fi / 12.0f) * h;
            else if (fi <= e)
                a = h + ((fi - 12.0f) / (e - 12.0f)) * (0.5f * m - h);
            else
                a = (1.0f - (fi - e) / (120.0f - e)) * 0.5f * m;
        }
        // The floor of 0.2 keeps some coverage at the edges; the plateau at full shading becomes
        // 0.6.
        tip[i].coverage = 0.8f * a + 0.2f;
    }
}

bool CPencilNew::FollowsTilt() const
{
    return sideShading > 0.1f && double(currentHead.sample.point.tilt) < 0.95;
}

u32 CPencilNew::BaseDab(i32 which, CCanvas* canvas, CDabTarget* target, CIntRect* dirty)
{
    if (which == 0)
        return CToolBase::PaintFirstDab(canvas, target, dirty);
    if (which == 1)
        return CToolBase::PaintNextDab(canvas, target, dirty);
    return CToolBase::PaintLastDab(canvas, target, dirty);
}

u32 CPencilNew::WithTilt(i32 which, CCanvas* canvas, CDabTarget* target, CIntRect* dirty)
{
    if (!FollowsTilt())
        return BaseDab(which, canvas, target, dirty);
    f32 angle = (1.5f - currentHead.sample.point.tiltDirection) * 2.0f * f32(M_PI);
    tiltAxis = { std::sin(angle), std::cos(angle) };
    // Both heads get the same axis for this one dab, and their own perpendiculars are put back
    // afterwards. The mirror and corner flags are not restored.
    CFloatPoint savedPrevious = previousHead.perpendicular;
    CFloatPoint savedCurrent = currentHead.perpendicular;
    previousHead.perpendicular = tiltAxis;
    currentHead.perpendicular = tiltAxis;
    mirrored = 0;
    currentHead.sample.corner = 0;
    u32 r = BaseDab(which, canvas, target, dirty);
    previousHead.perpendicular = savedPrevious;
    currentHead.perpendicular = savedCurrent;
    return r;
}

u32 CPencilNew::PaintFirstDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty)
{
    return WithTilt(0, canvas, target, dirty);
}

u32 CPencilNew::PaintNextDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty)
{
    return WithTilt(1, canvas, target, dirty);
}

u32 CPencilNew::PaintLastDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty)
{
    return WithTilt(2, canvas, target, dirty);
}

void CPencilNew::PaintCell(CPaintCell* cell, i32 grain, const CFloatPoint* uv, f32 headWidth, i32 edgeCoverage)
{
    CPixel colour = GetCurrentColour();
    i32 level = RoundFloatToInt(GetColourValue() * 255.0f);
    f32 u = uv->x;
    f32 v = uv->y;
    f32 pa = 0.0f;
    f32 pb = 0.0f;
    SampleTipPair(&pa, &pb, mirrored ? 1.0f - v : v, headWidth);
    pa = paint_math::ShapeEdge(pa, dabKind, u, v);
    f32 e = f32(edgeCoverage);
    // Full alpha and profile with an edge coverage of 256 give 255.
    i32 cov = RoundFloatToInt(f32(PixelAlpha(colour)) * pa * e) >> 8;
    f32 depth = paint_math::GrainDepth(previousHead, currentHead, grain, u);
    f32 pu = previousHead.sample.point.pressure
        + (currentHead.sample.point.pressure - previousHead.sample.point.pressure) * u;
    f32 pp = std::min(1.0f, pu * (1.0f + 0.5f * grainContrast));

    CPaintCell c = *cell;
    u32 wet = c.wetness;
    // Wetness drops by cov / 256 of itself: 1000 at cov 128 becomes 500.
    c.wetness = u16(wet - ((wet * u32(cov)) >> 8));
    i32 t = c.thickness;
    // Capping the loss at t keeps the u16 from wrapping. With pp 0.5, pa 1 and e 256, a thickness
    // of 1000 loses 341, while one of 50 goes to 0 because of the added 280.
    t -= std::min(t, RoundFloatToInt(pp * pp * pa * e / 240.0f * f32(t + 280)));
    c.thickness = u16(t);

    f32 pa2 = pp * pa;
    f32 y = pa2 * (1.0f - 0.3f * sideShading);
    f32 x = f32(cov) * pa2 * y;
    // Deep grain catches less. Pressure 0.4 at contrast 0.5 gives pp 0.5; with pa 1, no side
    // shading and cov 200, x is 50, and a depth of 0.8 cuts it to 20.
    if (depth > y)
        x = x * y * depth;
    // The fade for small sizes runs from 0.2 at size 0 to 1 at size 0.1, so it joins the unscaled
    // range without a step.
    if (size <= 0.1f)
        x *= 8.0f * size + 0.2f;
    f32 d = 0.2f * pp + 0.2f;
    // The 0.2 keeps the divisor above zero at no pressure. Continuing the example, d is 0.3 and rr
    // about 1.17, so contrast 0.5 takes 20 down to about 1; contrast 0 would leave x as it is.
    f32 rr = (depth - 0.9f * pa2) / d;
    f32 result = x + grainContrast * x * (d - rr - 1.0f);
    i32 alpha = std::clamp(RoundFloatToInt(result), 0, 255);
    // A cell that gets no colour still keeps the drying and flattening done above.
    if (alpha != 0) {
        CPixel src = PixelWithAlpha(colour, u32(alpha));
        // The gloss runs from 150 for level 0 to 254 for level 255, so it fits a byte.
        BlendIntoPaintCellGamma(&c, &src, u8(((105 * level) >> 8) + 150), u8(level), &gGammaTables);
    }
    *cell = c;
}

u32 CPencilNew::GetProperties(vCArray<CToolProperty*>* list)
{
    paint_math::AddProperties(list,
        { { kPropertyPressureResponse, kToolPropertyValue }, { kPropertyGrainContrast, kToolPropertyValue },
            { kPropertySideShading, kToolPropertyValue }, { kPropertyReset, kToolPropertyReset } });
    return 0;
}

u32 CPencilNew::SetProperty(u32 id, f32 value)
{
    if (id == kPropertyPressureResponse)
        SetPressureResponse(value);
    else if (id == kPropertySideShading && std::isfinite(value))
        sideShading = paint_math::ClampUnit(value);
    else if (id == kPropertyGrainContrast && std::isfinite(value))
        grainContrast = paint_math::ClampUnit(value);
    RebuildTip();
    return 0;
}

f32 CPencilNew::GetProperty(u32 id) const
{
    if (id == kPropertyPressureResponse)
        return pressureResponse;
    if (id == kPropertyGrainContrast)
        return grainContrast;
    if (id == kPropertySideShading)
        return sideShading;
    return 0.0f;
}
