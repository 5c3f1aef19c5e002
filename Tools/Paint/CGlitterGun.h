#pragma once

#include "Tools/Paint/CSprayTool.h"

// The glitter tool: each dab scatters square flakes of the current colour,
// each a little darker or lighter, over the disc of the dab around the head
// centre. Flakes are opaque, fully glossy and raise the paint a little; the
// stroke keeps scattering while the pen rests.
class CGlitterGun final : public CSprayTool {
public:
    CGlitterGun();

    u32 ResetDefaults() override;
    f32 GetDabSize(f32 pressure) override;
    eResult SaveOwnSettings(vCStream* stream) override;
    eResult LoadOwnSettings(vCStream* stream, i32 length) override;
    f32 GetMinSize() override { return 5.0f; }
    f32 GetMaxSize() override { return 140.0f; }

    // The flakes of one dab; dirty receives the box they may reach on the
    // layer.
    u32 SprayDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty) override;
    // How many flakes a dab of radius r drops.
    i32 FlakeCount(f64 radius) const;
    // One flake: the cells of `flake` inside `box` take its colour, full
    // gloss and the level, and rise by `raise`.
    static void DropFlake(CPaintCellNav* cells, const CIntRect& box, CIntRect flake, CPixel colour, u8 level,
        u32 raise);

    // The second setting is the flake density, the choice the flake size
    // (choice + 1 cells square); the others carry no meaning yet.
    f32 firstSetting { 0.0f };
    f32 density { 0.25f };
    f32 thirdSetting { 0.0f };
    i32 choice { 0 };
};
