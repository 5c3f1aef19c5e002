/*
 * Orders a rectangle's edges and widens it to take in another.
 */
#include "Vorlik/Core/CFloatRect.h"

#include <utility>

void CFloatRect::Normalise()
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

bool CFloatRect::Union(const CFloatRect& r)
{
    if (!(left <= r.left))
        left = r.left;
    if (!(top <= r.top))
        top = r.top;
    if (!(right >= r.right))
        right = r.right;
    if (!(bottom >= r.bottom))
        bottom = r.bottom;
    // A result that is inverted or has no width or height answers false, but the edges stay
    // changed.
    return !(left > right || top > bottom || top == bottom || left == right);
}
