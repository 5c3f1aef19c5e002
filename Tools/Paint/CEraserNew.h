#pragma once

#include "Tools/Base/CToolBase.h"

constexpr u32 kPropertySoftness = 3000000169u;

// The eraser: it scrapes relief first, and only what is left of its amount
// once a cell's thickness is gone takes away coverage, wetness, gloss and
// level. Colour channels are never touched. The same instance serves as the
// canvas's eraser while the pen's eraser end is near.
class CEraserNew final : public CToolBase {
public:
    CEraserNew();

    u32 ResetDefaults() override;
    f32 GetDabSize(f32 pressure) override;
    eResult SaveOwnSettings(vCStream* stream) override;
    eResult LoadOwnSettings(vCStream* stream, i32 length) override;
    void RebuildTip() override;
    f32 GetMinSize() override { return 1.0f; }
    f32 GetMaxSize() override { return 100.0f; }
    f32 GetSpacing(f32 dabSize) override { return dabSize / 12.0f + 1.0f; }
    void PaintCell(CPaintCell* cell, i32 grain, const CFloatPoint* uv, f32 headWidth, i32 edgeCoverage) override;
    u32 GetProperties(vCArray<CToolProperty*>* list) override;
    u32 SetProperty(u32 id, f32 value) override;
    f32 GetProperty(u32 id) const override;

    // The head's coverage at (u, v) for this dab kind, before pressure.
    f32 ShapedCoverage(f32 u, f32 v, f32 headWidth);
    // Takes `amount` off the cell: relief first, then the rest off alpha,
    // wetness, gloss and level.
    static void Scrape(CPaintCell* cell, i32 amount);

    f32 softness { 0.5f };
};
