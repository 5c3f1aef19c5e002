/*
 * Presents 32-bit pixels to the shared run coder. PixelRows wraps a navigator and tells the coder
 * which pixels pair, where a repeat ends and how to copy a literal. The methods that take an image
 * lock it through a navigator of their own for the length of the call; those that take a navigator
 * depend on the lock it already holds.
 */
#include "Vorlik/Imaging/Images/CRLE.h"

#include <climits>
#include <cstring>

#include <emmintrin.h>

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"

namespace {

// A 32-bit navigator's rows as the run coder reads them.
struct PixelRows {
    // A header keeps its count in the low 31 bits, so a repeat never has to be split.
    static constexpr i32 kLongestRun = INT32_MAX;

    const CImNav* nav;
    i32 width;
    i32 height;

    const CPixel* Row(i32 y) const { return nav->Row32(y); }

    // Transparent pixels pair whatever their colour; visible ones only when
    // all 32 bits agree.
    static bool Pairs(const CPixel* row, i32 a, i32 b)
    {
        if (PixelAlpha(row[a]) == 0)
            return PixelAlpha(row[b]) == 0;
        // A visible pixel cannot pair with a transparent one, as alpha is among the bits compared.
        return row[a] == row[b];
    }

    // The first pixel in [from, limit) that does not pair with pixel
    // first, four pixels at a time.
    static i32 RepeatEnd(const CPixel* row, i32 first, i32 from, i32 limit)
    {
        // The mask lets one comparison serve both cases: after a transparent first pixel only
        // alpha is kept and matched with 0, otherwise all 32 bits are matched with the pixel.
        const bool clear = PixelAlpha(row[first]) == 0;
        const __m128i mask = _mm_set1_epi32(clear ? i32(kPixelAlphaMask) : -1);
        const __m128i value = _mm_set1_epi32(clear ? 0 : i32(row[first]));
        i32 x = from;
        for (; x + 4 <= limit; x += 4) {
            const __m128i four = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), mask);
            const i32 same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, value)));
            // Each pixel gives one bit, lowest first. If same is 1011 in binary, the lowest clear
            // bit is bit 2 and the run ends at x + 2.
            if (same != 0xF)
                return x + __builtin_ctz(u32(~same));
        }
        // At most three pixels are left for this loop, too few for a four-pixel load that stays
        // within the limit.
        while (x < limit && Pairs(row, first, x))
            ++x;
        return x;
    }

    static CPixel At(const CPixel* row, i32 i) { return row[i]; }

    static void Copy(CPixel* out, const CPixel* row, i32 from, i32 length)
    {
        memcpy(out, row + from, size_t(length) * sizeof(CPixel));
    }
};

PixelRows RowsOf(const CImNav& nav)
{
    return { &nav, nav.width, nav.height };
}

}

CRLE::CRLE() = default;

CRLE::~CRLE() = default;

i32 CRLE::EstimateNav(const CImNav& nav)
{
    return i32(EstimateRows(RowsOf(nav)));
}

i32 CRLE::Estimate(const CImage& image)
{
    // The navigator takes a mutable image, hence the cast; the rows are only read through const
    // pointers.
    CImNav nav(const_cast<CImage*>(&image));
    // Without a lock the answer is the plain element count, 200 for 10 × 20, which promises no
    // saving.
    if (!nav.locked)
        return i32(i64(image.width) * image.height);
    return EstimateNav(nav);
}

eResult CRLE::EncodeRuns(const CImNav& nav)
{
    if (!nav.locked)
        return eBadParameter;
    return WriteRuns(RowsOf(nav));
}

eResult CRLE::EncodeNav(const CImNav& nav)
{
    return EncodeRows(RowsOf(nav), nav.locked);
}

eResult CRLE::Encode(const CImage& image, i64 knownEstimate)
{
    CImNav nav(const_cast<CImage*>(&image));
    if (!nav.locked)
        return eOutOfMemory;
    return EncodeRows(RowsOf(nav), nav.locked, knownEstimate);
}
