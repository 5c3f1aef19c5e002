#pragma once

#include "Interface/Controls/CVL2Control.h"

class CImage;
class CImWidget;
class CTxWidget;
class vCString;

// A text button drawn from two resource pictures stretched to its width
// (ends kept, middle tiled): the normal one and, under the pointer, the
// highlighted one, cross-faded in ten steps of 0.1, one per 25 ms. Its
// caption is the string-table text of the widget's resource id, and the
// button widens to fit it. It reports presses, clicks and the pointer's
// arrival (0xFF001017, 0xFF001018, 0xFF00101B).
//
// The widget is an image widget whose descendant 4123 is the caption, a
// label that must not take the pointer itself ('opct' 256), or hover and
// release would find the caption instead of the button.
class CVL2FreeButton : public CVL2Control {
public:
    static constexpr u32 kCaptionID = 4123;
    static constexpr u32 kNormalPicture = 4121;
    static constexpr u32 kHighlightPicture = 4122;
    // The caption's margins together.
    static constexpr i32 kCaptionMargin = 20;
    static constexpr u32 kDisabledOpacity = 128;
    static constexpr f32 kFadeStep = 0.1f;
    // user word 7 keeps the drawn weight in these units.
    static constexpr f32 kDrawnScale = 65000.0f;

    f32 normalValue { 0.0f };
    f32 highlightValue { 1.0f };
    f32 fadeInterval { 25.0f };
    u32 normalImageID { kNormalPicture };
    u32 highlightImageID { kHighlightPicture };

    CVL2FreeButton();
    ~CVL2FreeButton() override = default;

    // param: null, or two u32 picture ids {normal, highlighted}.
    eResult Setup(void* param) override;
    // Redraws both pictures at the widget's size; 22 when either picture is
    // missing (the old look stays), 24 when memory runs out.
    eResult UpdateLook(u32 redraw) override;
    eResult ResetHighlight() override;
    eResult Refresh(u32 redraw) override;
    eResult SetHighlight(u32 on, u32 apply, u32 redraw) override;
    eResult ClearHighlight() override;
    eResult SetEnabled(u32 enable, u32 apply, u32 redraw) override;
    u32 IsEnabled() override;

    // Sets the caption and widens the button to fit it (never narrower).
    // 6 without a widget, 22 without a caption.
    eResult SetLabel(const vCString& text, u32 redraw);
    CTxWidget* Caption() const;

    static eResult OnPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint* local);
    static eResult OnHoverTick(void* context, CWidget* target);

protected:
    // Draws a picture into a widget-sized image.
    virtual eResult DrawPicture(CImage* into, CImage* picture);
    CImWidget* Surface() const;
    // Shows the blend at weight v (0 normal, 1 highlighted) and notes it.
    void Blend(f32 v, u32 redraw);
    eResult FitCaption();
};
