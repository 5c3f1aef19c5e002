#pragma once

#include "Interface/Controls/CVL2Control.h"

class CImWidget;

// A box with a tick and a caption. A click only asks: it sends the state
// the box would take (0xFF001016, 1 for an unchecked box, 0 for a checked
// one), and the box changes when the owner sets it.
//
// Inside its widget: 4101, an image widget whose list entry 1 shows the
// tick and entry 0 the empty box; 4105, the caption, the string-table text
// of the widget's resource id.
class CVL2Checkbox : public CVL2Control {
public:
    static constexpr u32 kStateID = 4101;
    static constexpr u32 kCaptionID = 4105;

    CVL2Checkbox();
    ~CVL2Checkbox() override = default;

    eResult Setup(void* param) override;
    u32 IsChecked() const;
    // 22 without the state widget; nothing (not even a redraw) when it
    // already shows that state.
    eResult SetChecked(u32 checked, u32 redraw);

    static eResult OnPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint* local);

private:
    CImWidget* State() const;
};
