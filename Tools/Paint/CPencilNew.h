#pragma once

#include "Tools/Base/CToolBase.h"

constexpr u32 kPropertyGrainContrast = 3000000169u;
constexpr u32 kPropertySideShading = 3000000172u;

// The pencil: no paint load; every cell takes the current colour with an
// alpha from the grain depth, the pressure and the head profile, so a light
// stroke catches only the grain tops. It dries and flattens what it passes.
// Side shading widens the head, moves the profile's peak toward one edge
// and, above 0.1, turns the head with the pen's tilt.
class CPencilNew final : public CToolBase {
public:
    CPencilNew();

    u32 ResetDefaults() override;
    f32 GetDabSize(f32 pressure) override;
    eResult SaveOwnSettings(vCStream* stream) override;
    eResult LoadOwnSettings(vCStream* stream, i32 length) override;
    void RebuildTip() override;
    f32 GetMinSize() override { return 2.0f; }
    f32 GetMaxSize() override { return 8.0f; }
    f32 GetSpacing(f32 dabSize) override { return 0.25f * dabSize + 1.0f; }
    f32 GetLastDabLength() override { return 2.0f; }
    u32 PaintFirstDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty) override;
    u32 PaintNextDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty) override;
    u32 PaintLastDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty) override;
    void PaintCell(CPaintCell* cell, i32 grain, const CFloatPoint* uv, f32 headWidth, i32 edgeCoverage) override;
    u32 GetProperties(vCArray<CToolProperty*>* list) override;
    u32 SetProperty(u32 id, f32 value) override;
    f32 GetProperty(u32 id) const override;

    // True when the head follows the pen's tilt for the current sample.
    bool FollowsTilt() const;

    f32 sideShading { 0.0f };
    f32 grainContrast { 0.5f };
    CFloatPoint tiltAxis;

private:
    // Runs the base operation of dab kind `which` (first, next, last).
    u32 BaseDab(i32 which, CCanvas* canvas, CDabTarget* target, CIntRect* dirty);
    u32 WithTilt(i32 which, CCanvas* canvas, CDabTarget* target, CIntRect* dirty);
};
