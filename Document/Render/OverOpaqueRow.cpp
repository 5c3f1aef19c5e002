#include "Document/Render/OverOpaqueRow.h"

#include <cstddef>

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

// toLinear split into its low and high bytes, each a 256-byte table that
// four registers hold.
struct CLinearBytes {
    alignas(64) u8 low[256];
    alignas(64) u8 high[256];
};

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

// GCC 12's AVX-512 shifts start from an undefined register it then warns
// about; every lane of their results is written.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#define VELMORA_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,avx2")))

// Every byte of v looked up in a 256-byte table held in four registers.
VELMORA_AVX512 inline __m512i ByteLookup(const __m512i* table, __m512i v)
{
    __m512i lower = _mm512_permutex2var_epi8(table[0], v, table[1]);
    __m512i upper = _mm512_permutex2var_epi8(table[2], v, table[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), lower, upper);
}

// OverOpaqueLanes sixteen pixels at a time, all of them, the linear light of both colours
// taken from the split toLinear tables in registers; only fromLinear, too
// large for them, is gathered.
VELMORA_AVX512 i32 OverOpaqueLanes512(CPixel* out, const CPixel* colours, i32 count)
{
    const CLinearBytes& bytes = LinearBytes();
    __m512i low[4], high[4];
    for (i32 i = 0; i < 4; ++i) {
        low[i] = _mm512_load_si512(bytes.low + 64 * i);
        high[i] = _mm512_load_si512(bytes.high + 64 * i);
    }
    const int* tables = reinterpret_cast<const int*>(&gGammaTables);
    const __m512i bytesFrom = _mm512_set1_epi32(i32(offsetof(GammaTables, fromLinear)) - 3);
    const __m512i byteMask = _mm512_set1_epi32(0xFF), highMask = _mm512_set1_epi32(0xFF00);
    const __m512i opaque = _mm512_set1_epi32(i32(kPixelAlphaMask));
    // A short last group is masked: its missing lanes are clear colours
    // over 0 and are not stored.
    i32 x = 0;
    for (; x < count; x += 16) {
        __mmask16 live = count - x >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (count - x)) - 1);
        __m512i d = _mm512_maskz_loadu_epi32(live, out + x);
        __m512i s = _mm512_maskz_loadu_epi32(live, colours + x);
        __m512i a = _mm512_srli_epi32(s, 24);
        __mmask16 clear = _mm512_cmpeq_epi32_mask(a, _mm512_setzero_si512());
        __mmask16 full = _mm512_cmpeq_epi32_mask(a, byteMask);
        if (u32(clear | full) == 0xFFFF) {
            _mm512_mask_storeu_epi32(out + x, live, _mm512_mask_blend_epi32(clear, s, d));
            continue;
        }
        __m512i dLow = ByteLookup(low, d), dHigh = ByteLookup(high, d);
        __m512i sLow = ByteLookup(low, s), sHigh = ByteLookup(high, s);
        __m512i alpha = _mm512_mullo_epi32(a, _mm512_set1_epi32(257));
        __m512i mixed = opaque;
        for (i32 shift = 0; shift < 24; shift += 8) {
            // The channel's linear value: its low byte from one table, its
            // high byte from the other.
            __m512i ld = _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(dLow, u32(shift)), byteMask),
                _mm512_and_si512(shift == 0 ? _mm512_slli_epi32(dHigh, 8) : _mm512_srli_epi32(dHigh, u32(shift - 8)),
                    highMask));
            __m512i ls = _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(sLow, u32(shift)), byteMask),
                _mm512_and_si512(shift == 0 ? _mm512_slli_epi32(sHigh, 8) : _mm512_srli_epi32(sHigh, u32(shift - 8)),
                    highMask));
            __m512i l = _mm512_add_epi32(ld, _mm512_srai_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(ls, ld), alpha), 16));
            __m512i v = _mm512_srli_epi32(_mm512_i32gather_epi32(_mm512_add_epi32(l, bytesFrom), tables, 1), 24);
            mixed = _mm512_or_si512(mixed, _mm512_slli_epi32(v, u32(shift)));
        }
        __m512i result = _mm512_mask_blend_epi32(full, mixed, s);
        _mm512_mask_storeu_epi32(out + x, live, _mm512_mask_blend_epi32(clear, result, d));
    }
    return count;
}

#pragma GCC diagnostic pop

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
