#pragma once

#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/Types.h"

class CFloatPoint {
public:
    constexpr CFloatPoint() = default;
    constexpr CFloatPoint(f32 x_, f32 y_)
        : x(x_)
        , y(y_)
    {
    }
    explicit constexpr CFloatPoint(const CIntPoint& p)
        : x(f32(p.x))
        , y(f32(p.y))
    {
    }

    CFloatPoint operator+(const CFloatPoint& p) const { return { x + p.x, y + p.y }; }
    CFloatPoint operator-(const CFloatPoint& p) const { return { x - p.x, y - p.y }; }
    CFloatPoint& operator+=(const CFloatPoint& p)
    {
        x += p.x;
        y += p.y;
        return *this;
    }
    // No test for zero: callers divide by known non-zero scales.
    CFloatPoint operator/(f32 d) const { return { x / d, y / d }; }

    // Exact comparisons: a NaN coordinate makes a point unequal to everything,
    // itself included.
    bool operator==(const CFloatPoint& p) const { return x == p.x && y == p.y; }
    bool operator!=(const CFloatPoint& p) const { return !(*this == p); }

    void Normalise();
    void Rotate(f32 radians);
    void RotateAbout(f32 radians, const CFloatPoint& centre);

    f32 x { 0.0f };
    f32 y { 0.0f };
};
static_assert(sizeof(CFloatPoint) == 8);
