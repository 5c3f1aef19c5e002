#pragma once

#include "Interface/Panes/Base/CVL2Pane.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

class CImage;
class CImWidget;
class CIntPoint;
class CVL2Button;
class CVL2Control;

// The painting's colour swatches as columns of slots along the window's
// right edge, in the height the colour picker leaves free below it and
// below the tool controls (KeepSwatchesBelowToolControls). The
// swatches are the document controller's; the pane mirrors its list with a
// slot an entry, never fewer than five and one spare once all five are in
// use. A click on a filled slot makes its colour the paint colour, a click
// on an empty one keeps the paint colour there. Its handle slides it in and
// out like every docked pane's, and drags it along the edge; its menu
// button offers the swatch file's load and save and clearing the swatches.
class CVL2SwatchPane : public CVL2Pane {
public:
    static constexpr u32 kResourceID = 100850;
    static constexpr u32 kHandleID = 100855;
    static constexpr u32 kMenuButtonID = 100857;
    static constexpr u32 kMenuListID = 100858;
    static constexpr u32 kSlotTemplateID = 100859;
    static constexpr u32 kTopImageID = 100851;
    static constexpr u32 kBottomImageID = 100852;
    static constexpr u32 kSlotImageID = 100860;
    // The colour picker's root, whose height stays free below the pane.
    static constexpr u32 kColourPickerID = 5000;
    static constexpr CPixel kEmptySlot = 0x00FFFFFFu;
    static constexpr i32 kDefaultSlots = 5;
    // A slot's user words: its colour and its index.
    static constexpr u32 kColourWord = 1;
    static constexpr u32 kIndexWord = 7;
    // Layout, in the root's pixels.
    static constexpr i32 kFirstX = 22;
    static constexpr i32 kFirstY = 7;
    static constexpr i32 kGap = 5;
    static constexpr i32 kRightMargin = 11;
    static constexpr i32 kMinRows = 5;
    // Below the tool controls of a short window: one row, the menu button
    // and the slots side by side.
    static constexpr i32 kFewestRows = 1;
    static constexpr i32 kDefaultWidth = 82;
    static constexpr i32 kDefaultHeight = 92;
    static constexpr i32 kOpenVisible = 12;
    // A filled slot shows its colour inside the empty-slot picture's rim,
    // this far in from the slot's edges.
    static constexpr i32 kSlotInset = 2;
    // The menu's entries.
    static constexpr u32 kLoadChoice = 3000001010u;
    static constexpr u32 kSaveChoice = 3000001011u;
    static constexpr u32 kClearChoice = 3000001012u;
    static constexpr u32 kRebuildFailedText = 3000000205u;
    // The controller's swatch messages.
    static constexpr vMessageID kSwatchMessage = 0xFF001048;
    static constexpr vMessageID kSwatchCountMessage = 0xFF001049;
    static constexpr vMessageID kClearSwatchMessage = 0xFF00104B;
    static constexpr vMessageID kSwatchesReadMessage = 0xFF00104C;
    static constexpr vMessageID kPaintingOpenedMessage = 0xFF000004;
    static constexpr vMessageID kSetColourMessage = 0xF1000002;
    static constexpr vMessageID kGetColourMessage = 0xFF000014;

    CImage* topImage { nullptr };
    CImage* bottomImage { nullptr };
    CImage* slotImage { nullptr };
    vCArray<CVL2Control*> swatches;
    CVL2Button* menuButton { nullptr };

    CVL2SwatchPane();
    ~CVL2SwatchPane() override;

    eResult Setup() override;
    u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;

    eResult AddSwatch(const u32* colour, u32 relayout);
    eResult RemoveSwatches(u32 redraw, u32 addDefaults);
    eResult Rebuild(u32 redraw);
    eResult Layout();
    // Layout and ground afresh, an open pane keeping its showing part in
    // the window.
    eResult Relayout(u32 redraw);
    eResult DrawBackground();
    eResult KeepRelativePosition(const CIntPoint* previousSize, u32 redraw);
    // Below the tool controls, as far as the colour picker lets it.
    eResult KeepClear(u32 redraw);
    // Above the colour picker, then KeepClear.
    eResult KeepInRoom(u32 redraw);
    eResult SwatchFileDialog(u32 load);

    void DragHandleBy(i32 dy) override;
    static eResult OnHandleDown(void* context, CWidget* widget, vHandled* handled, CIntPoint* local);

    // What the preferences keep of the root widget's swatch pane: its root
    // (null without the pane), its open flag, and opening it without a
    // slide.
    static CWidget* PreferenceRoot(CDVXBackdrop& backdrop);
    static u32 PreferenceOpen(CDVXBackdrop& backdrop);
    static void OpenAtOnce(CDVXBackdrop& backdrop);

    // The height left free by the colour picker below the pane.
    i32 AvailableHeight() const;
    // The slots a column holds at the window's present height (0 without
    // slots), and what the last layout gave them: where the two differ, the
    // pane is laid out afresh (KeepSwatchesBelowToolControls).
    i32 RowsPerColumn() const;
    i32 LaidRows() const { return laidRows; }
    // The height of one row of slots under the pane's top margin (0
    // without slots): the least the tool controls leave it.
    i32 LeastHeight() const;

private:
    i32 laidRows { 0 };

    i32 ColourPickerHeight() const;
    // The tool controls' root while they are shown, else null.
    const CWidget* ShownToolControls() const;
    // How many slots the controller's list asks for, and the colour of an
    // entry (empty beyond the list).
    eResult SlotCount(i32& slots);
    eResult EntryColour(i32 index, CPixel& colour);
    eResult AddDefaultSwatches();
    void ShowColour(CImWidget* slot, CPixel colour);
    // A slot clicked: its colour becomes the paint colour, or an empty slot
    // keeps the paint colour.
    void OnSlotClicked(i32 index);
    void OnMenuChoice(u32 choice);
    void OpenMenu();
    // Whether the popup manager's request is this pane's menu.
    static bool IsOwnMenu();
    i32 SlotIndexOf(vCCmdTarget* sender) const;
};
