#pragma once

#include <vector>

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

// The tracing image over the unturned view, a row at a time. There every
// view column meets one image column whatever the row, and every view row
// one image row, so each is placed once per draw and the pixels only mix
// and blend: the stretched, fitted, filled, placed and tiled modes differ
// in the placing alone.

enum class eTracingAxisKind : u8 {
    // Off the painting, or beyond the faded rim of an untiled image: the
    // view keeps its pixel.
    Off,
    // Between the image's first and last column (or row), or anywhere on
    // a tiled image: the plain bilinear sample.
    Inner,
    // The one-pixel band around an untiled image, across which it fades.
    Rim,
};

// Where one view column (or row) meets the tracing image: the two image
// columns it mixes and the 8-bit fraction between them, and on the rim
// the fade, 1..256 (256 elsewhere).
struct CTracingAxisStep {
    i32 near { 0 };
    i32 far { 0 };
    u32 fraction { 0 };
    u32 fade { 256 };
    eTracingAxisKind kind { eTracingAxisKind::Off };
};

// The 16.16 image position of canvas point `at` on an axis whose image
// position of point 0 is `origin` and whose step a canvas pixel is `step`.
// The per-pixel form samples through the same function.
i64 TracingImagePosition(i64 origin, i64 step, f32 at);

// The step of canvas point `at` (a view column or row taken to the
// canvas) on an axis `extent` canvas pixels and `size` image pixels long.
CTracingAxisStep PlaceTracingAxis(f32 at, f32 extent, i64 origin, i64 step, i32 size, bool wrap);

// A run [begin, end) of columns of one kind.
struct CTracingRun {
    size_t begin { 0 };
    size_t end { 0 };
    eTracingAxisKind kind { eTracingAxisKind::Off };
};
void FindTracingRuns(const std::vector<CTracingAxisStep>& columns, std::vector<CTracingRun>& runs);

// One view row: image rows r0 and r1 (as row says) mixed with the columns'
// and blended into out, a pale wash of the image laid on by `strength`
// (1..255) wherever its alpha shows.
void BlendTracingRow(CPixel* out, const CTracingAxisStep* columns, const std::vector<CTracingRun>& runs,
    const CPixel* r0, const CPixel* r1, const CTracingAxisStep& row, u32 strength);
