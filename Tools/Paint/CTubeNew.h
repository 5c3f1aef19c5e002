#pragma once

#include "Tools/Base/CToolBase.h"

// The paint tube: paint squeezed out as a thick bead whose width grows with
// pressure. The bead is highest along the middle of the head and stands on
// the grain range's floor, so it hides the paper under it, and it is laid
// wet.
class CTubeNew final : public CToolBase {
public:
    CTubeNew();

    f32 GetDabSize(f32 pressure) override;
    void RebuildTip() override;
    f32 GetMinSize() override { return 4.0f; }
    f32 GetMaxSize() override { return 75.0f; }
    f32 GetSpacing(f32 dabSize) override { return 0.125f * dabSize + 1.6f; }
    void PaintCell(CPaintCell* cell, i32 grain, const CFloatPoint* uv, f32 headWidth, i32 edgeCoverage) override;

    // The bead's profile across the head: a raised cosine, 0 at both ends
    // and 1 in the middle.
    f32 bead[kHeadEntries] {};
};
