#pragma once

#include "Tools/Base/CToolBase.h"

// The airbrush: each dab sprays a faint, speckled mist of the current
// colour over an ellipse around the head centre, round for an upright pen
// and drawn out ahead of a tilted one. The mist builds up while the pen
// rests, unless the hold flag keeps a still pen from spraying.
class CAirBrushNew final : public CToolBase {
public:
    CAirBrushNew();

    u32 ResetDefaults() override;
    f32 GetDabSize(f32 pressure) override;
    void LoadBrush() override { }
    eResult SaveOwnSettings(vCStream* stream) override;
    eResult LoadOwnSettings(vCStream* stream, i32 length) override;
    void RebuildTip() override { }
    f32 GetMinSize() override { return 1.0f; }
    f32 GetMaxSize() override { return 150.0f; }
    f32 GetSpacing(f32 dabSize) override { return 0.0625f * dabSize + 1.0f; }
    u32 PaintsWhenStill() override { return 1; }
    u32 SkipsStillSamples() override { return hold; }
    u32 PaintFirstDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty) override;
    u32 PaintNextDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty) override;
    u32 PaintLastDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty) override;
    void PaintCell(CPaintCell*, i32, const CFloatPoint*, f32, i32) override { }

    // The spray of one dab around the current head centre; dirty receives
    // the ellipse's box on the layer.
    u32 Spray(CCanvas* canvas, CDabTarget* target, CIntRect* dirty);

    // Neither float carries a meaning yet; both are kept in the block.
    f32 secondSetting { 0.0f };
    f32 firstSetting { 0.0f };
    u32 hold { 0 };
};
