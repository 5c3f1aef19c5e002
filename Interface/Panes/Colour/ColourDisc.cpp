/*
 * Maps positions on a quarter disc and a slider to colours and back, for six colour models.
 * DiscColour and SliderColour give the pixels to draw, ValuesOf finds where a colour sits, and
 * PickOnDisc and PickOnSlider change a colour from a press. The caller holds the state as a pixel
 * plus its hue, lightness and saturation, and the two picking functions update both together so
 * that either can serve the next call.
 */
#include "Interface/Panes/Colour/ColourDisc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Pixels/PixelColourSpace.h"

namespace {

constexpr f32 kPi = std::numbers::pi_v<f32>;

f32 Unit(u32 byte) { return f32(byte) / 255.0f; }

// Lightness comes before saturation in the arguments. Starting from 0 leaves the pixel's alpha at
// 0.
CPixel FromHSL(f32 hue, f32 lightness, f32 saturation)
{
    CPixel p = 0;
    HSLToRGB(&p, hue, lightness, saturation);
    return p;
}

void ToHSL(CPixel colour, CColourHSL& hsl) { RGBToHSL(&colour, &hsl.hue, &hsl.lightness, &hsl.saturation); }

void ApplyHSL(CPixel& colour, const CColourHSL& hsl) { HSLToRGB(&colour, hsl.hue, hsl.lightness, hsl.saturation); }

void SetRGB(CPixel& colour, u32 red, u32 green, u32 blue) { colour = MakePixel(PixelAlpha(colour), red, green, blue); }

}

// Offsets that are not negative span a quarter turn, so the result stays within 0..1: equal dx and
// dy give pi/4, which becomes 0.5.
f32 DiscAngle(f64 dx, f64 dy) { return f32(std::atan2(dy, dx)) / kPi * 2.0f; }

// A value above 1 wraps instead of saturating: 1.01 gives 258, which is stored as 2.
u32 ValueByte(f32 value) { return u32(RoundFloatToInt(value * 255.0f)) & 0xFF; }

// The component the slider controls is fixed here (saturation 1, lightness 0.5, or a zero
// channel), so except for the hue in model 2 the disc looks the same wherever the slider stands.
CPixel DiscColour(u32 model, f32 angle, f32 radius, f32 hue)
{
    switch (model) {
    case kHueLightnessModel:
        return FromHSL(angle, radius, 1.0f);
    case kHueSaturationModel:
        return FromHSL(angle, 0.5f, radius);
    case kLightnessSaturationModel:
        return FromHSL(hue, angle, radius);
    case kRedGreenModel:
        return MakePixel(0, ValueByte(angle), ValueByte(radius), 0);
    case kRedBlueModel:
        return MakePixel(0, ValueByte(angle), 0, ValueByte(radius));
    case kBlueGreenModel:
        return MakePixel(0, 0, ValueByte(radius), ValueByte(angle));
    default:
        return 0;
    }
}

// In models 0 and 1 the strip depends on the present colour and changes with a pick on the disc;
// in the others it depends on v alone.
CPixel SliderColour(u32 model, f32 v, const CColourHSL& hsl)
{
    switch (model) {
    case kHueLightnessModel:
        return FromHSL(hsl.hue, hsl.lightness, v);
    case kHueSaturationModel:
        return FromHSL(hsl.hue, v, hsl.saturation);
    case kLightnessSaturationModel:
        return FromHSL(v, 0.5f, 1.0f);
    case kRedGreenModel:
        return MakePixel(0, 0, 0, ValueByte(v));
    case kRedBlueModel:
        return MakePixel(0, 0, ValueByte(v), 0);
    case kBlueGreenModel:
        return MakePixel(0, ValueByte(v), 0, 0);
    default:
        return 0;
    }
}

// Models 0 to 2 read only hsl and models 3 to 5 only the pixel, so both must describe the same
// colour.
CDiscValues ValuesOf(u32 model, CPixel colour, const CColourHSL& hsl)
{
    const f32 red = Unit(PixelRed(colour));
    const f32 green = Unit(PixelGreen(colour));
    const f32 blue = Unit(PixelBlue(colour));
    switch (model) {
    case kHueLightnessModel:
        return { hsl.hue, hsl.lightness, hsl.saturation };
    case kHueSaturationModel:
        return { hsl.hue, hsl.saturation, hsl.lightness };
    case kLightnessSaturationModel:
        return { hsl.lightness, hsl.saturation, hsl.hue };
    case kRedGreenModel:
        return { red, green, blue };
    case kRedBlueModel:
        return { red, blue, green };
    case kBlueGreenModel:
        return { blue, green, red };
    default:
        return { 0.0f, 0.0f, 0.0f };
    }
}

void PickOnDisc(u32 model, CIntPoint p, i32 w, i32 h, CPixel& colour, CColourHSL& hsl)
{
    if (w <= 25)
        return;
    const i32 dx = w - p.x - 1;
    const i32 dy = h - p.y - 1;
    const f32 angle = DiscAngle(dx, dy);
    const f32 distance = std::sqrt(f32(dx * dx + dy * dy));
    // The leftmost pixel of the bottom row lies w - 1 from the centre, hence the divisor w - 25:
    // at w = 125, dx = 124 gives 1 and dx = 74 gives 0.5. The clamp takes presses inside the inner
    // edge to 0 and those in the far corner to 1.
    const f32 radius = std::clamp((distance - kDiscInnerRadius) / f32(w - 25), 0.0f, 1.0f);
    switch (model) {
    case kHueLightnessModel:
        hsl.hue = angle;
        hsl.lightness = radius;
        ApplyHSL(colour, hsl);
        return;
    case kHueSaturationModel:
        hsl.hue = angle;
        hsl.saturation = radius;
        ApplyHSL(colour, hsl);
        return;
    case kLightnessSaturationModel:
        hsl.lightness = angle;
        hsl.saturation = radius;
        ApplyHSL(colour, hsl);
        return;
    case kRedGreenModel:
        SetRGB(colour, ValueByte(angle), ValueByte(radius), PixelBlue(colour));
        break;
    case kRedBlueModel:
        SetRGB(colour, ValueByte(angle), PixelGreen(colour), ValueByte(radius));
        break;
    case kBlueGreenModel:
        SetRGB(colour, PixelRed(colour), ValueByte(radius), ValueByte(angle));
        break;
    default:
        return;
    }
    // Only the red, green and blue models get here. The others return earlier, since deriving hsl
    // from the pixel again would lose the hue of a grey.
    ToHSL(colour, hsl);
}

void PickOnSlider(u32 model, i32 y, i32 h, CPixel& colour, CColourHSL& hsl)
{
    if (h < 2)
        return;
    const f32 v = 1.0f - f32(y) / f32(h - 1);
    // The cut falls on the part subtracted, so this can differ from ValueByte(v): y = 1 with h =
    // 101 gives 255 - 2 = 253, not 252.
    const u32 byte = u32(255 - i32(255.0f * f32(y) / f32(h - 1)));
    switch (model) {
    case kHueLightnessModel:
        hsl.saturation = v;
        ApplyHSL(colour, hsl);
        return;
    case kHueSaturationModel:
        hsl.lightness = v;
        ApplyHSL(colour, hsl);
        return;
    case kLightnessSaturationModel:
        hsl.hue = v;
        ApplyHSL(colour, hsl);
        return;
    case kRedGreenModel:
        SetRGB(colour, PixelRed(colour), PixelGreen(colour), byte);
        break;
    case kRedBlueModel:
        SetRGB(colour, PixelRed(colour), byte, PixelBlue(colour));
        break;
    case kBlueGreenModel:
        SetRGB(colour, byte, PixelGreen(colour), PixelBlue(colour));
        break;
    default:
        return;
    }
    ToHSL(colour, hsl);
}
