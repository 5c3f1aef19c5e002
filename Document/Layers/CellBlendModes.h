#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"
#include "Vorlik/Imaging/Pixels/GammaTables.h"

// The layer blend modes. A mode function computes the blended colour from
// the base (what lies below) and the layer's colour channel by channel, then
// lays it onto the base through PixelCompositeHook. CellBlendModes picks the
// composite and the mode once per layer, so the per-cell code calls
// BlendThroughHook without branching on the mode.
//
// Every function has the form of PixelCompositeFunc; a transparent layer
// colour gives the base, a transparent base the layer colour.

constexpr u32 kBlendModeCount = 26;
// The string-table id of mode n's name.
constexpr u32 kBlendModeNameBase = 3000000219u;

struct BlendModeName {
    u32 mode;
    u32 stringID;
};
extern const BlendModeName kBlendModeNames[kBlendModeCount];

// Per-cell seed of the dissolve mode: callers set it before each cell to the
// cell's index in the canvas plus the layer index × 0x9E3779B9. One per
// thread, so that the bands of a shared render each set their own.
extern thread_local u32 dissolveSeed;

// compositeKind 0 replaces, 1 composites onto an opaque base, 2 is a
// straight-alpha over, all in linear light; other kinds keep the current
// composite. Modes 1 to 25 pick their function; any other mode blends
// through the composite itself.
void CellBlendModes(u32 mode, u32 compositeKind);

CPixel* BlendDarken(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
CPixel* BlendLighten(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
CPixel* BlendHue(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
CPixel* BlendSaturation(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
CPixel* BlendColour(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
CPixel* BlendLuminosity(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
CPixel* BlendMultiply(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
CPixel* BlendScreen(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
CPixel* BlendDissolve(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
CPixel* BlendOverlay(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
CPixel* BlendHardLight(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
CPixel* BlendSoftLight(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
CPixel* BlendDifference(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
CPixel* BlendExclusion(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
CPixel* BlendColourDodge(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
CPixel* BlendColourBurn(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
CPixel* BlendLinearBurn(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
CPixel* BlendLinearDodge(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
CPixel* BlendVividLight(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
CPixel* BlendLinearLight(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
CPixel* BlendPinLight(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
CPixel* BlendHardMix(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma);
