#pragma once

#include <cmath>

#include "Tools/Base/CGrainRow.h"
#include "Vorlik/Core/CFloatPoint.h"

// The small sums the dab's files share: the head's points, and the steps
// through the wrapped paper in 16.16 cells.

inline CFloatPoint Scaled(const CFloatPoint& p, f32 k) { return { p.x * k, p.y * k }; }

inline f32 Length(const CFloatPoint& p) { return std::sqrt(p.x * p.x + p.y * p.y); }

inline f32 Clamp01(f32 v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The head's width at along position u: |back + u × spread|.
inline f32 WidthAt(const CFloatPoint& back, const CFloatPoint& spread, f32 u)
{
    CFloatPoint p { back.x + spread.x * u, back.y + spread.y * u };
    return std::sqrt(p.x * p.x + p.y * p.y);
}

inline bool IsFinitePoint(const CFloatPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

inline i64 WrapFixed(i64 value, i64 size) { return CGrainRow::Wrap(value, size); }

// One step on through the paper.
inline i64 StepFixed(i64 value, i64 step, i64 size) { return CGrainRow::Wrap(value + step, size); }

