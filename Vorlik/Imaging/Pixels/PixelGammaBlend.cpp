/*
 * Wraps the gamma_blend functions as callable blends, in place or into out, and holds the two
 * hooks that compositing calls through. The To forms share the hooks' signature, so they can be
 * installed in them.
 */
#include "Vorlik/Imaging/Pixels/PixelMath.h"

#include "Vorlik/Imaging/Pixels/GammaBlendMath.h"

using namespace gamma_blend;

void BlendPixelOverGamma(CPixel* dst, const CPixel* src, const GammaTables* t)
{
    *dst = OverGamma(*dst, *src, t);
}

CPixel* BlendPixelOverGammaTo(CPixel* out, const CPixel* dst, const CPixel* src, const GammaTables* t)
{
    *out = OverGamma(*dst, *src, t);
    return out;
}

void BlendPixelOverOpaqueGamma(CPixel* dst, const CPixel* src, const GammaTables* t)
{
    *dst = OverOpaqueGamma(*dst, *src, t);
}

CPixel* BlendPixelOverOpaqueGammaTo(CPixel* out, const CPixel* dst, const CPixel* src, const GammaTables* t)
{
    *out = OverOpaqueGamma(*dst, *src, t);
    return out;
}

void BlendIntoPaintCellGamma(CPaintCell* cell, const CPixel* src, u8 gloss, u8 level, const GammaTables* t)
{
    IntoCell(cell, *src, gloss, level, t);
}

PixelCompositeFunc PixelCompositeHook = BlendPixelOverOpaqueGammaTo;
PixelCompositeFunc PixelBlendHook = BlendPixelOverOpaqueGammaTo;

// The destination and the tables are ignored but stay in the signature, so that this too can serve
// as a hook.
CPixel* ReplacePixelTo(CPixel* out, const CPixel*, const CPixel* src, const GammaTables*)
{
    *out = *src;
    return out;
}

CPixel* BlendThroughHook(CPixel* out, const CPixel* base, const CPixel* layer, const GammaTables* t)
{
    CPixel b = *base;
    CPixel l = *layer;
    return PixelBlendHook(out, &b, &l, t);
}
