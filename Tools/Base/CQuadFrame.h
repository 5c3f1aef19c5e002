#pragma once

#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/Types.h"

class CImNav8;

// What the scan conversion of one dab quad works out once, before its
// rows: the corners, the side slopes and edge scales, the reciprocals that
// give (u, v) along the edges, the rows to paint and the paper under them.
struct CQuadFrame {
    CFloatPoint p0, p1, c0, c1;
    // 5 or 6 where the front and back cross (the front's first or second
    // end then being the crossing), else −1.
    i32 crossing { -1 };
    CFloatPoint back, spread;
    f32 k0 { 0.0f }, k1 { 0.0f }, e0 { 1.0f }, e1 { 1.0f };
    f32 rb { 1.0f }, rf { 1.0f }, r0 { 1.0f }, r1 { 1.0f };
    bool skipFirst { false }, skipLast { false };
    i32 cornerRow1 { 0 }, cornerRow2 { 0 };
    i32 firstRow { 0 }, endRow { 0 };
    // The cell map's width: rows are cut to 0 .. width.
    i32 width { 0 };
    const CImNav8* paper { nullptr };
    i32 grainDepth { 0 };
    bool hasGrain { false };
    i64 step { 0 };
    i64 grainW { 1 }, grainH { 1 };
    // The first row's paper position, 16.16, within the paper.
    i64 gy { 0 };
};
