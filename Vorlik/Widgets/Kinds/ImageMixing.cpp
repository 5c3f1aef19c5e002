#include "Vorlik/Widgets/Kinds/ImageMixing.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

u8 Low8(i64 value)
{
    return u8(value & 0xFF);
}

// 16777216 / (alpha + 1) for every alpha: the division of the formula.
constexpr std::array<i64, 256> MakeInverses()
{
    std::array<i64, 256> inverses {};
    for (i64 alpha = 0; alpha < 256; ++alpha)
        inverses[size_t(alpha)] = 16777216 / (alpha + 1);
    return inverses;
}

constexpr std::array<i64, 256> kInverses = MakeInverses();

// Both opaque: the alpha stays 255, the weights are 256 / 256 and the
// division by 256 / 65536 undoes itself, so the channels mix straight; the
// result lies between the two, so nothing wraps.
CPixel MixOpaque(CPixel pa, CPixel pb, i32 w)
{
    CPixel out = 0xFF000000u;
    for (int shift : { 16, 8, 0 }) {
        i32 ca = i32((pa >> shift) & 0xFF);
        i32 cb = i32((pb >> shift) & 0xFF);
        out |= CPixel(ca + (((cb - ca) * w) >> 16)) << shift;
    }
    return out;
}

CPixel MixWithTable(CPixel pa, CPixel pb, i64 w)
{
    i64 aa = PixelAlpha(pa);
    i64 ab = PixelAlpha(pb);
    if (aa == 0)
        return PixelWithAlpha(pb, u32((w * ab) >> 16) & 0xFF);
    if (ab == 0)
        return PixelWithAlpha(pa, u32((aa * (65536 - w)) >> 16) & 0xFF);
    i64 alpha = Low8(aa + (((ab - aa) * w) >> 16));
    i64 inverse = kInverses[size_t(alpha)];
    CPixel out = CPixel(u32(alpha) << 24);
    for (int shift : { 16, 8, 0 }) {
        i64 ca = ((i64(pa >> shift) & 0xFF) * (aa + 1)) >> 8;
        i64 cb = ((i64(pb >> shift) & 0xFF) * (ab + 1)) >> 8;
        i64 m = Low8(ca + (((cb - ca) * w) >> 16));
        out |= CPixel(u32(Low8((m * inverse) >> 16)) << shift);
    }
    return out;
}

}

CPixel MixPixels(CPixel pa, CPixel pb, i64 w)
{
    i64 aa = PixelAlpha(pa);
    i64 ab = PixelAlpha(pb);
    if (aa == 0)
        return PixelWithAlpha(pb, u32((w * ab) >> 16) & 0xFF);
    if (ab == 0)
        return PixelWithAlpha(pa, u32((aa * (65536 - w)) >> 16) & 0xFF);
    i64 alpha = Low8(aa + (((ab - aa) * w) >> 16));
    i64 inverse = 16777216 / (alpha + 1);
    CPixel out = CPixel(u32(alpha) << 24);
    for (int shift : { 16, 8, 0 }) {
        i64 ca = ((i64(pa >> shift) & 0xFF) * (aa + 1)) >> 8;
        i64 cb = ((i64(pb >> shift) & 0xFF) * (ab + 1)) >> 8;
        i64 m = Low8(ca + (((cb - ca) * w) >> 16));
        out |= CPixel(u32(Low8((m * inverse) >> 16)) << shift);
    }
    return out;
}

namespace {

void MixPixelsOneByOne(CPixel* out, const CPixel* a, const CPixel* b, i32 count, i64 w)
{
    const i32 weight = i32(w);
    for (i32 x = 0; x < count; ++x) {
        CPixel pa = a[x];
        CPixel pb = b[x];
        out[x] = (pa & pb) >= 0xFF000000u ? MixOpaque(pa, pb, weight) : MixWithTable(pa, pb, w);
    }
}

#if defined(__SSE2__)

// ca + floor((cb - ca) w / 65536) in 16-bit lanes. mulhi multiplies signed
// lanes, so a weight of 32768 or more stands for w - 65536, and the missing
// (cb - ca) × 65536 comes back as one more difference.
__m128i MixLanes(__m128i ca, __m128i cb, __m128i weight, bool high)
{
    __m128i difference = _mm_sub_epi16(cb, ca);
    __m128i part = _mm_mulhi_epi16(difference, weight);
    if (high)
        part = _mm_add_epi16(part, difference);
    return _mm_add_epi16(ca, part);
}

// Four pairs at once when all of them are opaque; false, touching nothing,
// otherwise.
bool MixFourOpaque(CPixel* out, const CPixel* a, const CPixel* b, __m128i weight, bool high)
{
    const __m128i alpha = _mm_set1_epi32(i32(0xFF000000u));
    __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    __m128i both = _mm_and_si128(_mm_and_si128(pa, pb), alpha);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(both, alpha)) != 0xFFFF)
        return false;
    const __m128i zero = _mm_setzero_si128();
    __m128i low = MixLanes(_mm_unpacklo_epi8(pa, zero), _mm_unpacklo_epi8(pb, zero), weight, high);
    __m128i highHalf = MixLanes(_mm_unpackhi_epi8(pa, zero), _mm_unpackhi_epi8(pb, zero), weight, high);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, highHalf));
    return true;
}

#endif

}

void MixPixelRow(CPixel* out, const CPixel* a, const CPixel* b, i32 count, i64 w)
{
    i32 x = 0;
#if defined(__SSE2__)
    const __m128i weight = _mm_set1_epi16(i16(u16(w & 0xFFFF)));
    const bool high = w >= 32768;
    for (; x + 4 <= count; x += 4) {
        if (!MixFourOpaque(out + x, a + x, b + x, weight, high))
            MixPixelsOneByOne(out + x, a + x, b + x, 4, w);
    }
#endif
    MixPixelsOneByOne(out + x, a + x, b + x, count - x, w);
}
