#pragma once

#include "Tools/Base/CToolBase.h"

// A tool that paints each dab itself around the head centre, which follows
// the head, instead of through the tip and the quad rasteriser: the airbrush
// and the glitter. It keeps painting while the pen rests.
class CSprayTool : public CToolBase {
public:
    void LoadBrush() override { }
    void RebuildTip() override { }
    f32 GetSpacing(f32 dabSize) override { return 0.0625f * dabSize + 1.0f; }
    u32 PaintsWhenStill() override { return 1; }
    u32 PaintFirstDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty) override;
    u32 PaintNextDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty) override;
    u32 PaintLastDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty) override;
    void PaintCell(CPaintCell*, i32, const CFloatPoint*, f32, i32) override { }

    // The paint of one dab around the current head centre; dirty receives
    // the box it may reach on the layer.
    virtual u32 SprayDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty) = 0;
};
