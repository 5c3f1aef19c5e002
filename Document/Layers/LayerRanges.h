#pragma once

#include "Document/Layers/CellBlendModes.h"
#include "Vorlik/Core/Types.h"

// The ranges of a layer's paper and paint settings, as the layer record and
// a paper preset hold them. The renderer's integer forms of these values
// (opacity × 256, depth × 512, …) are sized for them, so every reader of a
// file holds a value at the nearer end of its range: an opacity of 1e9 is
// the full opacity its writer can only have meant, not a number that
// overflows the tables it is turned into.
namespace layer_ranges {

// Opacity, paper opacity, gloss, value level and grain scale: 0..1.
inline f32 Unit(f32 value)
{
    return !(value > 0.0f) ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// The grain depth: 0..1 in relief, its negative inverting the grain.
inline f32 SignedUnit(f32 value)
{
    return !(value > -1.0f) ? -1.0f : (value > 1.0f ? 1.0f : value);
}

// A preset's paper opacity, a byte's steps.
constexpr i32 kPaperOpacitySteps = 255;

inline i32 PaperOpacityByte(i32 value)
{
    return value < 0 ? 0 : (value > kPaperOpacitySteps ? kPaperOpacitySteps : value);
}

// A mode number outside the modes renders as the normal mode (see
// CellBlendModes); held at the normal mode, it also names one the layer
// panes can show.
inline u32 BlendMode(i32 value)
{
    return value >= 0 && u32(value) < kBlendModeCount ? u32(value) : 0;
}

}
