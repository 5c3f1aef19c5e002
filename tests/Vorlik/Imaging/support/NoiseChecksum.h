#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Noise/NoiseKinds.h"

class CImage16;

// FNV-1a over the low 16 bits of kind `type` on a 64 × 64 grid of positions
// 5 units apart, from (-159.63, -149.39), with the lattice seed 0x5EED.
// The first CNoise must have filled the gradient vectors.
u32 NoiseKindChecksum(i32 type);

// A 64 × 64 base of Perlin Clouds (seed 7), then Turbulence (seed 11)
// rendered over it with blend `mode` at strength 0.75, hashed the same way.
u32 NoiseBlendChecksum(i32 mode);

// The blend test's image before hashing, for the contact sheet.
void RenderBlendSample(CImage16& image, i32 mode);

u32 HashImage16(const CImage16& image);

extern const u32 kNoiseKindChecksums[kNoiseKindCount];
// Modes -1 (Replace) to 12, at index mode + 1.
extern const u32 kNoiseBlendChecksums[14];
