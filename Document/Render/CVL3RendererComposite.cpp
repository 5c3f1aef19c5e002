// The relight's compositing: a layer's cell colours put onto the row (over,
// replacing, over an opaque base, through a blend hook, or tinted by the
// paper), with the gloss gathered beside them. CompositeRow is the plain
// reference; CompositeRowFast reads the cells' runs.
#include "Document/Render/CVL3Renderer.h"

#include <algorithm>
#include <cstring>

#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Document/Layers/CellBlendModes.h"
#include "Document/Render/CCellRunReader.h"
#include "Document/Render/CVL3RenderPass.h"
#include "Document/Render/CellGlossRow.h"
#include "Document/Render/OverOpaqueRow.h"
#include "Document/Render/ShadeTermsRow.h"
#include "Vorlik/Imaging/Pixels/GammaBlendMath.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

void CVL3Renderer::CompositeRow(const CRenderPass& pass, const CLayerSetup& s, i32 index, i32 row, i32 x0,
    i32 x1) const
{
    CPixel* out = pass.target + i64(row) * pass.targetRowPixels;
    i32* gloss = pass.gloss;
    bool writes = pass.allLayers || index == pass.top;
    bool tintShows = PixelAlpha(s.paperTint) != 0;
    u32 seedBase = u32(s.cells->Width()) * u32(row) + s.seed;
    // The two plain composites are the blends' own arithmetic, inlined.
    i32 plain = s.blend == BlendPixelOverGammaTo ? 1 : s.blend == BlendPixelOverOpaqueGammaTo ? 2 : 0;
    CCellRunReader cells(s.cells);
    cells.MoveTo(x0, row);
    i32 x = x0;
    while (x <= x1) {
        i32 n = 0;
        const CPaintCell* cell = cells.NextRun(x1 - x + 1, &n);
        for (i32 i = 0; i < n; ++i, ++x) {
            CPixel col = s.paperTint;
            if (cell) {
                CPaintCell c = *cell++;
                col = gamma_blend::OverGamma(s.paperTint, c.colour, &gGammaTables);
                i32 a = i32((PixelAlpha(c.colour) * u32(s.op)) >> 8);
                i32 a2 = (a * 257 + (a >> 1)) >> 8;
                i32 cellGL = (i32(c.gloss) << 16) + c.valueLevel;
                i64 aim = ((i64(a2) * (cellGL - s.paperGL)) >> 8) + s.paperGL;
                i64 parts = ((i64(s.keep) * a2 * s.op) >> 16) + s.pa;
                gloss[x] = MoveGlossPair(gloss[x], aim, parts);
            } else if (tintShows) {
                gloss[x] = MoveGlossPair(gloss[x], s.paperGL, s.pa);
            }
            u32 alpha = (PixelAlpha(col) * u32(s.op)) >> 8;
            if (alpha == 0 || !writes)
                continue;
            col = PixelWithAlpha(col, alpha);
            if (!pass.allLayers) {
                out[x] = col;
                continue;
            }
            if (plain == 1) {
                out[x] = gamma_blend::OverGamma(out[x], col, &gGammaTables);
                continue;
            }
            if (plain == 2) {
                out[x] = gamma_blend::OverOpaqueGamma(out[x], col, &gGammaTables);
                continue;
            }
            if (s.mode == 9)
                dissolveSeed = seedBase + u32(x);
            CPixel base = out[x];
            s.blend(&out[x], &base, &col, &gGammaTables);
        }
    }
}

namespace {

// How a layer's colour goes onto the row.
constexpr i32 kPutNothing = 0;
constexpr i32 kPutReplace = 1;
constexpr i32 kPutOver = 2;
constexpr i32 kPutOverOpaque = 3;
constexpr i32 kPutHook = 4;
// Into a colour row that OverOpaqueRow then puts over the pixels.
constexpr i32 kPutCollect = 5;
// The cells' own colours into a row, for an opaque tint to go under them
// there; nothing is put.
constexpr i32 kPutRaw = 6;

// The paper tint under a cell's colour, as OverGamma(tint, colour) answers
// it: a clear tint gives the colour, an opaque one the opaque over with the
// tint's linear light taken once per row.
struct CTintUnder {
    CPixel tint;
    u32 tintAlpha;
    i32 linear[3];

    explicit CTintUnder(CPixel t)
        : tint(t)
        , tintAlpha(PixelAlpha(t))
    {
        for (u32 c = 0; c < 3; ++c)
            linear[c] = gGammaTables.toLinear[(t >> (8 * c)) & 0xFF];
    }

    CPixel Under(CPixel colour) const
    {
        u32 alpha = PixelAlpha(colour);
        if (alpha == 0)
            return tint;
        if (alpha == 255 || tintAlpha == 0)
            return colour;
        if (tintAlpha != 255)
            return gamma_blend::OverGamma<true>(tint, colour, &gGammaTables);
        i32 a = i32(alpha * 257);
        CPixel result = kPixelAlphaMask;
        for (u32 c = 0; c < 3; ++c) {
            i32 ls = gGammaTables.toLinear[(colour >> (8 * c)) & 0xFF];
            i32 l = linear[c] + (((ls - linear[c]) * a) >> 16);
            result |= CPixel(gGammaTables.fromLinear[l]) << (8 * c);
        }
        return result;
    }
};

template<i32 Put>
inline void PutColour(CPixel* pixel, CPixel col, u32 seed, bool dissolve, PixelCompositeFunc blend)
{
    if constexpr (Put == kPutReplace) {
        *pixel = col;
    } else if constexpr (Put == kPutOver) {
        *pixel = gamma_blend::OverGamma<true>(*pixel, col, &gGammaTables);
    } else if constexpr (Put == kPutOverOpaque) {
        *pixel = gamma_blend::OverOpaqueGamma(*pixel, col, &gGammaTables);
    } else if constexpr (Put == kPutCollect) {
        *pixel = col;
    } else if constexpr (Put == kPutHook) {
        if (dissolve)
            dissolveSeed = seed;
        CPixel base = *pixel;
        blend(pixel, &base, &col, &gGammaTables);
    }
}

template<i32 Put>
void CompositeCells(const CVL3Renderer::CLayerSetup& s, CCellRunReader& cells, CPixel* out, i32* gloss, i32 x0,
    i32 x1, u32 seedBase, i32 path)
{
    CTintUnder under(s.paperTint);
    bool tintShows = under.tintAlpha != 0;
    bool dissolve = s.mode == 9;
    u32 op = u32(s.op);
    u32 tintAlpha = (under.tintAlpha * op) >> 8;
    CPixel tintCol = PixelWithAlpha(s.paperTint, tintAlpha);
    i32 x = x0;
    while (x <= x1) {
        i32 n = 0;
        const CPaintCell* cell = cells.NextRun(x1 - x + 1, &n);
        i32 end = x + n;
        if (!cell) {
            if (tintShows)
                for (i32 i = x; i < end; ++i)
                    gloss[i] = MoveGlossPair(gloss[i], s.paperGL, s.pa);
            if (tintAlpha != 0 && Put != kPutNothing && Put != kPutRaw)
                for (i32 i = x; i < end; ++i)
                    PutColour<Put>(out + i, tintCol, seedBase + u32(i), dissolve, s.blend);
            x = end;
            continue;
        }
        if (s.glossLanes && path >= kShadePathAVX2) {
            // The gloss, and the colours where they are only copied or
            // scaled, in lanes; any other put follows one cell at a time.
            i32 kind = Put == kPutRaw ? kCellColoursRaw
                : Put == kPutCollect && !tintShows ? kCellColoursScaled
                                                   : kCellColoursNone;
            CCellGlossLayer layer { s.glossWeight, s.glossParts, s.paperGL, op, true, s.glossWeightWords,
                s.glossPartWords, s.glossStandard, s.glossPa };
            CellGlossRow(layer, cell, n, gloss + x, out + x, kind, path);
            if constexpr (Put != kPutNothing && Put != kPutRaw) {
                if (kind == kCellColoursNone) {
                    for (i32 i = x; i < end; ++i, ++cell) {
                        CPixel col = under.Under(cell->colour);
                        u32 alpha = (PixelAlpha(col) * op) >> 8;
                        if (alpha != 0)
                            PutColour<Put>(out + i, PixelWithAlpha(col, alpha), seedBase + u32(i), dissolve, s.blend);
                    }
                }
            }
            x = end;
            continue;
        }
        for (; x < end; ++x, ++cell) {
            CPaintCell c = *cell;
            if constexpr (Put == kPutRaw)
                out[x] = c.colour;
            u32 cellAlpha = PixelAlpha(c.colour);
            i32 a2 = s.glossWeight[cellAlpha];
            i32 cellGL = (i32(c.gloss) << 16) + c.valueLevel;
            i64 aim = ((i64(a2) * (cellGL - s.paperGL)) >> 8) + s.paperGL;
            gloss[x] = MoveGlossPair(gloss[x], aim, s.glossParts[cellAlpha]);
            if constexpr (Put != kPutNothing && Put != kPutRaw) {
                CPixel col = under.Under(c.colour);
                u32 alpha = (PixelAlpha(col) * op) >> 8;
                if (alpha != 0)
                    PutColour<Put>(out + x, PixelWithAlpha(col, alpha), seedBase + u32(x), dissolve, s.blend);
            }
        }
    }
}

}

void CVL3Renderer::CompositeRowFast(const CRenderPass& pass, const CLayerSetup& s, i32 index, i32 row, i32 x0,
    i32 x1) const
{
    CPixel* out = pass.target + i64(row) * pass.targetRowPixels;
    u32 seedBase = u32(s.cells->Width()) * u32(row) + s.seed;
    CCellRunReader nav(s.cells);
    nav.MoveTo(x0, row);
    if (!pass.allLayers) {
        if (index == pass.top)
            CompositeCells<kPutReplace>(s, nav, out, pass.gloss, x0, x1, seedBase, shadePath);
        else
            CompositeCells<kPutNothing>(s, nav, out, pass.gloss, x0, x1, seedBase, shadePath);
    } else if (s.blend == BlendPixelOverGammaTo) {
        CompositeCells<kPutOver>(s, nav, out, pass.gloss, x0, x1, seedBase, shadePath);
    } else if (s.blend == BlendPixelOverOpaqueGammaTo && shadePath >= kShadePathAVX2
        && PixelAlpha(s.paperTint) == 255) {
        // An opaque tint under every cell (a missing or clear one shows the
        // tint), and the opaque result over the row, both in lanes.
        i32 n = x1 - x0 + 1;
        CPixel* colours = pass.rows->colourRow.data;
        std::fill(colours + x0, colours + x1 + 1, 0);
        CompositeCells<kPutRaw>(s, nav, colours, pass.gloss, x0, x1, seedBase, shadePath);
        u32 alpha = (255 * u32(s.op)) >> 8;
        if (alpha == 0)
            return;
        if (alpha == 255) {
            // Every result is opaque, and an opaque colour replaces the
            // pixel: the tint and the cells over it go straight into the row.
            std::fill(out + x0, out + x1 + 1, s.paperTint);
            OverOpaqueRow(out + x0, colours + x0, n, shadePath);
            return;
        }
        CPixel* under = pass.rows->underRow.data + x0;
        std::fill(under, under + n, s.paperTint);
        OverOpaqueRow(under, colours + x0, n, shadePath);
        for (i32 i = 0; i < n; ++i)
            under[i] = PixelWithAlpha(under[i], alpha);
        OverOpaqueRow(out + x0, under, n, shadePath);
    } else if (s.blend == BlendPixelOverOpaqueGammaTo && shadePath >= kShadePathAVX2) {
        CPixel* colours = pass.rows->colourRow.data;
        std::fill(colours + x0, colours + x1 + 1, 0);
        CompositeCells<kPutCollect>(s, nav, colours, pass.gloss, x0, x1, seedBase, shadePath);
        OverOpaqueRow(out + x0, colours + x0, x1 - x0 + 1, shadePath);
    } else if (s.blend == BlendPixelOverOpaqueGammaTo) {
        CompositeCells<kPutOverOpaque>(s, nav, out, pass.gloss, x0, x1, seedBase, shadePath);
    } else {
        CompositeCells<kPutHook>(s, nav, out, pass.gloss, x0, x1, seedBase, shadePath);
    }
}
