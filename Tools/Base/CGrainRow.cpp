#include "Tools/Base/CGrainRow.h"

#include "Vorlik/Imaging/Images/CImNav8.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define VELMORA_GRAIN_WIDE 1
#endif

bool CGrainRow::allowWide = true;

CGrainRow::CGrainRow(const CImNav8* paper, i32 grainDepth, i64 gy)
{
    i32 r = i32(gy >> 16);
    row = paper->Row8(r);
    next = paper->Row8(r + 1 < paper->height ? r + 1 : 0);
    fy = i32((gy >> 8) & 255);
    width = paper->width;
    strength = grainDepth;
}

#if VELMORA_GRAIN_WIDE
bool CGrainRow::WideAvailable()
{
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return available;
}

namespace {

// Eight grains from eight column positions. Each paper row is read as the
// four bytes from column k, of which the first two are k and k + 1; the
// caller makes sure every k lies at least four bytes inside the row, so no
// read leaves it and k + 1 needs no wrap. The arithmetic is the one-at-a-
// time form's, lane by lane, in 32 bits with arithmetic shifts.
[[gnu::target("avx2")]] void FillEight(const u8* row, const u8* next, __m256i fy, __m256i offset, __m256i strength,
    __m256i k, __m256i fx, i32* out)
{
    const __m256i low = _mm256_set1_epi32(255);
    __m256i r = _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), k, 1);
    __m256i n = _mm256_i32gather_epi32(reinterpret_cast<const int*>(next), k, 1);
    __m256i a = _mm256_and_si256(r, low);
    __m256i b = _mm256_and_si256(_mm256_srli_epi32(r, 8), low);
    __m256i c = _mm256_and_si256(n, low);
    __m256i d = _mm256_and_si256(_mm256_srli_epi32(n, 8), low);
    __m256i top = _mm256_add_epi32(a, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(b, a), fx), 8));
    __m256i bottom = _mm256_add_epi32(c, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(d, c), fx), 8));
    __m256i q = _mm256_add_epi32(top, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(bottom, top), fy), 8));
    q = _mm256_and_si256(q, low);
    __m256i g = _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(q, offset), strength), 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), g);
}

// How many leading positions of gx the wide form took.
[[gnu::target("avx2")]] i32 FillWide(
    const u8* row, const u8* next, i32 width, i32 fy, i32 strength, const i64* gx, i32* grains, i32 count)
{
    const __m256i vfy = _mm256_set1_epi32(fy);
    const __m256i offset = _mm256_set1_epi32(strength < 0 ? 255 : 0);
    const __m256i vstrength = _mm256_set1_epi32(strength);
    const __m256i low = _mm256_set1_epi32(255);
    // The last column whose four bytes lie within the row.
    const __m256i lastK = _mm256_set1_epi32(width - 4);
    i32 j = 0;
    for (; j + 8 <= count; j += 8) {
        // The positions are below the paper's width × 65536, which the
        // caller keeps within 31 bits: narrow them to 32-bit lanes.
        __m256i g0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(gx + j));
        __m256i g1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(gx + j + 4));
        __m256i packed = _mm256_permutevar8x32_epi32(
            _mm256_blend_epi32(g0, _mm256_slli_epi64(g1, 32), 0xAA), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
        __m256i k = _mm256_srli_epi32(packed, 16);
        if (!_mm256_testz_si256(_mm256_cmpgt_epi32(k, lastK), _mm256_cmpgt_epi32(k, lastK)))
            break;
        __m256i fx = _mm256_and_si256(_mm256_srli_epi32(packed, 8), low);
        FillEight(row, next, vfy, offset, vstrength, k, fx, grains + j);
    }
    return j;
}

}

void CGrainRow::Fill(const i64* gx, i32* grains, i32 count) const
{
    i32 j = 0;
    // A paper narrower than four columns, or wide enough that positions
    // need more than 31 bits, goes one cell at a time.
    if (allowWide && width >= 4 && width < 32768 && WideAvailable()) {
        while (j < count) {
            j += FillWide(row, next, width, fy, strength, gx + j, grains + j, count - j);
            if (j + 8 > count)
                break;
            // Eight cells near the row's end: one at a time, then wide again.
            for (i32 stop = j + 8; j < stop; ++j)
                grains[j] = At(gx[j]);
        }
    }
    for (; j < count; ++j)
        grains[j] = At(gx[j]);
}
#else
bool CGrainRow::WideAvailable() { return false; }

void CGrainRow::Fill(const i64* gx, i32* grains, i32 count) const
{
    for (i32 j = 0; j < count; ++j)
        grains[j] = At(gx[j]);
}
#endif
