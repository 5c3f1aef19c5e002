#include "Vorlik/Imaging/Pixels/GammaBlendRowsWide.h"

#include "Vorlik/Imaging/Pixels/GammaBlendLevel.h"

// GCC 12 warns inside its own AVX-512 headers, whose "undefined" register
// helpers initialise a variable from itself on purpose.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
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

bool InUse()
{
    return gamma_blend_level::InUse() != GammaBlendLevel::Scalar;
}

void SetInUse(bool inUse)
{
    gamma_blend_level::Force(inUse ? GammaBlendLevel::Avx512 : GammaBlendLevel::Scalar);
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

// floor(n / g) for n below 2^28, g from 1 to 65535 and a quotient below
// 4096. A float estimate through rcp14 (within 2^-14 of 1/g) is within a
// quarter of the quotient, so truncating it gives q - 1, q or q + 1; the
// exact remainder n - q × g then says which and puts it right.
struct Reciprocal {
    __m512i divisor;
    __m512 estimate;
};

WIDE_TARGET inline Reciprocal ReciprocalsOf(__m512i g)
{
    return { g, _mm512_rcp14_ps(_mm512_cvtepi32_ps(g)) };
}

WIDE_TARGET inline __m512i Divide(__m512i n, const Reciprocal& r)
{
    __m512i q = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepi32_ps(n), r.estimate));
    __m512i rest = _mm512_sub_epi32(n, _mm512_mullo_epi32(q, r.divisor));
    q = _mm512_mask_sub_epi32(q, _mm512_cmplt_epi32_mask(rest, _mm512_setzero_si512()), q, _mm512_set1_epi32(1));
    return _mm512_mask_add_epi32(q, _mm512_cmpge_epi32_mask(rest, r.divisor), q, _mm512_set1_epi32(1));
}

// The mixing weights of the lanes that need arithmetic, which the paint
// cells reuse for their gloss and level. When some lane divides by its
// combined coverage, every lane mixes as (x × α + y × weight) / divisor:
// over an opaque destination that is ld + ((ls - ld) × α >> 16) written as
// (ls × α + ld × (65536 - α)) / 65536, the same floor, so one division
// serves both kinds of lane.
struct Weights {
    bool divided;
    __m512i alpha;
    __m512i weight;
    Reciprocal r;
};

// The mixed colour of the lanes in `mixed`: over an opaque destination for
// the lanes outside partialDst, divided by the combined coverage for those
// in it. The destination weight is β × (65536 - α) >> 16 for pixels and
// β × (65535 - α) >> 16 for paint cells.
template<bool CellWeight>
WIDE_TARGET inline __m512i MixSixteen(__m512i d, __m512i s, __m512i a, __m512i b, __mmask16 mixed,
    __mmask16 partialDst, const WideTables& w, Weights* k)
{
    const __m512i full = _mm512_set1_epi32(65535);
    const __m512i whole = _mm512_set1_epi32(65536);
    k->alpha = _mm512_or_si512(a, _mm512_slli_epi32(a, 8));
    __m512i ls[3], ld[3], l[3];
    ToLinear(s, w, ls);
    ToLinear(d, w, ld);
    __m512i alphaOut = _mm512_set1_epi32(i32(kPixelAlphaMask));
    __mmask16 partialLanes = mixed & partialDst;
    k->divided = partialLanes != 0;
    if (!k->divided) {
        for (int c = 0; c < 3; ++c) {
            __m512i delta = _mm512_mullo_epi32(_mm512_sub_epi32(ls[c], ld[c]), k->alpha);
            l[c] = _mm512_add_epi32(ld[c], _mm512_srai_epi32(delta, 16));
        }
    } else {
        __m512i beta = _mm512_or_si512(b, _mm512_slli_epi32(b, 8));
        __m512i gamma = _mm512_sub_epi32(full,
            _mm512_srli_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(full, beta), _mm512_sub_epi32(full, k->alpha)), 16));
        __m512i opaqueWeight = _mm512_sub_epi32(whole, k->alpha);
        __m512i rest = CellWeight ? _mm512_sub_epi32(full, k->alpha) : opaqueWeight;
        k->weight = _mm512_mask_blend_epi32(
            partialLanes, opaqueWeight, _mm512_srli_epi32(_mm512_mullo_epi32(beta, rest), 16));
        k->r = ReciprocalsOf(_mm512_mask_blend_epi32(partialLanes, whole, gamma));
        const __m512i top = _mm512_set1_epi32(4095);
        for (int c = 0; c < 3; ++c) {
            __m512i n = _mm512_add_epi32(_mm512_mullo_epi32(ls[c], k->alpha), _mm512_mullo_epi32(ld[c], k->weight));
            l[c] = _mm512_min_epu32(Divide(n, k->r), top);
        }
        alphaOut = _mm512_mask_blend_epi32(partialLanes, alphaOut, _mm512_slli_epi32(_mm512_srli_epi32(gamma, 8), 24));
    }
    __m512i result = _mm512_or_si512(alphaOut, FromLinear(l[0], w));
    result = _mm512_or_si512(result, _mm512_slli_epi32(FromLinear(l[1], w), 8));
    return _mm512_or_si512(result, _mm512_slli_epi32(FromLinear(l[2], w), 16));
}

// Sixteen pixels of src over dst, as gamma_blend::OverGamma (or
// OverOpaqueGamma when OpaqueDst) gives them one by one.
template<bool OpaqueDst>
WIDE_TARGET inline __m512i OverSixteen(__m512i d, __m512i s, const WideTables& w)
{
    const __m512i byteMask = _mm512_set1_epi32(0xFF);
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
    Weights k;
    __m512i result = MixSixteen<false>(d, s, a, b, mixed, partialDst, w, &k);
    result = _mm512_mask_blend_epi32(takeSource, result, s);
    return _mm512_mask_blend_epi32(clear, result, d);
}

template<bool OpaqueDst>
WIDE_TARGET i32 OverRowOf(CPixel* out, const CPixel* dst, const CPixel* src, i32 n, const GammaTables* t)
{
    WideTables w;
    LoadTables(&w, t);
    // A block of clear source pixels blended in place leaves its pixels as
    // they are, so it is neither written nor its destination read: a layer
    // mostly empty costs little more than reading it.
    const bool inPlace = out == dst;
    const __m512i alphaMask = _mm512_set1_epi32(i32(kPixelAlphaMask));
    i32 i = 0;
    for (; i + 16 <= n; i += 16) {
        __m512i s = _mm512_loadu_si512(src + i);
        if (inPlace && _mm512_test_epi32_mask(s, alphaMask) == 0)
            continue;
        __m512i d = _mm512_loadu_si512(dst + i);
        _mm512_storeu_si512(out + i, OverSixteen<OpaqueDst>(d, s, w));
    }
    return i;
}

// Sixteen paint cells are 160 bytes, read as three registers (the last
// half full). Byte permutes take the colours and the gloss-level pairs out
// into one 32-bit lane a cell and put the new ones back, leaving thickness
// and wetness as they lie.
struct CellBytes {
    __m512i colourLow;  // colour bytes of cells 0..12, from the first 128 bytes
    __m512i colourHigh; // of cells 13..15, from bytes 64..191
    __m512i levelsLow;  // gloss and level of cells 0..11
    __m512i levelsHigh; // of cells 12..15
    __m512i putColour[3];
    __m512i putLevels[3];
    __mmask64 colourBytes[3];
    __mmask64 levelBytes[3];
};

WIDE_TARGET void LoadCellBytes(CellBytes* c)
{
    alignas(64) u8 colourLow[64], colourHigh[64], levelsLow[64], levelsHigh[64];
    for (u32 i = 0; i < 16; ++i) {
        for (u32 k = 0; k < 4; ++k) {
            colourLow[4 * i + k] = u8((10 * i + k) & 127);
            colourHigh[4 * i + k] = u8((10 * i + k - 64) & 127);
            levelsLow[4 * i + k] = u8((10 * i + 8 + (k & 1)) & 127);
            levelsHigh[4 * i + k] = u8((10 * i + 8 + (k & 1) - 64) & 127);
        }
    }
    c->colourLow = _mm512_load_si512(colourLow);
    c->colourHigh = _mm512_load_si512(colourHigh);
    c->levelsLow = _mm512_load_si512(levelsLow);
    c->levelsHigh = _mm512_load_si512(levelsHigh);
    for (u32 z = 0; z < 3; ++z) {
        alignas(64) u8 putColour[64] = {}, putLevels[64] = {};
        u64 colourBytes = 0, levelBytes = 0;
        for (u32 p = 0; p < 64 && 64 * z + p < 160; ++p) {
            u32 cell = (64 * z + p) / 10;
            u32 k = (64 * z + p) % 10;
            if (k < 4) {
                putColour[p] = u8(4 * cell + k);
                colourBytes |= u64(1) << p;
            } else if (k >= 8) {
                putLevels[p] = u8(4 * cell + k - 8);
                levelBytes |= u64(1) << p;
            }
        }
        c->putColour[z] = _mm512_load_si512(putColour);
        c->putLevels[z] = _mm512_load_si512(putLevels);
        c->colourBytes[z] = colourBytes;
        c->levelBytes[z] = levelBytes;
    }
}

// gamma_blend::MoveLevelToward in each lane.
WIDE_TARGET inline __m512i MoveToward(__m512i level, __m512i target, __m512i alpha)
{
    return _mm512_add_epi32(level, _mm512_srai_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(target, level), alpha), 16));
}

// (target × α + level × weight) / divisor in each lane, cut to a byte as
// the per-cell form's cast does.
WIDE_TARGET inline __m512i MixLevel(__m512i level, __m512i target, const Weights& k)
{
    __m512i n = _mm512_add_epi32(_mm512_mullo_epi32(target, k.alpha), _mm512_mullo_epi32(level, k.weight));
    return _mm512_and_si512(Divide(n, k.r), _mm512_set1_epi32(0xFF));
}

// Sixteen source pixels deposited into sixteen cells, as
// gamma_blend::IntoCell does cell by cell.
WIDE_TARGET inline void IntoSixteenCells(u8* bytes, __m512i s, __m512i sourceLevels, const WideTables& w,
    const CellBytes& c)
{
    const __m512i byteMask = _mm512_set1_epi32(0xFF);
    __m512i a = _mm512_srli_epi32(s, 24);
    __mmask16 clear = _mm512_cmpeq_epi32_mask(a, _mm512_setzero_si512());
    if (clear == 0xFFFF)
        return;
    __m512i z0 = _mm512_loadu_si512(bytes);
    __m512i z1 = _mm512_loadu_si512(bytes + 64);
    __m512i z2 = _mm512_maskz_loadu_epi8(0xFFFFFFFFull, bytes + 128);
    __m512i d = _mm512_mask_blend_epi32(0xE000, _mm512_permutex2var_epi8(z0, c.colourLow, z1),
        _mm512_permutex2var_epi8(z1, c.colourHigh, z2));
    const __mmask64 lowWords = 0x3333333333333333ull;
    __m512i levels = _mm512_mask_blend_epi32(0xF000, _mm512_maskz_permutex2var_epi8(lowWords, z0, c.levelsLow, z1),
        _mm512_maskz_permutex2var_epi8(lowWords, z1, c.levelsHigh, z2));
    __m512i b = _mm512_srli_epi32(d, 24);
    __mmask16 takeSource = _mm512_cmpeq_epi32_mask(a, byteMask) | _mm512_cmpeq_epi32_mask(b, _mm512_setzero_si512());
    __mmask16 partialDst = _mm512_cmpneq_epi32_mask(b, byteMask);
    __mmask16 mixed = __mmask16(~(clear | takeSource));
    __m512i colour = s;
    __m512i newLevels = sourceLevels;
    if (mixed) {
        Weights k;
        colour = _mm512_mask_blend_epi32(mixed, s, MixSixteen<true>(d, s, a, b, mixed, partialDst, w, &k));
        __m512i gloss = _mm512_and_si512(levels, byteMask);
        __m512i level = _mm512_srli_epi32(levels, 8);
        __m512i targetGloss = _mm512_and_si512(sourceLevels, byteMask);
        __m512i targetLevel = _mm512_srli_epi32(sourceLevels, 8);
        __m512i mixedGloss = k.divided ? MixLevel(gloss, targetGloss, k) : MoveToward(gloss, targetGloss, k.alpha);
        __m512i mixedLevel = k.divided ? MixLevel(level, targetLevel, k) : MoveToward(level, targetLevel, k.alpha);
        newLevels = _mm512_mask_blend_epi32(
            mixed, sourceLevels, _mm512_or_si512(mixedGloss, _mm512_slli_epi32(mixedLevel, 8)));
    }
    colour = _mm512_mask_blend_epi32(clear, colour, d);
    newLevels = _mm512_mask_blend_epi32(clear, newLevels, levels);
    z0 = _mm512_mask_permutexvar_epi8(z0, c.colourBytes[0], c.putColour[0], colour);
    z0 = _mm512_mask_permutexvar_epi8(z0, c.levelBytes[0], c.putLevels[0], newLevels);
    z1 = _mm512_mask_permutexvar_epi8(z1, c.colourBytes[1], c.putColour[1], colour);
    z1 = _mm512_mask_permutexvar_epi8(z1, c.levelBytes[1], c.putLevels[1], newLevels);
    z2 = _mm512_mask_permutexvar_epi8(z2, c.colourBytes[2], c.putColour[2], colour);
    z2 = _mm512_mask_permutexvar_epi8(z2, c.levelBytes[2], c.putLevels[2], newLevels);
    _mm512_storeu_si512(bytes, z0);
    _mm512_storeu_si512(bytes + 64, z1);
    _mm512_mask_storeu_epi8(bytes + 128, 0xFFFFFFFFull, z2);
}

WIDE_TARGET i32 IntoCellsRowOf(CPaintCell* cells, const CPixel* src, i32 n, u8 gloss, u8 level, const GammaTables* t)
{
    WideTables w;
    LoadTables(&w, t);
    CellBytes c;
    LoadCellBytes(&c);
    __m512i sourceLevels = _mm512_set1_epi32(i32(u32(gloss) | (u32(level) << 8)));
    u8* bytes = reinterpret_cast<u8*>(cells);
    i32 i = 0;
    for (; i + 16 <= n; i += 16)
        IntoSixteenCells(bytes + 10 * size_t(i), _mm512_loadu_si512(src + i), sourceLevels, w, c);
    return i;
}

} // namespace

i32 OverRow(CPixel* out, const CPixel* dst, const CPixel* src, i32 n, const GammaTables* t, bool opaqueDst)
{
    if (n < 16)
        return 0;
    return opaqueDst ? OverRowOf<true>(out, dst, src, n, t) : OverRowOf<false>(out, dst, src, n, t);
}

i32 IntoCellsRow(CPaintCell* cells, const CPixel* src, i32 n, u8 gloss, u8 level, const GammaTables* t)
{
    if (n < 16)
        return 0;
    return IntoCellsRowOf(cells, src, n, gloss, level, t);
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
