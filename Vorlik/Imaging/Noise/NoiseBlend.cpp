/*
 * Lays a noise value into a 16-bit pixel by one of eleven formulas, chosen by index through
 * GetNoiseBlend. Nine of them work out a target from the old pixel and the value and hand it to
 * Store, which mixes the two by the amount. Average does its own mixing, and Replace stores the
 * value directly.
 */
#include "Vorlik/Imaging/Noise/NoiseBlend.h"

namespace {

u32 AbsDifference(u32 d, u32 value)
{
    return d >= value ? d - value : value - d;
}

// With d and target at most 65535 and amount at most 65536, the largest sum is 65536 × 65535,
// which just fits 32 bits. A larger target could wrap, hence the clamp in NoiseBlendAdd.
void Store(u16* pixel, u32 d, u32 target, u32 amount)
{
    *pixel = u16(NoiseMix(d, target, amount));
}

}

void NoiseBlendNormal(u16* pixel, u32 value, u32 amount)
{
    Store(pixel, *pixel, value, amount);
}

void NoiseBlendAdd(u16* pixel, u32 value, u32 amount)
{
    u32 d = *pixel;
    u32 sum = d + value;
    Store(pixel, d, sum < 65535 ? sum : 65535, amount);
}

void NoiseBlendSubtract(u16* pixel, u32 value, u32 amount)
{
    u32 d = *pixel;
    // Compared first because the unsigned difference would wrap below zero.
    Store(pixel, d, d > value ? d - value : 0, amount);
}

void NoiseBlendMultiply(u16* pixel, u32 value, u32 amount)
{
    u32 d = *pixel;
    Store(pixel, d, (d * value) >> 16, amount);
}

void NoiseBlendDifference(u16* pixel, u32 value, u32 amount)
{
    u32 d = *pixel;
    Store(pixel, d, AbsDifference(d, value), amount);
}

void NoiseBlendInverseDifference(u16* pixel, u32 value, u32 amount)
{
    u32 d = *pixel;
    Store(pixel, d, 65535 - AbsDifference(d, value), amount);
}

void NoiseBlendAverage(u16* pixel, u32 value, u32 amount)
{
    u32 d = *pixel;
    // Rounding each term down separately can lose one: d = 1 and value = 1 at amount 32768 give 0
    // + 0.
    u32 t = (d + value) >> 1;
    *pixel = u16((((65536 - amount) * d) >> 16) + ((amount * t) >> 16));
}

void NoiseBlendLighten(u16* pixel, u32 value, u32 amount)
{
    u32 d = *pixel;
    Store(pixel, d, d > value ? d : value, amount);
}

void NoiseBlendDarken(u16* pixel, u32 value, u32 amount)
{
    u32 d = *pixel;
    Store(pixel, d, d < value ? d : value, amount);
}

void NoiseBlendOverlay(u16* pixel, u32 value, u32 amount)
{
    u32 d = *pixel;
    // A value of 32768 leaves the pixel about as it was: d = 16384 gives 16384, d = 49152 gives
    // 49153.
    u32 t = d >= 32768 ? 65535 - (((65535 - value) * (65535 - d)) >> 15) : (value * d) >> 15;
    Store(pixel, d, t, amount);
}

void NoiseBlendReplace(u16* pixel, u32 value, u32)
{
    *pixel = u16(value);
}

NoiseBlendFunc GetNoiseBlend(i32 index)
{
    static const NoiseBlendFunc kOperations[kNoiseBlendOperationCount] = {
        NoiseBlendNormal, NoiseBlendAdd, NoiseBlendSubtract, NoiseBlendMultiply, NoiseBlendDifference,
        NoiseBlendInverseDifference, NoiseBlendAverage, NoiseBlendLighten, NoiseBlendDarken, NoiseBlendOverlay,
    };
    if (index < 0 || index >= kNoiseBlendOperationCount)
        return NoiseBlendReplace;
    return kOperations[index];
}
