#pragma once

// The opaque over of OverOpaqueRow on sixteen AVX-512 lanes, for the rows
// that put colours over an opaque base as they make them. Only for x86
// processors with the kShadePathAVX512 features (ShadeTermsRow.h).

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#include "Document/Render/Avx512Section.h"

#include <cstddef>

#include "Vorlik/Imaging/Pixels/GammaBlendMath.h"

// toLinear split into its low and high bytes, each a 256-byte table that
// four registers hold.
struct CLinearBytes {
    alignas(64) u8 low[256];
    alignas(64) u8 high[256];
};

const CLinearBytes& LinearBytes();

VELMORA_AVX512_ROWS_BEGIN

// Every byte of v looked up in a 256-byte table held in four registers.
VELMORA_AVX512 inline __m512i ByteLookup(const __m512i* table, __m512i v)
{
    __m512i lower = _mm512_permutex2var_epi8(table[0], v, table[1]);
    __m512i upper = _mm512_permutex2var_epi8(table[2], v, table[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), lower, upper);
}

// OverOpaqueGamma(d, s) for sixteen pixels, the linear light of both
// colours taken from the split toLinear tables in registers; only
// fromLinear, too large for them, is gathered (reading the four bytes that
// end at its entry, which never leaves the tables).
struct COverOpaque16 {
    __m512i low[4];
    __m512i high[4];

    VELMORA_AVX512 COverOpaque16()
    {
        const CLinearBytes& bytes = LinearBytes();
        for (int i = 0; i < 4; ++i) {
            low[i] = _mm512_load_si512(bytes.low + 64 * i);
            high[i] = _mm512_load_si512(bytes.high + 64 * i);
        }
    }

    // The mixed linear value of the channel at bit `shift`: its low byte
    // from one split table, its high byte from the other, for both
    // colours, then ld + ((ls - ld) × α × 257) >> 16. α × 257 is a 16-bit
    // word with both bytes α; for the words from 32768 on, which the
    // signed high product takes as α × 257 - 65536, the difference is added
    // back (`wide`), giving the product exactly.
    template<int shift>
    VELMORA_AVX512 static __m512i Mixed(
        __m512i dLow, __m512i dHigh, __m512i sLow, __m512i sHigh, __m512i alpha, __mmask16 wide)
    {
        const __m512i byteMask = _mm512_set1_epi32(0xFF), highMask = _mm512_set1_epi32(0xFF00);
        __m512i dHighPart, sHighPart;
        if constexpr (shift == 0) {
            dHighPart = _mm512_slli_epi32(dHigh, 8);
            sHighPart = _mm512_slli_epi32(sHigh, 8);
        } else {
            dHighPart = _mm512_srli_epi32(dHigh, shift - 8);
            sHighPart = _mm512_srli_epi32(sHigh, shift - 8);
        }
        __m512i ld = _mm512_or_si512(
            _mm512_and_si512(_mm512_srli_epi32(dLow, shift), byteMask), _mm512_and_si512(dHighPart, highMask));
        __m512i ls = _mm512_or_si512(
            _mm512_and_si512(_mm512_srli_epi32(sLow, shift), byteMask), _mm512_and_si512(sHighPart, highMask));
        __m512i diff = _mm512_sub_epi32(ls, ld);
        __m512i step = _mm512_srai_epi32(_mm512_slli_epi32(_mm512_mulhi_epi16(diff, alpha), 16), 16);
        return _mm512_add_epi32(ld, _mm512_mask_add_epi32(step, wide, step, diff));
    }

    VELMORA_AVX512 __m512i Over(__m512i d, __m512i s) const
    {
        static_assert(offsetof(GammaTables, fromLinear) == sizeof(u16) * 256, "fromLinear follows toLinear");
        const __m512i byteMask = _mm512_set1_epi32(0xFF);
        __m512i a = _mm512_srli_epi32(s, 24);
        __mmask16 clear = _mm512_cmpeq_epi32_mask(a, _mm512_setzero_si512());
        __mmask16 full = _mm512_cmpeq_epi32_mask(a, byteMask);
        // Every lane clear or full: nothing to mix.
        if (u32(clear | full) == 0xFFFF)
            return _mm512_mask_blend_epi32(clear, s, d);
        const int* tables = reinterpret_cast<const int*>(&gGammaTables);
        const __m512i bytesFrom = _mm512_set1_epi32(i32(offsetof(GammaTables, fromLinear)) - 3);
        __m512i dLow = ByteLookup(low, d), dHigh = ByteLookup(high, d);
        __m512i sLow = ByteLookup(low, s), sHigh = ByteLookup(high, s);
        __m512i alpha = _mm512_or_si512(a, _mm512_slli_epi32(a, 8));
        __mmask16 wide = _mm512_cmpge_epu32_mask(a, _mm512_set1_epi32(128));
        // The three channels' indices first, then their gathers one after
        // another, so that their waits overlap.
        __m512i l0 = Mixed<0>(dLow, dHigh, sLow, sHigh, alpha, wide);
        __m512i l1 = Mixed<8>(dLow, dHigh, sLow, sHigh, alpha, wide);
        __m512i l2 = Mixed<16>(dLow, dHigh, sLow, sHigh, alpha, wide);
        __m512i v0 = _mm512_i32gather_epi32(_mm512_add_epi32(l0, bytesFrom), tables, 1);
        __m512i v1 = _mm512_i32gather_epi32(_mm512_add_epi32(l1, bytesFrom), tables, 1);
        __m512i v2 = _mm512_i32gather_epi32(_mm512_add_epi32(l2, bytesFrom), tables, 1);
        // Each gathered dword holds its byte at the top.
        __m512i mixed = _mm512_or_si512(_mm512_set1_epi32(i32(kPixelAlphaMask)), _mm512_srli_epi32(v0, 24));
        mixed = _mm512_or_si512(mixed, _mm512_and_si512(_mm512_srli_epi32(v1, 16), _mm512_set1_epi32(0xFF00)));
        mixed = _mm512_or_si512(mixed, _mm512_and_si512(_mm512_srli_epi32(v2, 8), _mm512_set1_epi32(0xFF0000)));
        __m512i result = _mm512_mask_blend_epi32(full, mixed, s);
        return _mm512_mask_blend_epi32(clear, result, d);
    }
};

VELMORA_AVX512_ROWS_END

#endif
