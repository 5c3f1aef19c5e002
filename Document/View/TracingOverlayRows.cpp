#include "Document/View/TracingOverlayRows.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Vorlik/Imaging/Pixels/PixelLanes.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {

// BilinearPixelAlpha in line: with no transparent corner it is the plain
// bilinear mix, which is what nearly every sample of an image meets.
inline CPixel MixCorners(CPixel tl, CPixel tr, CPixel bl, CPixel br, u32 fx, u32 fy)
{
    if (PixelAlpha(tl) == 0 || PixelAlpha(tr) == 0 || PixelAlpha(bl) == 0 || PixelAlpha(br) == 0)
        return BilinearPixelAlpha(tl, tr, bl, br, fx, fy);
    return MixPixelLanes(MixPixelLanes(tl, tr, fx), MixPixelLanes(bl, br, fx), fy);
}

// The sample (its alpha already faded) laid over *out as the per-pixel
// form does: a white ground moved toward it by 121/256 of its alpha, then
// the view moved toward that by the strength. An alpha of at most 120
// always takes the moving blend, never the copy.
inline void LaySample(CPixel* out, CPixel sample, u32 alpha, u32 strength)
{
    u32 a = (alpha * 121u) >> 8;
    if (!a)
        return;
    CPixel pale = MovePixelColourToward(0xFFFFFFFFu, sample, a);
    *out = strength >= 255 ? pale : MovePixelColourToward(*out, pale, strength);
}

#if defined(__SSE2__)
// The mix x × (256 − t) + y × t shifted down by 8 in 16-bit lanes, as
// MixLanes does in pairs: for x, y ≤ 256 (at most one of them 256) the sum
// stays below 65536, so each lane holds it exactly.
inline __m128i MixWords(__m128i x, __m128i y, __m128i t)
{
    const __m128i full = _mm_set1_epi16(256);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, _mm_sub_epi16(full, t)), _mm_mullo_epi16(y, t)), 8);
}

// Each pixel's alpha word copied to its other three words.
inline __m128i SpreadAlpha(__m128i words)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Two pixels of four corners each, mixed, washed pale and laid on the view
// pixels in d, all as 16-bit words: the scalar steps word for word.
template<bool Copy>
inline __m128i LayTwo(__m128i tl, __m128i tr, __m128i bl, __m128i br, __m128i fx, __m128i fy, __m128i d,
    __m128i strength)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    const __m128i alphaWord = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    __m128i s = MixWords(MixWords(tl, tr, fx), MixWords(bl, br, fx), fy);
    __m128i a = _mm_srli_epi16(_mm_mullo_epi16(SpreadAlpha(s), _mm_set1_epi16(121)), 8);
    __m128i pale = _mm_or_si128(MixWords(_mm_set1_epi16(255), _mm_add_epi16(s, one), a), alphaWord);
    __m128i laid;
    if (Copy) {
        laid = pale;
    } else {
        laid = MixWords(d, _mm_add_epi16(pale, one), strength);
        laid = _mm_or_si128(_mm_andnot_si128(alphaWord, laid), _mm_and_si128(alphaWord, d));
    }
    __m128i keep = _mm_cmpeq_epi16(a, zero);
    return _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, laid));
}

// Four columns at a time while none of their sixteen corners is
// transparent (BilinearPixelAlpha is then the plain mix); returns where
// it stopped.
template<bool Copy>
size_t BlendInnerFours(CPixel* out, const CTracingAxisStep* columns, size_t begin, size_t end, const CPixel* r0,
    const CPixel* r1, u32 fy, u32 strength)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(i32(kPixelAlphaMask));
    const __m128i wy = _mm_set1_epi16(i16(fy));
    const __m128i by = _mm_set1_epi16(i16(strength));
    size_t i = begin;
    for (; i + 4 <= end; i += 4) {
        const CTracingAxisStep* c = columns + i;
        __m128i tl = _mm_set_epi32(i32(r0[c[3].near]), i32(r0[c[2].near]), i32(r0[c[1].near]), i32(r0[c[0].near]));
        __m128i tr = _mm_set_epi32(i32(r0[c[3].far]), i32(r0[c[2].far]), i32(r0[c[1].far]), i32(r0[c[0].far]));
        __m128i bl = _mm_set_epi32(i32(r1[c[3].near]), i32(r1[c[2].near]), i32(r1[c[1].near]), i32(r1[c[0].near]));
        __m128i br = _mm_set_epi32(i32(r1[c[3].far]), i32(r1[c[2].far]), i32(r1[c[1].far]), i32(r1[c[0].far]));
        __m128i clear = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(tl, alphaMask), zero),
                                         _mm_cmpeq_epi32(_mm_and_si128(tr, alphaMask), zero)),
            _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(bl, alphaMask), zero),
                _mm_cmpeq_epi32(_mm_and_si128(br, alphaMask), zero)));
        if (_mm_movemask_epi8(clear))
            break;
        __m128i fx01 = _mm_unpacklo_epi64(_mm_set1_epi16(i16(c[0].fraction)), _mm_set1_epi16(i16(c[1].fraction)));
        __m128i fx23 = _mm_unpacklo_epi64(_mm_set1_epi16(i16(c[2].fraction)), _mm_set1_epi16(i16(c[3].fraction)));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        __m128i lo = LayTwo<Copy>(_mm_unpacklo_epi8(tl, zero), _mm_unpacklo_epi8(tr, zero),
            _mm_unpacklo_epi8(bl, zero), _mm_unpacklo_epi8(br, zero), fx01, wy, _mm_unpacklo_epi8(d, zero), by);
        __m128i hi = LayTwo<Copy>(_mm_unpackhi_epi8(tl, zero), _mm_unpackhi_epi8(tr, zero),
            _mm_unpackhi_epi8(bl, zero), _mm_unpackhi_epi8(br, zero), fx23, wy, _mm_unpackhi_epi8(d, zero), by);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    return i;
}
#endif

void BlendInnerRun(CPixel* out, const CTracingAxisStep* columns, size_t begin, size_t end, const CPixel* r0,
    const CPixel* r1, u32 fy, u32 strength)
{
#if defined(__SSE2__)
    // A transparent corner stops the fours for one column, which the
    // scalar step takes before they go on.
    while (begin + 4 <= end) {
        begin = strength >= 255 ? BlendInnerFours<true>(out, columns, begin, end, r0, r1, fy, strength)
                                : BlendInnerFours<false>(out, columns, begin, end, r0, r1, fy, strength);
        if (begin + 4 > end)
            break;
        const CTracingAxisStep& c = columns[begin];
        CPixel s = MixCorners(r0[c.near], r0[c.far], r1[c.near], r1[c.far], c.fraction, fy);
        LaySample(out + begin, s, PixelAlpha(s), strength);
        ++begin;
    }
#endif
    for (size_t i = begin; i < end; ++i) {
        const CTracingAxisStep& c = columns[i];
        CPixel s = MixCorners(r0[c.near], r0[c.far], r1[c.near], r1[c.far], c.fraction, fy);
        LaySample(out + i, s, PixelAlpha(s), strength);
    }
}

// Columns on the rim, or any column of a row on the rim: the sample's
// alpha fades by both axes' fades.
void BlendFadedRun(CPixel* out, const CTracingAxisStep* columns, size_t begin, size_t end, const CPixel* r0,
    const CPixel* r1, const CTracingAxisStep& row, u32 strength)
{
    for (size_t i = begin; i < end; ++i) {
        const CTracingAxisStep& c = columns[i];
        CPixel s = MixCorners(r0[c.near], r0[c.far], r1[c.near], r1[c.far], c.fraction, row.fraction);
        LaySample(out + i, s, (PixelAlpha(s) * c.fade * row.fade) >> 16, strength);
    }
}

}

i64 TracingImagePosition(i64 origin, i64 step, f32 at)
{
    return origin + i64(std::llround(f64(step) * f64(at)));
}

CTracingAxisStep PlaceTracingAxis(f32 at, f32 extent, i64 origin, i64 step, i32 size, bool wrap)
{
    CTracingAxisStep s;
    if (!(at >= 0.0f && at < extent))
        return s;
    i64 position = TracingImagePosition(origin, step, at);
    i64 index = position >> 16;
    s.fraction = u32((position >> 8) & 255);
    if (wrap) {
        index %= size;
        index += index < 0 ? size : 0;
        s.near = i32(index);
        s.far = index + 1 == size ? 0 : i32(index + 1);
        s.kind = eTracingAxisKind::Inner;
        return s;
    }
    if (index < -1 || index > size - 1)
        return s;
    s.near = i32(std::clamp<i64>(index, 0, size - 1));
    s.far = i32(std::clamp<i64>(index + 1, 0, size - 1));
    if (index >= 0 && index < size - 1) {
        s.kind = eTracingAxisKind::Inner;
        return s;
    }
    s.kind = eTracingAxisKind::Rim;
    s.fade = index == -1 ? s.fraction + 1 : 256 - s.fraction;
    return s;
}

void FindTracingRuns(const std::vector<CTracingAxisStep>& columns, std::vector<CTracingRun>& runs)
{
    runs.clear();
    for (size_t i = 0; i < columns.size();) {
        size_t end = i + 1;
        while (end < columns.size() && columns[end].kind == columns[i].kind)
            ++end;
        if (columns[i].kind != eTracingAxisKind::Off)
            runs.push_back({ i, end, columns[i].kind });
        i = end;
    }
}

void BlendTracingRow(CPixel* out, const CTracingAxisStep* columns, const std::vector<CTracingRun>& runs,
    const CPixel* r0, const CPixel* r1, const CTracingAxisStep& row, u32 strength)
{
    if (row.kind == eTracingAxisKind::Off)
        return;
    for (const CTracingRun& run : runs) {
        if (run.kind == eTracingAxisKind::Inner && row.kind == eTracingAxisKind::Inner)
            BlendInnerRun(out, columns, run.begin, run.end, r0, r1, row.fraction, strength);
        else
            BlendFadedRun(out, columns, run.begin, run.end, r0, r1, row, strength);
    }
}
