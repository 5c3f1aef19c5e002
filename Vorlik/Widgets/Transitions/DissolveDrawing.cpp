#include "Vorlik/Widgets/Transitions/DissolveDrawing.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include <immintrin.h>

#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage16.h"
#include "Vorlik/Imaging/Pixels/LerpPixelPremultiplied.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Imaging/Pixels/PixelSampling.h"
#include "Vorlik/Widgets/Transitions/TransitionEffects.h"

namespace {

using namespace TransitionPixels;
using DissolveDrawing::eForm;

u32 LatticeHash(i32 i, i32 j, u32 seed)
{
    const u32 ui = u32(i);
    const u32 uj = u32(j);
    const u32 m = ((ui * 214013u + seed) * 0xD5B132B9u + 0x41C618B1u) * (ui + 0x9E3779B9u);
    const u32 h = ((uj * 214013u + 0x9E3779B9u) * m * (uj + 0x9E3779B9u)) ^ m;
    return (h ^ (h >> 16)) & 0xFFFF;
}

u32 Smooth16(u32 f)
{
    return u32(((u64(0x30000) - 2 * u64(f)) * ((u64(f) * f) >> 16)) >> 16);
}

u32 Lerp16(u32 a, u32 b, u32 t)
{
    return u32(i64(a) + ((i64(b) - i64(a)) * i64(t) >> 16)) & 0xFFFF;
}

u16* NoiseRow(CImage16* noise, i32 y)
{
    return reinterpret_cast<u16*>(noise->pixels + ptrdiff_t(y) * noise->width * 2);
}

const u16* NoiseRow(const CImage16* noise, i32 y)
{
    return reinterpret_cast<const u16*>(noise->pixels + ptrdiff_t(y) * noise->width * 2);
}

// The sample's 16.16 coordinates of column x (even) and row y (even).
i32 SampleX(u32 r1, i32 x)
{
    return i32(r1 * 3096u) + (x >> 1) * 6192;
}

u32 Octaves(u32 a, u32 b, u32 c)
{
    return ((4 * a + 2 * b + c) * 17) >> 7;
}

// One octave of the value noise along a row: the row's lattice line and
// weight are fixed, and a lattice column's two blended hashes serve every
// sample until the column changes.
class OctaveRow {
public:
    OctaveRow(i32 Y, u32 seed)
        : j(Y >> 16)
        , sy(Smooth16(u32(Y) & 0xFFFF))
        , seed(seed)
    {
    }

    u32 At(i32 X)
    {
        const i32 i = X >> 16;
        if (!cached || i != column) {
            cached = true;
            column = i;
            left = Lerp16(LatticeHash(i, j, seed), LatticeHash(i, j + 1, seed), sy);
            right = Lerp16(LatticeHash(i + 1, j, seed), LatticeHash(i + 1, j + 1, seed), sy);
        }
        return Lerp16(left, right, Smooth16(u32(X) & 0xFFFF));
    }

private:
    i32 j;
    u32 sy;
    u32 seed;
    bool cached { false };
    i32 column { 0 };
    u32 left { 0 };
    u32 right { 0 };
};

void SampleRowPlain(u16* row, i32 width, u32 r1, i32 Y, u32 seed)
{
    for (i32 x = 0; x < width; x += 2) {
        const i32 X = SampleX(r1, x);
        row[x] = u16(Octaves(TransitionValueNoise(X >> 2, Y >> 2, seed), TransitionValueNoise(X >> 1, Y >> 1, seed),
            TransitionValueNoise(X, Y, seed)));
    }
}

void SampleRow(u16* row, i32 width, u32 r1, i32 Y, u32 seed)
{
    OctaveRow coarse(Y >> 2, seed);
    OctaveRow middle(Y >> 1, seed);
    OctaveRow fine(Y, seed);
    for (i32 x = 0; x < width; x += 2) {
        const i32 X = SampleX(r1, x);
        row[x] = u16(Octaves(coarse.At(X >> 2), middle.At(X >> 1), fine.At(X)));
    }
}

// Averages the odd columns of row 0, then fills each odd row from the rows
// above and below, filling the row below's odd columns on the way.
void FillBetweenSamples(CImage16* noise)
{
    const i32 w = noise->width;
    const i32 h = noise->height;
    u16* top = NoiseRow(noise, 0);
    for (i32 x = 1; x < w - 1; x += 2)
        top[x] = u16((top[x - 1] + top[x + 1]) >> 1);
    for (i32 y = 1; y < h - 1; y += 2) {
        u16* above = NoiseRow(noise, y - 1);
        u16* row = NoiseRow(noise, y);
        u16* below = NoiseRow(noise, y + 1);
        for (i32 x = 0; x <= w - 2; ++x) {
            if (x & 1)
                below[x] = u16((below[x - 1] + below[x + 1]) >> 1);
            row[x] = u16((above[x] + below[x]) >> 1);
        }
    }
}

// Samples one snapshot at the target pixel (x, y) pushed by the slope
// (gx, gy) times step, in 16.16.
[[gnu::noinline]] CPixel SampleShifted(const CImNav& nav, const CIntPoint& offset, i32 x, i32 y, i32 gx, i32 gy, i32 step)
{
    // In 64 bits: a progress far outside 0..1 makes the step huge, and a
    // position beyond the picture samples as clear whatever its size.
    auto at = [](i64 pixel, i64 push) { return i32(std::clamp<i64>((pixel << 16) + push, -(i64(1) << 30), i64(1) << 30)); };
    CPixel out = 0;
    SampleNavBilinear(&out, &nav, at(i64(x) - offset.x, i64(gx) * step), at(i64(y) - offset.y, i64(gy) * step));
    return out;
}

// floor((a × (256 − t) + b × t) / 256) for every channel of the left and
// right pixels of the two neighbour pairs (each pair loaded as 8 bytes),
// then of the two results by fy: the mixes of BilinearPixel, one
// multiply-add per step.
inline CPixel BilinearOpaque(__m128i top, __m128i bottom, u32 fx, u32 fy)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i upper = _mm_unpacklo_epi8(top, zero);
    __m128i lower = _mm_unpacklo_epi8(bottom, zero);
    // Each channel of the left pixel beside the same channel of the right.
    upper = _mm_unpacklo_epi16(upper, _mm_unpackhi_epi64(upper, upper));
    lower = _mm_unpacklo_epi16(lower, _mm_unpackhi_epi64(lower, lower));
    const __m128i wx = _mm_set1_epi32(i32((fx << 16) | (256 - fx)));
    const __m128i rowUpper = _mm_srli_epi32(_mm_madd_epi16(upper, wx), 8);
    const __m128i rowLower = _mm_srli_epi32(_mm_madd_epi16(lower, wx), 8);
    const __m128i wy = _mm_set1_epi32(i32((fy << 16) | (256 - fy)));
    __m128i mixed = _mm_srli_epi32(_mm_madd_epi16(_mm_or_si128(rowUpper, _mm_slli_epi32(rowLower, 16)), wy), 8);
    mixed = _mm_packs_epi32(mixed, mixed);
    return CPixel(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, mixed)));
}

// Every sample through SampleNavBilinear.
struct PlainSampler {
    PlainSampler(const CImNav& nav, const CIntPoint& offset)
        : nav(nav)
        , offset(offset)
    {
    }

    const CImNav& nav;
    CIntPoint offset;

    CPixel operator()(i32 x, i32 y, i32 gx, i32 gy, i32 step) const
    {
        return SampleShifted(nav, offset, x, y, gx, gy, step);
    }
};

// Reads the four neighbours straight from the picture's rows when all of
// them lie inside it, and mixes opaque ones two channels at a time;
// positions at or beyond the edges, and transparent neighbours, take the
// plain path.
class RowSampler {
public:
    RowSampler(const CImNav& nav, const CIntPoint& offset)
        : nav(nav)
        , offset(offset)
        , limitX(Limit(nav.width))
        , limitY(Limit(nav.height))
    {
    }

    [[gnu::always_inline]] CPixel operator()(i32 x, i32 y, i32 gx, i32 gy, i32 step) const
    {
        const i64 sx = ((i64(x) - offset.x) << 16) + i64(gx) * step;
        const i64 sy = ((i64(y) - offset.y) << 16) + i64(gy) * step;
        if (u64(sx) >= u64(limitX) || u64(sy) >= u64(limitY)) [[unlikely]]
            return SampleShifted(nav, offset, x, y, gx, gy, step);
        const i32 ix = i32(sx >> 16);
        const CPixel* upper = nav.Row32(i32(sy >> 16)) + ix;
        const CPixel* lower = nav.Row32(i32(sy >> 16) + 1) + ix;
        const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper));
        const __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower));
        const u32 fx = u32(sx >> 8) & 0xFF;
        const u32 fy = u32(sy >> 8) & 0xFF;
        // The alpha bytes of the four neighbours are bytes 3, 7, 11, 15.
        const __m128i clear = _mm_cmpeq_epi8(_mm_unpacklo_epi64(top, bottom), _mm_setzero_si128());
        if (_mm_movemask_epi8(clear) & 0x8888) [[unlikely]]
            return BilinearPixelAlpha(upper[0], upper[1], lower[0], lower[1], fx, fy);
        return BilinearOpaque(top, bottom, fx, fy);
    }

    // Positions below this have their right (lower) neighbour inside the
    // picture and are far from the plain path's clamp.
    static i64 Limit(i32 size) { return std::min<i64>(i64(size - 1) << 16, i64(1) << 30); }

    const CImNav& nav;
    CIntPoint offset;
    i64 limitX;
    i64 limitY;
};

// The per-frame values of the one-snapshot drawing.
struct OneFrame {
    i32 step;
    i32 a1;
    u32 a2;
    bool cut;
    bool fade;
};

#define VORLIK_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline

VORLIK_AVX2 __m256i Widen(const u16* at)
{
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

VORLIK_AVX2 __m256i ClearLanes(__m256i p)
{
    return _mm256_cmpeq_epi32(_mm256_srli_epi32(p, 24), _mm256_setzero_si256());
}

// MixLanes on eight words.
VORLIK_AVX2 __m256i MixLanes8(__m256i a, __m256i b, __m256i t)
{
    const __m256i full = _mm256_set1_epi32(256);
    return _mm256_and_si256(_mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(a, _mm256_sub_epi32(full, t)),
                                _mm256_mullo_epi32(b, t)), 8),
        _mm256_set1_epi32(i32(kPixelRedBlueMask)));
}

// MixPixelLanes on eight pixels, each by its own weight.
VORLIK_AVX2 __m256i MixPixels8(__m256i a, __m256i b, __m256i t)
{
    const __m256i lanes = _mm256_set1_epi32(i32(kPixelRedBlueMask));
    const __m256i redBlue = MixLanes8(_mm256_and_si256(a, lanes), _mm256_and_si256(b, lanes), t);
    const __m256i alphaGreen = MixLanes8(_mm256_and_si256(_mm256_srli_epi32(a, 8), lanes),
        _mm256_and_si256(_mm256_srli_epi32(b, 8), lanes), t);
    return _mm256_or_si256(redBlue, _mm256_slli_epi32(alphaGreen, 8));
}

// AlphaScale on eight pixels.
VORLIK_AVX2 __m256i AlphaScale8(__m256i p, __m256i k)
{
    const __m256i alpha = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(p, 8), k), 24);
    return _mm256_or_si256(_mm256_and_si256(p, _mm256_set1_epi32(i32(kPixelColourMask))), _mm256_slli_epi32(alpha, 24));
}

// Eight pixels from x on, all in 32-bit lanes: the noise's slope, the
// pushed positions, the four neighbours gathered from the picture, the
// bilinear mix with MixPixelLanes's arithmetic, and the alpha cuts (which
// leave a clear sample as it is, so they need no test). Answers false,
// writing nothing, when a position needs the plain path or a neighbour is
// clear. The caller has checked that every value fits 32 bits.
[[gnu::target("avx2")]] bool DrawEight(const RowSampler& sample, const OneFrame& frame, i32 x, i32 y,
    const u16* above, const u16* row, const u16* below, CPixel* out)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i step = _mm256_set1_epi32(frame.step);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i gx = _mm256_sub_epi32(Widen(row + x - 1), Widen(row + x + 1));
    const __m256i gy = _mm256_sub_epi32(Widen(above + x), Widen(below + x));
    const __m256i sx = _mm256_add_epi32(_mm256_slli_epi32(_mm256_add_epi32(_mm256_set1_epi32(x - sample.offset.x), lanes), 16),
        _mm256_mullo_epi32(gx, step));
    const __m256i sy = _mm256_add_epi32(_mm256_set1_epi32(i32(u32(y - sample.offset.y) << 16)), _mm256_mullo_epi32(gy, step));
    const __m256i insideX = _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, sx), _mm256_cmpgt_epi32(_mm256_set1_epi32(i32(sample.limitX)), sx));
    const __m256i insideY = _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, sy), _mm256_cmpgt_epi32(_mm256_set1_epi32(i32(sample.limitY)), sy));
    if (_mm256_movemask_epi8(_mm256_and_si256(insideX, insideY)) != -1)
        return false;
    const i32 rowPixels = sample.nav.rowBytes / 4;
    const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(sy, 16), _mm256_set1_epi32(rowPixels)), _mm256_srli_epi32(sx, 16));
    const int* base = reinterpret_cast<const int*>(sample.nav.pixels);
    const __m256i tl = _mm256_i32gather_epi32(base, at, 4);
    const __m256i tr = _mm256_i32gather_epi32(base + 1, at, 4);
    const __m256i bl = _mm256_i32gather_epi32(base + rowPixels, at, 4);
    const __m256i br = _mm256_i32gather_epi32(base + rowPixels + 1, at, 4);
    if (_mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(ClearLanes(tl), ClearLanes(tr)),
            _mm256_or_si256(ClearLanes(bl), ClearLanes(br)))))
        return false;
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(sx, 8), byte);
    const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(sy, 8), byte);
    __m256i pixel = MixPixels8(MixPixels8(tl, tr, fx), MixPixels8(bl, br, fx), fy);
    if (frame.cut) {
        const __m256i n = Widen(row + x);
        const __m256i f = _mm256_min_epi32(_mm256_max_epi32(_mm256_sub_epi32(_mm256_set1_epi32(255), _mm256_srai_epi32(_mm256_mullo_epi32(n, _mm256_set1_epi32(frame.a1)), 14)), zero), byte);
        pixel = AlphaScale8(pixel, _mm256_add_epi32(f, _mm256_set1_epi32(1)));
        if (frame.fade)
            pixel = AlphaScale8(pixel, _mm256_set1_epi32(i32(frame.a2 + 1)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), pixel);
    return true;
}

// Whether every position, index and product of DrawEight fits 32 bits for
// this frame and picture.
bool EightFit(const RowSampler& sample, const OneFrame& frame, i32 width, i32 height)
{
    auto reach = [](i64 from, i64 to, i64 origin) { return std::max(std::abs(from - origin), std::abs(to - origin)); };
    const i64 push = 65535 * std::abs(i64(frame.step));
    const i64 far = i64(1) << 31;
    return (reach(1, width, sample.offset.x) << 16) + push < far && (reach(1, height, sample.offset.y) << 16) + push < far
        && std::abs(i64(frame.a1)) <= 32767 && i64(sample.nav.height + 1) * (sample.nav.rowBytes / 4) < (i64(1) << 30)
        && sample.nav.rowBytes % 4 == 0;
}

#undef VORLIK_AVX2

bool HaveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

template<typename Sampler>
void DrawOne(CImage* target, const CImage16* noise, const Sampler& sample, f32 u)
{
    OneFrame frame;
    frame.step = RoundFloatToInt((1.0f - u) * 45536.0f) >> 2;
    frame.a1 = RoundFloatToInt((u / -0.8f + 1.0f) * 256.0f);
    frame.a2 = u32(std::clamp(RoundFloatToInt(u * 255.0f * 5.0f), 0, 255));
    frame.cut = u < 0.8f;
    frame.fade = u < 0.2f;
    bool wide = false;
    if constexpr (std::is_same_v<Sampler, RowSampler>)
        wide = HaveAvx2() && EightFit(sample, frame, target->width, target->height);
    for (i32 y = 1; y <= target->height - 2; ++y) {
        const u16* above = NoiseRow(noise, y - 1);
        const u16* row = NoiseRow(noise, y);
        const u16* below = NoiseRow(noise, y + 1);
        CPixel* out = target->PixelRow(y);
        auto one = [&](i32 x) {
            const i32 n = row[x];
            CPixel pixel = sample(x, y, row[x - 1] - row[x + 1], above[x] - below[x], frame.step);
            if (PixelAlpha(pixel) != 0 && frame.cut) {
                const i64 f = std::clamp<i64>(255 - ((i64(n) * frame.a1) >> 14), 0, 255);
                pixel = AlphaScale(pixel, u32(f) + 1);
                if (PixelAlpha(pixel) != 0 && frame.fade)
                    pixel = AlphaScale(pixel, frame.a2 + 1);
            }
            out[x] = pixel;
        };
        i32 x = 1;
        if constexpr (std::is_same_v<Sampler, RowSampler>) {
            // The eight noise values right of the last group's pixels are
            // read too, so groups stop short of the row's end.
            for (; wide && x + 8 <= target->width - 2; x += 8) {
                if (!DrawEight(sample, frame, x, y, above, row, below, out))
                    for (i32 i = x; i < x + 8; ++i)
                        one(i);
            }
        }
        for (; x <= target->width - 2; ++x)
            one(x);
    }
}

template<typename Sampler>
void DrawBoth(CImage* target, const CImage16* noise, const Sampler& sampleF, const Sampler& sampleS, f32 p)
{
    const f32 q = 1.0f - p;
    const i32 stepF = RoundFloatToInt(p * 45536.0f) >> 3;
    const i32 stepS = RoundFloatToInt(q * 45536.0f) >> 3;
    const i32 a1 = RoundFloatToInt((q / -0.8f + 1.0f) * 256.0f);
    const i32 a2 = RoundFloatToInt(q * 255.0f * 5.0f);
    for (i32 y = 1; y <= target->height - 2; ++y) {
        const u16* above = NoiseRow(noise, y - 1);
        const u16* row = NoiseRow(noise, y);
        const u16* below = NoiseRow(noise, y + 1);
        CPixel* out = target->PixelRow(y);
        for (i32 x = 1; x <= target->width - 2; ++x) {
            const i32 n = row[x];
            const i32 gx = row[x + 1] - row[x - 1];
            const i32 gy = below[x] - above[x];
            const CPixel f = sampleF(x, y, gx, gy, stepF);
            const CPixel s = sampleS(x, y, gx, gy, stepS);
            u32 t = 0;
            if (!(p < 0.2f)) {
                i64 f0 = std::clamp<i64>(255 - ((i64(n) * a1) >> 14), 0, i64(1) << 20);
                if (p > 0.8f)
                    f0 = (f0 * a2) >> 8;
                t = u32(std::clamp<i64>(255 - f0, 0, 255));
            }
            out[x] = LerpPixelPremultiplied(f, s, t);
        }
    }
}

template<typename Sampler>
void DrawWith(CImage* target, const CImage16* noise, const Snapshot& from, const Snapshot& to, f32 p)
{
    if (from.image && to.image) {
        CImNav fromNav(from.image);
        CImNav toNav(to.image);
        if (fromNav.locked && toNav.locked)
            DrawBoth(target, noise, Sampler(fromNav, from.offset), Sampler(toNav, to.offset), p);
        return;
    }
    const Snapshot& only = to.image ? to : from;
    if (!only.image)
        return;
    CImNav nav(only.image);
    if (nav.locked)
        DrawOne(target, noise, Sampler(nav, only.offset), to.image ? p : 1.0f - p);
}

}

u32 TransitionValueNoise(i32 x, i32 y, u32 seed)
{
    const i32 i = x >> 16;
    const i32 j = y >> 16;
    const u32 sx = Smooth16(u32(x) & 0xFFFF);
    const u32 sy = Smooth16(u32(y) & 0xFFFF);
    const u32 left = Lerp16(LatticeHash(i, j, seed), LatticeHash(i, j + 1, seed), sy);
    const u32 right = Lerp16(LatticeHash(i + 1, j, seed), LatticeHash(i + 1, j + 1, seed), sy);
    return Lerp16(left, right, sx);
}

namespace DissolveDrawing {

void GenerateNoise(CImage16* noise, u32 r1, u32 r2, u32 seed, eForm form)
{
    for (i32 y = 0; y < noise->height; y += 2) {
        const i32 Y = i32(r2 * 3096u) + (y >> 1) * 6192;
        if (form == eForm::kRows)
            SampleRow(NoiseRow(noise, y), noise->width, r1, Y, seed);
        else
            SampleRowPlain(NoiseRow(noise, y), noise->width, r1, Y, seed);
    }
    FillBetweenSamples(noise);
}

void DrawFrame(CImage* target, const CImage16* noise, const Snapshot& from, const Snapshot& to, f32 p, eForm form)
{
    if (form == eForm::kRows)
        DrawWith<RowSampler>(target, noise, from, to, p);
    else
        DrawWith<PlainSampler>(target, noise, from, to, p);
}

}
