/*
 * Scatters opaque square flakes at random points of a disc around currentCentre. SprayDab works
 * out the box the flakes can reach, has it saved, then draws each flake's place, brightness and
 * height from randomState and hands it to DropFlake, which writes the cells. GetDabSize gives the
 * disc's diameter, FlakeCount derives the number of flakes from its area and density, and choice
 * sets their side. The box must be saved before the first flake changes a cell.
 */
#include "Tools/Paint/CGlitterGun.h"

#include <algorithm>
#include <cmath>

#include "Tools/Paint/PaintCellMath.h"
#include "Tools/Paint/SprayMath.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Pixels/GammaTables.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

using spray_math::Nearest;

namespace {
constexpr i32 kMostChoice = 4;

// The current colour's red, green and blue times k, opaque.
CPixel Brightened(CPixel colour, f64 k)
{
    CPixel out = 0xFF000000u;
    for (u32 shift = 0; shift < 24; shift += 8) {
        // Each channel is scaled and capped on its own: 200 at k 0.6 becomes 120.
        i64 c = std::min<i64>(255, Nearest(f64((colour >> shift) & 0xFF) * k));
        out |= CPixel(c) << shift;
    }
    return out;
}
}

CGlitterGun::CGlitterGun() { toolID = kToolGlitter; }

u32 CGlitterGun::ResetDefaults()
{
    firstSetting = 0.0f;
    density = 0.25f;
    thirdSetting = 0.0f;
    return CToolBase::ResetDefaults();
}

f32 CGlitterGun::GetDabSize(f32 pressure)
{
    // The clamp keeps the root real. At size 1 the dab runs from 86 without pressure to 140 at
    // full pressure, growing fastest near the top.
    f32 p = std::clamp(pressure, 0.0f, 1.0f);
    return 5.0f + ((1.0f - std::sqrt(1.0f - p * p)) * 20.0f + 30.0f) * size / 50.0f * (140.0f - 5.0f);
}

eResult CGlitterGun::SaveOwnSettings(vCStream* stream)
{
    // The write order is the order LoadOwnSettings reads, and the first failure ends the writing.
    eResult r = stream->WriteFloat(firstSetting);
    if (r == eSuccess)
        r = stream->WriteFloat(density);
    if (r == eSuccess)
        r = stream->WriteFloat(thirdSetting);
    return r != eSuccess ? r : stream->WriteLong(choice);
}

eResult CGlitterGun::LoadOwnSettings(vCStream* stream, i32 length)
{
    i64 start = stream->GetPosition();
    for (f32* setting : { &firstSetting, &density, &thirdSetting }) {
        f32 value = 0.0f;
        eResult r = stream->ReadFloat(value);
        if (r != eSuccess)
            return r;
        if (std::isfinite(value))
            *setting = paint_math::ClampUnit(value);
    }
    // The choice is read only if the part has bytes left after the three floats; otherwise the
    // present choice stays.
    if (stream->GetPosition() - start < i64(length)) {
        i32 value = 0;
        eResult r = stream->ReadLong(value);
        if (r != eSuccess)
            return r;
        choice = std::clamp(value, 0, kMostChoice);
    }
    return eSuccess;
}

i32 CGlitterGun::FlakeCount(f64 radius) const
{
    // One flake for each 16 cells of disc area, times density: density 0.25 and radius 40 give 79.
    // Even at density 0 one flake falls.
    return i32(std::clamp<i64>(Nearest(f64(density) * M_PI * radius * radius / 16.0), 1, 1 << 20));
}

u32 CGlitterGun::SprayDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty)
{
    *dirty = CIntRect {};
    if (!target || !target->cells)
        return eOutOfMemory;
    f64 r = f64(GetDabSize(currentHead.sample.point.pressure)) / 2.0;
    // A centre that is not finite could not be converted to cell indices below, so the dab ends
    // with an empty dirty box.
    f64 cx = currentCentre.x, cy = currentCentre.y;
    if (!std::isfinite(cx) || !std::isfinite(cy))
        return 0;
    i32 side = std::clamp(choice, 0, kMostChoice) + 1;
    // Shifts the first cell so that the square is centred on the drawn point: with side 3 the lift
    // is -1, and a point at 10.4 covers cells 9, 10 and 11.
    f64 lift = 0.5 - f64(side) / 2.0;
    // Every flake's first cell lies in [floor(c - r + lift), floor(c + r + lift)].
    CIntRect box = spray_math::ClipToLayer(target, i64(std::floor(cx - r + lift)), i64(std::floor(cy - r + lift)),
        i64(std::floor(cx + r + lift)) + side, i64(std::floor(cy + r + lift)) + side);
    if (box.IsEmpty())
        return 0;
    // A flake's thickness changes the light of the cells beside it: the
    // dirty box takes in the column left of the flakes and the row above
    // them (its right and bottom ends already reach one cell past them).
    box = CIntRect(std::max(box.left - 1, 0), std::max(box.top - 1, 0), box.right, box.bottom);
    // If saving fails, no flake has been dropped and dirty is still empty.
    u32 saved = spray_math::SaveBox(canvas, target, box);
    if (saved != 0)
        return saved;
    *dirty = box;
    CPixel colour = GetCurrentColour();
    u8 level = u8(std::clamp(RoundFloatToInt(GetColourValue() * 255.0f), 0, 255));
    i32 n = FlakeCount(r);
    for (i32 i = 0; i < n; ++i) {
        // Each flake takes three draws even when the box later clips it away, so the number of
        // draws depends on the flake count and not on where the layer ends.
        u32 d1 = spray_math::NextDraw(randomState);
        u32 d2 = spray_math::NextDraw(randomState);
        u32 d3 = spray_math::NextDraw(randomState);
        // The square root spreads flakes evenly over the area: a quarter of the draws land within
        // half the radius, which holds a quarter of the disc.
        f64 rho = r * std::sqrt(f64(d1) / 65535.0);
        f64 angle = 2.0 * M_PI * f64(d2) / 65536.0;
        i64 x0 = i64(std::floor(cx + rho * std::cos(angle) + lift));
        i64 y0 = i64(std::floor(cy + rho * std::sin(angle) + lift));
        CPixel flake = Brightened(colour, 0.6 + 0.4 * f64(d3) / 65535.0);
        // The third draw serves twice: its whole value sets the brightness, from 0.6 up, and its
        // low three bits add 0 to 7 to the raise of 8.
        DropFlake(target->cells, box, CIntRect(i32(x0), i32(y0), i32(x0 + side), i32(y0 + side)), flake, level,
            8 + (d3 & 7));
    }
    return 0;
}

void CGlitterGun::DropFlake(CPaintCellNav* cells, const CIntRect& box, CIntRect flake, CPixel colour, u8 level,
    u32 raise)
{
    flake.Intersect(box);
    for (i32 y = flake.top; y < flake.bottom; ++y) {
        cells->MoveTo(flake.left, y);
        for (i32 x = flake.left; x < flake.right; ++x) {
            // Fetched before the null test, so the navigator is called once for every x, even
            // where there is no cell.
            CPaintCell* cell = cells->NextCell(false);
            if (!cell)
                continue;
            CPaintCell c = *cell;
            BlendIntoPaintCellGamma(&c, &colour, 255, level, &gGammaTables);
            // Where flakes overlap, the later one covers the colour but the heights add up, held
            // at 65535 so the 16-bit value cannot wrap.
            c.thickness = u16(std::min<u32>(65535u, u32(c.thickness) + raise));
            *cell = c;
        }
    }
}
