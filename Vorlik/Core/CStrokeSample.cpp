/*
 * Tests position, pressure, tilt and tilt direction; penFlag and corner are integers and need no
 * test.
 */
#include "Vorlik/Core/CStrokeSample.h"

#include <cmath>

bool CStrokeSample::IsFinite() const
{
    return std::isfinite(point.position.x) && std::isfinite(point.position.y) && std::isfinite(point.pressure)
        && std::isfinite(point.tilt) && std::isfinite(point.tiltDirection);
}
