#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Noise/CNoiseRandom.h"

// Smooth value noise in 16.16 fixed point. All arithmetic is on unsigned 32
// bits and wraps, so the values are the same on every machine.

// 3t² - 2t³ for a 16-bit fraction t, as a 16-bit fraction (0, 32768 and 65535
// map to themselves).
u32 SmoothStep16(u32 t);

// a + floor(S(t) × (b - a) / 65536), kept to 16 bits; a and b are 16-bit
// values, t a 16-bit fraction.
u32 SmoothLerp16(u32 a, u32 b, u32 t);

// The hash of lattice point (column, row) for the seed word, folded to 16
// bits: the value the noise takes exactly at that point.
u32 LatticeNoise16(u32 seed, i32 column, i32 row);

// Value noise at the fixed-point position (x, y), 0..65535: the lattice
// values of the surrounding cell mixed by the smoothstep of the fractions,
// first down the two columns, then across.
u32 SmoothNoise16(const CNoiseRandom* seed, i32 x, i32 y);
u32 SmoothNoise16(const u32* seed, i32 x, i32 y);
