/*
 * Normalises and rotates points in place.
 */
#include "Vorlik/Core/CFloatPoint.h"

#include <cmath>

void CFloatPoint::Normalise()
{
    f32 lengthSquared = x * x + y * y;
    // Written as a negation so that a NaN length, like a zero one, leaves the point unchanged.
    if (!(lengthSquared > 0.0f))
        return;
    // The reciprocal is taken in double precision, then rounded once.
    f32 scale = f32(1.0 / std::sqrt(f64(lengthSquared)));
    x *= scale;
    y *= scale;
}

void CFloatPoint::Rotate(f32 radians)
{
    f32 c = cosf(radians);
    f32 s = sinf(radians);
    // Both results need the old pair: (1, 0) turned by pi / 2 becomes about (0, 1).
    f32 oldX = x;
    f32 oldY = y;
    y = s * oldX + c * oldY;
    x = oldX * c - oldY * s;
}

void CFloatPoint::RotateAbout(f32 radians, const CFloatPoint& centre)
{
    *this = *this - centre;
    Rotate(radians);
    *this += centre;
}
