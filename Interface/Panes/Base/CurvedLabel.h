#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

class CImage;
class CImNav;
class CImNav8;
class CWidget;
class vCString;

// The two-line label the colour picker bends round the window's corner
// over its tracing-colour button: black text, slightly see-through, with a
// soft shadow, along a ring centred 9 pixels beyond the button's
// bottom-right corner, the first line on the outer side, running from the
// lower left to the upper right and centred on the quarter's diagonal.

// The ring: outer and inner radius, and half the angle (radians) the text
// spans. The ring reaches five sixths of the button's width, or all of it
// for the language variant `wideVariant`.
struct CLabelArc {
    i32 outer;
    i32 inner;
    f64 half;
};
constexpr u32 kWideLabelVariant = 3000000056u;
CLabelArc LabelArcFor(i32 buttonWidth, i32 textWidth, i32 textHeight, u32 variant);

// The two lines drawn black on white into a new image as wide as the wider
// line and two line heights tall, each line centred; null when the font
// or memory fails.
CImage* MakeLabelText(const vCString& first, const vCString& second);

// Bends the text into the mask: each mask byte is 255 less the grey of the
// text sampled where the ring maps the pixel, 0 off the ring.
void BendLabelText(const CImNav8& mask, const CImNav& text, const CLabelArc& arc);

// Lays the label over the button as a new child; answers 0 or why it could
// not (the button then stays without a label).
eResult AddCurvedLabel(CWidget* button, const vCString& first, const vCString& second, u32 variant);
