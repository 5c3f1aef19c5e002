#pragma once

#include "Interface/Controls/CVL2Control.h"

class CTxEdWidget;

// A one-line text field over a background picture (4132) stretched to the
// control's width, ends kept and middle tiled. The field itself (4131, an
// edit widget inside the control's image widget) is what owners read and
// write; the control only dresses it, places its text and may keep it to
// numbers.
class CVL2TextEdit : public CVL2Control {
public:
    static constexpr u32 kFieldID = 4131;
    static constexpr u32 kBackgroundPicture = 4132;
    // The variant whose keyboard sets text lower in the field.
    static constexpr u32 kLowTextVariant = 3000000056u;
    static constexpr f32 kTextOffsetY = 0.5f;
    static constexpr f32 kLowTextOffsetY = 7.0f;

    CVL2TextEdit();
    ~CVL2TextEdit() override = default;

    // param is not used.
    eResult Setup(void* param) override;
    // Draws the background anew at the widget's present size; 22 without
    // the picture, a white field when it cannot be drawn.
    eResult UpdateLook(u32 redraw) override;

    // The field, or null.
    CTxEdWidget* GetTextWidget() const;
    // With numbersOnly, the field refuses an edit that would leave anything
    // but an integer (integerOnly) or a decimal number.
    void SetDigitsOnly(u32 numbersOnly, u32 integerOnly);
};
