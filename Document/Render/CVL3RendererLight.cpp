// The relight's lighting: each pixel's gradient from the three height and
// grain rows about it, and its shading by the lights, through the reference
// ShadeCell or the gathered terms of ShadeTermsRow and LitRow.
#include "Document/Render/CVL3Renderer.h"

#include <algorithm>
#include <cmath>

#include "Document/Render/CVL3RenderPass.h"
#include "Document/Render/LitRow.h"
#include "Document/Render/ShadeTermsRow.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#include "Document/Render/Avx512Section.h"
#endif

namespace {

// Half away from zero, in double as the shading asks.
i32 RoundHalfAway(f64 value)
{
    return i32(value < 0.0 ? value - 0.5 : value + 0.5);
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
