#include "Document/Render/OverOpaqueRow.h"

#include <cstddef>

#include "Document/Render/OverOpaqueLanes.h"
#include "Document/Render/ShadeTermsRow.h"
#include "Vorlik/Imaging/Pixels/GammaBlendMath.h"

#if defined(__x86_64__) && defined(__SSE2__)
#define VELMORA_OVER_X86 1
#include <immintrin.h>
#endif

namespace {

#ifdef VELMORA_OVER_X86

// The gathers read four bytes at each index and keep the part they want,
// and never leave the tables: a linear value is read as the 32 bits at its
// u16 (the last one's upper half is the first entries of fromLinear), an
// 8-bit value as the 32 bits ending at its byte (the first ones' lower bytes
// are the end of toLinear).
static_assert(offsetof(GammaTables, fromLinear) == sizeof(u16) * 256, "fromLinear follows toLinear");

__attribute__((target("avx2"))) i32 OverOpaqueLanes(CPixel* out, const CPixel* colours, i32 count)
{
    const GammaTables* t = &gGammaTables;
    const int* tables = reinterpret_cast<const int*>(t);
    const __m256i bytesFrom = _mm256_set1_epi32(i32(offsetof(GammaTables, fromLinear)) - 3);
    const __m256i byteMask = _mm256_set1_epi32(0xFF), wordMask = _mm256_set1_epi32(0xFFFF);
    const __m256i opaque = _mm256_set1_epi32(i32(kPixelAlphaMask));
    i32 x = 0;
    for (; x + 8 <= count; x += 8) {
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + x));
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours + x));
        __m256i a = _mm256_srli_epi32(s, 24);
        __m256i clear = _mm256_cmpeq_epi32(a, _mm256_setzero_si256());
        __m256i full = _mm256_cmpeq_epi32(a, byteMask);
        // Every lane clear or full: nothing to mix.
        if (_mm256_movemask_epi8(_mm256_or_si256(clear, full)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_blendv_epi8(s, d, clear));
            continue;
        }
        __m256i alpha = _mm256_mullo_epi32(a, _mm256_set1_epi32(257));
        __m256i mixed = opaque;
        for (i32 shift = 0; shift < 24; shift += 8) {
            __m256i di = _mm256_and_si256(_mm256_srli_epi32(d, shift), byteMask);
            __m256i si = _mm256_and_si256(_mm256_srli_epi32(s, shift), byteMask);
            __m256i ld = _mm256_and_si256(_mm256_i32gather_epi32(tables, di, 2), wordMask);
            __m256i ls = _mm256_and_si256(_mm256_i32gather_epi32(tables, si, 2), wordMask);
            __m256i l = _mm256_add_epi32(ld, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(ls, ld), alpha), 16));
            __m256i v = _mm256_srli_epi32(_mm256_i32gather_epi32(tables, _mm256_add_epi32(l, bytesFrom), 1), 24);
            mixed = _mm256_or_si256(mixed, _mm256_slli_epi32(v, shift));
        }
        __m256i result = _mm256_blendv_epi8(_mm256_blendv_epi8(mixed, s, full), d, clear);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), result);
    }
    return x;
}

// Sixteen pixels at a time, all of them: a short last group is masked, its
// missing lanes clear colours over 0 that are not stored.
VELMORA_AVX512 i32 OverOpaqueLanes512(CPixel* out, const CPixel* colours, i32 count)
{
    const COverOpaque16 over;
    for (i32 x = 0; x < count; x += 16) {
        __mmask16 live = count - x >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (count - x)) - 1);
        __m512i d = _mm512_maskz_loadu_epi32(live, out + x);
        __m512i s = _mm512_maskz_loadu_epi32(live, colours + x);
        _mm512_mask_storeu_epi32(out + x, live, over.Over(d, s));
    }
    return count;
}

#endif

}

void OverOpaqueRow(CPixel* out, const CPixel* colours, i32 count, i32 path)
{
    i32 x = 0;
#ifdef VELMORA_OVER_X86
    if (path >= kShadePathAVX512 && BestShadePath() >= kShadePathAVX512)
        x = OverOpaqueLanes512(out, colours, count);
    if (path >= kShadePathAVX2 && BestShadePath() >= kShadePathAVX2)
        x += OverOpaqueLanes(out + x, colours + x, count - x);
#else
    (void)path;
#endif
    for (; x < count; ++x)
        out[x] = gamma_blend::OverOpaqueGamma(out[x], colours[x], &gGammaTables);
}

#ifdef VELMORA_OVER_X86
const CLinearBytes& LinearBytes()
{
    static const CLinearBytes bytes = [] {
        CLinearBytes b {};
        for (i32 i = 0; i < 256; ++i) {
            b.low[i] = u8(gGammaTables.toLinear[i] & 0xFF);
            b.high[i] = u8(gGammaTables.toLinear[i] >> 8);
        }
        return b;
    }();
    return bytes;
}
#endif
