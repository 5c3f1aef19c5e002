#pragma once

#include "Interface/Panes/Base/CVL2Pane.h"
#include "Vorlik/Core/vCArray.h"

class CImage;
class CVL2Control;
class CWidgetEffectGradient;

// A small modal pane that offers the built-in paper grains, each a tile of
// its grain picture over a button with a label, and tells its owner which
// one the user picked: 0xFF001035 with the address of the grain's name (the
// record name of its picture), sent while the pane closes. Return, Escape
// and the close button close it without a choice. Each Show gives the owner
// and, through its param, the address of the pane's place in the main
// root's coordinates (0 leaves it where the resource file puts it).
class CVL2GrainPicker : public CVL2Pane {
public:
    static constexpr u32 kResourceID = 100950;
    static constexpr u32 kCloseID = 100957;
    static constexpr u32 kFirstChoiceID = 100960;
    static constexpr u32 kChoiceCount = 3;
    // A choice's grain picture has the choice's id less this.
    static constexpr u32 kGrainIDOffset = 100880;
    // Inside each choice: the grain tile, its label and its button.
    static constexpr u32 kTileID = 100743;
    static constexpr u32 kLabelID = 100744;
    static constexpr u32 kButtonID = 100746;
    static constexpr u32 kFrameImageID = 4151;
    // The close button's highlight: the root's top-layer effect 2, faded up
    // to 80, one step each 2.6 ms, and down one each 3.6 ms.
    static constexpr u32 kHighlightSlot = 2;
    static constexpr f32 kHighlightPeak = 80.0f;
    static constexpr f32 kRiseInterval = 2.6f;
    static constexpr f32 kFallInterval = 3.6f;

    // The grain buttons; owned.
    vCArray<CVL2Control*> controls;

    CVL2GrainPicker();
    ~CVL2GrainPicker() override;

    eResult Setup() override;
    u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;
    eResult OnShowing(u32 animate, u32 redraw, i64 param) override;
    eResult OnClose(i64 param) override;
    eResult OnShown() override;

    CWidgetEffectGradient* Highlight() const;

    static eResult OnRootKey(void* context, CWidget* widget, vHandled* handled, i32 key);
    static eResult OnCloseDown(void* context, CWidget* pressed, vHandled* handled, CIntPoint* local);
    static eResult OnCloseHeartbeat(void* context, CWidget* button);

private:
    eResult SetUpCloseButton(CWidget* close);
    eResult SetUpChoice(CWidget* choice, u32 id);
    eResult FillChoices();
    void ResetHighlights();

    bool choicesFilled { false };
};
