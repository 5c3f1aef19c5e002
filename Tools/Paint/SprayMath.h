#pragma once

#include <algorithm>
#include <cmath>

#include "Document/Cells/CPaintCellNav.h"
#include "Tools/Base/CToolBase.h"

// What the glitter and the airbrush share: they paint around the head
// centre themselves instead of through the quad rasteriser.
namespace spray_math {

// x brought to the nearest integer, halves away from zero, in double
// precision so the geometry does not depend on single-precision rounding.
inline i64 Nearest(f64 x)
{
    if (!(x == x))
        return 0;
    x = std::clamp(x, -9.0e18, 9.0e18);
    return i64(x > 0.0 ? x + 0.5 : x - 0.5);
}

// One draw of the two multiply-with-carry generators in the tool's random
// state, as the chalk draws its speckle: 0..65535.
inline u32 NextDraw(u32* state)
{
    u32& s1 = state[0];
    u32& s2 = state[1];
    s1 = 36969u * (s1 & 0xFFFFu) + (s1 >> 16) + 214013u;
    s2 = 18000u * (s2 & 0xFFFFu) + (s2 >> 16) + 0x9E3779B9u;
    return (s1 ^ s2) & 0xFFFFu;
}

// Moves the head centres on to the current head's position; the first dab
// of a stroke starts both there.
inline void FollowHead(CToolBase& tool)
{
    CFloatPoint at = tool.currentHead.sample.Position();
    bool first = tool.dabCount == 0 || tool.previousCentre.x == -2.0e9f;
    tool.previousCentre = first ? at : tool.currentCentre;
    tool.currentCentre = at;
    CFloatPoint step = tool.currentCentre - tool.previousCentre;
    tool.headStep = std::sqrt(step.x * step.x + step.y * step.y);
    tool.headTravel += tool.headStep;
}

// The cells of [left, right) × [top, bottom) that lie on the layer: the
// box a dab reports as its dirty rectangle. Empty when none do.
inline CIntRect ClipToLayer(const CDabTarget* target, i64 left, i64 top, i64 right, i64 bottom)
{
    i64 width = target->cells->width;
    i64 height = target->cells->height;
    CIntRect box(i32(std::clamp<i64>(left, 0, width)), i32(std::clamp<i64>(top, 0, height)),
        i32(std::clamp<i64>(right, 0, width)), i32(std::clamp<i64>(bottom, 0, height)));
    if (box.left >= box.right || box.top >= box.bottom)
        return CIntRect {};
    return box;
}

// Saves the box's blocks to the stroke's undo record before any of its
// cells change.
inline u32 SaveBox(CCanvas* canvas, CDabTarget* target, const CIntRect& box)
{
    if (!canvas || box.IsEmpty())
        return 0;
    return u32(canvas->SaveUndoRect(target, &box));
}

}
