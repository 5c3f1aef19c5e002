#pragma once

#include "Vorlik/Core/Types.h"

// The ways a mapped noise value (0..65535) is laid into a 16-bit pixel at a
// strength of 0..65536. Unless noted the pixel becomes
// ((65536 - amount)·d + amount·t) >> 16, d its old value and t the target.
using NoiseBlendFunc = void (*)(u16* pixel, u32 value, u32 amount);

void NoiseBlendNormal(u16* pixel, u32 value, u32 amount);
void NoiseBlendAdd(u16* pixel, u32 value, u32 amount);
void NoiseBlendSubtract(u16* pixel, u32 value, u32 amount);
void NoiseBlendMultiply(u16* pixel, u32 value, u32 amount);
void NoiseBlendDifference(u16* pixel, u32 value, u32 amount);
void NoiseBlendInverseDifference(u16* pixel, u32 value, u32 amount);
// The two terms are shifted separately here.
void NoiseBlendAverage(u16* pixel, u32 value, u32 amount);
void NoiseBlendLighten(u16* pixel, u32 value, u32 amount);
void NoiseBlendDarken(u16* pixel, u32 value, u32 amount);
void NoiseBlendOverlay(u16* pixel, u32 value, u32 amount);
// The pixel takes the value; the amount is ignored.
void NoiseBlendReplace(u16* pixel, u32 value, u32 amount);

constexpr i32 kNoiseBlendOperationCount = 10;

// Operation 0..9 of the list above, or Replace for any other index.
NoiseBlendFunc GetNoiseBlend(i32 index);

// The common mix of old value d and target t at a strength of 0..65536.
inline u32 NoiseMix(u32 d, u32 t, u32 amount)
{
    return ((65536 - amount) * d + amount * t) >> 16;
}
