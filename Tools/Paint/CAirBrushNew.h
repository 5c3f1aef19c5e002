#pragma once

#include "Tools/Paint/CSprayTool.h"

// The airbrush: each dab sprays a faint, speckled mist of the current
// colour over an ellipse around the head centre, round for an upright pen
// and drawn out ahead of a tilted one. The mist builds up while the pen
// rests, unless the hold flag keeps a still pen from spraying.
class CAirBrushNew final : public CSprayTool {
public:
    CAirBrushNew();

    u32 ResetDefaults() override;
    f32 GetDabSize(f32 pressure) override;
    eResult SaveOwnSettings(vCStream* stream) override;
    eResult LoadOwnSettings(vCStream* stream, i32 length) override;
    f32 GetMinSize() override { return 1.0f; }
    f32 GetMaxSize() override { return 150.0f; }
    u32 SkipsStillSamples() override { return hold; }

    // The mist of one dab; dirty receives the ellipse's box on the layer.
    u32 SprayDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty) override;

    // Neither float carries a meaning yet; both are kept in the block.
    f32 secondSetting { 0.0f };
    f32 firstSetting { 0.0f };
    u32 hold { 0 };
};
