#pragma once

#include "Interface/Panes/Base/CVL2Pane.h"
#include "Vorlik/Core/vCArray.h"

class CImage;
class CIntPoint;
class CToolProperty;
class CVL2Control;

// The docked pane at the window's right edge that shows the current tool's
// settings. It has no fixed layout: at every tool change and every reset
// it asks the tool for its properties and builds one control per property
// (a dial, a switch, a button or a choice), in one right-aligned column
// (more, side by side, where the window is too short for one), then sizes
// itself round them and paints its own background from two
// corner pictures. A change made with a control goes to the tool as a
// set-property command; the same command coming from elsewhere (a
// shortcut) moves the matching control. Its handle toggles the pane, or
// drags it up and down the window's edge.
class CVL2ToolControls : public CVL2Pane {
public:
    static constexpr u32 kRootID = 100800;
    static constexpr u32 kHandleID = 100805;
    static constexpr u32 kTopPicture = 100801;
    static constexpr u32 kBottomPicture = 100802;
    // The detail shown with a failure to rebuild.
    static constexpr u32 kFailureText = 3000000081u;
    // The control templates of the property kinds.
    static constexpr u32 kDialTemplate = 4140;
    static constexpr u32 kSwitchTemplate = 4160;
    static constexpr u32 kButtonTemplate = 4120;
    // The column: the first control this far down, each the gap below the
    // last, a button a gap further still; right margins from the root's
    // right edge.
    static constexpr i32 kColumnTop = 4;
    static constexpr i32 kColumnGap = 5;
    static constexpr i32 kButtonGap = 5;
    static constexpr i32 kButtonStartWidth = 10;
    static constexpr i32 kButtonNarrowing = 10;
    static constexpr i32 kControlMargin = 19;
    static constexpr i32 kButtonMargin = 24;
    // The pane round the column, and its smallest size.
    static constexpr i32 kWidthAround = 25;
    static constexpr i32 kHeightBelow = 8;
    static constexpr i32 kNarrowest = 82;
    static constexpr i32 kShortest = 92;
    // How much of the pane stays in the window when it is open (slid out).
    static constexpr i32 kOpenShowing = 12;

    CImage* topImage { nullptr };
    CImage* bottomImage { nullptr };
    // One control per shown property, in property order; their widgets
    // are children of the root.
    vCArray<CVL2Control*> controls;
    // The pane stands where the preferences put it: the swatches below fit
    // themselves into the room it leaves rather than push it up.
    u32 placeKept { 0 };

    CVL2ToolControls();
    ~CVL2ToolControls() override;

    eResult Setup() override;
    u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;
    // 0 while the tool has no properties: the pane stays hidden.
    u32 HasContent() override { return controls.count > 0 ? 1 : 0; }

    // Builds the controls of the current tool's properties afresh and has
    // the window show the finished pane.
    eResult Rebuild();
    // The widget and control of one property, in the column's place; null
    // for a kind without a control, or when either cannot be made.
    CWidget* CreateControl(CToolProperty* property);
    eResult ClearControls();
    // Sizes the pane round its column and keeps it above the tool picker.
    eResult LayoutPane();
    // The controls put in columns for the window's present height, and the
    // pane sized and painted round them anew when that changed its size.
    eResult Reflow();
    // How far down the pane may reach: above the tool picker's height, and
    // a row of swatches above the colour picker.
    i32 LowestBottom();
    // Paints the root's image from the two corner pictures.
    eResult BuildBackground();
    // Moves the controls of a property ({id, value}) without telling anyone.
    eResult ShowPropertyValue(const void* record);
    eResult OnControlClicked(CVL2Control* control);
    // After the window's resize from oldSize: the pane's middle stays at the
    // same share of the window's height, above the tool picker.
    eResult KeepVerticalPlace(const CIntPoint& oldSize, u32 redraw);
    // The swatch pane below, out of the way (KeepSwatchesBelowToolControls).
    eResult KeepClear(u32 redraw);

    void DragHandleBy(i32 dy) override;
    static eResult OnHandlePress(void* context, CWidget* pressed, vHandled* handled, CIntPoint* local);

private:
    // Rebuild's work, done while the window's copying is held back.
    eResult BuildColumn();
    // Makes the controls of the properties, one under the other, and gives
    // them the column's width.
    void PlaceControls(const vCArray<CToolProperty*>& properties);
    // Puts the made controls one under the other, going on in a further
    // column to the left of the last wherever the next would reach below
    // LowestBottom.
    void FlowControls();
    static void DeleteProperties(vCArray<CToolProperty*>& properties);
    // The tool picker's root height, which the pane keeps above; 0
    // without a tool picker.
    static i32 PickerHeight();
    void Report(eResult code);
};
