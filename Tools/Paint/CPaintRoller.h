#pragma once

#include "Tools/Base/CToolBase.h"

// The paint roller: a wide head whose width follows the size setting only,
// carrying a thin, slightly transparent coat that thickens each time the
// roller is loaded. It lays its load's colour lighter in the grain's hollows
// and a faint stipple of relief; what it meets on the canvas only passes
// its load on from dab to dab and evens it across the head.
class CPaintRoller final : public CToolBase {
public:
    CPaintRoller();

    u32 ResetDefaults() override;
    f32 GetDabSize(f32 pressure) override;
    void LoadBrush() override;
    bool IsCleanable() const override { return true; }
    f32 GetHeadDepth() override { return 0.2f; }
    eResult SaveOwnSettings(vCStream* stream) override;
    eResult LoadOwnSettings(vCStream* stream, i32 length) override;
    void RebuildTip() override;
    f32 GetMinSize() override { return 3.0f; }
    f32 GetMaxSize() override { return 400.0f; }
    f32 GetSpacing(f32 dabSize) override { return 0.125f * dabSize + 1.0f; }
    f32 GetCornerDabLength() override { return 0.4f; }
    f32 GetFirstDabLength() override { return 0.4f; }
    u32 PicksUpPaint() override { return 1; }
    u32 MixPickedCell(const CPaintCell*, CLoadCell*, i32) override { return 0; }
    void PaintCell(CPaintCell* cell, i32 grain, const CFloatPoint* uv, f32 headWidth, i32 edgeCoverage) override;

    // The reserve a load gets: (9550 - 6685 × size) × load factor², kept
    // to the 16 bits the load entry holds it in.
    i32 LoadReserve() const;

    f32 loadFactor { 0.5f };
    f32 secondSetting { 0.5f };
};
