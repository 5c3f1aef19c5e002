#include "Vorlik/Imaging/Pixels/GammaBlendRows.h"

#include <cstring>

#include "Vorlik/Imaging/Pixels/GammaBlendLevel.h"
#include "Vorlik/Imaging/Pixels/GammaBlendMath.h"
#include "Vorlik/Imaging/Pixels/GammaBlendRowsAvx2.h"
#include "Vorlik/Imaging/Pixels/GammaBlendRowsWide.h"

using namespace gamma_blend;

// Each loop reads a pixel's inputs before it writes its output, so an
// output row that is an input row is read and written pixel by pixel as
// the per-pixel forms would. The alpha classes stay branches: a form that
// worked out every class and picked one by selection was measured slower,
// as the divisions of the partial class then run for every pixel.

// Blocks of sixteen or eight pixels go to the vector forms of the widest
// level the processor has; the per-pixel arithmetic finishes the row.
static i32 WideOver(CPixel* out, const CPixel* dst, const CPixel* src, i32 n, const GammaTables* t, bool opaqueDst)
{
    switch (gamma_blend_level::InUse()) {
    case GammaBlendLevel::Avx512:
        return gamma_blend_wide::OverRow(out, dst, src, n, t, opaqueDst);
    case GammaBlendLevel::Avx2:
        return gamma_blend_avx2::OverRow(out, dst, src, n, t, opaqueDst);
    case GammaBlendLevel::Scalar:
        break;
    }
    return 0;
}

static i32 WideIntoCells(CPaintCell* cells, const CPixel* src, i32 n, u8 gloss, u8 level, const GammaTables* t)
{
    switch (gamma_blend_level::InUse()) {
    case GammaBlendLevel::Avx512:
        return gamma_blend_wide::IntoCellsRow(cells, src, n, gloss, level, t);
    case GammaBlendLevel::Avx2:
        return gamma_blend_avx2::IntoCellsRow(cells, src, n, gloss, level, t);
    case GammaBlendLevel::Scalar:
        break;
    }
    return 0;
}

void BlendRowOverGamma(CPixel* dst, const CPixel* src, i32 n, const GammaTables* t)
{
    for (i32 i = WideOver(dst, dst, src, n, t, false); i < n; ++i)
        dst[i] = OverGamma<true>(dst[i], src[i], t);
}

void BlendRowOverGammaTo(CPixel* out, const CPixel* dst, const CPixel* src, i32 n, const GammaTables* t)
{
    for (i32 i = WideOver(out, dst, src, n, t, false); i < n; ++i)
        out[i] = OverGamma<true>(dst[i], src[i], t);
}

void BlendRowOverOpaqueGamma(CPixel* dst, const CPixel* src, i32 n, const GammaTables* t)
{
    for (i32 i = WideOver(dst, dst, src, n, t, true); i < n; ++i)
        dst[i] = OverOpaqueGamma(dst[i], src[i], t);
}

void BlendRowOverOpaqueGammaTo(CPixel* out, const CPixel* dst, const CPixel* src, i32 n, const GammaTables* t)
{
    for (i32 i = WideOver(out, dst, src, n, t, true); i < n; ++i)
        out[i] = OverOpaqueGamma(dst[i], src[i], t);
}

void BlendRowIntoPaintCellsGamma(CPaintCell* cells, const CPixel* src, i32 n, u8 gloss, u8 level,
    const GammaTables* t)
{
    for (i32 i = WideIntoCells(cells, src, n, gloss, level, t); i < n; ++i)
        IntoCell<true>(&cells[i], src[i], gloss, level, t);
}

void BlendRowThroughHook(CPixel* out, const CPixel* base, const CPixel* layer, i32 n, const GammaTables* t)
{
    PixelCompositeFunc hook = PixelBlendHook;
    if (hook == BlendPixelOverGammaTo) {
        BlendRowOverGammaTo(out, base, layer, n, t);
        return;
    }
    if (hook == BlendPixelOverOpaqueGammaTo) {
        BlendRowOverOpaqueGammaTo(out, base, layer, n, t);
        return;
    }
    if (hook == ReplacePixelTo) {
        if (n > 0 && out != layer)
            memmove(out, layer, size_t(n) * sizeof(CPixel));
        return;
    }
    for (i32 i = 0; i < n; ++i) {
        CPixel b = base[i];
        CPixel l = layer[i];
        hook(&out[i], &b, &l, t);
    }
}
