#pragma once

#include "Document/Cells/CLoadCell.h"
#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/CStrokeSample.h"
#include "Vorlik/Core/Types.h"

constexpr i32 kHeadEntries = 120;

// One position of the brush head: its sample, the head line from end 0 to
// end 1 across the stroke, the stroke's direction there, the paint carried
// by each of the 120 entries and the paper grain range under the dab.
struct CHeadState {
    CStrokeSample sample;
    CFloatPoint end0;
    CFloatPoint end1;
    CFloatPoint direction;
    CFloatPoint perpendicular;
    CLoadCell load[kHeadEntries] {};
    i32 grainLow { 0 };
    i32 grainHigh { 0 };

    CFloatPoint Centre() const { return { (end0.x + end1.x) * 0.5f, (end0.y + end1.y) * 0.5f }; }
    // The head line of half width w at p, across perpendicular n.
    void SetLine(const CFloatPoint& p, const CFloatPoint& n, f32 w)
    {
        end0 = { p.x - w * n.x, p.y - w * n.y };
        end1 = { p.x + w * n.x, p.y + w * n.y };
    }
};
