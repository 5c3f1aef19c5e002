#pragma once

#include "Interface/Controls/CVL2Control.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

class CTxWidget;
class CVL2PieWidget;
class vCString;

// A dial for a value from 0 to 1 (or -1 to 1 when bipolar): its label
// (4143) over a disc the code adds, whose arc grows clockwise from the top
// with the value, and a value button (4141) showing the value in percent
// (4144). The user drags round the disc, drags the value button up or down
// (100 pixels make the whole range), or clicks the value button and types a
// number into the text prompt. Changes are reported with 0xFF00101D; the
// owner sets and reads the value with 0xFF00101E, and a typed percentage
// comes as text with 0xFF001032.
//
// The control's widget is laid out by the resource file (template 4140);
// the code makes it as wide as its label, at least 54 pixels.
class CVL2RadialControl : public CVL2Control {
public:
    static constexpr u32 kValueButtonID = 4141;
    static constexpr u32 kLabelID = 4143;
    static constexpr u32 kValueTextID = 4144;
    // Its first character follows every percentage.
    static constexpr u32 kPercentText = 3000000025u;
    static constexpr i32 kNarrowest = 54;
    static constexpr i32 kDialSize = 50;
    static constexpr i32 kDialTop = 14;
    // The hover glow of the ring: 255 steps of one, one a millisecond.
    static constexpr CPixel kGlowColour = 0xFFA9C200;
    static constexpr f32 kGlowTop = 255.0f;
    // A press on the value button that moves the pointer no further than
    // this, up or down, is a click; beyond, a drag of 0.01 a pixel.
    static constexpr i32 kClickSlack = 4;
    static constexpr f32 kDragPerPixel = 0.01f;

    CVL2PieWidget* pie { nullptr };
    // Set: a drag on the disc reports every change; clear: once, at the
    // release.
    u32 live { 1 };
    u32 labelID { 0 };
    u32 bipolar { 0 };

    CVL2RadialControl();
    ~CVL2RadialControl() override = default;

    // param: null, or a u32 string id for the label (0 for none). 24 when
    // the disc cannot be made.
    eResult Setup(void* param) override;
    eResult ResetHighlight() override { return eSuccess; }
    eResult SetEnabled(u32 enable, u32 apply, u32 redraw) override;
    u32 IsEnabled() override;
    u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;
    // Bipolar: the range -1 to 1; otherwise 0 to 1, the value its
    // magnitude.
    virtual eResult SetBipolar(u32 isBipolar, u32 redraw);

    // The label, and the widget's width to fit it.
    void SetLabel(const vCString& text, u32 redraw);
    // round(v × 100) and the percent sign.
    void UpdateValueText(f32 v, u32 redraw);

    CTxWidget* Label() const;
    CTxWidget* ValueText() const;
    // The text a value button's click puts in the prompt's field, and the
    // prompt's question: the label's text and the percent sign.
    static vCString PercentText(f32 v);
    vCString PromptText() const;
    // A typed integer percentage, clamped to the range; false for any other
    // text. A number beyond what 32 bits hold counts as the end it lies
    // beyond.
    bool TypedValue(const vCString& typed, f32& v) const;

    static eResult OnDialPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint* local);
    static eResult OnDialHover(void* context, CWidget* target);
    static eResult OnValueButtonPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint* local);

private:
    eResult MakeDial();
    // Shows a value the user made and tells the owner.
    void Apply(f32 v, bool tell);
    void TrackDial();
    void TrackValueButton(CWidget* button);
    void OpenPrompt(CWidget* button, f32 v);
};
