#include "Tools/Base/CGrainRow.h"

#include <cstring>

#include "Tools/Base/DabPointMaths.h"
#include "Vorlik/Imaging/Images/CImNav8.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define VELMORA_GRAIN_WIDE 1
#endif

bool CGrainRow::allowWide = true;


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

// Columns k and k + 1 of a paper row for eight lanes, in the low two bytes
// of each. Each lane reads the four bytes from k − o, with o = max(0, k −
// (width − 4)), so no read leaves the row; column k is byte o, column k + 1
// byte o + 1, but for the last column (o = 3), whose next is column 0.
[[gnu::target("avx2")]] __m256i ColumnPairs(const u8* row, __m256i k, __m256i o, __m256i last)
{
    const __m256i low = _mm256_set1_epi32(255);
    __m256i word = _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), _mm256_sub_epi32(k, o), 1);
    __m256i shifted = _mm256_srlv_epi32(word, _mm256_slli_epi32(o, 3));
    __m256i a = _mm256_and_si256(shifted, low);
    __m256i b = _mm256_and_si256(_mm256_srli_epi32(shifted, 8), low);
    b = _mm256_blendv_epi8(b, _mm256_set1_epi32(row[0]), last);
    return _mm256_or_si256(a, _mm256_slli_epi32(b, 8));
}

// Eight grains at eight paper positions (16.16 in 32-bit lanes), the
// arithmetic the one-at-a-time form's, lane by lane, in 32 bits with
// arithmetic shifts.
// rowEnd and nextEnd: the rows' last sixteen columns followed by their
// first sixteen, for papers at least sixteen columns wide (else null).
[[gnu::target("avx2")]] __m256i GrainEight(const u8* row, const u8* next, const u8* rowEnd, const u8* nextEnd,
    i32 width, __m256i positions, __m256i fy, __m256i offset, __m256i strength)
{
    const __m256i low = _mm256_set1_epi32(255);
    __m256i k = _mm256_srli_epi32(positions, 16);
    __m256i fx = _mm256_and_si256(_mm256_srli_epi32(positions, 8), low);
    __m256i a, b, c, d;
    // Eight columns (and their next) within the sixteen from the first's
    // (steps of up to about two columns): the pairs come from one read of
    // each row, picked out byte by byte. A lane past the row's end, wrapped
    // to its start, counts on from the first column; near the end the read
    // is of the copied end and start, so it wraps as the columns do.
    const i32 k0 = _mm256_cvtsi256_si32(k);
    __m256i from = _mm256_sub_epi32(k, _mm256_set1_epi32(k0));
    from = _mm256_add_epi32(
        from, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), from), _mm256_set1_epi32(width)));
    const __m256i outside = _mm256_cmpgt_epi32(from, _mm256_set1_epi32(14));
    const bool nearEnd = k0 > width - 16;
    if ((!nearEnd || rowEnd) && _mm256_testz_si256(outside, outside)) {
        const u8* rowFrom = nearEnd ? rowEnd + (k0 - (width - 16)) : row + k0;
        const u8* nextFrom = nearEnd ? nextEnd + (k0 - (width - 16)) : next + k0;
        const __m256i pickK = _mm256_or_si256(from, _mm256_set1_epi32(-256));
        const __m256i pickK1 = _mm256_add_epi32(pickK, _mm256_set1_epi32(1));
        const __m256i r = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rowFrom)));
        const __m256i n = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(nextFrom)));
        a = _mm256_shuffle_epi8(r, pickK);
        b = _mm256_shuffle_epi8(r, pickK1);
        c = _mm256_shuffle_epi8(n, pickK);
        d = _mm256_shuffle_epi8(n, pickK1);
    } else {
        __m256i o = _mm256_max_epi32(_mm256_setzero_si256(), _mm256_sub_epi32(k, _mm256_set1_epi32(width - 4)));
        __m256i last = _mm256_cmpeq_epi32(k, _mm256_set1_epi32(width - 1));
        __m256i r = ColumnPairs(row, k, o, last);
        __m256i n = ColumnPairs(next, k, o, last);
        a = _mm256_and_si256(r, low);
        b = _mm256_srli_epi32(r, 8);
        c = _mm256_and_si256(n, low);
        d = _mm256_srli_epi32(n, 8);
    }
    // The three blends multiply a difference of two bytes (−255..255) by a
    // fraction (0..255): a 16-bit multiply-add gives the exact product, the
    // fraction's upper half being 0.
    __m256i top = _mm256_add_epi32(a, _mm256_srai_epi32(_mm256_madd_epi16(_mm256_sub_epi32(b, a), fx), 8));
    __m256i bottom = _mm256_add_epi32(c, _mm256_srai_epi32(_mm256_madd_epi16(_mm256_sub_epi32(d, c), fx), 8));
    __m256i q = _mm256_add_epi32(top, _mm256_srai_epi32(_mm256_madd_epi16(_mm256_sub_epi32(bottom, top), fy), 8));
    q = _mm256_and_si256(q, low);
    return _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(q, offset), strength), 8);
}

// The cells of `count` (a multiple of eight); leaves *gx at the position
// after them. Eight positions step on together by
// eight steps, brought back within the paper (below 2^30) by one
// subtraction: (g + 8 × step) mod W is (g + (8 × step mod W)) mod W, and
// both terms lie below W.
[[gnu::target("avx2")]] i32 FillWide(const u8* row, const u8* next, i32 width, i32 fy, i32 strength, i64* gx, i64 step,
    i64 paperWidth, i32* grains, i32 count)
{
    if (count == 0)
        return 0;
    const __m256i vfy = _mm256_set1_epi32(fy);
    const __m256i offset = _mm256_set1_epi32(strength < 0 ? 255 : 0);
    const __m256i vstrength = _mm256_set1_epi32(strength);
    const __m256i wrap = _mm256_set1_epi32(i32(paperWidth));
    const __m256i wrapLess = _mm256_set1_epi32(i32(paperWidth) - 1);
    const __m256i eight = _mm256_set1_epi32(i32(StepFixed(0, 8 * step, paperWidth)));
    // The first eight positions, put together in registers (written to
    // memory one by one and read back whole, the read would wait).
    const i64 s0 = *gx, s1 = StepFixed(s0, step, paperWidth), s2 = StepFixed(s1, step, paperWidth),
              s3 = StepFixed(s2, step, paperWidth), s4 = StepFixed(s3, step, paperWidth),
              s5 = StepFixed(s4, step, paperWidth), s6 = StepFixed(s5, step, paperWidth),
              s7 = StepFixed(s6, step, paperWidth);
    __m256i g = _mm256_setr_epi32(i32(s0), i32(s1), i32(s2), i32(s3), i32(s4), i32(s5), i32(s6), i32(s7));
    u8 rowEnd[32], nextEnd[32];
    const bool ends = width >= 16;
    if (ends) {
        std::memcpy(rowEnd, row + width - 16, 16);
        std::memcpy(rowEnd + 16, row, 16);
        std::memcpy(nextEnd, next + width - 16, 16);
        std::memcpy(nextEnd + 16, next, 16);
    }
    for (i32 j = 0; j < count; j += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(grains + j),
            GrainEight(row, next, ends ? rowEnd : nullptr, ends ? nextEnd : nullptr, width, g, vfy, offset, vstrength));
        g = _mm256_add_epi32(g, eight);
        g = _mm256_sub_epi32(g, _mm256_and_si256(_mm256_cmpgt_epi32(g, wrapLess), wrap));
    }
    *gx = StepFixed(*gx, i64(count) * step, paperWidth);
    return count;
}

}

void CGrainRow::Fill(i64 gx, i64 step, i64 paperWidth, i32* grains, i32 count, i32 room) const
{
    i32 j = 0;
    // Positions must fit 30 bits for the wide form's lanes. A last group
    // of fewer than eight goes wide too where there is room for eight.
    if (allowWide && width >= 4 && width < 16384 && WideAvailable()) {
        const i32 groups = ((count + 7) & ~7) <= room ? (count + 7) & ~7 : count & ~7;
        j = FillWide(row, next, width, fy, strength, &gx, step, paperWidth, grains, groups);
    }
    for (; j < count; ++j) {
        grains[j] = At(gx);
        gx = StepFixed(gx, step, paperWidth);
    }
}
#else
bool CGrainRow::WideAvailable() { return false; }

void CGrainRow::Fill(i64 gx, i64 step, i64 paperWidth, i32* grains, i32 count, i32) const
{
    for (i32 j = 0; j < count; ++j) {
        grains[j] = At(gx);
        gx = Wrap(gx + step, paperWidth);
    }
}
#endif
