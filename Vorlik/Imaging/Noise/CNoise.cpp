/*
 * Draws a procedural noise texture into a 16-bit image and keeps the settings that place it. The
 * setters look up the noise and blend functions when a mode is chosen, so rendering calls through
 * stored pointers. Render loads the seed, turns scale, angle and pan into a start position and two
 * steps, refreshes the gradient table, then hands over to one of three loops: plain blending,
 * blending gated by a second noise, or displaced sampling. Each loop walks the same placement row
 * by row and sends the noise through MapValue before mixing it in.
 */
#include "Vorlik/Imaging/Noise/CNoise.h"

#include <cmath>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImNav16.h"
#include "Vorlik/Imaging/Noise/ValueNoise.h"

namespace {

constexpr f32 kTurn = 6.2831855f;

// Brings `other` within a factor of 30 of `value`.
void KeepWithinFactor30(f32& other, f32 value)
{
    // With value at 0.1, other is held between about 0.0033 and 3.
    if (other > 30.0f * value)
        other = 30.0f * value;
    if (other < value / 30.0f)
        other = value / 30.0f;
}

}

// Where the renderer samples the kind: the noise position of the first
// pixel and how it moves per pixel and per row. Stepping by additions keeps
// the per-pixel work to the kind call itself.
struct CNoise::Placement {
    f32 u0, v0;
    f32 uPerPixel, vPerPixel;
    f32 uPerRow, vPerRow;
};

CNoise::CNoise()
    : gradientMap(0xFF000000, 0xFFFFFFFF)
{
    // The field initialisers leave the function pointers null, so the setters are needed even for
    // the default type and blend.
    SetType(4);
    SetBlend(eNoiseBlendNormal);
    gradientMap.SetGreyMode(1);
    FillNoiseGradientTable();
}

CNoise::~CNoise() = default;

void CNoise::SetType(i32 value)
{
    type = value;
    dirty = 1;
    noiseFunc = GetNoiseKind(value);
}

void CNoise::SetBlend(i32 mode)
{
    blend = mode;
    dirty = 1;
    // These two modes have no per-pixel blend function: their loops in Render mix the values
    // themselves.
    if (mode == eNoiseBlendRefract || mode == eNoiseBlendMask)
        blendOp = nullptr;
    else
        blendOp = GetNoiseBlend(mode);
    if (mode == eNoiseBlendMask) {
        u32 r = NextNoiseRandom(&NoiseSeed);
        // Scales a draw of 0..65535 to a kind number: 0 gives 0 and 65535 gives 37, the last kind.
        secondType = i32((19 * r) >> 15);
        secondNoiseFunc = GetNoiseKind(secondType);
        dirty = 1;
    }
}

void CNoise::SetScaleX(f32 value)
{
    scaleX = value;
    KeepWithinFactor30(scaleY, value);
    dirty = 1;
}

void CNoise::SetScaleY(f32 value)
{
    scaleY = value;
    KeepWithinFactor30(scaleX, value);
    dirty = 1;
}

CNoise& CNoise::operator=(const CNoise& other)
{
    if (&other == this)
        return *this;
    // The first call may pull the old scaleY along; the second then replaces it, so a source pair
    // within a factor of 30 arrives unchanged.
    SetScaleX(other.scaleX);
    SetScaleY(other.scaleY);
    angle = other.angle;
    dirty = 1;
    panX = other.panX;
    panY = other.panY;
    blendAmount = other.blendAmount;
    gradientMap = other.gradientMap;
    SetType(other.type);
    SetBlend(other.blend);
    // SetBlend draws a new second kind in mask mode, so the source's kind has to be put back after
    // it.
    secondNoiseFunc = other.secondNoiseFunc;
    secondType = other.secondType;
    seed[0] = other.seed[0];
    seed[1] = other.seed[1];
    active = other.active;
    return *this;
}

u32 CNoise::MapValue(u32 n) const
{
    // Splits the value into a table entry and a 16-bit fraction: 32768 gives entry 2047 and
    // fraction 32768, half way to the next. The largest input, 65535, stops at entry 4094, so the
    // read of e + 1 ends at 4095.
    u32 scaled = (n & 0xFFFF) * 4095;
    u32 e = scaled >> 16;
    u32 f = scaled & 0xFFFF;
    u32 t0 = gradientMap.table[e] & 0xFFFF;
    u32 t1 = gradientMap.table[e + 1] & 0xFFFF;
    // Where the table falls, t1 - t0 wraps as unsigned; the final mask brings the sum back to the
    // right 16-bit value.
    return (t0 + ((f * (t1 - t0)) >> 16)) & 0xFFFF;
}

eResult CNoise::Render(CImNav16* target, f32 zoom, f32 viewWidth, f32 viewHeight, f32 left, f32 top, u32 replace)
{
    // A type outside the known kinds (No Noise, or an unknown type read from
    // a stream) has nothing to draw.
    if (!noiseFunc || (!replace && blend == eNoiseBlendMask && !secondNoiseFunc))
        return eSuccess;
    dirty = 0;
    // Loading the seed on each call undoes draws made from NoiseSeed since the last render, such
    // as the one in SetBlend.
    NoiseSeed.z = seed[0];
    NoiseSeed.w = seed[1];

    // The angle is counted in turns, so 0.25 is a quarter turn.
    f32 phi = -kTurn * angle;
    f32 s = sinf(phi);
    f32 co = cosf(phi);
    // The small constant keeps the division finite at a scale of 0.
    f32 kx = zoom / (2.0f * scaleX + 0.0001f);
    f32 ky = zoom / (2.0f * scaleY + 0.0001f);
    // Measured from the middle of the view, so the pattern rotates and scales about that point.
    // With no pan, a 400 wide view and left at 0, ox is -200; the view's centre itself lands on
    // noise position 200.
    f32 ox = panX / zoom - (0.5f * viewWidth - left);
    f32 oy = panY / zoom - (0.5f * viewHeight - top);
    Placement at;
    at.u0 = 200.0f + ky * (co * ox - s * oy);
    at.v0 = 200.0f + kx * (s * ox + co * oy);
    at.uPerPixel = co * ky;
    at.vPerPixel = s * kx;
    at.uPerRow = -s * ky;
    at.vPerRow = co * kx;

    // MapValue reads the table directly, so it has to be rebuilt before any loop starts.
    if (gradientMap.dirty)
        gradientMap.BuildTable();

    // This comes before the blend mode is looked at, so it also works for the modes that have no
    // blendOp.
    if (replace) {
        RenderBlended(target, at, NoiseBlendReplace, 65536);
        return eSuccess;
    }
    // A strength beyond 0..1 (from a stream, or a hair above 1 after
    // Randomise) would wrap the blend arithmetic, so it is held there.
    i32 amount = RoundFloatToInt(65536.0f * blendAmount);
    u32 a = u32(amount < 0 ? 0 : (amount > 65536 ? 65536 : amount));
    if (blend == eNoiseBlendRefract || blend == eNoiseBlendWarp)
        return RenderDisplaced(target, at, a);
    if (blend == eNoiseBlendMask) {
        RenderMasked(target, at, a);
        return eSuccess;
    }
    RenderBlended(target, at, blendOp, a);
    return eSuccess;
}

void CNoise::RenderBlended(CImNav16* target, const Placement& at, NoiseBlendFunc op, u32 amount)
{
    f32 uRow = at.u0, vRow = at.v0;
    for (i32 j = 0; j < target->height; ++j) {
        u16* row = target->Row16(j);
        f32 u = uRow, v = vRow;
        for (i32 i = 0; i < target->width; ++i) {
            op(row + i, MapValue(noiseFunc(u, v)), amount);
            u += at.uPerPixel;
            v += at.vPerPixel;
        }
        // The row start is stepped apart from u and v, so rounding gathered along one row does not
        // carry into the next.
        uRow += at.uPerRow;
        vRow += at.vPerRow;
    }
}

void CNoise::RenderMasked(CImNav16* target, const Placement& at, u32 amount)
{
    f32 uRow = at.u0, vRow = at.v0;
    for (i32 j = 0; j < target->height; ++j) {
        u16* row = target->Row16(j);
        f32 u = uRow, v = vRow;
        for (i32 i = 0; i < target->width; ++i) {
            u32 q = secondNoiseFunc(u, v) & 0xFFFF;
            if (q > 28672) {
                // The mask is closed up to 28672, ramps over the next 8191 values and is fully
                // open above. At full amount a q of 32768 gives 4096 * 65536 >> 13 = 32768, half
                // strength.
                u32 w = q <= 36863 ? ((q - 28672) * amount) >> 13 : amount;
                if (w != 0)
                    row[i] = u16(NoiseMix(row[i], MapValue(noiseFunc(u, v)), w));
            }
            u += at.uPerPixel;
            v += at.vPerPixel;
        }
        uRow += at.uPerRow;
        vRow += at.vPerRow;
    }
}

eResult CNoise::RenderDisplaced(CImNav16* target, const Placement& at, u32 amount)
{
    i32 w = target->width;
    i32 h = target->height;
    if (w <= 0 || h <= 0)
        return eSuccess;
    bool refract = blend == eNoiseBlendRefract;
    // Refraction reads the values of the row above and of the row itself as
    // they were before this pass wrote over them.
    u16* before = nullptr;
    if (refract) {
        // One block holds two rows, previous and current, which trade places as the loop moves
        // down.
        before = static_cast<u16*>(MemHookAllocArray(2 * u64(w), sizeof(u16)));
        if (!before)
            return eOutOfMemory;
        for (i32 i = 0; i < w; ++i)
            before[i] = before[w + i] = target->Row16(0)[i];
    }
    u16* previous = before;
    u16* current = before ? before + w : nullptr;
    // Uses blendAmount as stored, not the clamped amount, so the strength sets both how far
    // samples move and how much of them is mixed in.
    f32 d = 0.005f * blendAmount;
    f32 uRow = at.u0, vRow = at.v0;
    for (i32 j = 0; j < h; ++j) {
        u16* row = target->Row16(j);
        if (refract && j > 0) {
            // The old current row holds row j - 1 as it was before being overwritten, so swapping
            // the pointers saves a copy.
            u16* t = previous;
            previous = current;
            current = t;
            for (i32 i = 0; i < w; ++i)
                current[i] = row[i];
        }
        // The row below has not been written yet and can be read straight from the image.
        const u16* next = j + 1 < h ? target->Row16(j + 1) : nullptr;
        f32 u = uRow, v = vRow;
        for (i32 i = 0; i < w; ++i) {
            f32 du, dv;
            if (refract) {
                i32 gx = 0;
                // One pixel wide has no slope across.
                if (w > 1) {
                    // Inner pixels compare their two neighbours; the edge columns compare
                    // themselves with the one neighbour they have. The rows below do the same.
                    if (i == 0)
                        gx = i32(current[0]) - i32(current[1]);
                    else if (i == w - 1)
                        gx = i32(current[w - 2]) - i32(current[w - 1]);
                    else
                        gx = i32(current[i - 1]) - i32(current[i + 1]);
                }
                i32 gy;
                if (j == 0)
                    gy = next ? i32(next[i]) - i32(current[i]) : 0;
                else if (!next)
                    gy = i32(current[i]) - i32(previous[i]);
                else
                    gy = i32(next[i]) - i32(previous[i]);
                du = 0.0f;
                dv = 0.0f;
                if (gx != 0 || gy != 0) {
                    f32 fx = f32(gx) * d;
                    f32 fy = f32(gy) * d;
                    // The 5000 squared under the root keeps it from being 0 and holds the shift
                    // below 16383. The steepest gx, 65535, at blendAmount 1 gives fx of about 328
                    // and a du of about 1071.
                    f32 root = sqrtf(fx * fx + fy * fy + 25000000.0f);
                    du = fx * 16383.0f / root;
                    dv = fy * 16383.0f / root;
                }
            } else {
                // The pixel is read before it is overwritten and no neighbour is needed, so this
                // mode works without the row buffer. A value of 65535 at blendAmount 1 moves the
                // sample by about 328 on both axes.
                f32 shift = f32(row[i]) * d;
                du = shift;
                dv = shift;
            }
            u32 m = MapValue(noiseFunc(u + du, v + dv));
            row[i] = u16(NoiseMix(row[i], m, amount));
            u += at.uPerPixel;
            v += at.vPerPixel;
        }
        uRow += at.uPerRow;
        vRow += at.vPerRow;
    }
    if (before)
        MemHookFree(before);
    return eSuccess;
}
