/*
 * Sprays one dab by visiting the cells of a box around a tilted ellipse and blending the current
 * colour into each with a small random alpha. SprayDab sets up a CSprayEllipse from the pen's
 * tilt, takes the box from it, saves that box before painting, then looks up each cell's falloff
 * from the ellipse's measure. The remaining methods size the dab and store the tool's own
 * settings.
 */
#include "Tools/Paint/CAirBrushNew.h"

#include <algorithm>
#include <cmath>

#include "Tools/Paint/OwnSettingReaders.h"
#include "Tools/Paint/SprayMath.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Pixels/GammaTables.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

using spray_math::Nearest;

namespace {
// The spray ellipse of a dab, as the cursor overlay outlines it: in the
// frame turned by `turn`, centred `shift` ahead of the head centre, with
// the band measure across² + along² × squash.
struct CSprayEllipse {
    f64 cosTurn, sinTurn, shift, widen, squash;

    CSprayEllipse(f64 radius, f64 tilt, f64 tiltDirection)
    {
        // The direction is in turns. Tilt 1 gives no shift and factors of 1, so a circle; tilt 0
        // shifts the centre by 1.2 radii and narrows the width by 1.5.
        f64 turn = (1.5 - tiltDirection) * 2.0 * M_PI;
        cosTurn = std::cos(turn);
        sinTurn = std::sin(turn);
        shift = 1.2 * (1.0 - tilt) * radius;
        widen = 1.5 - 0.5 * tilt;
        squash = 0.0625 * tilt + 0.9375;
    }
    // Equals the squared radius on the ellipse's edge, so callers can compare without a square
    // root.
    f64 Measure(f64 dx, f64 dy) const
    {
        f64 along = dx * cosTurn + dy * sinTurn - shift;
        f64 across = (-dx * sinTurn + dy * cosTurn) * widen;
        return across * across + along * along * squash;
    }
    // The cells around (cx, cy) that the ellipse of that radius can reach,
    // a cell's margin on every side, on the layer.
    CIntRect Box(const CDabTarget* target, f64 cx, f64 cy, f64 radius) const
    {
        f64 a = radius / std::sqrt(squash);
        f64 b = radius / widen;
        f64 ex = cx + shift * cosTurn, ey = cy + shift * sinTurn;
        // Half the width and height of the box around the turned ellipse, from its half axes a and
        // b.
        f64 hx = std::hypot(a * cosTurn, b * sinTurn);
        f64 hy = std::hypot(a * sinTurn, b * cosTurn);
        return spray_math::ClipToLayer(target, i64(std::floor(ex - hx)) - 1, i64(std::floor(ey - hy)) - 1,
            i64(std::ceil(ex + hx)) + 2, i64(std::ceil(ey + hy)) + 2);
    }
};
}

CAirBrushNew::CAirBrushNew() { toolID = kToolAirbrush; }

u32 CAirBrushNew::ResetDefaults()
{
    secondSetting = 0.0f;
    firstSetting = 0.0f;
    hold = 0;
    return CToolBase::ResetDefaults();
}

// Pressure plays no part; it acts on the alpha instead. A size of 0.5 gives 75.5, and the smallest
// sizes are raised to 3.
f32 CAirBrushNew::GetDabSize(f32) { return std::max(3.0f, 1.0f + (150.0f - 1.0f) * size); }

// LoadOwnSettings reads in this same order, second before first, so the two must change together.
eResult CAirBrushNew::SaveOwnSettings(vCStream* stream)
{
    eResult r = stream->WriteFloat(secondSetting);
    if (r == eSuccess)
        r = stream->WriteFloat(firstSetting);
    return r != eSuccess ? r : stream->WriteBool(hold);
}

eResult CAirBrushNew::LoadOwnSettings(vCStream* stream, i32 length)
{
    i64 start = stream->GetPosition();
    eResult r = own_settings::ReadUnit(stream, length, start, &secondSetting);
    if (r == eSuccess)
        r = own_settings::ReadUnit(stream, length, start, &firstSetting);
    return r != eSuccess ? r : own_settings::ReadFlag(stream, length, start, &hold);
}

u32 CAirBrushNew::SprayDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty)
{
    *dirty = CIntRect {};
    if (!target || !target->cells)
        return eOutOfMemory;
    const CStrokePoint& pen = currentHead.sample.point;
    f64 r = f64(GetDabSize(pen.pressure)) / 2.0;
    f64 p = std::clamp(f64(pen.pressure), 0.0, 1.0);
    // A tilt that is not a number counts as upright, which gives a round dab.
    f64 tilt = std::isfinite(pen.tilt) ? std::clamp(f64(pen.tilt), 0.0, 1.0) : 1.0;
    f64 turns = std::isfinite(pen.tiltDirection) ? f64(pen.tiltDirection) : 0.0;
    f64 cx = currentCentre.x, cy = currentCentre.y;
    if (!std::isfinite(cx) || !std::isfinite(cy) || !(r > 0.0))
        return 0;
    CSprayEllipse ellipse(r, tilt, turns);
    CIntRect box = ellipse.Box(target, cx, cy, r);
    if (box.IsEmpty())
        return 0;
    // Saved before any cell changes; on failure nothing is painted and dirty stays empty.
    u32 saved = spray_math::SaveBox(canvas, target, box);
    if (saved != 0)
        return saved;
    *dirty = box;
    CPixel colour = GetCurrentColour();
    u8 level = u8(std::clamp(RoundFloatToInt(GetColourValue() * 255.0f), 0, 255));
    // Maps the squared radius to 10000, so indexes 0 to 9999 lie inside the ellipse: halfway out
    // gives 2500.
    f64 scale = 10000.0 / (r * r);
    CPaintCellNav* cells = target->cells;
    for (i32 y = box.top; y < box.bottom; ++y) {
        cells->MoveTo(box.left, y);
        for (i32 x = box.left; x < box.right; ++x) {
            // Taken before the test below, so that the navigator keeps step with x over skipped
            // cells too.
            CPaintCell* cell = cells->NextCell(false);
            i64 k = Nearest(ellipse.Measure(f64(x) - cx, f64(y) - cy) * scale);
            if (!cell || k > 9999)
                continue;
            f64 f = FalloffTable[k];
            u32 d = spray_math::NextDraw(randomState);
            // With f and p at 1, a draw of 0 gives alpha 8 and one of 32768 gives 16, which makes
            // the speckle.
            i64 alpha = std::min<i64>(255, Nearest(16.0 * f * p * (0.5 + f64(d) / 65536.0)));
            if (alpha <= 0)
                continue;
            CPixel src = PixelWithAlpha(colour, u32(alpha));
            BlendIntoPaintCellGamma(cell, &src, 128, level, &gGammaTables);
        }
    }
    return 0;
}
