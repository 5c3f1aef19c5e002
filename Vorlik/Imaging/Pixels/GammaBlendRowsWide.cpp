#include "Vorlik/Imaging/Pixels/GammaBlendRowsWide.h"

// GCC 12 warns inside its own AVX-512 headers, whose "undefined" register
// helpers initialise a variable from itself on purpose.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

// Only the functions marked here use AVX-512; the rest of the program is
// built for the baseline processor, and Available() decides at run time.
#define WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi")))

namespace gamma_blend_wide {

bool Available()
{
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
            && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl")
            && __builtin_cpu_supports("avx512vbmi");
    }();
    return available;
}

namespace {
bool gInUse = true;
}

bool InUse()
{
    return gInUse && Available();
}

void SetInUse(bool inUse)
{
    gInUse = inUse;
}

namespace {

// toLinear split into its low and high bytes, each 256 entries in four
// registers, so that a byte permute looks up 64 channel values at once.
struct WideTables {
    __m512i low[4];
    __m512i high[4];
    __m512i channelIndex[3];
    const char* fromLinearWord;
};

WIDE_TARGET void LoadTables(WideTables* w, const GammaTables* t)
{
    for (int k = 0; k < 4; ++k) {
        __m512i a = _mm512_loadu_si512(t->toLinear + 64 * k);
        __m512i b = _mm512_loadu_si512(t->toLinear + 64 * k + 32);
        w->low[k] = _mm512_inserti64x4(
            _mm512_castsi256_si512(_mm512_cvtepi16_epi8(a)), _mm512_cvtepi16_epi8(b), 1);
        w->high[k] = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi16_epi8(_mm512_srli_epi16(a, 8))),
            _mm512_cvtepi16_epi8(_mm512_srli_epi16(b, 8)), 1);
    }
    // Byte 0 of dword i takes channel c of pixel i from the low bytes, byte
    // 1 the same from the high bytes (indices from 64 pick the second table).
    __m512i fourI = _mm512_slli_epi32(_mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0), 2);
    for (int c = 0; c < 3; ++c) {
        __m512i v = _mm512_add_epi32(fourI, _mm512_set1_epi32(c));
        w->channelIndex[c] = _mm512_or_si512(v, _mm512_slli_epi32(_mm512_add_epi32(v, _mm512_set1_epi32(64)), 8));
    }
    // A dword read at fromLinear + l - 3 holds fromLinear[l] in its top
    // byte and stays inside the tables (toLinear lies before fromLinear).
    w->fromLinearWord = reinterpret_cast<const char*>(t->fromLinear) - 3;
}

// The linear values of blue, green and red of sixteen pixels, one 32-bit
// lane a pixel.
WIDE_TARGET inline void ToLinear(__m512i pixels, const WideTables& w, __m512i linear[3])
{
    __mmask64 upper = _mm512_movepi8_mask(pixels);
    __m512i low = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(w.low[0], pixels, w.low[1]),
        _mm512_permutex2var_epi8(w.low[2], pixels, w.low[3]));
    __m512i high = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(w.high[0], pixels, w.high[1]),
        _mm512_permutex2var_epi8(w.high[2], pixels, w.high[3]));
    const __mmask64 lowWords = 0x3333333333333333ull;
    for (int c = 0; c < 3; ++c)
        linear[c] = _mm512_maskz_permutex2var_epi8(lowWords, low, w.channelIndex[c], high);
}

WIDE_TARGET inline __m512i FromLinear(__m512i l, const WideTables& w)
{
    return _mm512_srli_epi32(_mm512_i32gather_epi32(l, w.fromLinearWord, 1), 24);
}

// floor(n / g) for n below 2^28 and g from 1 to 65535, through a double
// reciprocal: rcp14 and two Newton steps leave r within 2^-50 of 1/g, so
// n × r is within 2^-37 of n / g. Adding 2^-24 lifts an exact quotient
// clear of that error, and the fraction of an inexact one is at most
// 1 - 1/g ≤ 1 - 2^-16, so the sum stays below the next integer and
// truncation gives the quotient. The tests check every quotient edge.
struct Reciprocal {
    __m512d low;
    __m512d high;
};

WIDE_TARGET inline __m512d ReciprocalOf(__m512d g)
{
    const __m512d one = _mm512_set1_pd(1.0);
    __m512d r = _mm512_rcp14_pd(g);
    r = _mm512_fmadd_pd(r, _mm512_fnmadd_pd(g, r, one), r);
    r = _mm512_fmadd_pd(r, _mm512_fnmadd_pd(g, r, one), r);
    return r;
}

WIDE_TARGET inline Reciprocal ReciprocalsOf(__m512i g)
{
    return { ReciprocalOf(_mm512_cvtepi32_pd(_mm512_castsi512_si256(g))),
        ReciprocalOf(_mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(g, 1))) };
}

WIDE_TARGET inline __m512i Divide(__m512i n, const Reciprocal& r)
{
    const __m512d lift = _mm512_set1_pd(1.0 / 16777216.0);
    __m256i low = _mm512_cvttpd_epi32(_mm512_fmadd_pd(_mm512_cvtepi32_pd(_mm512_castsi512_si256(n)), r.low, lift));
    __m256i high
        = _mm512_cvttpd_epi32(_mm512_fmadd_pd(_mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(n, 1)), r.high, lift));
    return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

// Sixteen pixels of src over dst, as gamma_blend::OverGamma (or
// OverOpaqueGamma when OpaqueDst) gives them one by one.
template<bool OpaqueDst>
WIDE_TARGET inline __m512i OverSixteen(__m512i d, __m512i s, const WideTables& w)
{
    const __m512i byteMask = _mm512_set1_epi32(0xFF);
    const __m512i full = _mm512_set1_epi32(65535);
    __m512i a = _mm512_srli_epi32(s, 24);
    __m512i b = _mm512_srli_epi32(d, 24);
    __mmask16 clear = _mm512_cmpeq_epi32_mask(a, _mm512_setzero_si512());
    __mmask16 takeSource = _mm512_cmpeq_epi32_mask(a, byteMask);
    __mmask16 partialDst = 0;
    if constexpr (!OpaqueDst) {
        takeSource |= _mm512_cmpeq_epi32_mask(b, _mm512_setzero_si512());
        partialDst = _mm512_cmpneq_epi32_mask(b, byteMask);
    }
    // Lanes that keep a pixel as it is need no arithmetic.
    __mmask16 mixed = __mmask16(~(clear | takeSource));
    if (mixed == 0)
        return _mm512_mask_blend_epi32(clear, s, d);

    __m512i alpha = _mm512_or_si512(a, _mm512_slli_epi32(a, 8));
    __m512i ls[3], ld[3];
    __m512i l[3] = { _mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512() };
    ToLinear(s, w, ls);
    ToLinear(d, w, ld);
    __m512i alphaOut = _mm512_set1_epi32(i32(kPixelAlphaMask));
    __mmask16 opaqueLanes = mixed & __mmask16(~partialDst);
    if (opaqueLanes) {
        for (int c = 0; c < 3; ++c) {
            __m512i delta = _mm512_mullo_epi32(_mm512_sub_epi32(ls[c], ld[c]), alpha);
            l[c] = _mm512_add_epi32(ld[c], _mm512_srai_epi32(delta, 16));
        }
    }
    if constexpr (!OpaqueDst) {
        __mmask16 partialLanes = mixed & partialDst;
        if (partialLanes) {
            __m512i beta = _mm512_or_si512(b, _mm512_slli_epi32(b, 8));
            __m512i gamma = _mm512_sub_epi32(full,
                _mm512_srli_epi32(
                    _mm512_mullo_epi32(_mm512_sub_epi32(full, beta), _mm512_sub_epi32(full, alpha)), 16));
            __m512i weight = _mm512_srli_epi32(
                _mm512_mullo_epi32(beta, _mm512_sub_epi32(_mm512_set1_epi32(65536), alpha)), 16);
            Reciprocal r = ReciprocalsOf(gamma);
            const __m512i top = _mm512_set1_epi32(4095);
            for (int c = 0; c < 3; ++c) {
                __m512i n = _mm512_add_epi32(_mm512_mullo_epi32(ls[c], alpha), _mm512_mullo_epi32(ld[c], weight));
                // Unsigned: a lane whose quotient did not fit comes back
                // negative and is cut to the table's end like the rest.
                __m512i q = _mm512_min_epu32(Divide(n, r), top);
                l[c] = opaqueLanes ? _mm512_mask_blend_epi32(partialLanes, l[c], q) : q;
            }
            alphaOut = _mm512_mask_blend_epi32(
                partialLanes, alphaOut, _mm512_slli_epi32(_mm512_srli_epi32(gamma, 8), 24));
        }
    }
    __m512i result = _mm512_or_si512(alphaOut, FromLinear(l[0], w));
    result = _mm512_or_si512(result, _mm512_slli_epi32(FromLinear(l[1], w), 8));
    result = _mm512_or_si512(result, _mm512_slli_epi32(FromLinear(l[2], w), 16));
    result = _mm512_mask_blend_epi32(takeSource, result, s);
    return _mm512_mask_blend_epi32(clear, result, d);
}

template<bool OpaqueDst>
WIDE_TARGET i32 OverRowOf(CPixel* out, const CPixel* dst, const CPixel* src, i32 n, const GammaTables* t)
{
    WideTables w;
    LoadTables(&w, t);
    i32 i = 0;
    for (; i + 16 <= n; i += 16) {
        __m512i d = _mm512_loadu_si512(dst + i);
        __m512i s = _mm512_loadu_si512(src + i);
        _mm512_storeu_si512(out + i, OverSixteen<OpaqueDst>(d, s, w));
    }
    return i;
}

} // namespace

i32 OverRow(CPixel* out, const CPixel* dst, const CPixel* src, i32 n, const GammaTables* t, bool opaqueDst)
{
    if (n < 16)
        return 0;
    return opaqueDst ? OverRowOf<true>(out, dst, src, n, t) : OverRowOf<false>(out, dst, src, n, t);
}

namespace {

WIDE_TARGET void DivideRowOf(const u32* numerators, const u32* divisors, u32* quotients, i32 n)
{
    for (i32 i = 0; i < n; i += 16) {
        __mmask16 lanes = n - i >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (n - i)) - 1);
        __m512i g = _mm512_mask_loadu_epi32(_mm512_set1_epi32(1), lanes, divisors + i);
        __m512i q = Divide(_mm512_maskz_loadu_epi32(lanes, numerators + i), ReciprocalsOf(g));
        _mm512_mask_storeu_epi32(quotients + i, lanes, q);
    }
}

} // namespace

void DivideRow(const u32* numerators, const u32* divisors, u32* quotients, i32 n)
{
    DivideRowOf(numerators, divisors, quotients, n);
}

} // namespace gamma_blend_wide
