#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

class CImage;

// Frame drawing: a source image drawn into a widget-sized destination with
// its ends (three-slice) or corners (nine-slice) kept at their size and the
// middle pieces tiled or stretched. Neither image may be compressed. A
// drawer that fails part way leaves the pieces already drawn.

// horizontal: left / middle / right along x, else top / middle / bottom.
eResult StretchThreeSlice(CImage* dst, CImage* src, i32 horizontal, i32 tileMiddle);
eResult StretchNineSlice(CImage* dst, CImage* src, i32 tile);
