#pragma once

#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/Types.h"

class CFloatRect;

// Edges, not a size. Intersection and emptiness treat the rectangle as
// half-open (it covers right - left columns); Contains accepts all four edges.
class CIntRect {
public:
    constexpr CIntRect() = default;
    constexpr CIntRect(i32 left_, i32 top_, i32 right_, i32 bottom_)
        : left(left_)
        , top(top_)
        , right(right_)
        , bottom(bottom_)
    {
    }
    constexpr CIntRect(const CIntPoint& topLeft, const CIntPoint& bottomRight)
        : CIntRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y)
    {
    }
    explicit CIntRect(const CFloatRect& r) { RoundFrom(r); }

    void RoundFrom(const CFloatRect& r);

    i32 Width() const { return right - left; }
    i32 Height() const { return bottom - top; }
    bool IsEmpty() const { return !(left < right && top < bottom); }

    // In place; true when the result is non-empty. The result keeps its
    // possibly inverted edges.
    bool Intersect(const CIntRect& r);
    bool SetIntersection(const CIntRect& a, const CIntRect& b);
    CIntRect operator&(const CIntRect& r) const;
    // An empty operand is not skipped: uniting with (0,0,0,0) reaches the origin.
    bool Union(const CIntRect& r);
    CIntRect operator|(const CIntRect& r) const;

    // Rectangles that only touch do not intersect.
    bool Intersects(const CIntRect& r) const;
    bool Contains(const CIntPoint& p) const;

    void Offset(const CIntPoint& d);
    CIntRect& operator+=(const CIntPoint& d);
    CIntRect& operator-=(const CIntPoint& d);
    CIntRect operator+(const CIntPoint& d) const;
    CIntRect operator-(const CIntPoint& d) const;

    void Scale(f32 factor);
    CIntRect operator*(f32 factor) const;

    // An odd width or height puts the extra column or row on the right or bottom.
    void CentreOn(const CIntPoint& centre);
    void MoveTo(i32 x, i32 y);

    bool operator==(const CIntRect& r) const = default;

    i32 left { 0 };
    i32 top { 0 };
    i32 right { 0 };
    i32 bottom { 0 };
};
static_assert(sizeof(CIntRect) == 16);
