/*
 * Rounds each coordinate on its own through RoundFloatToInt.
 */
#include "Vorlik/Core/CIntPoint.h"

#include "Vorlik/Core/CFloatPoint.h"

void CIntPoint::RoundFrom(const CFloatPoint& p)
{
    x = RoundFloatToInt(p.x);
    y = RoundFloatToInt(p.y);
}
