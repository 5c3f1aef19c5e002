#pragma once

#include "Interface/Controls/CVL2FreeButton.h"

// A round free button without a caption: its two pictures (4166, 4167) are
// copied unscaled into the top-left corner of its widget instead of being
// stretched. It fades, presses and clicks as the free button does. No pane
// makes one.
class CVL2FreeRound : public CVL2FreeButton {
public:
    static constexpr u32 kNormalRoundPicture = 4166;
    static constexpr u32 kHighlightRoundPicture = 4167;

    CVL2FreeRound();
    ~CVL2FreeRound() override = default;

protected:
    eResult DrawPicture(CImage* into, CImage* picture) override;
};
