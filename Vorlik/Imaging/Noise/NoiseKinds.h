#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Noise/CNoiseRandom.h"

// The noise kinds of the procedural textures: plain functions from a
// position in noise space to a value whose low 16 bits count. Each reads the
// lattice seed NoiseSeed.z when it runs; the gradient-noise kinds also read
// NoiseGradientTable, which the first CNoise fills (FillNoiseGradientTable).

using NoiseKindFunc = u32 (*)(f32 x, f32 y);

constexpr i32 kNoiseKindCount = 38;

// The display name of kind `type` is entry type + 1: "No Noise" first,
// "Noise Count" last.
extern const char* const NoiseKindNames[kNoiseKindCount + 2];

// The kind function of a type 0..37, or null for any other type.
NoiseKindFunc GetNoiseKind(i32 type);

struct NoiseGradient {
    i32 sine;
    i32 cosine;
};

extern CNoiseRandom NoiseSeed;
extern CNoiseRandom NoiseRandom;
extern NoiseGradient NoiseGradientTable[4096];

// Fills the gradient vectors of the gradient-noise kinds from NoiseRandom,
// seeded to {10000, 0}, unless they are filled already.
void FillNoiseGradientTable();

// Gradient noise at (x, y): the member the Perlin family builds on.
u32 PerlinGradientNoise(f32 x, f32 y);

// Workers shared by the cellular kinds.
u32 BubbleField(f32 x, f32 y, u32 shift);
u32 FacetGap(f32 x, f32 y);
f32 JuliaEscape(f32 x, f32 y, f32 t, f32 s);

// Type 0..37, in order.
u32 Checkers(f32 x, f32 y);
u32 EggCarton(f32 x, f32 y);
u32 SimpleNoise(f32 x, f32 y);
u32 CloudNoise(f32 x, f32 y);
u32 Turbulence(f32 x, f32 y);
u32 MarbleNoise(f32 x, f32 y);
u32 Swirls(f32 x, f32 y);
u32 Bunched(f32 x, f32 y);
u32 Bubbles(f32 x, f32 y);
u32 SparseBubbles(f32 x, f32 y);
u32 Dimples(f32 x, f32 y);
u32 Circles(f32 x, f32 y);
u32 PerlinNoise(f32 x, f32 y);
u32 PerlinClouds(f32 x, f32 y);
u32 PerlinTurbulence(f32 x, f32 y);
u32 PerlinMarbleStripe(f32 x, f32 y);
u32 PerlinPerlin(f32 x, f32 y);
u32 Spirals(f32 x, f32 y);
u32 LogSpirals(f32 x, f32 y);
u32 Caustics(f32 x, f32 y);
u32 SineCaustics(f32 x, f32 y);
u32 Zebresque(f32 x, f32 y);
u32 Voronoi(f32 x, f32 y);
u32 VoronoiPlates(f32 x, f32 y);
u32 Fissures(f32 x, f32 y);
u32 Crackles(f32 x, f32 y);
u32 Weave(f32 x, f32 y);
u32 CircularWave(f32 x, f32 y);
u32 SineWave(f32 x, f32 y);
u32 Bricks(f32 x, f32 y);
u32 Facets(f32 x, f32 y);
u32 SmoothFacets(f32 x, f32 y);
u32 SoftObject(f32 x, f32 y);
u32 CaramelBomb(f32 x, f32 y);
u32 TendrilBomb(f32 x, f32 y);
u32 Corpuscles(f32 x, f32 y);
u32 RainBomb(f32 x, f32 y);
u32 Balls(f32 x, f32 y);
