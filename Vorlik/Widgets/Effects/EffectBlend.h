#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

// How the gradient and texture effects combine their colour with what lies
// below. The target keeps its own alpha in every mode.
enum eEffectBlend : i32 {
    eEffectBlendNormal = 0,
    eEffectBlendMultiply = 1,
    eEffectBlendScreen = 2,
    eEffectBlendOverlay = 3,
    eEffectBlendScreenOneStep = 4,
    eEffectBlendMultiplyOneStep = 5,
    eEffectBlendSoftLight = 6,
};

// True for the seven modes (the value compared unsigned).
inline bool IsEffectBlend(i32 mode)
{
    return u32(mode) <= u32(eEffectBlendSoftLight);
}

// The source's alpha after scaling by a = opacity + 1: the top byte of
// (source >> 8) × a.
inline u32 ScaledSourceAlpha(CPixel source, u32 a)
{
    return ((source >> 8) * a) >> 24;
}

// Combines the source's red, green and blue, at alpha `alpha`, into *dst by
// the mode; a mode outside the seven leaves *dst as it is. The normal mode
// between the ends goes through the widget blend hook.
void BlendEffectPixel(CPixel* dst, CPixel source, u32 alpha, i32 mode);

// The same over a row: source i, with its alpha scaled by a = opacity + 1,
// combined into dst i, the mode chosen once for the row.
void BlendEffectRow(CPixel* dst, const CPixel* source, i32 count, u32 a, i32 mode);
