#pragma once

#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/Types.h"

// The answer of the geometric helpers when there is none.
constexpr f32 kNoAnswer = -1e7f;

// The x of the segment a-b at height y; kNoAnswer when y lies outside the
// segment's y range (its ends count as inside) or the segment is horizontal.
f32 GetSegmentXAtY(const CFloatPoint& a, const CFloatPoint& b, f32 y);

// The same for the whole line through a and b; kNoAnswer only when it is
// horizontal.
f32 GetLineXAtY(const CFloatPoint& a, const CFloatPoint& b, f32 y);

// Where segments p1-p2 and q1-q2 cross (touching ends count), or
// (kNoAnswer, kNoAnswer). Parallel and collinear segments never cross.
CFloatPoint IntersectSegments(const CFloatPoint& p1, const CFloatPoint& p2, const CFloatPoint& q1,
    const CFloatPoint& q2);

// Sine and cosine of i × 2π / 7999 for i = 0..8000: entry 7999 is the full
// turn and entry 8000 one step past it, so every angle below 2π has a next
// entry to interpolate towards. Filled once at start-up by BuildSinCosTable.
struct SinCosEntry {
    f32 sin;
    f32 cos;
};
constexpr i32 kSinCosEntries = 8001;
extern SinCosEntry SinCosTable[kSinCosEntries];

void BuildSinCosTable();

// Sine and cosine of any angle in radians from the table, interpolated
// linearly between neighbouring entries. The angle is first reduced into
// [0, 2π), so the lookup never leaves the table; a non-finite angle reads
// as 0.
SinCosEntry LookupSinCos(f32 radians);

// The overshoot easing: rises past 1 to 1 + 0.1p at t = 0.8, settles to
// 1 - 0.05p at t = 0.92 and to 1 at t = 1, each piece a smoothstep.
f32 OvershootCurve(f32 t, f32 p);
