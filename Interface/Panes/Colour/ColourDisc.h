#pragma once

#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

// The geometry of the colour picker's quarter disc and slider bar, and the
// colours they stand for in each of the six colour models. The disc's centre
// is its image's bottom-right pixel: the angle runs from 0 along the bottom
// row to 1 up the right column, the radius from 0 at the inner edge (24
// pixels out) to 1 at the outer edge; the slider runs from 1 at its top to 0
// at its bottom.
enum eColourModel : u32 {
    // angle, radius, slider:
    kHueLightnessModel = 0, // hue, lightness, saturation
    kHueSaturationModel = 1, // hue, saturation, lightness
    kLightnessSaturationModel = 2, // lightness, saturation, hue
    kRedGreenModel = 3, // red, green, blue
    kRedBlueModel = 4, // red, blue, green
    kBlueGreenModel = 5, // blue, green, red
};
constexpr u32 kColourModelCount = 6;
constexpr f32 kDiscInnerRadius = 24.0f;

// The colour's hue, lightness and saturation, each 0..1 (hue in turns).
struct CColourHSL {
    f32 hue { 0.0f };
    f32 lightness { 0.0f };
    f32 saturation { 0.0f };
};

// The three values a colour shows on the disc and the slider.
struct CDiscValues {
    f32 angle;
    f32 radius;
    f32 slider;
};

// The angle of the offsets (dx, dy) from the centre, 0..1: the arc tangent
// in double, narrowed before the division.
f32 DiscAngle(f64 dx, f64 dy);
// A value 0..1 as a byte: rounded half away from zero, low eight bits kept.
u32 ValueByte(f32 value);

// The colour (alpha 0) of a disc pixel at this angle and radius; model 2
// draws the colour's own hue.
CPixel DiscColour(u32 model, f32 angle, f32 radius, f32 hue);
// The colour (alpha 0) of the slider's row of value v.
CPixel SliderColour(u32 model, f32 v, const CColourHSL& hsl);
// Where a colour sits on the disc and the slider.
CDiscValues ValuesOf(u32 model, CPixel colour, const CColourHSL& hsl);

// A press on the disc (width w, height h) at the clamped point p changes
// two of the colour's components; a press on the slider of height h (at
// least 2) at the clamped row y the third. In models 0 to 2 the colour's
// red, green and blue follow from the hue, lightness and saturation, in 3
// to 5 the other way round; alpha is kept. A disc no wider than 25 pixels
// or a slider under 2 pixels tall picks nothing.
void PickOnDisc(u32 model, CIntPoint p, i32 w, i32 h, CPixel& colour, CColourHSL& hsl);
void PickOnSlider(u32 model, i32 y, i32 h, CPixel& colour, CColourHSL& hsl);
