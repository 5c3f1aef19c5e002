#pragma once

#include "Tools/Base/CToolBase.h"

// The chalk: the current colour on the grain tops, deeper with pressure,
// drying and wearing what it touches. Each cell it reaches takes its gloss
// and level from two multiply-with-carry generators kept in the tool's
// random state, so the sheen speckles and a stroke's speckle depends only
// on how many strokes came before it.
class CChalkNew final : public CToolBase {
public:
    CChalkNew();

    f32 GetDabSize(f32 pressure) override;
    void LoadBrush() override { }
    void RebuildTip() override;
    f32 GetMinSize() override { return 2.5f; }
    f32 GetMaxSize() override { return 75.0f; }
    f32 GetSpacing(f32 dabSize) override { return 0.125f * dabSize + 1.6f; }
    f32 GetLastDabLength() override { return 2.0f; }
    f32 GetFirstDabLength() override { return 2.0f; }
    void PaintCell(CPaintCell* cell, i32 grain, const CFloatPoint* uv, f32 headWidth, i32 edgeCoverage) override;
    u32 GetProperties(vCArray<CToolProperty*>* list) override;
    u32 SetProperty(u32 id, f32 value) override;
    f32 GetProperty(u32 id) const override;

    // Advances both generators once; the next 16-bit speckle value.
    u32 NextSpeckle();
};
