#pragma once

#include "Interface/Panes/Base/CVL2Pane.h"
#include "Interface/Panes/Colour/ColourDisc.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

class CCoWidget;
class CImage;
class CImWidget;
class CVL2Button;
class CVL2Checkbox;
class CVL2Control;
class CVL2PopupMenu;

// The docked pane in the window's bottom-right corner with which the user
// picks the paint colour: a quarter disc whose centre is the corner and a
// slider bar beside it show the colour in one of six colour models, chosen
// from the pane's menu. Every pick goes to the document controller as a
// colour set; the pane draws itself again when the colour comes back
// through the main root widget, whoever set it. While the canvas takes its
// colours from the tracing image, a curved label replaces the disc.
//
// Open, the pane is tucked away further out of the corner and shows only
// its small swatch; closed, the disc.
class CColPick : public CVL2Pane {
public:
    static constexpr u32 kResourceID = 5000;
    static constexpr u32 kHandleID = 5007;
    static constexpr u32 kDiscID = 5015;
    static constexpr u32 kDiscShapeImageID = 5016;
    static constexpr u32 kDiscMarkerID = 5017;
    static constexpr u32 kSliderID = 5020;
    static constexpr u32 kSliderMarkerID = 5022;
    static constexpr u32 kSwatchID = 5030;
    static constexpr u32 kValueCheckboxID = 5050;
    static constexpr u32 kMenuButtonID = 5052;
    static constexpr u32 kOpenSwatchID = 5054;
    static constexpr u32 kTracingLabelID = 5060;
    static constexpr u32 kTracingIndicatorID = 5070;
    static constexpr u32 kValueDisplayID = 5072;
    static constexpr u32 kValueTrackID = 5073;
    static constexpr u32 kValueKnobID = 5074;
    // The swatch takes the pointer only where it is this opaque.
    static constexpr u32 kSwatchOpaqueThreshold = 250;
    static constexpr CPixel kDefaultColour = 0xFF80A0FF;
    static constexpr u32 kDefaultMode = kHueSaturationModel;

    // The menu: its text list (whose name is string 6500), the entries of
    // the six models and of the tracing colour.
    static constexpr u32 kMenuListID = 6500;
    static constexpr u32 kFirstModelEntryID = 3000000092u;
    static constexpr u32 kTracingColourEntryID = 3000000154u;
    // The curved label's two lines.
    static constexpr u32 kTracingLabelTextID = 3000000083u;

    // Messages: to and from the document controller, and from the controls.
    static constexpr vMessageID kColourSetMessage = 0xF1000002;
    static constexpr vMessageID kCurrentColourMessage = 0xFF000014;
    static constexpr vMessageID kTracingLoadedMessage = 0xFF00002B;
    static constexpr vMessageID kTracingImageSetMessage = 0xFF00002C;
    static constexpr vMessageID kTracingColourMessage = 0xFF00002E;
    static constexpr vMessageID kTracingImageMessage = 0xFF00002F;
    static constexpr vMessageID kTracingRemovedMessage = 0xFF000030;
    static constexpr vMessageID kReportedColourMessage = 0xFF001034;
    static constexpr vMessageID kColourValueMessage = 0xFF001045;

    CImWidget* sliderBar { nullptr };
    CImWidget* disc { nullptr };
    CWidget* discMarker { nullptr };
    CWidget* sliderMarker { nullptr };
    CCoWidget* swatch { nullptr };
    CCoWidget* openSwatch { nullptr };
    CWidget* tracingLabel { nullptr };
    CPixel colour { kDefaultColour };
    // The colour's hue, lightness and saturation; after a drag in models 0
    // to 2 the exact values the drag set, from which the colour follows.
    CColourHSL hsl;
    u32 mode { kDefaultMode };
    CVL2Checkbox* valueCheckbox { nullptr };
    CVL2Button* menuButton { nullptr };
    // The tracing label's button.
    vCArray<CVL2Control*> controls;
    // The disc's shape (its alpha), loaded once: it never changes.
    CImage* discShape { nullptr };

    CColPick();
    ~CColPick() override;

    eResult Setup() override;
    u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;
    eResult OnOpenChanged(u32 isOpen) override;
    eResult OnSlideFinished() override;

    // 6 for a model outside 0..5, which is not taken (the preferences pass
    // what the file held).
    eResult SetMode(u32 newMode);
    eResult ShowTracingState(u32 on, u32 redraw);
    eResult UpdateSwatches();
    // A value below 0 is asked of the document controller.
    eResult ShowColourValue(f32 value, u32 redraw);
    // The menu of the colour models and the tracing colours, opened by its
    // bottom-right corner at the menu button's top-right one; and what was
    // chosen in it (another menu's choices are ignored).
    eResult ShowMenu();
    u32 OnMenuChoice(CVL2PopupMenu* menu, u32 id);

    // Drawing and picking.
    eResult RenderDisc();
    eResult RenderSlider();
    eResult PlaceMarkers();
    static eResult OnDiscPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint* local);
    static eResult OnSliderPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint* local);
    u32 TrackDisc();
    u32 TrackSlider();

private:
    eResult FindWidgets();
    eResult MakeControls();
    void DimValueDisplay();
    void ReadColour();
    void AddTracingLabel();
    eResult DrawAll();
    u32 OnColourSet(vCCmdTarget* sender, i64 param);
    u32 OnValueCheckbox(i64 param);
    // Whether the sender is one of the controls and has this id.
    bool IsOwnControl(vCCmdTarget* sender, u32 id) const;
    u32 ToggleTracingColour();
    u32 QueryTracingFlag(u32& flag);
    bool HasTracingImage();
    // The sender as one of the popup manager's menus, or null.
    static CVL2PopupMenu* AsPopupMenu(vCCmdTarget* sender);
    // The disc's shape, loaded the first time; null when it is missing.
    CImage* DiscShape();
};
