#include "Vorlik/Core/MathUtils.h"

#include <cmath>

SinCosEntry SinCosTable[kSinCosEntries];

namespace {

// 2π as the table's single-precision constant.
constexpr f32 kTwoPi = 6.2831855f;
constexpr f64 kTwoPiDouble = 6.283185307179586;

// α lies in 0..d when d > 0, in d..0 otherwise.
bool WithinDenominator(f32 value, f32 d)
{
    return d > 0 ? (value >= 0 && value <= d) : (value >= d && value <= 0);
}

f32 Smoothstep(f32 u)
{
    return u * u * (3.0f - 2.0f * u);
}

// Reduces an angle into [0, 2π). Angles within one turn below 0 take the
// table's own single-precision step; others are reduced in double precision,
// and huge ones through the C library's exact reduction, since a float
// fmod by the rounded 2π would drift by a sizeable fraction of a radian.
f32 ReduceAngle(f32 radians)
{
    if (radians >= 0.0f && radians < kTwoPi)
        return radians;
    if (radians < 0.0f && radians >= -kTwoPi)
        return radians + kTwoPi;
    f64 reduced;
    if (std::fabs(radians) < 1e6f)
        reduced = std::fmod(f64(radians), kTwoPiDouble);
    else
        reduced = std::atan2(std::sin(f64(radians)), std::cos(f64(radians)));
    if (reduced < 0.0)
        reduced += kTwoPiDouble;
    return f32(reduced);
}

}

f32 GetSegmentXAtY(const CFloatPoint& a, const CFloatPoint& b, f32 y)
{
    if ((y < a.y && y < b.y) || (y > a.y && y > b.y))
        return kNoAnswer;
    return GetLineXAtY(a, b, y);
}

f32 GetLineXAtY(const CFloatPoint& a, const CFloatPoint& b, f32 y)
{
    f32 dy = b.y - a.y;
    if (dy == 0.0f)
        return kNoAnswer;
    return a.x + (y - a.y) / dy * (b.x - a.x);
}

CFloatPoint IntersectSegments(const CFloatPoint& p1, const CFloatPoint& p2, const CFloatPoint& q1,
    const CFloatPoint& q2)
{
    const CFloatPoint none(kNoAnswer, kNoAnswer);
    CFloatPoint A = p2 - p1;
    CFloatPoint B = q1 - q2;
    CFloatPoint C = p1 - q1;

    // Bounding-box rejection on each axis.
    f32 pLow = A.x < 0 ? p2.x : p1.x, pHigh = A.x < 0 ? p1.x : p2.x;
    f32 qLow = B.x > 0 ? q2.x : q1.x, qHigh = B.x > 0 ? q1.x : q2.x;
    if (pHigh < qLow || qHigh < pLow)
        return none;
    pLow = A.y < 0 ? p2.y : p1.y, pHigh = A.y < 0 ? p1.y : p2.y;
    qLow = B.y > 0 ? q2.y : q1.y, qHigh = B.y > 0 ? q1.y : q2.y;
    if (pHigh < qLow || qHigh < pLow)
        return none;

    f32 d = A.y * B.x - A.x * B.y;
    if (d == 0.0f)
        return none;
    f32 alpha = B.y * C.x - B.x * C.y;
    if (!WithinDenominator(alpha, d))
        return none;
    f32 beta = A.x * C.y - A.y * C.x;
    if (!WithinDenominator(beta, d))
        return none;
    f32 t = alpha / d;
    return CFloatPoint(p1.x + t * A.x, p1.y + t * A.y);
}

void BuildSinCosTable()
{
    for (i32 i = 0; i < kSinCosEntries; ++i) {
        f32 x = f32(i) * kTwoPi / 7999.0f;
        SinCosTable[i] = { std::sin(x), std::cos(x) };
    }
}

SinCosEntry LookupSinCos(f32 radians)
{
    if (!std::isfinite(radians))
        radians = 0.0f;
    f32 angle = ReduceAngle(radians);
    f32 f = angle * 63992.0f / 50.265484f;
    i32 i = i32(f);
    // Rounding can put an angle just below 2π on the last step; the entry
    // past the full turn is there for exactly that.
    if (i < 0)
        i = 0;
    if (i > kSinCosEntries - 2)
        i = kSinCosEntries - 2;
    f32 frac = f - f32(i);
    const SinCosEntry& e0 = SinCosTable[i];
    const SinCosEntry& e1 = SinCosTable[i + 1];
    return { e0.sin + frac * (e1.sin - e0.sin), e0.cos + frac * (e1.cos - e0.cos) };
}

f32 OvershootCurve(f32 t, f32 p)
{
    f32 a = 1.0f + 0.1f * p;
    f32 b = 1.0f - 0.05f * p;
    if (t < 0.8f)
        return Smoothstep(t / 0.8f) * a;
    if (t < 0.92f)
        return a + Smoothstep((t - 0.8f) / 0.120000005f) * (b - a);
    return b + Smoothstep((t - 0.92f) / 0.07999998f) * (1.0f - b);
}
