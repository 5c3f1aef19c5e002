/*
 * Lights a row of pixels in place: each colour channel is scaled by the pixel's weight, raised by
 * its specular term, and brought back to a byte, with any excess over full intensity handed to the
 * other channels. LitRow passes the row through the sixteen-lane loop, then the eight-lane one,
 * then LitPixel, each starting where the one before stopped. The lane loops work in 32 bits and
 * turn to LitPixel for groups whose weights are too large for that. Excess is shared out by
 * SpillChannels, or by its lane form SpillLanes, and the order red, green, blue matters to the
 * result.
 */
#include "Document/Render/LitRow.h"

#include <algorithm>

#include "Document/Render/ShadeTermsRow.h"

#if defined(__x86_64__) && defined(__SSE2__)
#define VELMORA_LIT_X86 1
#include <immintrin.h>
#include "Document/Render/Avx512Section.h"
#endif

namespace {

// The largest sum whose upper part is still a byte: sums carry 16 fraction bits, so this is 255 ×
// 65536 + 65535. A weight of 65536 leaves a channel as it was.
constexpr i32 kFull = 0xFFFFFF;

}

// The three byte values of the shading sums after their overflow has
// spilled into the other channels.
CPixel SpillChannels(i64 red, i64 green, i64 blue, u32 alpha)
{
    // Half of red's excess goes to each of the other two. With red 0x11FFFFF, green 0x800000 and
    // blue 0x400000, the excess is 0x200000, so green becomes 0x900000 and blue 0x500000, giving
    // the bytes FF, 90, 50.
    if (red > kFull) {
        i64 half = (red - kFull) >> 1;
        green += half;
        blue += half;
        red = kFull;
    }
    // Green is tested after red's share has arrived, so it may pass full only because of that
    // share.
    if (green > kFull) {
        i64 half = (green - kFull) >> 1;
        red += half;
        if (red > kFull) {
            // What red cannot take is added to blue's share. If red is already full, blue thus
            // gets both halves of green's excess.
            half += red - kFull;
            red = kFull;
        }
        blue += half;
        green = kFull;
    }
    u32 r, g, b;
    if (blue <= kFull) {
        r = u32(red >> 16);
        g = u32(green >> 16);
        b = u32(blue >> 16);
    } else {
        // Blue comes last, and its excess can only go back to red and green: half to red, then the
        // other half, with what red could not hold, to green.
        i64 e = (blue - kFull) >> 1;
        red += e;
        if (red > kFull) {
            e += red - kFull;
            red = kFull;
        }
        green += e;
        if (green <= kFull) {
            r = u32(red >> 16);
            g = u32(green >> 16);
        } else {
            // Green is over full as well, so its surplus returns to red. Red stops at 0xFF, and
            // whatever is left after that is dropped.
            i64 joined = green + red - kFull;
            r = joined > 0xFFFFFE ? 0xFF : u32(joined >> 16);
            g = 0xFF;
        }
        b = 0xFF;
    }
    return MakePixel(alpha, r, g, b);
}

namespace {

// The lit colour of a pixel from its row weights: each channel
// c × weight + 768 × specular, spilled when one passes full intensity.
inline CPixel LitPixel(CPixel colour, i64 weight, i64 specular)
{
    u32 alpha = PixelAlpha(colour);
    // A pixel with zero alpha becomes 0 whatever its colour bytes hold; the lane forms clear such
    // pixels too.
    if (alpha == 0)
        return 0;
    // The parameters are 64-bit, so the sums hold for any 32-bit row values: 255 + 768 times 2^31
    // stays below 2^41.
    i64 lift = 768 * specular;
    i64 red = PixelRed(colour) * weight + lift, green = PixelGreen(colour) * weight + lift;
    i64 blue = PixelBlue(colour) * weight + lift;
    // Nothing to spill: the bytes are the sums' upper parts.
    if (std::max({ red, green, blue }) <= kFull)
        return MakePixel(alpha, u32(red >> 16), u32(green >> 16), u32(blue >> 16));
    return SpillChannels(red, green, blue, alpha);
}

#ifdef VELMORA_LIT_X86
// LitPixel eight pixels at a time, in 32 bits while the weights keep every
// sum below 2^31; a group with a larger weight, and each pixel that
// spills, is finished by LitPixel. Answers how many pixels it did.
__attribute__((target("avx2"))) i32 LitLanes(CPixel* out, const i32* weight, const i32* specular, i32 count)
{
    const __m256i full = _mm256_set1_epi32(kFull), byteMask = _mm256_set1_epi32(0xFF);
    // At both limits a sum is 255 × 4194303 + 768 × 1048575 = 1874852865, still below 2^31.
    // Raising either limit means checking this total again.
    const __m256i weightLimit = _mm256_set1_epi32((1 << 22) - 1), specularLimit = _mm256_set1_epi32((1 << 20) - 1);
    i32 x = 0;
    for (; x + 8 <= count; x += 8) {
        __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + x));
        __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + x));
        __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(specular + x));
        __m256i large = _mm256_or_si256(_mm256_cmpgt_epi32(w, weightLimit), _mm256_cmpgt_epi32(sp, specularLimit));
        if (!_mm256_testz_si256(large, large)) {
            // One large value sends all eight pixels to the scalar form. They still count as done,
            // as x moves on by eight either way.
            for (i32 i = x; i < x + 8; ++i)
                out[i] = LitPixel(out[i], weight[i], specular[i]);
            continue;
        }
        __m256i lift = _mm256_mullo_epi32(sp, _mm256_set1_epi32(768));
        __m256i red = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(c, 16), byteMask), w), lift);
        __m256i green = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(c, 8), byteMask), w), lift);
        __m256i blue = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(c, byteMask), w), lift);
        __m256i alpha = _mm256_srli_epi32(c, 24);
        __m256i clear = _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256());
        // Pixels with zero alpha are left out, since their result is 0 however large their sums
        // are.
        __m256i spill = _mm256_andnot_si256(clear,
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi32(red, full), _mm256_cmpgt_epi32(green, full)),
                _mm256_cmpgt_epi32(blue, full)));
        // Right only for lanes that do not spill: a sum above full would run into the neighbouring
        // byte. The loop below overwrites those lanes.
        __m256i lit = _mm256_or_si256(_mm256_slli_epi32(alpha, 24),
            _mm256_or_si256(_mm256_slli_epi32(_mm256_srli_epi32(red, 16), 16),
                _mm256_or_si256(_mm256_slli_epi32(_mm256_srli_epi32(green, 16), 8), _mm256_srli_epi32(blue, 16))));
        lit = _mm256_andnot_si256(clear, lit);
        u32 spilled = u32(_mm256_movemask_ps(_mm256_castsi256_ps(spill)));
        // The store to out replaces the source colours, so the spilling pixels need this copy to
        // be lit from their original values.
        alignas(32) CPixel colours[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(colours), c);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), lit);
        while (spilled) {
            i32 i = __builtin_ctz(spilled);
            // Clears the lowest set bit, so each spilling pixel is visited once.
            spilled &= spilled - 1;
            out[x + i] = LitPixel(colours[i], weight[x + i], specular[x + i]);
        }
    }
    return x;
}

VELMORA_AVX512_ROWS_BEGIN

// SpillChannels on eight 64-bit lanes of sums: the red, green and blue bytes
// of each, step for step.
VELMORA_AVX512 inline __m512i SpillLanes(__m512i red, __m512i green, __m512i blue)
{
    const __m512i f = _mm512_set1_epi64(kFull), byteMax = _mm512_set1_epi64(0xFF);
    // Each branch of the scalar form becomes a mask. The halves are computed in every lane,
    // negative where nothing spills, and the mask keeps those out of the sums.
    __mmask8 m = _mm512_cmpgt_epi64_mask(red, f);
    __m512i half = _mm512_srai_epi64(_mm512_sub_epi64(red, f), 1);
    green = _mm512_mask_add_epi64(green, m, green, half);
    blue = _mm512_mask_add_epi64(blue, m, blue, half);
    red = _mm512_mask_mov_epi64(red, m, f);
    m = _mm512_cmpgt_epi64_mask(green, f);
    half = _mm512_srai_epi64(_mm512_sub_epi64(green, f), 1);
    __m512i raised = _mm512_add_epi64(red, half);
    // This may be computed for lanes outside m too; they take neither raised nor half below.
    __mmask8 over = _mm512_cmpgt_epi64_mask(raised, f);
    half = _mm512_mask_add_epi64(half, over, half, _mm512_sub_epi64(raised, f));
    raised = _mm512_mask_mov_epi64(raised, over, f);
    red = _mm512_mask_mov_epi64(red, m, raised);
    blue = _mm512_mask_add_epi64(blue, m, blue, half);
    green = _mm512_mask_mov_epi64(green, m, f);
    // Blue above full: half its excess goes to red, what red cannot take
    // with it to green.
    __mmask8 big = _mm512_cmpgt_epi64_mask(blue, f);
    __m512i e = _mm512_srai_epi64(_mm512_sub_epi64(blue, f), 1);
    // Kept apart from red, because lanes whose blue fits must still use the unchanged red and
    // green further down.
    __m512i red2 = _mm512_add_epi64(red, e);
    over = _mm512_cmpgt_epi64_mask(red2, f);
    e = _mm512_mask_add_epi64(e, over, e, _mm512_sub_epi64(red2, f));
    red2 = _mm512_mask_mov_epi64(red2, over, f);
    __m512i green2 = _mm512_add_epi64(green, e);
    __mmask8 greenBig = _mm512_cmpgt_epi64_mask(green2, f);
    __m512i joined = _mm512_sub_epi64(_mm512_add_epi64(green2, red2), f);
    __m512i joinedByte = _mm512_mask_mov_epi64(_mm512_srli_epi64(joined, 16),
        _mm512_cmpgt_epi64_mask(joined, _mm512_set1_epi64(0xFFFFFE)), byteMax);
    __m512i r = _mm512_srli_epi64(red, 16), g = _mm512_srli_epi64(green, 16), b = _mm512_srli_epi64(blue, 16);
    // The inner choice is between green fitting and green overflowing after blue's share; the
    // outer one keeps the plain bytes where blue did not overflow.
    r = _mm512_mask_mov_epi64(r, big, _mm512_mask_mov_epi64(_mm512_srli_epi64(red2, 16), greenBig, joinedByte));
    g = _mm512_mask_mov_epi64(g, big, _mm512_mask_mov_epi64(_mm512_srli_epi64(green2, 16), greenBig, byteMax));
    b = _mm512_mask_mov_epi64(b, big, byteMax);
    return _mm512_or_si512(_mm512_slli_epi64(r, 16), _mm512_or_si512(_mm512_slli_epi64(g, 8), b));
}

// Sixteen pixels' spilled colours from their 32-bit sums, in two groups of
// eight 64-bit lanes.
VELMORA_AVX512 inline __m512i SpilledPixels(__m512i red, __m512i green, __m512i blue, __m512i alpha)
{
    // Widened because spilling can leave 32 bits: a green of 1874852865 given half the excess of
    // an equal red reaches 2803890690. The results are 24-bit colours, so narrowing them again
    // loses nothing.
    __m256i low = _mm512_cvtepi64_epi32(SpillLanes(_mm512_cvtepi32_epi64(_mm512_castsi512_si256(red)),
        _mm512_cvtepi32_epi64(_mm512_castsi512_si256(green)), _mm512_cvtepi32_epi64(_mm512_castsi512_si256(blue))));
    __m256i high = _mm512_cvtepi64_epi32(SpillLanes(_mm512_cvtepi32_epi64(_mm512_extracti64x4_epi64(red, 1)),
        _mm512_cvtepi32_epi64(_mm512_extracti64x4_epi64(green, 1)),
        _mm512_cvtepi32_epi64(_mm512_extracti64x4_epi64(blue, 1))));
    return _mm512_or_si512(_mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1), _mm512_slli_epi32(alpha, 24));
}

// LitLanes sixteen pixels at a time, the same 32-bit lane arithmetic; the
// pixels that spill are spilled in lanes too.
VELMORA_AVX512 i32 LitLanes512(CPixel* out, const i32* weight, const i32* specular, i32 count)
{
    const __m512i full = _mm512_set1_epi32(kFull), byteMask = _mm512_set1_epi32(0xFF);
    const __m512i weightLimit = _mm512_set1_epi32((1 << 22) - 1), specularLimit = _mm512_set1_epi32((1 << 20) - 1);
    i32 x = 0;
    for (; x + 16 <= count; x += 16) {
        __m512i c = _mm512_loadu_si512(out + x);
        __m512i w = _mm512_loadu_si512(weight + x);
        __m512i sp = _mm512_loadu_si512(specular + x);
        // The same limits as in LitLanes, tested before any product is formed.
        if ((_mm512_cmpgt_epi32_mask(w, weightLimit) | _mm512_cmpgt_epi32_mask(sp, specularLimit)) != 0) {
            for (i32 i = x; i < x + 16; ++i)
                out[i] = LitPixel(out[i], weight[i], specular[i]);
            continue;
        }
        __m512i lift = _mm512_mullo_epi32(sp, _mm512_set1_epi32(768));
        __m512i red = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_and_si512(_mm512_srli_epi32(c, 16), byteMask), w), lift);
        __m512i green = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_and_si512(_mm512_srli_epi32(c, 8), byteMask), w), lift);
        __m512i blue = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_and_si512(c, byteMask), w), lift);
        __m512i alpha = _mm512_srli_epi32(c, 24);
        __mmask16 shown = _mm512_test_epi32_mask(alpha, alpha);
        __mmask16 spilled = _mm512_mask_cmpgt_epi32_mask(shown, red, full) | _mm512_mask_cmpgt_epi32_mask(shown, green, full)
            | _mm512_mask_cmpgt_epi32_mask(shown, blue, full);
        __m512i lit = _mm512_or_si512(_mm512_slli_epi32(alpha, 24),
            _mm512_or_si512(_mm512_slli_epi32(_mm512_srli_epi32(red, 16), 16),
                _mm512_or_si512(_mm512_slli_epi32(_mm512_srli_epi32(green, 16), 8), _mm512_srli_epi32(blue, 16))));
        // The spill is worked out for all sixteen lanes, but only the marked ones take it; groups
        // without a spill skip the cost.
        if (spilled)
            lit = _mm512_mask_mov_epi32(lit, spilled, SpilledPixels(red, green, blue, alpha));
        // Lanes with zero alpha are written as 0.
        _mm512_storeu_si512(out + x, _mm512_maskz_mov_epi32(shown, lit));
    }
    return x;
}

VELMORA_AVX512_ROWS_END

#endif

}

void LitRow(CPixel* pixels, const i32* weight, const i32* specular, i32 count, i32 path)
{
    i32 done = 0;
#ifdef VELMORA_LIT_X86
    // The requested path is only an upper bound: the wide loop also needs BestShadePath to reach
    // it.
    if (path >= kShadePathAVX512 && BestShadePath() >= kShadePathAVX512)
        done = LitLanes512(pixels, weight, specular, count);
    // Not an alternative to the step above but its continuation, taking a group of eight from the
    // up to fifteen pixels left. A count of 29 splits into 16, 8 and 5 scalar pixels.
    if (path >= kShadePathAVX2 && BestShadePath() >= kShadePathAVX2)
        done += LitLanes(pixels + done, weight + done, specular + done, count - done);
#else
    (void)path;
#endif
    // Does the last pixels, fewer than eight after a lane loop, or the whole row when none ran.
    for (i32 i = done; i < count; ++i)
        pixels[i] = LitPixel(pixels[i], weight[i], specular[i]);
}
