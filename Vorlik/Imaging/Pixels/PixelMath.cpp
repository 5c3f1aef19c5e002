/*
 * Does the per-pixel arithmetic: mixing, move-toward blending, straight-alpha over, multiplying
 * and bilinear interpolation. The mixes and move-toward blends run on the paired lanes of
 * MixPixelLanes and MovePixelColourToward, and the functions here settle the weights those cannot
 * take. BilinearPixelAlpha only repairs corner colours before it hands over to BilinearPixel.
 */
#include "Vorlik/Imaging/Pixels/PixelMath.h"

#include "Vorlik/Imaging/Pixels/PixelLanes.h"

void SplitARGB(const CPixel* p, u32* alpha, u32* red, u32* green, u32* blue)
{
    CPixel v = *p;
    *alpha = PixelAlpha(v);
    *red = PixelRed(v);
    *green = PixelGreen(v);
    *blue = PixelBlue(v);
}

void SplitRGB(const CPixel* p, u32* red, u32* green, u32* blue)
{
    CPixel v = *p;
    *red = PixelRed(v);
    *green = PixelGreen(v);
    *blue = PixelBlue(v);
}

u32 PixelGrey(const CPixel* p)
{
    return (PixelRed(*p) + PixelGreen(*p) + PixelBlue(*p)) / 3;
}

void ExpandPixelTo16(u16 out[4], const CPixel* p)
{
    CPixel v = *p;
    out[0] = u16(PixelBlue(v) * 257);
    out[1] = u16(PixelGreen(v) * 257);
    out[2] = u16(PixelRed(v) * 257);
    out[3] = u16(PixelAlpha(v) * 257);
}

// Weights above 256 are held there, since 256 - t is unsigned and would wrap to a huge factor.
CPixel* LerpPixel(CPixel* out, const CPixel* a, const CPixel* b, u32 t)
{
    *out = MixPixelLanes(*a, *b, t > 256 ? 256 : t);
    return out;
}

void LerpPixelInPlace(CPixel* a, const CPixel* b, u32 t)
{
    LerpPixel(a, a, b, t);
}

CPixel* LerpPixelAlphaAware(CPixel* out, const CPixel* a, const CPixel* b, u32 t)
{
    CPixel va = *a;
    CPixel vb = *b;
    if (t > 256)
        t = 256;
    u32 alphaA = PixelAlpha(va);
    u32 alphaB = PixelAlpha(vb);
    // When one side has alpha 0, the other keeps its colour and only its alpha fades: alpha 200 in
    // a at t = 64 gives 200 × 192 / 256 = 150.
    if (alphaA != 0 && alphaB != 0)
        *out = MixPixelLanes(va, vb, t);
    else if (alphaA != 0)
        *out = PixelWithAlpha(va, (alphaA * (256 - t)) >> 8);
    else if (alphaB != 0)
        *out = PixelWithAlpha(vb, (alphaB * t) >> 8);
    else
        *out = va;
    return out;
}

void BlendPixel(CPixel* dst, u32 amount, const CPixel* src)
{
    if (amount == 0)
        return;
    // The move stops at 254: at 255 a channel of 255 moving toward 0 would end at 1, so the full
    // amount copies the source instead.
    if (amount >= 255) {
        *dst = *src;
        return;
    }
    *dst = MovePixelColourToward(*dst, *src, amount);
}

void BlendPixelOverOpaque(CPixel* dst, const CPixel* src)
{
    BlendPixel(dst, PixelAlpha(*src), src);
}

namespace {

// The move-toward blend by the source's own alpha. An opaque source is
// copied whole, or only its colour when the destination keeps its alpha.
template<bool KeepAlpha>
inline CPixel OverByAlpha(CPixel d, CPixel s)
{
    u32 amount = PixelAlpha(s);
    if (amount == 0)
        return d;
    if (amount == 255)
        return KeepAlpha ? (s & kPixelColourMask) | (d & kPixelAlphaMask) : s;
    return MovePixelColourToward(d, s, amount);
}

}

CPixel* BlendPixelOverTo(CPixel* out, const CPixel* dst, const CPixel* src)
{
    *out = OverByAlpha<false>(*dst, *src);
    return out;
}

// Takes the source before the destination, the reverse of BlendPixelOverTo.
CPixel* BlendPixelOverKeepAlpha(CPixel* out, const CPixel* src, const CPixel* dst)
{
    *out = OverByAlpha<true>(*dst, *src);
    return out;
}

// Coverage stands in for the source's alpha, whose own value is used only in the full-coverage
// copy.
void BlendPixelOverCoverage(CPixel* dst, u32 coverage, const CPixel* src)
{
    if (coverage > 255)
        coverage = 255;
    CPixel s = *src;
    CPixel d = *dst;
    u32 alpha = coverage * 257;
    if (alpha == 0)
        return;
    if (alpha == 65535) {
        *dst = s;
        return;
    }
    u32 beta = PixelAlpha(d) * 257;
    if (beta == 0) {
        *dst = PixelWithAlpha(s, coverage);
        return;
    }
    if (beta == 65535) {
        *dst = MovePixelColourToward(d, s, coverage);
        return;
    }
    // gamma is the combined alpha and w the share of the destination still showing. With coverage
    // and destination alpha both 128, alpha and beta are 32896, gamma is 49280 and w is 16383, so
    // the result alpha is 192.
    u32 gamma = 65535 - (((65535 - beta) * (65535 - alpha)) >> 16);
    u32 w = ((65535 - alpha) * beta) >> 16;
    // 0x01010101 / gamma scales a sum of channel × weight (weights adding up
    // to at most gamma) back to a byte after >> 24, and keeps every product
    // below 2^32.
    u32 k = 16843009u / gamma;
    CPixel result = (gamma >> 8) << kPixelAlphaShift;
    for (u32 shift = 0; shift < 24; shift += 8) {
        u32 cs = (s >> shift) & 0xFF;
        u32 cd = (d >> shift) & 0xFF;
        result |= (((cs * alpha + cd * w) * k) >> 24) << shift;
    }
    *dst = result;
}

void BlendPixelOver(CPixel* dst, const CPixel* src)
{
    BlendPixelOverCoverage(dst, PixelAlpha(*src), src);
}

// The tint's alpha sets how far the base moves toward the product, and ct + 1 makes a white tint
// neutral. ct = 127 on cb = 200 gives 100, and at a = 128 the channel ends halfway, at 150.
CPixel* MultiplyPixel(CPixel* out, const CPixel* tint, const CPixel* base)
{
    CPixel t = *tint;
    CPixel b = *base;
    u32 a = PixelAlpha(t);
    if (a == 0) {
        *out = b;
        return out;
    }
    CPixel result = b & kPixelAlphaMask;
    for (u32 shift = 0; shift < 24; shift += 8) {
        u32 ct = (t >> shift) & 0xFF;
        u32 cb = (b >> shift) & 0xFF;
        u32 m = ((ct + 1) * cb) >> 8;
        // cb + floor((m - cb) × a / 256), written without a negative term.
        u32 c = a == 255 ? m : (cb * (256 - a) + m * a) >> 8;
        result |= (c & 0xFF) << shift;
    }
    *out = result;
    return out;
}

// Without the + 1 a white factor still darkens: 255 × 255 / 256 gives 254. An alpha of 0 in a
// leaves b's colour unchanged, since the weights become 256 and 0.
CPixel* MultiplyPixelTruncated(CPixel* out, const CPixel* a, const CPixel* b)
{
    CPixel va = *a;
    CPixel vb = *b;
    u32 alphaA = PixelAlpha(va);
    CPixel result = vb & kPixelAlphaMask;
    for (u32 shift = 0; shift < 24; shift += 8) {
        u32 ca = (va >> shift) & 0xFF;
        u32 cb = (vb >> shift) & 0xFF;
        u32 m = (cb * ca) >> 8;
        u32 c = alphaA < 255 ? (cb * (256 - alphaA) + m * alphaA) >> 8 : m;
        result |= (c & 0xFF) << shift;
    }
    *out = result;
    return out;
}

CPixel BilinearPixel(CPixel tl, CPixel tr, CPixel bl, CPixel br, u32 fx, u32 fy)
{
    // A fraction of 256 would wrap to 0, so a whole step has to be taken by choosing the next four
    // pixels.
    fx &= 0xFF;
    fy &= 0xFF;
    CPixel top = MixPixelLanes(tl, tr, fx);
    CPixel bottom = MixPixelLanes(bl, br, fx);
    return MixPixelLanes(top, bottom, fy);
}

CPixel BilinearPixelAlpha(CPixel tl, CPixel tr, CPixel bl, CPixel br, u32 fx, u32 fy)
{
    auto transparent = [](CPixel p) { return PixelAlpha(p) == 0; };
    auto withColourOf = [](CPixel p, CPixel donor) { return (p & kPixelAlphaMask) | (donor & kPixelColourMask); };
    if (transparent(tl) && transparent(tr) && transparent(bl) && transparent(br))
        return 0;
    // Colour is borrowed sideways first; a row transparent throughout takes the other row's
    // colours afterwards, when both corners there hold real ones. Alphas never change, so the
    // later tests still hold. With only tl visible and red, all four corners end red and just the
    // alpha fades.
    if (transparent(tl))
        tl = withColourOf(tl, tr);
    else if (transparent(tr))
        tr = withColourOf(tr, tl);
    if (transparent(bl))
        bl = withColourOf(bl, br);
    else if (transparent(br))
        br = withColourOf(br, bl);
    if (transparent(tl) && transparent(tr)) {
        tl = withColourOf(tl, bl);
        tr = withColourOf(tr, br);
    }
    if (transparent(bl) && transparent(br)) {
        bl = withColourOf(bl, tl);
        br = withColourOf(br, tr);
    }
    return BilinearPixel(tl, tr, bl, br, fx, fy);
}
