/*
 * Scales both colours by their alphas, mixes alpha and colour with one weight, then divides the
 * colour by the mixed alpha. The exact ends and the transparent ends return early, so the division
 * only sees two visible pixels.
 */
#include "Vorlik/Imaging/Pixels/LerpPixelPremultiplied.h"

namespace {

// a + ((b - a) × m) >> 16 with the shift toward minus infinity, low byte.
u32 MixByte(i32 a, i32 b, i32 m)
{
    return u32(a + ((i64(b - a) * m) >> 16)) & 0xFF;
}

}

CPixel LerpPixelPremultiplied(CPixel d, CPixel s, u32 t)
{
    if (t == 0)
        return d;
    if (t >= 255)
        return s;
    const i32 m = i32(t * 257 + 1);
    const u32 dA = PixelAlpha(d);
    const u32 sA = PixelAlpha(s);
    if (dA == 0)
        return PixelWithAlpha(s, (sA * u32(m)) >> 16);
    if (sA == 0)
        return PixelWithAlpha(d, (dA * u32(65536 - m)) >> 16);
    const u32 alpha = MixByte(i32(dA), i32(sA), m);
    // At alpha 255 the divisor is 256 and the reciprocal 65536, so an opaque pair comes back as
    // its plain mix.
    const u32 reciprocal = (u32(1) << 24) / (alpha + 1);
    CPixel out = alpha << kPixelAlphaShift;
    for (u32 channel = 0; channel < 3; ++channel) {
        i32 dc = i32((PixelChannel(d, channel) * (dA + 1)) >> 8);
        i32 sc = i32((PixelChannel(s, channel) * (sA + 1)) >> 8);
        u32 mix = MixByte(dc, sc, m);
        out |= (((u64(mix) * reciprocal) >> 16) & 0xFF) << (8 * channel);
    }
    return out;
}
