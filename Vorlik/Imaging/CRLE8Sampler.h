#pragma once

#include "Vorlik/Core/Types.h"

class CRLE8;

// The 8-bit twin of CRLESampler. Reads a run-length image along a pair of rows for bilinear resampling,
// keeping one cursor per row so that a walk across the row pair never seeks
// again. Rows and columns outside the image are clamped to its edge. The
// user stores the image and calls Start before the first Sample.
class CRLE8Sampler {
public:
    void Start(i32 x, i32 y0, i32 y1);
    u8 Sample(i32 x, u32 fx, u32 fy);

    CRLE8* rle { nullptr };
    u8* pos0 { nullptr };
    u8* pos1 { nullptr };
    u32 literal0 { 0 };
    u32 literal1 { 0 };
    i32 remaining0 { 0 };
    i32 remaining1 { 0 };
    i32 x { 0 };
    i32 y0 { 0 };
    i32 y1 { 0 };
    u8 tl { 0 };
    u8 tr { 0 };
    u8 bl { 0 };
    u8 br { 0 };
};
