#pragma once

#include "Interface/Controls/CVL2Control.h"

// A button that shows its widget as the resource file made it and only
// fades the widget's opacity under the pointer, one unit per millisecond
// between the resource's opacity and 240; a widget opaque in the resource
// (255) never fades. It takes left clicks, and right clicks when its widget
// takes the right button, and reports the pointer coming and going
// (0xFF00101B, 0xFF00101C).
class CVL2Button : public CVL2Control {
public:
    static constexpr u32 kOpaque = 255;

    f32 normalOpacity { 255.0f };
    f32 hoverOpacity { 240.0f };
    f32 fadeInterval { 1.0f };
    // While 0 the pointer's arrival is not followed.
    u32 hoverEnabled { 1 };

    CVL2Button();
    ~CVL2Button() override = default;

    eResult Setup(void* param) override;
    eResult ResetHighlight() override;
    eResult SetHighlight(u32 on, u32 apply, u32 redraw) override;
    eResult ClearHighlight() override;
    eResult SetEnabled(u32 enable, u32 apply, u32 redraw) override;
    u32 IsEnabled() override;

    static eResult OnLeftPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint* local);
    static eResult OnRightPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint* local);
    static eResult OnHoverTick(void* context, CWidget* target);

private:
    // The press, then the click when the button comes up over the widget;
    // nothing of the button is touched after the owner's answer.
    static eResult Press(CVL2Button* button, CWidget* pressed, vHandled* handled, const CIntPoint* local, bool right);
    void ShowOpacity(f32 value, u32 redraw);
};
