#pragma once

#include "Tools/Base/CToolBase.h"

constexpr u32 kPropertyWedgeHead = 3000000181u;

// The smudge tool: it brings no colour of its own. Its leading edge scrapes
// wet paint up into the load and lays it down again behind, so wet paint is
// dragged along the stroke and dry opaque paint is smeared thinly. The head
// is flat and turns slowly; the wedge setting makes it one-sided.
class CSmudgeNew : public CToolBase {
public:
    CSmudgeNew();

    u32 ResetDefaults() override;
    f32 GetDabSize(f32 pressure) override;
    // The load only ever holds what was gathered.
    void LoadBrush() override { }
    f32 GetHeadDepth() override { return 0.1f; }
    eResult SaveOwnSettings(vCStream* stream) override;
    eResult LoadOwnSettings(vCStream* stream, i32 length) override;
    void RebuildTip() override;
    f32 GetMinSize() override { return 4.0f; }
    f32 GetMaxSize() override { return 120.0f; }
    f32 GetSpacing(f32 dabSize) override { return dabSize / 50.0f + 2.0f; }
    f32 GetCornerDabLength() override { return 0.1f; }
    f32 GetLastDabLength() override { return 0.1f; }
    f32 GetFirstDabLength() override { return 0.1f; }
    u32 PicksUpPaint() override { return 1; }
    u32 MixPickedCell(const CPaintCell* picked, CLoadCell* entry, i32 index) override;
    void PaintCell(CPaintCell* cell, i32 grain, const CFloatPoint* uv, f32 headWidth, i32 edgeCoverage) override;
    f32 GetTurnInertia() override { return 5.0f; }
    u32 GetProperties(vCArray<CToolProperty*>* list) override;
    u32 SetProperty(u32 id, f32 value) override;
    f32 GetProperty(u32 id) const override;

    u32 wedgeHead { 0 };

private:
    // The paint an entry gathering x lays down at this dab.
    i32 Deposit(f64 x, f32 cap, f32 b, f32 f) const;
    // Cuts the ends of every dab but an ordinary one with noise.
    f32 ShapeEnds(f32 pa, f32 u, f32 v, f32 headWidth) const;
    // The coverage of a thin deposit: it catches only the grain's high points.
    static i32 ThinCoverage(i32 cov, i32 lt, i32 glo, i32 ghi, i32 surface);
};
