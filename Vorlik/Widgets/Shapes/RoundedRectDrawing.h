#pragma once

#include "Vorlik/Core/eResult.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

class CImage;

// The corners a rounded rectangle rounds; other bits are kept and ignored.
enum eRoRectCorner : u32 {
    eRoRectTopLeft = 1,
    eRoRectTopRight = 2,
    eRoRectBottomLeft = 4,
    eRoRectBottomRight = 8,
    eRoRectAllCorners = 15,
};

struct CRoundedRectShape {
    CPixel fill { 0xFFFFFFFF };
    CPixel border { 0xFF000000 };
    f32 radius { 20.0f };
    f32 borderWidth { 0.0f };
    f32 topBarHeight { 0.0f };
    u32 corners { eRoRectAllCorners };
};

// Draws the shape over the whole of a plain image: the fill with its alpha,
// a border of fractional width whose inner edge is mixed in premultiplied
// colour, a top bar in the border colour, and the chosen corners cut along
// a circle about the point radius pixels in from both edges: pixels within
// the radius stay, those beyond radius + 1 become transparent black, and the
// ring between fades with the distance. Every write stays inside the image.
// Answers 5 when the image has no pixels; with corners drawn the image is
// left run-length coded and the coding's result answered.
eResult DrawRoundedRect(CImage* image, const CRoundedRectShape& shape);
// The drawing alone, the image left plain: 5 when it has no pixels.
eResult PaintRoundedRect(CImage* image, const CRoundedRectShape& shape);
