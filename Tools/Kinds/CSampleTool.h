#pragma once

#include "Tools/Kinds/CViewTool.h"

constexpr u32 kPropertyActiveLayerOnly = 3000000183u;
constexpr u32 kPropertySampleOptionB = 3000000184u;

// The colour sampler. Its two switches are read by the canvas's sampling
// loop; both are stored, set and restored from its block.
class CSampleTool final : public CViewTool {
public:
    CSampleTool();

    u32 ResetDefaults() override;
    eResult SaveOwnSettings(vCStream* stream) override;
    eResult LoadOwnSettings(vCStream* stream, i32 length) override;
    u32 GetProperties(vCArray<CToolProperty*>* list) override;
    u32 SetProperty(u32 id, f32 value) override;
    f32 GetProperty(u32 id) const override;

    u32 optionA { 0 };
    u32 optionB { 1 };
};
