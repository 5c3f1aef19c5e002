/*
 * Combines a source colour into target pixels by one of seven integer blend modes. Small
 * per-channel functions hold the arithmetic, and Combine runs one of them over red, green and blue
 * while carrying the target's alpha across. The single-pixel and the row entry points share those
 * functions, the row form choosing the mode once and working out alpha pixel by pixel. The normal
 * mode stands apart: it copies the colour at full alpha and otherwise blends through the widget
 * hook or its inlined form.
 */
#include "Vorlik/Widgets/Effects/EffectBlend.h"

#include "Vorlik/Imaging/Pixels/PixelLanes.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"

namespace {

// D + floor((M - D) × As / 256), the shift flooring negative products.
inline i32 MoveToward(i32 d, i32 m, u32 alpha)
{
    // Flooring makes small steps uneven: at alpha 1, d 10 moving to 9 gives 9, while d 9 moving to
    // 10 stays 9.
    return d + ((m - d) * i32(alpha) >> 8);
}

// The + 1 lets a white source keep d exactly: (256 × d) >> 8 is d. With s 127 and d 200, m is 100,
// and alpha 128 stops halfway at 150.
inline i32 Multiply(i32 s, i32 d, u32 alpha)
{
    i32 m = ((s + 1) * d) >> 8;
    return alpha >= 255 ? m : MoveToward(d, m, alpha);
}

// Multiplies the inverted values and inverts back, so s 0 keeps d and s 255 at full alpha gives
// 255.
inline i32 Screen(i32 s, i32 d, u32 alpha)
{
    i32 dInv = 255 - d;
    i32 m = ((255 - s + 1) * dInv) >> 8;
    return alpha >= 255 ? 255 - m : 255 - MoveToward(dInv, m, alpha);
}

inline i32 Overlay(i32 s, i32 d, u32 alpha)
{
    i32 x = d <= 127 ? (d * (s + 1)) >> 7 : 255 - (((255 - d) * (256 - s)) >> 7);
    return alpha >= 255 ? x : MoveToward(d, x, alpha);
}

inline i32 ScreenOneStep(i32 s, i32 d, u32 alpha)
{
    return i32((i64(d) * 65536 + i64(256 - d) * (s + 1) * alpha) >> 16);
}

// Mode and alpha are applied under one shift, without a full-alpha shortcut: a white source at
// alpha 255 still turns d 200 into 199.
inline i32 MultiplyOneStep(i32 s, i32 d, u32 alpha)
{
    return i32((i64(d) * 65536 - i64(d) * (256 - s) * alpha) >> 16);
}

// The trailing + 1 in t means alpha 0 is not neutral: s 255 over d 128 gives t -126 and q 64, the
// shift floors to -1, and the result is 129.
inline i32 SoftLight(i32 s, i32 d, u32 alpha)
{
    i64 t = i64(128 - s) * (i64(alpha) + 1) + 1;
    i64 q = d - (((d + 1) * d) >> 8);
    return i32((d - ((t * q) >> 15)) & 255);
}

template<i32 (*Channel)(i32, i32, u32)>
CPixel Combine(CPixel d, CPixel s, u32 alpha)
{
    i32 r = Channel(i32(PixelRed(s)), i32(PixelRed(d)), alpha);
    i32 g = Channel(i32(PixelGreen(s)), i32(PixelGreen(d)), alpha);
    i32 b = Channel(i32(PixelBlue(s)), i32(PixelBlue(d)), alpha);
    return MakePixel(PixelAlpha(d), u32(r), u32(g), u32(b));
}

}

void BlendEffectPixel(CPixel* dst, CPixel source, u32 alpha, i32 mode)
{
    if (!IsEffectBlend(mode))
        return;
    // Soft light goes on at alpha 0 because its arithmetic can still raise a channel by one there.
    if (alpha == 0 && mode != eEffectBlendSoftLight)
        return;
    CPixel d = *dst;
    switch (mode) {
    case eEffectBlendNormal:
        if (alpha >= 255) {
            *dst = (source & kPixelColourMask) | (d & kPixelAlphaMask);
        } else {
            CPixel s = PixelWithAlpha(source, alpha);
            WidgetBlendHook(dst, alpha, &s);
        }
        return;
    case eEffectBlendMultiply:
        *dst = Combine<Multiply>(d, source, alpha);
        return;
    case eEffectBlendScreen:
        *dst = Combine<Screen>(d, source, alpha);
        return;
    case eEffectBlendOverlay:
        *dst = Combine<Overlay>(d, source, alpha);
        return;
    case eEffectBlendScreenOneStep:
        *dst = Combine<ScreenOneStep>(d, source, alpha);
        return;
    case eEffectBlendMultiplyOneStep:
        *dst = Combine<MultiplyOneStep>(d, source, alpha);
        return;
    // The range check above leaves soft light as the one mode that can arrive here.
    default:
        *dst = Combine<SoftLight>(d, source, alpha);
        return;
    }
}

namespace {

template<i32 (*Channel)(i32, i32, u32), bool SkipTransparent>
void CombineRow(CPixel* dst, const CPixel* source, i32 count, u32 a)
{
    for (i32 i = 0; i < count; ++i) {
        // Here a must not exceed 256, or the product leaves 32 bits; at 256 (opacity 255) the
        // source's alpha comes through unchanged.
        u32 alpha = ScaledSourceAlpha(source[i], a);
        if (SkipTransparent && alpha == 0)
            continue;
        dst[i] = Combine<Channel>(dst[i], source[i], alpha);
    }
}

// The normal mode with the installed blend inlined; any other blend in the
// hook is called.
void NormalRow(CPixel* dst, const CPixel* source, i32 count, u32 a)
{
    const bool inlined = WidgetBlendHook == BlendPixel;
    for (i32 i = 0; i < count; ++i) {
        u32 alpha = ScaledSourceAlpha(source[i], a);
        if (alpha == 0)
            continue;
        if (alpha >= 255) {
            dst[i] = (source[i] & kPixelColourMask) | (dst[i] & kPixelAlphaMask);
        } else if (inlined) {
            dst[i] = MovePixelColourToward(dst[i], source[i], alpha);
        } else {
            CPixel s = PixelWithAlpha(source[i], alpha);
            WidgetBlendHook(dst + i, alpha, &s);
        }
    }
}

}

void BlendEffectRow(CPixel* dst, const CPixel* source, i32 count, u32 a, i32 mode)
{
    switch (mode) {
    case eEffectBlendNormal:
        NormalRow(dst, source, count, a);
        return;
    case eEffectBlendMultiply:
        CombineRow<Multiply, true>(dst, source, count, a);
        return;
    case eEffectBlendScreen:
        CombineRow<Screen, true>(dst, source, count, a);
        return;
    case eEffectBlendOverlay:
        CombineRow<Overlay, true>(dst, source, count, a);
        return;
    case eEffectBlendScreenOneStep:
        CombineRow<ScreenOneStep, true>(dst, source, count, a);
        return;
    case eEffectBlendMultiplyOneStep:
        CombineRow<MultiplyOneStep, true>(dst, source, count, a);
        return;
    case eEffectBlendSoftLight:
        CombineRow<SoftLight, false>(dst, source, count, a);
        return;
    default:
        return;
    }
}
