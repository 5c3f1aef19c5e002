#pragma once

#include "Vorlik/Core/Types.h"

class CImage;

// The two layer indexes of a merge, move or duplicate. The operations write
// the clamped indexes back.
struct CLayerPair {
    i32 from { 0 };
    i32 to { 0 };
};

// One layer rendered alone into an image of the canvas size; opaquePaper
// non-zero shows the layer's paper fully opaque.
struct CLayerImageRequest {
    i32 layer { 0 };
    CImage* image { nullptr };
    u32 opaquePaper { 0 };
};
