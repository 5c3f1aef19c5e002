#include "Document/Render/CVL3Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "Document/Canvas/CCanvas.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Document/Layers/CellBlendModes.h"
#include "Document/Render/CCellRunReader.h"
#include "Document/Render/CellGlossRow.h"
#include "Document/Render/HeightRow.h"
#include "Document/Render/LitRow.h"
#include "Document/Render/OverOpaqueRow.h"
#include "Document/Render/ShadeTermsRow.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Pixels/GammaBlendMath.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#include "Document/Render/Avx512Section.h"
#endif

u32 DarkCheckerGrey = 0xFFE0E0E0;
u32 LightCheckerGrey = 0xFFF0F0F0;

namespace {

// Half away from zero, in double as the shading asks.
i32 RoundHalfAway(f64 value)
{
    return i32(value < 0.0 ? value - 0.5 : value + 0.5);
}

bool IsOpaqueNormalBase(const CLayer* layer)
{
    return layer && layer->visible && layer->paperFill && layer->opacity == 1.0f && layer->paperOpacity == 1.0f
        && layer->blendMode == 0;
}

CPixel CheckerColour(i32 row, i32 column, i32 halfWidth, i32 halfHeight)
{
    return (((row + halfHeight) ^ (column + halfWidth)) & 8) == 0 ? DarkCheckerGrey : LightCheckerGrey;
}

#if defined(__x86_64__) && defined(__SSE2__)
// The three height and grain rows around the row being lit.
struct CHeightRows {
    const i32* hPrev;
    const i32* hCur;
    const i32* hNext;
    const i32* gPrev;
    const i32* gCur;
    const i32* gNext;
};

// The gradients of count columns from x, none of them an edge column, four
// at a time. Each 32-bit value is exact in a double and so are their
// differences and sums (below 2^34), so the doubles are those the 64-bit
// integer sums convert to. Answers how many columns it did.
__attribute__((target("avx2"))) inline __m256d LoadAsDoubles(const i32* p)
{
    return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

__attribute__((target("avx2"))) i32 GradientLanes(const CHeightRows& r, i32 x, i32 count, f64* gx, f64* gy)
{
    i32 i = 0;
    for (; i + 4 <= count; i += 4) {
        i32 at = x + i;
        __m256d dx = _mm256_add_pd(_mm256_sub_pd(LoadAsDoubles(r.hCur + at - 1), LoadAsDoubles(r.hCur + at + 1)),
            _mm256_sub_pd(LoadAsDoubles(r.gCur + at - 1), LoadAsDoubles(r.gCur + at + 1)));
        __m256d dy = _mm256_add_pd(_mm256_sub_pd(LoadAsDoubles(r.hPrev + at), LoadAsDoubles(r.hNext + at)),
            _mm256_sub_pd(LoadAsDoubles(r.gPrev + at), LoadAsDoubles(r.gNext + at)));
        _mm256_storeu_pd(gx + i, dx);
        _mm256_storeu_pd(gy + i, dy);
    }
    return i;
}

VELMORA_AVX512_ROWS_BEGIN

VELMORA_AVX512 inline __m512d LoadAsDoubles8(const i32* p)
{
    return _mm512_cvtepi32_pd(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

// GradientLanes eight columns at a time.
VELMORA_AVX512 i32 GradientLanes512(const CHeightRows& r, i32 x, i32 count, f64* gx, f64* gy)
{
    i32 i = 0;
    for (; i + 8 <= count; i += 8) {
        i32 at = x + i;
        __m512d dx = _mm512_add_pd(_mm512_sub_pd(LoadAsDoubles8(r.hCur + at - 1), LoadAsDoubles8(r.hCur + at + 1)),
            _mm512_sub_pd(LoadAsDoubles8(r.gCur + at - 1), LoadAsDoubles8(r.gCur + at + 1)));
        __m512d dy = _mm512_add_pd(_mm512_sub_pd(LoadAsDoubles8(r.hPrev + at), LoadAsDoubles8(r.hNext + at)),
            _mm512_sub_pd(LoadAsDoubles8(r.gPrev + at), LoadAsDoubles8(r.gNext + at)));
        _mm512_storeu_pd(gx + i, dx);
        _mm512_storeu_pd(gy + i, dy);
    }
    return i;
}

VELMORA_AVX512_ROWS_END
#endif

}

i64 GrainStepForScale(f32 grainScale)
{
    f32 q = grainScale * grainScale;
    f32 zoom = q >= 0.25f ? (q - 0.25f) / 0.75f * 3.0f + 1.0f : 2.0f * q + 0.5f;
    return RoundFloatToInt(65536.0f / zoom);
}

// The rows and columns of one render, and the work rows of the band that
// works through it.
struct CVL3Renderer::CRenderPass {
    CCanvas* canvas;
    CPixel* target;
    i32 targetRowPixels;
    CWorkRows* rows;
    i32* heights;
    i32* grain;
    i32* gloss;
    i32 width;
    i32 height;
    i32 heightX0;
    i32 heightX1;
    i32 top;
    bool allLayers;
    bool checker;
    bool whole;
    bool query;
    // The rows the render colours, the columns around every span, and the
    // checkerboard's centre.
    i32 firstRow;
    i32 lastRow;
    i32 colMin;
    i32 colMax;
    i32 halfWidth;
    i32 halfHeight;
};

CVL3Renderer::CVL3Renderer()
    : shadePath(BestShadePath())
{
}

CVL3Renderer::~CVL3Renderer()
{
    if (paper && ownsPaper)
        delete paper;
    paper = nullptr;
    for (CWorkRows* rows : workRows)
        delete rows;
    if (ranges)
        MemHookFree(ranges);
}

eResult CVL3Renderer::SetupLights()
{
    lights.RemoveAll();
    struct Standard {
        u32 colour;
        f32 x, y, z;
        u32 shininess;
        u32 level;
    };
    static const Standard standard[] = { { 0xFFFFFFFF, -50.0f, 50.0f, 65.0f, 208, 144 },
        { 0xB0FFFFFF, 40.0f, 0.0f, 20.0f, 255, 88 } };
    for (const Standard& s : standard) {
        CRenderLight light;
        light.colour = s.colour;
        light.SetDirection(s.x, s.y, s.z);
        light.shininess = s.shininess;
        light.shininessF = f32(s.shininess);
        light.specularLevel = s.level;
        light.specularScale = f32(s.level) / 4.0f;
        if (lights.Add(light) != eSuccess)
            return eOutOfMemory;
    }
    paperColour = 0xFFFFFF;
    if (paper && ownsPaper)
        delete paper;
    paper = nullptr;
    // A missing paper image is tolerated: the layers bring their own.
    if (CImage8* pooled = CImage8::GetPooledFromRes(kRendererPaperImageID)) {
        paper = pooled;
        ownsPaper = 0;
    }
    return eSuccess;
}

CPixel CVL3Renderer::ShadeCell(const CFloatVector3& normal, const CPixel& colour, u32 gloss) const
{
    u32 alpha = PixelAlpha(colour);
    if (alpha == 0)
        return 0;
    i64 red = PixelRed(colour), green = PixelGreen(colour), blue = PixelBlue(colour);
    i64 sumR = 0, sumG = 0, sumB = 0;
    for (const CRenderLight& light : lights) {
        if (gloss != 0 && light.specularLevel != 0) {
            i64 s = RoundHalfAway(f64(light.SpecularTerm(normal)) * f64(gloss + 1));
            if (s > 0) {
                sumR += (red + 768) * s;
                sumG += (green + 768) * s;
                sumB += (blue + 768) * s;
            }
        }
        i64 d = RoundHalfAway(f64(light.DiffuseTerm(normal)) * 256.0);
        if (d != 0) {
            sumR += red * d;
            sumG += green * d;
            sumB += blue * d;
        }
    }
    return SpillChannels(sumR, sumG, sumB, alpha);
}

// A work image of the size, cleared. One that an earlier failed sizing left
// at the size without pixels is made again: sizing to the same size would
// only clear it.
static eResult SizeWorkImage(CImage* image, i32 width, i32 height)
{
    eResult result = image->SetSizeUncleared(width, height);
    if (result == eSuccess)
        image->Clear();
    return result;
}

eResult CVL3Renderer::SizeRows(CWorkRows* rows, i32 width)
{
    // Every row is checked: a failed sizing may stop at any of them.
    if (rows->heightRows.width == width && rows->heightRows.pixels && rows->grainRows.width == width
        && rows->grainRows.pixels && rows->glossRow.width == width && rows->glossRow.pixels
        && rows->gradientX.count == width && rows->gradientY.count == width && rows->lightWeights.count == width
        && rows->specularWeights.count == width && rows->colourRow.count == width && rows->underRow.count == width)
        return eSuccess;
    eResult result = SizeWorkImage(&rows->heightRows, width, 3);
    if (result == eSuccess)
        result = SizeWorkImage(&rows->grainRows, width, 3);
    if (result == eSuccess)
        result = SizeWorkImage(&rows->glossRow, width, 1);
    if (result == eSuccess)
        result = rows->gradientX.SetSize(width);
    if (result == eSuccess)
        result = rows->gradientY.SetSize(width);
    if (result == eSuccess)
        result = rows->lightWeights.SetSize(width);
    if (result == eSuccess)
        result = rows->specularWeights.SetSize(width);
    if (result == eSuccess)
        result = rows->colourRow.SetSize(width);
    if (result == eSuccess)
        result = rows->underRow.SetSize(width);
    return result;
}

eResult CVL3Renderer::SizeWorkRows(i32 sets, i32 width)
{
    while (workRows.count < sets) {
        CWorkRows* rows = new CWorkRows;
        if (!rows)
            return eOutOfMemory;
        if (workRows.Add(rows) != eSuccess) {
            delete rows;
            return eOutOfMemory;
        }
    }
    for (i32 i = 0; i < sets; ++i) {
        eResult result = SizeRows(workRows.data[i], width);
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

eResult CVL3Renderer::PrepareLayers(CCanvas* canvas, i32 top, bool allLayers, u32 compositeKind)
{
    eResult result = setups.SetSize(top + 1);
    if (result != eSuccess)
        return result;
    for (i32 i = 0; i <= top; ++i) {
        CLayerSetup& s = setups.data[i];
        s.Reset();
        CLayer* layer = canvas->layers.data[i];
        s.layer = layer;
        s.skip = allLayers && (!layer->visible || layer->opacity == 0.0f);
        if (s.skip)
            continue;
        s.cells = layer->GetCellMap();
        // The blend is installed here, before any band runs, and each
        // layer's taken from the hook: the bands call it without the hook,
        // so no band changes what another is blending with. The composite
        // hook the modes lay their colour through is the same for every
        // layer of a render.
        CellBlendModes(layer->blendMode, compositeKind);
        s.blend = PixelBlendHook;
        s.op = RoundFloatToInt(layer->opacity * 256.0f);
        s.pa = RoundFloatToInt(layer->paperOpacity * 255.0f);
        s.keep = 256 - s.pa;
        s.heightWeight = RoundFloatToInt(layer->opacity * layer->paperOpacity * 255.0f);
        s.depth = RoundFloatToInt(layer->grainDepth * 512.0f);
        s.grainStep = GrainStepForScale(layer->grainScale);
        u32 tintAlpha = (PixelAlpha(layer->paperColour) * u32(s.pa + 1)) >> 8;
        s.paperTint = PixelWithAlpha(layer->paperColour, tintAlpha);
        i32 pg = RoundFloatToInt(layer->paperGloss * f32(s.pa));
        i32 pl = RoundFloatToInt(layer->paperValueLevel * f32(s.pa));
        s.paperGL = (pg << 16) + pl;
        s.mode = layer->blendMode;
        s.seed = u32(i) * 0x9E3779B9u;
        // The tables follow from the opacity and the paper's part alone:
        // a layer rendered as before keeps them.
        if (s.tableOp != s.op || s.tableKeep != s.keep || s.tablePa != s.pa) {
            for (u32 alpha = 0; alpha < 256; ++alpha) {
                i32 a = i32((alpha * u32(s.op)) >> 8);
                i32 a2 = (a * 257 + (a >> 1)) >> 8;
                s.glossWeight[alpha] = a2;
                s.glossParts[alpha] = i32(((i64(s.keep) * a2 * s.op) >> 16) + s.pa);
            }
            s.tableOp = s.op;
            s.tableKeep = s.keep;
            s.tablePa = s.pa;
        }
        CCellGlossLayer gloss { s.glossWeight, s.glossParts, s.paperGL, u32(s.op), false };
        // The tables above are the standard form by construction, with
        // keep = 256 - pa: every weight then lies in 0…256 and every part in
        // pa…256, so only the paper's pair decides whether the lanes can
        // take them, without a look at each entry.
        bool standard = s.pa >= 0 && s.pa <= 255 && s.op >= 0 && s.op <= 256;
        s.glossLanes = standard ? CellGlossPairFits(s.paperGL) : CellGlossLanesFit(gloss);
        s.glossStandard = s.glossLanes && standard;
        s.glossPa = s.pa;
        if (s.glossLanes && !s.glossStandard)
            CellGlossWords(gloss, s.glossWeightWords, s.glossPartWords);
        if (lighting && s.pa > 0) {
            CImage8* image = layer->GetPaperImage() ? layer->GetPaperImage() : &canvas->blankPaperImage;
            void* base = nullptr;
            if (image->width < 1 || image->height < 1 || image->Lock(&base) != eSuccess || !base)
                return eOutOfMemory;
            s.paperImage = image;
            s.paperPixels = static_cast<const u8*>(base);
            s.paperWidth = image->width;
            s.paperHeight = image->height;
            s.paperRowBytes = image->rowBytes;
        }
    }
    return eSuccess;
}

void CVL3Renderer::ReleaseLayers()
{
    for (CLayerSetup& s : setups) {
        if (s.paperImage)
            s.paperImage->Unlock();
        s.paperImage = nullptr;
        s.paperPixels = nullptr;
    }
}

void CVL3Renderer::BuildHeights(const CRenderPass& pass, const CLayerSetup& s, i32 row) const
{
    i32 slot = (row % 3) * pass.width;
    i32* h = pass.heights + slot;
    i32* gr = pass.grain + slot;
    i32 x0 = pass.heightX0, x1 = pass.heightX1;
    if (s.pa > 0 && s.paperPixels) {
        i64 vpos = (i64(row) * s.grainStep) % (i64(s.paperHeight) << 16);
        i32 r0 = i32(vpos >> 16);
        i32 r1 = r0 + 1 == s.paperHeight ? 0 : r0 + 1;
        CGrainRow grain { s.paperPixels + i64(r0) * s.paperRowBytes, s.paperPixels + i64(r1) * s.paperRowBytes,
            s.paperWidth, i32(vpos >> 8) & 255, s.grainStep, s.depth, s.heightWeight };
        GrainRow(grain, gr, x0, x1, shadePath);
    }
    // The height below is kept in keep/256 parts, in 64 bits: a thick cell's
    // height times 256 passes 2^31. keep = 256 (no paper) leaves it as it is.
    CCellRunReader cells(s.cells);
    cells.MoveTo(x0, row);
    i32 x = x0;
    while (x <= x1) {
        i32 n = 0;
        const CPaintCell* cell = cells.NextRun(x1 - x + 1, &n);
        i32* run = h + x;
        x += n;
        if (!cell) {
            KeepHeightRow(run, n, s.keep, shadePath);
            continue;
        }
        // The cells of the next row, in the same tile, are read by the next
        // row's heights; asking for them now hides their fetch. Below a
        // tile's last row the address is outside it, which a prefetch may
        // name: it never faults and reads nothing into the program.
        uintptr_t below = reinterpret_cast<uintptr_t>(cell) + CPaintCellMap::kTileRowBytes;
        for (i32 i = 0; i < n * CPaintCellMap::kCellBytes; i += 64)
            __builtin_prefetch(reinterpret_cast<const void*>(below + uintptr_t(i)));
        CellHeightRow(cell, n, run, s.pa, u32(s.op), s.keep, shadePath);
    }
}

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

void CVL3Renderer::LightRow(const CRenderPass& pass, i32 row, i32 x0, i32 x1) const
{
    i32 w = pass.width;
    const i32* hPrev = pass.heights + (std::max(row - 1, 0) % 3) * w;
    const i32* hCur = pass.heights + (row % 3) * w;
    const i32* hNext = pass.heights + ((row + 1 < pass.height ? row + 1 : row) % 3) * w;
    const i32* gPrev = pass.grain + (std::max(row - 1, 0) % 3) * w;
    const i32* gCur = pass.grain + (row % 3) * w;
    const i32* gNext = pass.grain + ((row + 1 < pass.height ? row + 1 : row) % 3) * w;
    CPixel* out = pass.target + i64(row) * pass.targetRowPixels;
    i32 count = x1 - x0 + 1;
    CWorkRows& rows = *pass.rows;
    f64* gx = rows.gradientX.data;
    f64* gy = rows.gradientY.data;
    auto column = [&](i32 x) {
        i32 left = x > 0 ? x - 1 : x;
        i32 right = x + 1 < w ? x + 1 : x;
        gx[x - x0] = f64((i64(hCur[left]) - hCur[right]) + (i64(gCur[left]) - gCur[right]));
        gy[x - x0] = f64((i64(hPrev[x]) - hNext[x]) + (i64(gPrev[x]) - gNext[x]));
    };
    i32 x = x0;
#if defined(__x86_64__) && defined(__SSE2__)
    if (shadePath >= kShadePathAVX2 && BestShadePath() >= kShadePathAVX2) {
        // The edge columns lack a neighbour: they go one at a time.
        if (x == 0)
            column(x++);
        i32 to = std::min(x1, w - 2);
        if (to >= x) {
            CHeightRows rows { hPrev, hCur, hNext, gPrev, gCur, gNext };
            if (shadePath >= kShadePathAVX512 && BestShadePath() >= kShadePathAVX512)
                x += GradientLanes512(rows, x, to - x + 1, gx + (x - x0), gy + (x - x0));
            if (to >= x)
                x += GradientLanes(rows, x, to - x + 1, gx + (x - x0), gy + (x - x0));
        }
    }
#endif
    for (; x <= x1; ++x)
        column(x);
    rows.litPixels += u64(count);
    if (shadePath == kShadePathScalar) {
        // The reference: each pixel through ShadeCell.
        for (i32 i = 0; i < count; ++i)
            out[x0 + i] = ShadeCell(NormalFromGradient(gx[i], gy[i]), out[x0 + i], u32(pass.gloss[x0 + i]) >> 16);
        return;
    }
    ShadeTermsRow(lights.data, lights.count, gx, gy, pass.gloss + x0, count, rows.lightWeights.data,
        rows.specularWeights.data, shadePath);
    // ShadeCell's sums gathered: each light adds (c + 768) × s + c × d.
    LitRow(out + x0, rows.lightWeights.data, rows.specularWeights.data, count, shadePath);
}

eResult CVL3Renderer::RenderRegion(CImage* target, CCanvas* canvas, bool whole, i32 layer, CPaintCell* query)
{
    if (disabled)
        return eSuccess;
    if (!target || !canvas || canvas->layers.count == 0)
        return eBadParameter;
    i32 width = std::min(target->width, canvas->width);
    i32 height = std::min(target->height, canvas->height);
    if (width < 1 || height < 1)
        return eSuccess;
    eResult result = SizeWorkRows(1, canvas->width);
    if (result != eSuccess)
        return result;
    bool allLayers = layer < 0;
    i32 top = allLayers ? canvas->layers.count - 1 : std::min(layer, canvas->layers.count - 1);
    bool opaqueBase = IsOpaqueNormalBase(canvas->layers.data[0]);
    CImNav targetNav(target);
    if (!targetNav.pixels)
        return eOutOfMemory;

    CRenderPass pass {};
    pass.canvas = canvas;
    pass.target = targetNav.Row32(0);
    pass.targetRowPixels = targetNav.rowBytes / 4;
    pass.width = width;
    pass.height = height;
    pass.top = top;
    pass.allLayers = allLayers;
    pass.checker = layer == -1 && !opaqueBase;
    pass.whole = whole;
    pass.query = query != nullptr;
    pass.halfWidth = canvas->width / 2;
    pass.halfHeight = canvas->height / 2;
    u32 compositeKind = layer == -1 && opaqueBase ? 1 : 2;

    pass.firstRow = 0;
    pass.lastRow = height - 1;
    pass.colMin = 0;
    pass.colMax = width - 1;
    if (!whole) {
        pass.firstRow = std::max(canvas->dirtyRowMin, 0);
        pass.lastRow = std::min(canvas->dirtyRowMax, height - 1);
        pass.colMin = std::max(canvas->dirtyColMin, 0);
        pass.colMax = std::min(canvas->dirtyColMax, width - 1);
        if (pass.firstRow > pass.lastRow || pass.colMin > pass.colMax)
            return eSuccess;
    }
    pass.heightX0 = std::max(pass.colMin - 1, 0);
    pass.heightX1 = std::min(width - 1, pass.colMax + 1);

    result = PrepareLayers(canvas, top, allLayers, compositeKind);
    if (result != eSuccess) {
        ReleaseLayers();
        return result;
    }
    // Every thread that may take part needs its own rows; short of them,
    // the caller renders alone.
    i64 start = vCWorkerPool::NowMicroseconds();
    bool wake = true, alone = false;
    i32 bands = PlanBands(pass, &wake, &alone);
    i32 sets = bands > 1 ? std::max(workers.WorkerCount(), 1) : 1;
    if (sets > 1 && SizeWorkRows(sets, canvas->width) != eSuccess)
        sets = bands = 1;
    for (i32 i = 0; i < sets; ++i) {
        workRows.data[i]->litPixels = 0;
        workRows.data[i]->stolenRows = 0;
        workRows.data[i]->queryRow = -1;
    }
    if (bands == 1) {
        RenderBand(pass, workRows.data[0], pass.firstRow, pass.lastRow, nullptr);
        if (alone)
            workers.RanAlone(start);
    } else {
        bool steal = PrepareRanges(bands);
        auto band = [&](i32 band, i32 slot) {
            CWorkRows* rows = workRows.data[slot];
            std::atomic<u64>* range = steal ? &ranges[band] : nullptr;
            RenderBand(pass, rows, bandStarts.data[band], bandStarts.data[band + 1] - 1, range);
            if (steal)
                StealRows(pass, rows);
        };
        if (wake)
            workers.Run(bands, band);
        else
            workers.RunAwake(bands, band);
        ++sharedRenders;
    }
    // The query takes the last row that answered it, as one thread would.
    i32 queryRow = -1;
    for (i32 i = 0; i < sets; ++i) {
        const CWorkRows* rows = workRows.data[i];
        litPixels += rows->litPixels;
        stolenRows += rows->stolenRows;
        if (query && rows->queryRow > queryRow) {
            queryRow = rows->queryRow;
            query->colour = rows->query.colour;
            query->valueLevel = rows->query.valueLevel;
        }
    }
    ReleaseLayers();
    return eSuccess;
}

i32 CVL3Renderer::PlanBands(const CRenderPass& pass, bool* wake, bool* alone)
{
    i32 threads = workers.WorkerCount();
    i32 rowCount = pass.lastRow - pass.firstRow + 1;
    if (threads <= 1 || rowCount <= 1)
        return 1;
    u64 layers = 0;
    for (i32 i = 0; i <= pass.top; ++i) {
        const CLayerSetup& s = setups.data[i];
        if (s.skip)
            continue;
        ++layers;
    }
    // Each row's span, and a share for the row's own costs (its heights'
    // grain, the lighting's set-up) so that rows with little or nothing
    // to colour still count.
    const u64 kRowCost = 16;
    auto rowWork = [&](i32 y) -> u64 {
        if (pass.whole)
            return u64(pass.colMax - pass.colMin + 1) + kRowCost;
        i32 x0 = std::max(pass.colMin, pass.canvas->rowMinX.data[y]);
        i32 x1 = std::min(pass.colMax, pass.canvas->rowMaxX.data[y]);
        return (x0 <= x1 ? u64(x1 - x0 + 1) : 0) + kRowCost;
    };
    u64 total = 0;
    for (i32 y = pass.firstRow; y <= pass.lastRow; ++y)
        total += rowWork(y);
    u64 work = total * std::max<u64>(layers, 1);
    if (work < splitWork) {
        // Waking a sleeping worker takes longer than such a render: it is
        // shared only with those awake (the count may fall before they
        // start, which leaves their bands to the others). With none awake
        // the pool hears of it, to wake them if such renders come back to
        // back.
        if (work < awakeSplitWork)
            return 1;
        i32 awake = std::min(workers.AwakeWorkers(), threads - 1);
        if (awake < 1) {
            *alone = true;
            return 1;
        }
        threads = awake + 1;
        *wake = false;
    }
    // A few bands a thread, so that a thread held up by others on the
    // machine leaves its share to the rest; cut where the work before
    // reaches each band's part of the whole.
    i32 wanted = std::min(rowCount, threads * kBandsPerWorker);
    if (bandStarts.SetSize(wanted + 1) != eSuccess)
        return 1;
    bandStarts.data[0] = pass.firstRow;
    i32 bands = 1;
    u64 done = 0;
    for (i32 y = pass.firstRow; y <= pass.lastRow && bands < wanted; ++y) {
        if (y > bandStarts.data[bands - 1] && done * u64(wanted) >= total * u64(bands))
            bandStarts.data[bands++] = y;
        done += rowWork(y);
    }
    bandStarts.data[bands] = pass.lastRow + 1;
    return bands;
}

namespace {

u64 PackRange(i32 next, i32 end)
{
    return u64(u32(next)) << 32 | u32(end);
}

i32 RangeNext(u64 range)
{
    return i32(u32(range >> 32));
}

i32 RangeEnd(u64 range)
{
    return i32(u32(range));
}

// The band's claim of row y: false once the range ends at or before it.
bool ClaimRow(std::atomic<u64>* range, i32 y)
{
    u64 seen = range->load(std::memory_order_acquire);
    for (;;) {
        if (y >= RangeEnd(seen))
            return false;
        if (range->compare_exchange_weak(seen, PackRange(y + 1, RangeEnd(seen)), std::memory_order_acq_rel))
            return true;
    }
}

// Fewer rows than this left to a band are not worth a second height ring.
constexpr i32 kLeastStolenRows = 4;

}

bool CVL3Renderer::PrepareRanges(i32 bands)
{
    // Each theft adds a range and halves another's rows: a few dozen per
    // band are more than a render ever takes; past them, a thief renders
    // what it took without offering it on.
    i32 capacity = bands * 32;
    if (capacity > rangeCapacity) {
        void* block = MemHookAllocArray(u64(capacity), sizeof(std::atomic<u64>));
        if (!block)
            return false;
        if (ranges)
            MemHookFree(ranges);
        ranges = static_cast<std::atomic<u64>*>(block);
        rangeCapacity = capacity;
        for (i32 i = 0; i < capacity; ++i)
            new (&ranges[i]) std::atomic<u64>(0);
    }
    for (i32 i = 0; i < rangeCapacity; ++i)
        ranges[i].store(i < bands ? PackRange(bandStarts.data[i], bandStarts.data[i + 1]) : 0,
            std::memory_order_relaxed);
    rangeCount.store(bands, std::memory_order_release);
    return true;
}

void CVL3Renderer::StealRows(const CRenderPass& pass, CWorkRows* rows)
{
    for (;;) {
        i32 count = std::min(rangeCount.load(std::memory_order_acquire), rangeCapacity);
        i32 best = -1, most = 0;
        u64 bestRange = 0;
        for (i32 i = 0; i < count; ++i) {
            u64 range = ranges[i].load(std::memory_order_acquire);
            i32 left = RangeEnd(range) - RangeNext(range);
            if (left > most) {
                best = i;
                most = left;
                bestRange = range;
            }
        }
        if (most < kLeastStolenRows)
            return;
        i32 next = RangeNext(bestRange), end = RangeEnd(bestRange);
        i32 cut = next + (end - next + 1) / 2;
        if (!ranges[best].compare_exchange_strong(bestRange, PackRange(next, cut), std::memory_order_acq_rel))
            continue;
        i32 slot = rangeCount.fetch_add(1, std::memory_order_acq_rel);
        std::atomic<u64>* mine = nullptr;
        if (slot < rangeCapacity) {
            mine = &ranges[slot];
            mine->store(PackRange(cut, end), std::memory_order_release);
        }
        rows->stolenRows += u64(end - cut);
        RenderBand(pass, rows, cut, end - 1, mine);
    }
}

void CVL3Renderer::RenderBand(const CRenderPass& shared, CWorkRows* rows, i32 bandFirst, i32 bandLast,
    std::atomic<u64>* range) const
{
    CRenderPass pass = shared;
    pass.rows = rows;
    pass.heights = reinterpret_cast<i32*>(rows->heightRows.pixels);
    pass.grain = reinterpret_cast<i32*>(rows->grainRows.pixels);
    pass.gloss = reinterpret_cast<i32*>(rows->glossRow.pixels);
    const CCanvas* canvas = pass.canvas;
    i32 width = pass.width;
    i32 height = pass.height;
    // The rows above the band's first only build its heights: the ring
    // then holds, at the first row lit, the rows one thread would have.
    for (i32 y = std::max(bandFirst - 2, -1); y <= bandLast; ++y) {
        if (range && y >= bandFirst && !ClaimRow(range, y))
            return;
        i32 x0 = pass.colMin, x1 = pass.colMax;
        if (!pass.whole && y >= bandFirst) {
            x0 = std::max(x0, canvas->rowMinX.data[y]);
            x1 = std::min(x1, canvas->rowMaxX.data[y]);
        }
        bool colours = y >= bandFirst && x0 <= x1;
        bool buildNext = lighting && y + 1 < height;
        if (buildNext && !pass.whole) {
            // Only the columns the lit rows around it read: their spans
            // widened by the one column each side the gradients reach.
            i32 from = width, to = -1;
            for (i32 r = y; r <= y + 2; ++r) {
                if (r < pass.firstRow || r > pass.lastRow)
                    continue;
                from = std::min(from, std::max(pass.colMin, canvas->rowMinX.data[r]));
                to = std::max(to, std::min(pass.colMax, canvas->rowMaxX.data[r]));
            }
            pass.heightX0 = std::max(from - 1, 0);
            pass.heightX1 = std::min(to + 1, width - 1);
            buildNext = pass.heightX0 <= pass.heightX1 && from <= to;
        }
        CPixel* out = pass.target + i64(std::max(y, 0)) * pass.targetRowPixels;
        if (colours) {
            if (pass.checker) {
                for (i32 x = x0; x <= x1; ++x)
                    out[x] = CheckerColour(y, x, pass.halfWidth, pass.halfHeight);
            } else {
                std::fill(out + x0, out + x1 + 1, 0);
            }
            std::fill(pass.gloss + x0, pass.gloss + x1 + 1, 0);
        }
        if (buildNext) {
            i32 slot = ((y + 1) % 3) * width;
            std::fill(pass.heights + slot + pass.heightX0, pass.heights + slot + pass.heightX1 + 1, 0);
            std::fill(pass.grain + slot + pass.heightX0, pass.grain + slot + pass.heightX1 + 1, 0);
        }
        for (i32 i = 0; i <= pass.top; ++i) {
            const CLayerSetup& s = setups.data[i];
            if (s.skip)
                continue;
            if (buildNext)
                BuildHeights(pass, s, y + 1);
            if (colours) {
                if (shadePath == kShadePathScalar)
                    CompositeRow(pass, s, i, y, x0, x1);
                else
                    CompositeRowFast(pass, s, i, y, x0, x1);
            }
        }
        if (!colours)
            continue;
        if (pass.checker) {
            for (i32 x = x0; x <= x1; ++x) {
                CPixel square = CheckerColour(y, x, pass.halfWidth, pass.halfHeight);
                BlendPixelOverTo(&out[x], &square, &out[x]);
            }
        }
        if (lighting) {
            LightRow(pass, y, x0, x1);
        } else if (pass.query && y > rows->queryRow) {
            // A thread may take earlier rows after later ones.
            rows->queryRow = y;
            rows->query.colour = out[x0];
            rows->query.valueLevel = u8(pass.gloss[x0] & 255);
        }
    }
}

CPaintCell CVL3Renderer::SampleCell(CImage* target, CCanvas* canvas, const CFloatPoint& point, bool activeLayerOnly,
    bool lit)
{
    CPaintCell answer {};
    if (!target || !canvas || target->width < 1 || target->height < 1 || canvas->layers.count == 0)
        return answer;
    i32 px = std::min(std::max(RoundFloatToInt(point.x), 0), target->width - 1);
    i32 py = std::min(std::max(RoundFloatToInt(point.y), 0), target->height - 1);
    CIntRect saved(std::max(px - 3, 0), std::max(py - 3, 0), std::min(px + 4, target->width),
        std::min(py + 4, target->height));
    CPixel keep[49];
    CImNav nav(target);
    if (!nav.pixels)
        return answer;
    for (i32 y = saved.top; y < saved.bottom; ++y)
        memcpy(keep + (y - saved.top) * 7, nav.Row32(y) + saved.left, size_t(saved.Width()) * 4);
    u32 oldLighting = lighting;
    lighting = lit;
    if (lit) {
        canvas->ResetDirtySpans();
        canvas->ExtendDirtyColumns(saved.left, saved.right - 1);
        canvas->dirtyRowMin = saved.top;
        canvas->dirtyRowMax = saved.bottom - 1;
        for (i32 y = saved.top; y < saved.bottom; ++y)
            canvas->ExtendRowSpan(y, saved.left, saved.right - 1);
        RenderRegion(target, canvas, false, activeLayerOnly ? canvas->activeLayer : -2, nullptr);
        answer.colour = nav.Row32(py)[px];
    } else if (activeLayerOnly) {
        CLayer* layer = canvas->GetLayer(canvas->activeLayer);
        if (layer) {
            CPaintCellNav cells(static_cast<const CPaintCellMap*>(layer->GetCellMap()));
            cells.MoveTo(px, py);
            if (const CPaintCell* cell = cells.CurrentCell(true))
                answer = *cell;
        }
    } else {
        canvas->ResetDirtySpans();
        canvas->ExtendDirtyColumns(px, px);
        canvas->dirtyRowMin = py;
        canvas->dirtyRowMax = py;
        canvas->ExtendRowSpan(py, px, px);
        RenderRegion(target, canvas, false, -2, &answer);
    }
    for (i32 y = saved.top; y < saved.bottom; ++y)
        memcpy(nav.Row32(y) + saved.left, keep + (y - saved.top) * 7, size_t(saved.Width()) * 4);
    lighting = oldLighting;
    return answer;
}
