/*
 * Holds a pair of integer coordinates with exact comparison and plain i32 arithmetic, which must
 * not overflow.
 */
#pragma once

#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/Types.h"

/* Only declared, because CFloatPoint.h includes this header and including it back would make a
   cycle. */
class CFloatPoint;

class CIntPoint {
public:
    constexpr CIntPoint() = default;
    constexpr CIntPoint(i32 x_, i32 y_)
        : x(x_)
        , y(y_)
    {
    }
    /* Explicit, so that no float point is rounded by a silent conversion. */
    explicit CIntPoint(const CFloatPoint& p) { RoundFrom(p); }

    void RoundFrom(const CFloatPoint& p);
    void Set(i32 x_, i32 y_)
    {
        x = x_;
        y = y_;
    }

    CIntPoint operator+(const CIntPoint& p) const { return { x + p.x, y + p.y }; }
    CIntPoint operator-(const CIntPoint& p) const { return { x - p.x, y - p.y }; }
    CIntPoint& operator+=(const CIntPoint& p)
    {
        x += p.x;
        y += p.y;
        return *this;
    }
    bool operator==(const CIntPoint& p) const { return x == p.x && y == p.y; }
    bool operator!=(const CIntPoint& p) const { return !(*this == p); }

    i32 x { 0 };
    i32 y { 0 };
};
static_assert(sizeof(CIntPoint) == 8);
