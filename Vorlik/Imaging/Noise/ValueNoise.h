#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Noise/CNoiseRandom.h"

// Fractal value noise over the smooth lattice noise of SmoothNoise.h, and the
// small generator every procedural-noise user draws from. Positions are
// signed 16.16 fixed point; all arithmetic is unsigned 32-bit and wraps, so
// the values are the same on every machine and compiler.

// The 17 knots (0..255) that CurveValueNoise maps the octave sum through.
extern const u32 ValueNoiseCurve[17];

// 16·a + 8·b + 4·c + 2·d + e over the octaves (x, y) >> 4 … >> 0: at most
// 31 × 65535.
u32 ValueNoiseSum(const CNoiseRandom* seed, i32 x, i32 y);

// (ValueNoiseSum × 17) >> 9: up to 67454, not kept to 16 bits.
u32 FractalValueNoise(const CNoiseRandom* seed, i32 x, i32 y);

// The octave sum mapped through ValueNoiseCurve with a smoothstep (Curve) or
// straight (LinearCurve) blend between knots: 0..65280.
u32 CurveValueNoise(const CNoiseRandom* seed, i32 x, i32 y);
u32 LinearCurveValueNoise(const CNoiseRandom* seed, i32 x, i32 y);

// The three-dimensional counterpart of FractalValueNoise over p[0..2].
u32 FractalValueNoise3D(const CNoiseRandom* seed, const i32 p[3]);

// Seeds both words from the clock (seconds): two calls within one second
// give the same state.
void SeedNoiseRandom(CNoiseRandom* state);
// Seeds both words from a given time in seconds.
void SeedNoiseRandomFrom(CNoiseRandom* state, u32 seconds);

// One step of the generator: a draw of 0..65535.
u32 NextNoiseRandom(CNoiseRandom* state);

// One draw as a uniform number r / 65535 in 0.0..1.0 (both included).
f32 NextNoiseUniform(CNoiseRandom* state);
