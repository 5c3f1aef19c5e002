#pragma once

#include "Tools/Base/CToolBase.h"

constexpr u32 kPropertyCrayonContrast = 3000000169u;

// The wax crayon: its load colour on the grain tops, deeper with pressure;
// it dries what it touches and wears relief down a little. The load keeps
// most of what it carried and takes up colour at the head's leading edge,
// most strongly at a stroke's first dab.
class CCrayonNew : public CToolBase {
public:
    CCrayonNew();

    u32 ResetDefaults() override;
    f32 GetDabSize(f32 pressure) override;
    void LoadBrush() override;
    eResult SaveOwnSettings(vCStream* stream) override;
    eResult LoadOwnSettings(vCStream* stream, i32 length) override;
    void RebuildTip() override;
    f32 GetMinSize() override { return 2.5f; }
    f32 GetMaxSize() override { return 75.0f; }
    f32 GetSpacing(f32 dabSize) override { return 0.125f * dabSize + 1.6f; }
    f32 GetLastDabLength() override { return 2.0f; }
    f32 GetFirstDabLength() override { return 2.0f; }
    u32 PicksUpPaint() override { return 1; }
    u32 MixPickedCell(const CPaintCell* picked, CLoadCell* entry, i32 index) override;
    void PaintCell(CPaintCell* cell, i32 grain, const CFloatPoint* uv, f32 headWidth, i32 edgeCoverage) override;
    u32 GetProperties(vCArray<CToolProperty*>* list) override;
    u32 SetProperty(u32 id, f32 value) override;
    f32 GetProperty(u32 id) const override;
    // A slot of the crayon's own after the base's; the preview canvas's
    // crayon keeps the same table. It answers 0.
    virtual u32 SpareSlot() { return 0; }

    f32 grainContrast { 0.5f };
};
