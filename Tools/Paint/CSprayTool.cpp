/*
 * Sends every kind of dab down one path: FollowHead moves the centre first, then the derived
 * tool's SprayDab paints around it.
 */
#include "Tools/Paint/CSprayTool.h"

#include "Tools/Paint/SprayMath.h"

u32 CSprayTool::PaintFirstDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty)
{
    return PaintNextDab(canvas, target, dirty);
}

u32 CSprayTool::PaintNextDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty)
{
    spray_math::FollowHead(*this);
    return SprayDab(canvas, target, dirty);
}

u32 CSprayTool::PaintLastDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty)
{
    return PaintNextDab(canvas, target, dirty);
}
