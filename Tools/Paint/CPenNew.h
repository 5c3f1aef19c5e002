#pragma once

#include "Tools/Base/CToolBase.h"

constexpr u32 kPropertyPressureWidth = 3000000169u;
constexpr u32 kPropertyInkFlow = 3000000170u;
constexpr u32 kPropertyCoveringInk = 3000000182u;

// The ink pen: translucent ink whose width follows pressure along a quarter
// circle and whose density follows the grain and the pressure; it presses
// paint flat. Plain ink only darkens (each channel takes the darker of ink
// and surface, and light colours load as translucent inks of their hue);
// covering ink can lighten too. The ink takes up a little of what it
// crosses.
class CPenNew : public CToolBase {
public:
    CPenNew();

    u32 ResetDefaults() override;
    f32 GetDabSize(f32 pressure) override;
    void LoadBrush() override;
    eResult SaveOwnSettings(vCStream* stream) override;
    eResult LoadOwnSettings(vCStream* stream, i32 length) override;
    void RebuildTip() override;
    f32 GetMinSize() override { return 0.0f; }
    f32 GetMaxSize() override { return 50.0f; }
    f32 GetSpacing(f32 dabSize) override { return 0.125f * dabSize + 1.0f; }
    f32 GetLastDabLength() override { return 2.0f; }
    f32 GetFirstDabLength() override { return 2.0f; }
    u32 PicksUpPaint() override { return 1; }
    u32 MixPickedCell(const CPaintCell* picked, CLoadCell* entry, i32 index) override;
    void PaintCell(CPaintCell* cell, i32 grain, const CFloatPoint* uv, f32 headWidth, i32 edgeCoverage) override;
    u32 GetProperties(vCArray<CToolProperty*>* list) override;
    u32 SetProperty(u32 id, f32 value) override;
    f32 GetProperty(u32 id) const override;

    // The ink a colour loads as: with plain ink a colour lighter than half
    // becomes the same hue at lightness 0.5, more transparent.
    CPixel InkFor(CPixel colour) const;

    CPixel inkColour { 0 };
    f32 inkFlow { 0.5f };
    f32 pressureWidth { 0.5f };
    u32 coveringInk { 0 };
    // The diameter the size curve gave last, before its floor of 2.5.
    f32 lastWidth { 0.0f };

private:
    // The ink's alpha at a cell from coverage, grain and pressure.
    f32 InkAmount(f32 pa, f32 e, CPixel load, i32 grain, f32 u, f32* q) const;
};
