#include "Document/Render/HeightRow.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Document/Render/ShadeTermsRow.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

#if defined(__x86_64__) && defined(__SSE2__)
#define VELMORA_HEIGHT_X86 1
#include <immintrin.h>
#include "Document/Render/Avx2Section.h"
#include "Document/Render/Avx512Section.h"
#endif

namespace {

void GrainScalar(const CGrainRow& g, i32* entries, i32 x0, i32 x1)
{
    i64 spanX = i64(g.paperWidth) << 16;
    i64 hpos = (i64(x0) * g.grainStep) % spanX;
    for (i32 x = x0; x <= x1; ++x) {
        i32 c0 = i32(hpos >> 16);
        i32 c1 = c0 + 1 == g.paperWidth ? 0 : c0 + 1;
        i32 fx = i32(hpos >> 8) & 255;
        i32 upper = g.top[c0] + (((g.top[c1] - g.top[c0]) * fx) >> 8);
        i32 lower = g.bottom[c0] + (((g.bottom[c1] - g.bottom[c0]) * fx) >> 8);
        i32 t = (upper + (((lower - upper) * g.fy) >> 8)) & 255;
        if (g.depth < 0)
            t -= 255;
        i64 e = entries[x];
        entries[x] = i32(e + (((i64(g.depth) * t - e + 1) * g.weight) >> 8));
        hpos += g.grainStep;
        while (hpos >= spanX)
            hpos -= spanX;
    }
}

i32 KeepScalar(i32 entry, i64 keep)
{
    return i32((keep * entry) >> 8);
}

void CellHeightScalar(const CPaintCell* cells, i32 count, i32* heights, i32 pa, u32 op, i32 keep)
{
    for (i32 i = 0; i < count; ++i) {
        const CPaintCell& c = cells[i];
        i32 factor = pa + i32((PixelAlpha(c.colour) * op * u32(keep)) >> 16);
        i32 raised = i32(c.thickness) * factor;
        i32 below = keep == 256 ? heights[i] : KeepScalar(heights[i], keep);
        heights[i] = std::max(raised, below);
    }
}

#ifdef VELMORA_HEIGHT_X86

// The ranges in which the grain lanes' 32-bit products equal the 64-bit
// ones: positions below 2^31 after sixteen steps, |depth × t| below 2^20
// and, checked per group, entries whose distance to it stays below 2^22.
bool GrainLanesFit(const CGrainRow& g)
{
    return g.paperWidth >= 1 && g.paperWidth <= (1 << 14) && g.grainStep >= 0 && g.grainStep <= (1 << 26)
        && g.depth >= -4096 && g.depth <= 4096 && g.weight >= 0 && g.weight <= 255 && g.fy >= 0 && g.fy <= 255;
}

// Where the height lanes are exact: thicknesses times factors below 2^25,
// and so heights too.
bool HeightLanesFit(i32 pa, u32 op, i32 keep)
{
    return pa >= 0 && pa <= 255 && op <= 256 && keep == 256 - pa;
}

// The eight-lane forms: the arithmetic of the sixteen-lane ones below, with
// gathers and byte shuffles where those permute bytes across a register.

// All ones in the first n of eight lanes.
VELMORA_AVX2 inline __m256i FirstLanes8(i32 n)
{
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

VELMORA_AVX2 inline __m256i Lerp8x8(__m256i a, __m256i b, __m256i f)
{
    return _mm256_add_epi32(a, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(b, a), f), 8));
}

// Eight columns at a time where the paper columns of the group and the
// three after its last lie inside the row, without wrapping past its end:
// the four bytes gathered at a lane's column hold it and the next. Other
// groups (those at the row's end, and any with entries far from 0) go
// through the scalar form.
VELMORA_AVX2 void GrainLanes8(const CGrainRow& g, i32* entries, i32 x0, i32 x1)
{
    const i32 spanX = g.paperWidth << 16, step = i32(g.grainStep);
    const __m256i laneSteps
        = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(step));
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i fy = _mm256_set1_epi32(g.fy), depth = _mm256_set1_epi32(g.depth);
    const __m256i weight = _mm256_set1_epi32(g.weight), one = _mm256_set1_epi32(1);
    const __m256i dig = _mm256_set1_epi32(g.depth < 0 ? 255 : 0);
    const int* top = reinterpret_cast<const int*>(g.top);
    const int* bottom = reinterpret_cast<const int*>(g.bottom);
    i32 hpos = i32((i64(x0) * g.grainStep) % spanX);
    i32 x = x0;
    while (x <= x1) {
        i32 n = std::min(8, x1 - x + 1);
        __m256i live = FirstLanes8(n);
        i32 lastColumn = i32((i64(hpos) + i64(n - 1) * step) >> 16);
        __m256i e = _mm256_maskload_epi32(entries + x, live);
        // Entries far from 0 (left by a layer whose grain took the scalar
        // form) could take the products past 32 bits; the magnitudes are
        // unsigned, that of -2^31 being 2^31.
        bool entriesNear = _mm256_testz_si256(_mm256_srli_epi32(_mm256_abs_epi32(e), 21), live);
        if (lastColumn + 3 < g.paperWidth && entriesNear) {
            __m256i p = _mm256_add_epi32(_mm256_set1_epi32(hpos), laneSteps);
            __m256i at = _mm256_srli_epi32(p, 16);
            __m256i fx = _mm256_and_si256(_mm256_srli_epi32(p, 8), byteMask);
            __m256i t4 = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), top, at, live, 1);
            __m256i b4 = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), bottom, at, live, 1);
            __m256i upper = Lerp8x8(
                _mm256_and_si256(t4, byteMask), _mm256_and_si256(_mm256_srli_epi32(t4, 8), byteMask), fx);
            __m256i lower = Lerp8x8(
                _mm256_and_si256(b4, byteMask), _mm256_and_si256(_mm256_srli_epi32(b4, 8), byteMask), fx);
            __m256i t = _mm256_sub_epi32(_mm256_and_si256(Lerp8x8(upper, lower, fy), byteMask), dig);
            __m256i pull = _mm256_mullo_epi32(
                _mm256_add_epi32(_mm256_sub_epi32(_mm256_mullo_epi32(depth, t), e), one), weight);
            _mm256_maskstore_epi32(entries + x, live, _mm256_add_epi32(e, _mm256_srai_epi32(pull, 8)));
        } else {
            GrainScalar(g, entries, x, x + n - 1);
        }
        hpos = i32((i64(hpos) + i64(n) * step) % spanX);
        x += n;
    }
}

// KeepLanes below on eight lanes.
VELMORA_AVX2 inline __m256i KeepLanes8(__m256i h, __m256i keep)
{
    __m256i high = _mm256_mullo_epi32(keep, _mm256_srai_epi32(h, 8));
    __m256i low = _mm256_srai_epi32(_mm256_mullo_epi32(keep, _mm256_and_si256(h, _mm256_set1_epi32(0xFF))), 8);
    return _mm256_add_epi32(high, low);
}

// AlphaThickness below for eight whole cells: the sixteen bytes from cells
// 0, 2, 4 and 6 each hold that cell and the next, whose alpha and thickness
// bytes a shuffle puts into their lanes (cells 0 to 3 in the low half, 4 to
// 7 in the high).
VELMORA_AVX2 inline __m256i AlphaThickness8(const u8* bytes)
{
    auto load = [](const u8* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    __m256i even = _mm256_inserti128_si256(_mm256_castsi128_si256(load(bytes)), load(bytes + 40), 1);
    __m256i odd = _mm256_inserti128_si256(_mm256_castsi128_si256(load(bytes + 20)), load(bytes + 60), 1);
    const __m256i evenPick = _mm256_setr_epi8(3, 4, 5, -1, 13, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3, 4, 5,
        -1, 13, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i oddPick = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 3, 4, 5, -1, 13, 14, 15, -1, -1, -1, -1,
        -1, -1, -1, -1, -1, 3, 4, 5, -1, 13, 14, 15, -1);
    return _mm256_or_si256(_mm256_shuffle_epi8(even, evenPick), _mm256_shuffle_epi8(odd, oddPick));
}

VELMORA_AVX2 void CellHeightLanes8(const CPaintCell* cells, i32 count, i32* heights, i32 pa, u32 op, i32 keep)
{
    static_assert(sizeof(CPaintCell) == 10 && offsetof(CPaintCell, thickness) == 4);
    const __m256i paLanes = _mm256_set1_epi32(pa), scale = _mm256_set1_epi32(i32(op * u32(keep)));
    const __m256i keepLanes = _mm256_set1_epi32(keep), byteMask = _mm256_set1_epi32(0xFF);
    for (i32 x = 0; x < count; x += 8) {
        i32 n = std::min(8, count - x);
        const u8* bytes = reinterpret_cast<const u8*>(cells + x);
        // A short last group is read from a copy, never past the cells.
        u8 rest[8 * sizeof(CPaintCell)];
        if (n < 8) {
            memcpy(rest, bytes, size_t(n) * sizeof(CPaintCell));
            memset(rest + n * i32(sizeof(CPaintCell)), 0, size_t(8 - n) * sizeof(CPaintCell));
            bytes = rest;
        }
        __m256i live = FirstLanes8(n);
        __m256i v = AlphaThickness8(bytes);
        __m256i alpha = _mm256_and_si256(v, byteMask);
        __m256i thickness = _mm256_srli_epi32(v, 8);
        __m256i factor = _mm256_add_epi32(paLanes, _mm256_srli_epi32(_mm256_mullo_epi32(alpha, scale), 16));
        __m256i raised = _mm256_mullo_epi32(thickness, factor);
        __m256i below = _mm256_maskload_epi32(heights + x, live);
        if (keep != 256)
            below = KeepLanes8(below, keepLanes);
        _mm256_maskstore_epi32(heights + x, live, _mm256_max_epi32(raised, below));
    }
}

VELMORA_AVX2 void KeepLanesRow8(i32* heights, i32 count, i32 keep)
{
    const __m256i keepLanes = _mm256_set1_epi32(keep);
    i32 x = 0;
    for (; x + 8 <= count; x += 8) {
        __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(heights + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(heights + x), KeepLanes8(h, keepLanes));
    }
    if (x < count) {
        __m256i live = FirstLanes8(count - x);
        __m256i h = _mm256_maskload_epi32(heights + x, live);
        _mm256_maskstore_epi32(heights + x, live, KeepLanes8(h, keepLanes));
    }
}

VELMORA_AVX512_ROWS_BEGIN

// A byte of a row for each lane, from the 64 bytes at its start that a
// register holds.
VELMORA_AVX512 inline __m512i RowBytes(__m512i window, __m512i offsets)
{
    return _mm512_and_si512(_mm512_permutexvar_epi8(offsets, window), _mm512_set1_epi32(0xFF));
}

VELMORA_AVX512 inline __m512i Lerp8(__m512i a, __m512i b, __m512i f)
{
    return _mm512_add_epi32(a, _mm512_srai_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(b, a), f), 8));
}

// The 64 bytes of a paper row from column first on, going on from the
// row's start past its end.
VELMORA_AVX512 inline __m512i WrappedWindow(const u8* row, i32 width, i32 first)
{
    i32 left = width - first;
    auto mask = [](i32 n) { return n >= 64 ? ~__mmask64(0) : (__mmask64(1) << n) - 1; };
    __m512i window = _mm512_maskz_loadu_epi8(mask(left), row + first);
    if (left >= 64)
        return window;
    const __m512i bytes = _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45,
        44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17,
        16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    __m512i start = _mm512_maskz_loadu_epi8(mask(width), row);
    __m512i from = _mm512_sub_epi8(bytes, _mm512_set1_epi8(char(left)));
    return _mm512_mask_permutexvar_epi8(window, ~mask(left), from, start);
}

// For each width below 64, the columns j mod width for j from 0 to 127:
// from any first column, the 64 that a paper row of that width reads on.
struct CWrappedColumns {
    u8 columns[64][128];
};

const CWrappedColumns& WrappedColumns()
{
    static const CWrappedColumns table = [] {
        CWrappedColumns t {};
        for (i32 width = 1; width < 64; ++width)
            for (i32 j = 0; j < 128; ++j)
                t.columns[width][j] = u8(j % width);
        return t;
    }();
    return table;
}

// A paper row narrower than a register, held whole, read through indices
// that wrap past its end as often as 64 bytes take.
struct CNarrowPaperRows {
    // Holds nothing (all zero) for a paper as wide as a register or wider.
    VELMORA_AVX512 explicit CNarrowPaperRows(const CGrainRow& g)
    {
        top = bottom = _mm512_setzero_si512();
        wrapped = nullptr;
        if (g.paperWidth >= 64)
            return;
        const __mmask64 row = (__mmask64(1) << g.paperWidth) - 1;
        top = _mm512_maskz_loadu_epi8(row, g.top);
        bottom = _mm512_maskz_loadu_epi8(row, g.bottom);
        wrapped = WrappedColumns().columns[g.paperWidth];
    }
    // The 64 bytes of each row from column first (below the width) on.
    VELMORA_AVX512 void Windows(i32 first, __m512i* topWindow, __m512i* bottomWindow) const
    {
        __m512i at = _mm512_loadu_si512(wrapped + first);
        *topWindow = _mm512_permutexvar_epi8(at, top);
        *bottomWindow = _mm512_permutexvar_epi8(at, bottom);
    }

    __m512i top, bottom;
    const u8* wrapped;
};

// Sixteen columns at a time where their paper columns, and the one after
// the last, lie within 64 bytes of the row read on from the first column,
// wrapping past the row's end at most once (any number of times for a
// paper narrower than 64 columns, held whole); other groups go through the
// scalar form.
VELMORA_AVX512 void GrainLanes(const CGrainRow& g, i32* entries, i32 x0, i32 x1)
{
    const i32 spanX = g.paperWidth << 16, step = i32(g.grainStep);
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i laneSteps = _mm512_mullo_epi32(lanes, _mm512_set1_epi32(step));
    const __m512i byteMask = _mm512_set1_epi32(0xFF);
    const __m512i fy = _mm512_set1_epi32(g.fy), depth = _mm512_set1_epi32(g.depth);
    const __m512i weight = _mm512_set1_epi32(g.weight), one = _mm512_set1_epi32(1);
    const __m512i near = _mm512_set1_epi32(1 << 21);
    const __m512i dig = _mm512_set1_epi32(g.depth < 0 ? 255 : 0);
    const bool narrow = g.paperWidth < 64;
    const CNarrowPaperRows narrowRows(g);
    i32 hpos = i32((i64(x0) * g.grainStep) % spanX);
    i32 x = x0;
    while (x <= x1) {
        i32 n = std::min(16, x1 - x + 1);
        __mmask16 live = __mmask16((1u << n) - 1);
        // Positions counted on past the row's end: the window wraps instead.
        __m512i p = _mm512_add_epi32(_mm512_set1_epi32(hpos), laneSteps);
        i32 first = hpos >> 16;
        i32 reach = i32((i64(hpos) + i64(n - 1) * step) >> 16) + 1 - first;
        __m512i e = _mm512_maskz_loadu_epi32(live, entries + x);
        // Entries far from 0 (left by a layer whose grain took the
        // scalar form) could take the products past 32 bits.
        bool entriesNear = _mm512_mask_cmpge_epu32_mask(live, _mm512_abs_epi32(e), near) == 0;
        if (reach < 64 && (narrow || reach <= g.paperWidth) && entriesNear) {
            __m512i top, bottom;
            if (narrow) {
                narrowRows.Windows(first, &top, &bottom);
            } else {
                top = WrappedWindow(g.top, g.paperWidth, first);
                bottom = WrappedWindow(g.bottom, g.paperWidth, first);
            }
            __m512i at = _mm512_sub_epi32(_mm512_srli_epi32(p, 16), _mm512_set1_epi32(first));
            __m512i next = _mm512_add_epi32(at, one);
            __m512i fx = _mm512_and_si512(_mm512_srli_epi32(p, 8), byteMask);
            __m512i upper = Lerp8(RowBytes(top, at), RowBytes(top, next), fx);
            __m512i lower = Lerp8(RowBytes(bottom, at), RowBytes(bottom, next), fx);
            __m512i t = _mm512_sub_epi32(_mm512_and_si512(Lerp8(upper, lower, fy), byteMask), dig);
            __m512i pull = _mm512_mullo_epi32(_mm512_add_epi32(_mm512_sub_epi32(_mm512_mullo_epi32(depth, t), e), one),
                weight);
            _mm512_mask_storeu_epi32(entries + x, live, _mm512_add_epi32(e, _mm512_srai_epi32(pull, 8)));
        } else {
            GrainScalar(g, entries, x, x + n - 1);
        }
        hpos = i32((i64(hpos) + i64(n) * step) % spanX);
        x += n;
    }
}

// floor(keep × h / 256) for keep 0..256 and h below 2^25 in magnitude, as
// keep × (h >> 8) + (keep × (h & 255)) >> 8: the first term is a whole
// multiple of 256, so the floor is the 64-bit one.
VELMORA_AVX512 inline __m512i KeepLanes(__m512i h, __m512i keep)
{
    __m512i high = _mm512_mullo_epi32(keep, _mm512_srai_epi32(h, 8));
    __m512i low = _mm512_srai_epi32(_mm512_mullo_epi32(keep, _mm512_and_si512(h, _mm512_set1_epi32(0xFF))), 8);
    return _mm512_add_epi32(high, low);
}

// The alpha byte and the thickness of sixteen packed cells (count of them
// present), one cell a lane: the alpha in the low byte, the thickness above.
VELMORA_AVX512 inline __m512i AlphaThickness(const CPaintCell* cells, i32 count)
{
    static_assert(sizeof(CPaintCell) == 10 && offsetof(CPaintCell, thickness) == 4);
    const u8* bytes = reinterpret_cast<const u8*>(cells);
    i32 total = count * 10;
    auto mask = [](i32 n) { return n >= 64 ? ~__mmask64(0) : n <= 0 ? __mmask64(0) : (__mmask64(1) << n) - 1; };
    __m512i r0 = _mm512_maskz_loadu_epi8(mask(total), bytes);
    __m512i r1 = _mm512_maskz_loadu_epi8(mask(total - 64), bytes + 64);
    __m512i r2 = _mm512_maskz_loadu_epi8(mask(total - 128), bytes + 128);
    // Lanes 0..7 from the first 128 bytes, lanes 8..15 from the 128 from 64.
    alignas(64) static const u8 firstHalf[64] = { 3, 4, 5, 0, 13, 14, 15, 0, 23, 24, 25, 0, 33, 34, 35, 0, 43, 44, 45,
        0, 53, 54, 55, 0, 63, 64, 65, 0, 73, 74, 75, 0 };
    alignas(64) static const u8 secondHalf[64] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 19, 20, 21, 0, 29, 30, 31, 0, 39, 40, 41, 0, 49, 50, 51, 0, 59, 60, 61, 0, 69, 70,
        71, 0, 79, 80, 81, 0, 89, 90, 91, 0 };
    __m512i low = _mm512_permutex2var_epi8(r0, _mm512_load_si512(firstHalf), r1);
    __m512i high = _mm512_permutex2var_epi8(r1, _mm512_load_si512(secondHalf), r2);
    return _mm512_and_si512(_mm512_mask_blend_epi32(0xFF00, low, high), _mm512_set1_epi32(0x00FFFFFF));
}

VELMORA_AVX512 void CellHeightLanes(const CPaintCell* cells, i32 count, i32* heights, i32 pa, u32 op, i32 keep)
{
    const __m512i paLanes = _mm512_set1_epi32(pa), scale = _mm512_set1_epi32(i32(op * u32(keep)));
    const __m512i keepLanes = _mm512_set1_epi32(keep);
    for (i32 x = 0; x < count; x += 16) {
        i32 n = std::min(16, count - x);
        __mmask16 live = __mmask16((1u << n) - 1);
        __m512i v = AlphaThickness(cells + x, n);
        __m512i alpha = _mm512_and_si512(v, _mm512_set1_epi32(0xFF));
        __m512i thickness = _mm512_srli_epi32(v, 8);
        __m512i factor = _mm512_add_epi32(paLanes, _mm512_srli_epi32(_mm512_mullo_epi32(alpha, scale), 16));
        __m512i raised = _mm512_mullo_epi32(thickness, factor);
        __m512i below = _mm512_maskz_loadu_epi32(live, heights + x);
        if (keep != 256)
            below = KeepLanes(below, keepLanes);
        _mm512_mask_storeu_epi32(heights + x, live, _mm512_max_epi32(raised, below));
    }
}

VELMORA_AVX512 void KeepLanesRow(i32* heights, i32 count, i32 keep)
{
    const __m512i keepLanes = _mm512_set1_epi32(keep);
    for (i32 x = 0; x < count; x += 16) {
        __mmask16 live = __mmask16((1u << std::min(16, count - x)) - 1);
        __m512i h = _mm512_maskz_loadu_epi32(live, heights + x);
        _mm512_mask_storeu_epi32(heights + x, live, KeepLanes(h, keepLanes));
    }
}

VELMORA_AVX512_ROWS_END

// The lanes a row takes on the path: sixteen, eight, or none (the scalar
// form).
i32 LaneCount(i32 path)
{
    i32 most = std::min(path, BestShadePath());
    return most >= kShadePathAVX512 ? 16 : most >= kShadePathAVX2 ? 8 : 0;
}

#endif

}

void GrainRow(const CGrainRow& grain, i32* entries, i32 x0, i32 x1, i32 path)
{
    if (x0 > x1)
        return;
#ifdef VELMORA_HEIGHT_X86
    i32 lanes = GrainLanesFit(grain) ? LaneCount(path) : 0;
    if (lanes == 16) {
        GrainLanes(grain, entries, x0, x1);
        return;
    }
    if (lanes == 8) {
        GrainLanes8(grain, entries, x0, x1);
        return;
    }
#else
    (void)path;
#endif
    GrainScalar(grain, entries, x0, x1);
}

void CellHeightRow(const CPaintCell* cells, i32 count, i32* heights, i32 pa, u32 op, i32 keep, i32 path)
{
#ifdef VELMORA_HEIGHT_X86
    i32 lanes = HeightLanesFit(pa, op, keep) ? LaneCount(path) : 0;
    if (lanes == 16) {
        CellHeightLanes(cells, count, heights, pa, op, keep);
        return;
    }
    if (lanes == 8) {
        CellHeightLanes8(cells, count, heights, pa, op, keep);
        return;
    }
#else
    (void)path;
#endif
    CellHeightScalar(cells, count, heights, pa, op, keep);
}

void KeepHeightRow(i32* heights, i32 count, i32 keep, i32 path)
{
    if (keep == 256)
        return;
#ifdef VELMORA_HEIGHT_X86
    i32 lanes = keep >= 0 && keep <= 256 ? LaneCount(path) : 0;
    if (lanes == 16) {
        KeepLanesRow(heights, count, keep);
        return;
    }
    if (lanes == 8) {
        KeepLanesRow8(heights, count, keep);
        return;
    }
#else
    (void)path;
#endif
    for (i32 i = 0; i < count; ++i)
        heights[i] = KeepScalar(heights[i], keep);
}
