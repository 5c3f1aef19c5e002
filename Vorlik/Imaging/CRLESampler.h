#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/CPixel.h"

class CRLE;

// Reads a run-length image along a pair of rows for bilinear resampling,
// keeping one cursor per row so that a walk across the row pair never seeks
// again. Rows and columns outside the image are clamped to its edge. The
// user stores the image and calls Start before the first Sample.
class CRLESampler {
public:
    void Start(i32 x, i32 y0, i32 y1);
    CPixel Sample(i32 x, u32 fx, u32 fy);

    CRLE* rle { nullptr };
    CPixel* pos0 { nullptr };
    CPixel* pos1 { nullptr };
    u32 literal0 { 0 };
    u32 literal1 { 0 };
    i32 remaining0 { 0 };
    i32 remaining1 { 0 };
    i32 x { 0 };
    i32 y0 { 0 };
    i32 y1 { 0 };
    CPixel tl { 0 };
    CPixel tr { 0 };
    CPixel bl { 0 };
    CPixel br { 0 };
};
