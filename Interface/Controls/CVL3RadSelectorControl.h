#pragma once

#include "Interface/Controls/CVL2Control.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

class CImWidget;
class CToolProperty;
class CTxWidget;
class CVL3RadWidget;
class vCString;

// One of a few named choices of a tool property: its label (4143) over a
// disc the code adds, one segment per choice with the chosen one filled,
// and a choice button (4141) showing a picture of the choice. The user
// clicks or drags round the disc, or drags the choice button up or down (20
// pixels a choice with five). Changes are reported with 0xFF00101D as the
// choice's index in an f32; the owner sets (to the nearest index) and reads
// the choice with 0xFF00101E. A click on the choice button opens the menu
// of the choices (the text list of the property), whose choice comes back
// with 0xFF00101F.
//
// The control's widget is the dial's template (4140); the code removes its
// value text and makes it as wide as its label, at least 54 pixels.
class CVL3RadSelectorControl : public CVL2Control {
public:
    static constexpr u32 kChoiceButtonID = 4141;
    static constexpr u32 kLabelID = 4143;
    static constexpr u32 kValueTextID = 4144;
    static constexpr i32 kNarrowest = 54;
    static constexpr i32 kDiscSize = 50;
    static constexpr i32 kDiscTop = 14;
    // The hover tint fades in and out one step a millisecond.
    static constexpr CPixel kGlowColour = 0xFFA9C240;
    static constexpr f32 kGlowTop = 255.0f;
    // A press on the choice button that moves the pointer no further than
    // this, up or down, is a click; beyond, a drag of 0.01 of the range a
    // pixel.
    static constexpr i32 kClickSlack = 4;
    static constexpr f32 kDragPerPixel = 0.01f;

    CVL3RadWidget* rad { nullptr };
    u32 labelID { 0 };
    // The text list naming the choices (its entry ids are the choices').
    u32 listID { 0 };

    CVL3RadSelectorControl();
    ~CVL3RadSelectorControl() override = default;

    // param: the property (a CToolProperty), whose choice count, text list
    // and image list the selector shows. 6 without one, 24 when the disc
    // cannot be made.
    eResult Setup(void* param) override;
    eResult ResetHighlight() override { return eSuccess; }
    eResult SetEnabled(u32 enable, u32 apply, u32 redraw) override;
    u32 IsEnabled() override;
    u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;

    // The choice button's picture shows entry index of the choices' image
    // list, when there is one and it has that entry.
    void ShowChoiceImage(i32 index, u32 redraw);
    // The label, and the widget's width to fit it.
    void SetLabel(const vCString& text, u32 redraw);

    CTxWidget* Label() const;
    // The choice button's picture; null without one.
    CImWidget* Picture() const { return m_picture; }

    static eResult OnDiscPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint* local);
    static eResult OnDiscHover(void* context, CWidget* target);
    static eResult OnChoiceButtonPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint* local);

private:
    eResult MakeDisc(const CToolProperty& property);
    void DropValueText();
    void MakePicture(const CToolProperty& property);
    // Selects a segment the user chose and tells the owner.
    void Choose(u32 segment);
    void TrackDisc(const CIntPoint& press);
    void TrackChoiceButton(CWidget* button);
    void OpenChoices(CWidget* button);
    void OnPopupChoice(vCCmdTarget* sender, i64 param);

    CImWidget* m_picture { nullptr };
};
