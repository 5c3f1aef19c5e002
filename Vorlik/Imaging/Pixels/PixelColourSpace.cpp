/*
 * Converts pixels to HSL and YUV floats and back. The way back ends in ByteFromScaled, which
 * confines each channel to a byte, and in WithRGB, which carries the old alpha over. For a
 * coloured pixel HSLToRGB reads all three channels from one curve, HueToChannel, at hues a third
 * of a turn apart.
 */
#include "Vorlik/Imaging/Pixels/PixelColourSpace.h"

namespace {

constexpr f32 kByteToUnit = 0.003921569f; // 1/255 as stored in a float
constexpr f32 kOneThird = 0.33333334f;
constexpr f32 kOneSixth = 0.16666667f;
constexpr f32 kTwoThirds = 0.6666667f;

// Half away from zero, then truncation, confined to a byte. A lightness or
// saturation outside 0..1 (or NaN) must not spill into the next channel.
u32 ByteFromScaled(f32 value)
{
    f32 rounded = value > 0.0f ? value + 0.5f : value - 0.5f;
    // The negated test is also true for NaN, which therefore becomes 0 instead of reaching the
    // cast.
    if (!(rounded > 0.0f))
        return 0;
    if (rounded >= 255.0f)
        return 255;
    return u32(rounded);
}

u32 ByteFromScaled(f64 value)
{
    f64 rounded = value > 0.0 ? value + 0.5 : value - 0.5;
    if (!(rounded > 0.0))
        return 0;
    if (rounded >= 255.0)
        return 255;
    return u32(rounded);
}

CPixel WithRGB(CPixel p, u32 red, u32 green, u32 blue)
{
    return MakePixel(PixelAlpha(p), red, green, blue);
}

f32 HueToChannel(f32 p, f32 q, f32 t)
{
    // One wrap each way is enough for a hue in 0..1 shifted by at most a third.
    if (t > 1.0f)
        t -= 1.0f;
    if (t < 0.0f)
        t += 1.0f;
    // The curve climbs from p to q over the first sixth, stays at q up to a half and falls back to
    // p by two thirds.
    if (t < kOneSixth)
        return ((q - p) * t) * 6.0f + p;
    if (t < 0.5f)
        return q;
    if (t < kTwoThirds)
        return ((q - p) * (kTwoThirds - t)) * 6.0f + p;
    return p;
}

}

void RGBToHSL(const CPixel* p, f32* h, f32* l, f32* s)
{
    f32 rf = f32(PixelRed(*p)) * kByteToUnit;
    f32 gf = f32(PixelGreen(*p)) * kByteToUnit;
    f32 bf = f32(PixelBlue(*p)) * kByteToUnit;
    f32 maxValue = rf > gf ? rf : gf;
    if (bf > maxValue)
        maxValue = bf;
    f32 minValue = rf < gf ? rf : gf;
    if (bf < minValue)
        minValue = bf;
    f32 lightness = (maxValue + minValue) * 0.5f;
    *l = lightness;
    // A grey has no hue, and leaving here keeps the divisions by d from dividing by zero.
    if (maxValue == minValue) {
        *s = 0.0f;
        *h = 0.0f;
        return;
    }
    f32 d = maxValue - minValue;
    *s = lightness < 0.5f ? d / (maxValue + minValue) : d / (2.0f - maxValue - minValue);
    f32 hue;
    if (maxValue == rf)
        hue = (gf - bf) / d;
    else if (maxValue == gf)
        hue = (bf - rf) / d + 2.0f;
    else
        hue = (rf - gf) / d + 4.0f;
    hue *= kOneSixth;
    // Only the red branch can go negative: red 1, green 0, blue 0.5 gives -0.5, then -1/12, and
    // wraps to 11/12.
    if (hue < 0.0f)
        hue += 1.0f;
    *h = hue;
}

void HSLToRGB(CPixel* p, f32 h, f32 l, f32 s)
{
    if (s == 0.0f) {
        u32 grey = ByteFromScaled(l * 255.0f);
        *p = WithRGB(*p, grey, grey, grey);
        return;
    }
    // q and pp are the highest and lowest channel levels. With l = 0.5 and s = 1 they are 1 and 0,
    // so hue 0 gives red 255, green 0 and blue 0.
    f32 q = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
    f32 pp = 2.0f * l - q;
    // The 0.4 lifts values that land just under a level; it is added before
    // the usual half.
    u32 red = ByteFromScaled(HueToChannel(pp, q, h + kOneThird) * 255.0f + 0.4f);
    u32 green = ByteFromScaled(HueToChannel(pp, q, h) * 255.0f + 0.4f);
    u32 blue = ByteFromScaled(HueToChannel(pp, q, h - kOneThird) * 255.0f + 0.4f);
    *p = WithRGB(*p, red, green, blue);
}

void RGBToYUV(const CPixel* p, f32* y, f32* u, f32* v)
{
    f32 r = f32(PixelRed(*p));
    f32 g = f32(PixelGreen(*p));
    f32 b = f32(PixelBlue(*p));
    *y = (0.299f * r + 0.587f * g + 0.114f * b) / 255.0f;
    *u = (-0.147f * r - 0.289f * g + 0.436f * b) / 255.0f;
    *v = (0.615f * r - 0.515f * g - 0.1f * b) / 255.0f;
}

void YUVToRGB(CPixel* p, f32 y, f32 u, f32 v)
{
    f32 blue = y + 2.0319996f * u - 0.00048137625f * v;
    f32 green = y - 0.39461017f * u - 0.5805003f * v;
    f32 red = y - 0.00003945707f * u + 1.139828f * v;
    *p = WithRGB(*p, ByteFromScaled(f64(red) * 255.0), ByteFromScaled(f64(green) * 255.0),
        ByteFromScaled(f64(blue) * 255.0));
}
