/*
 * Computes with integer rectangles by their edges. The in-place methods do the work and the
 * by-value operators call them on a copy, so a change to Intersect, Union, Offset or Scale changes
 * the operators too. Sums and differences are plain i32 and must not overflow.
 */
#include "Vorlik/Core/CIntRect.h"

#include <algorithm>

#include "Vorlik/Core/CFloatRect.h"

// Each edge is rounded on its own, so the width can differ from the rounded float width.
void CIntRect::RoundFrom(const CFloatRect& r)
{
    left = RoundFloatToInt(r.left);
    top = RoundFloatToInt(r.top);
    right = RoundFloatToInt(r.right);
    bottom = RoundFloatToInt(r.bottom);
}

// For (0,0,10,10) and (20,0,30,10) the left edge becomes 20 and the right stays 10, so the answer
// is false.
bool CIntRect::Intersect(const CIntRect& r)
{
    left = std::max(left, r.left);
    top = std::max(top, r.top);
    right = std::min(right, r.right);
    bottom = std::min(bottom, r.bottom);
    return !IsEmpty();
}

// b must not be this same rectangle, as a is copied over it before b is read.
bool CIntRect::SetIntersection(const CIntRect& a, const CIntRect& b)
{
    *this = a;
    return Intersect(b);
}

CIntRect CIntRect::operator&(const CIntRect& r) const
{
    CIntRect result = *this;
    result.Intersect(r);
    return result;
}

bool CIntRect::Union(const CIntRect& r)
{
    left = std::min(left, r.left);
    top = std::min(top, r.top);
    right = std::max(right, r.right);
    bottom = std::max(bottom, r.bottom);
    return !IsEmpty();
}

CIntRect CIntRect::operator|(const CIntRect& r) const
{
    CIntRect result = *this;
    result.Union(r);
    return result;
}

bool CIntRect::Intersects(const CIntRect& r) const
{
    return std::max(left, r.left) < std::min(right, r.right)
        && std::max(top, r.top) < std::min(bottom, r.bottom);
}

bool CIntRect::Contains(const CIntPoint& p) const
{
    return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
}

void CIntRect::Offset(const CIntPoint& d)
{
    left += d.x;
    right += d.x;
    top += d.y;
    bottom += d.y;
}

CIntRect& CIntRect::operator+=(const CIntPoint& d)
{
    Offset(d);
    return *this;
}

CIntRect& CIntRect::operator-=(const CIntPoint& d)
{
    Offset({ -d.x, -d.y });
    return *this;
}

CIntRect CIntRect::operator+(const CIntPoint& d) const
{
    CIntRect result = *this;
    result.Offset(d);
    return result;
}

CIntRect CIntRect::operator-(const CIntPoint& d) const
{
    CIntRect result = *this;
    result -= d;
    return result;
}

// The edges pass through f32, so values beyond 2^24 may lose their low bits. A negative factor
// leaves the edges inverted.
void CIntRect::Scale(f32 factor)
{
    left = RoundFloatToInt(f32(left) * factor);
    top = RoundFloatToInt(f32(top) * factor);
    right = RoundFloatToInt(f32(right) * factor);
    bottom = RoundFloatToInt(f32(bottom) * factor);
}

CIntRect CIntRect::operator*(f32 factor) const
{
    CIntRect result = *this;
    result.Scale(factor);
    return result;
}

void CIntRect::CentreOn(const CIntPoint& centre)
{
    i32 width = right - left;
    i32 height = bottom - top;
    // A width of 5 about x = 10 gives left 10 - 2 = 8 and right 13.
    left = centre.x - (width >> 1);
    right = left + width;
    top = centre.y - (height >> 1);
    bottom = top + height;
}

void CIntRect::MoveTo(i32 x, i32 y)
{
    // The far edges come first because they need the old left and top: 2 to 7 moved to 10 ends at
    // 15.
    right = x + (right - left);
    bottom = y + (bottom - top);
    left = x;
    top = y;
}
