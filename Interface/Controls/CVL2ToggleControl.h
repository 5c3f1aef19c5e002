#pragma once

#include "Interface/Controls/CVL2Control.h"

class CTxWidget;
class CVL2FreeButton;

// A labelled switch: an inner free button whose caption shows one of the
// two texts of list 4163 (entry 0 for off, 1 for on). A click flips it and
// reports the new value (0xFF00101D with 0.0 or 1.0); the owner sets and
// reads it with 0xFF00101E. The value is the caption list's current entry.
//
// Inside its widget: 4161, the toggle's label; 4162, the inner button's
// widget, whose caption is its descendant 4123. Every toggle loads the list
// for itself: a shared list would tie the toggles' values together.
class CVL2ToggleControl : public CVL2Control {
public:
    static constexpr u32 kLabelID = 4161;
    static constexpr u32 kButtonID = 4162;
    static constexpr u32 kCaptionListID = 4163;
    static constexpr i32 kNarrowest = 54;
    // The label's margin, and what the inner button leaves of the width.
    static constexpr i32 kMargin = 10;

    CVL2FreeButton* button { nullptr };

    CVL2ToggleControl();
    ~CVL2ToggleControl() override;

    // param: null, or a u32 string id for the label.
    eResult Setup(void* param) override;
    eResult ResetHighlight() override { return eSuccess; }
    eResult Refresh(u32 redraw) override;
    eResult SetEnabled(u32 enable, u32 apply, u32 redraw) override;
    u32 IsEnabled() override;
    u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;

    CTxWidget* Caption() const;

private:
    void DropButton();
    void ShowValue(f32 value);
};
