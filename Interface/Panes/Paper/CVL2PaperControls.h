#pragma once

#include "Interface/Panes/Base/CVL2FullWindowPane.h"
#include "Interface/Panes/Paper/CPaperPanel.h"
#include "Interface/Panes/Paper/PaperPresets.h"
#include "Vorlik/Core/vCArray.h"

class CCanvasInfo;
class CImWidget;
class CProxyCanvas;
class CVL2Control;
class vCString;

// The pane in which the user edits the paper of one layer over a softened
// copy of the window: its colour, grain, grain depth (with its inversion),
// grain scale, opacity and value level, with a large crayon preview and
// pages of saved presets, as many rows of them as the window's height
// leaves room for. Nothing reaches the document until the user applies:
// Return or the bar's right half give the paper to the layer and close the
// pane; Escape or the bar's left half close it and the layer keeps its
// paper. A paper the document refuses keeps the pane up with the reason
// shown, so the edits are not lost.
//
// Made once with the interface; Show's param is the layer's index (-1 the
// active layer), its owner (the menu bar, or none) hears of a successful
// apply. It shows and hides itself at once.
class CVL2PaperControls : public CVL2FullWindowPane {
public:
    static constexpr u32 kResourceID = 100500;
    // The panels of the tree.
    static constexpr u32 kListPanelID = 100720;
    static constexpr u32 kConfirmBarID = 100510;
    static constexpr u32 kSettingsPanelID = 100750;
    // The list panel, and the cells made from their own template.
    static constexpr u32 kPreviewID = 100743;
    static constexpr u32 kPreviousPageID = 100730;
    static constexpr u32 kNextPageID = 100731;
    static constexpr u32 kSavePresetID = 100732;
    static constexpr u32 kCellTemplateID = 100740;
    static constexpr u32 kCellButtonID = 100746;
    static constexpr u32 kCellPictureID = 100743;
    static constexpr u32 kCellNameID = 100744;
    static constexpr u32 kPresetMenuID = 100747;
    static constexpr u32 kDeletePresetItem = 3000000257u;
    // The settings panel.
    static constexpr u32 kColourButtonID = 100755;
    static constexpr u32 kColourLabelID = 100756;
    static constexpr u32 kGrainButtonID = 100757;
    static constexpr u32 kGrainLabelID = 100758;
    static constexpr u32 kDepthDialID = CPaperPanel::kDepthDialID;
    static constexpr u32 kScaleDialID = CPaperPanel::kScaleDialID;
    static constexpr u32 kOpacityDialID = CPaperPanel::kOpacityDialID;
    static constexpr u32 kValueDialID = CPaperPanel::kValueDialID;
    static constexpr u32 kInvertButtonID = CPaperPanel::kInvertButtonID;
    static constexpr u32 kInvertNormalPicture = 50001;
    static constexpr u32 kInvertLitPicture = 50002;
    static constexpr u32 kInvertIndicatorID = 50003;
    // The grid: three columns 130 apart over 390 pixels, rows 108 apart
    // from 18 down; the list keeps 153 pixels below its rows.
    static constexpr i32 kColumns = 3;
    static constexpr i32 kGridWidth = 390;
    static constexpr i32 kColumnStep = 130;
    static constexpr i32 kRowStep = 108;
    static constexpr i32 kGridTop = 18;
    static constexpr i32 kListBelowRows = 153;
    // What the window keeps round the panels besides the list's rows.
    static constexpr i32 kWindowMargin = 283;
    static constexpr i32 kThumbnailWidth = 120;
    static constexpr i32 kThumbnailHeight = 82;
    static constexpr u32 kPreviewColour = 0xFF6060FF;
    // The message the owner hears after an apply.
    static constexpr vMessageID kPaperAppliedMessage = 0xFF001036;
    static constexpr vMessageID kColourChosenMessage = 0xFF001034;
    static constexpr vMessageID kLayerPaperImageMessage = 0xFF00100A;
    static constexpr u32 kApplyFailedText = 3000000080u;

    CWidget* listPanel { nullptr };
    CWidget* confirmBar { nullptr };
    CWidget* settingsPanel { nullptr };
    // The paper being edited; owned.
    CCanvasInfo* paper { nullptr };
    // The layer edited; negative for the active layer.
    i32 layerIndex { -1 };
    // The presets of the folder with their files, from each showing to the
    // next hide.
    CPaperPresets presets;
    // The grid's cells, row by row; they belong to the tree.
    vCArray<CWidget*> cells;
    // Kept from one showing to the next.
    i32 page { 0 };
    i32 rows { 0 };
    // Every control attached; owned.
    vCArray<CVL2Control*> controls;
    CImWidget* previewWidget { nullptr };
    // Owned; the large preview's exists only while the pane is up.
    CProxyCanvas* previewCanvas { nullptr };
    CProxyCanvas* thumbCanvas { nullptr };

    CVL2PaperControls();
    ~CVL2PaperControls() override;

    eResult Setup() override;
    u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;
    eResult OnShowing(u32 animate, u32 redraw, i64 param) override;
    eResult OnHiding(u32 animate, u32 redraw, i64 param) override;

    // Gives the paper to the layer; the document's answer.
    eResult Apply(u32 redraw);
    // Apply, then hide; a refused paper is shown (string 3000000080) and the
    // pane stays up with the edits.
    eResult ApplyAndClose();
    // The rows of presets a list panel of that height holds.
    static i32 RowsFor(i32 listHeight);

    // The paper.
    void OnControlValue(CVL2Control* control, f32 value);
    void ToggleInversion();
    void OnColourPressed(CVL2Control* control);
    void SetPaperColour(const u32* colour, u32 redraw);
    eResult SetPaperImageName(const vCString* name, u32 redraw);
    eResult RefreshControls();
    void UpdatePreview(u32 redraw);
    void UpdateGrainSwatch(u32 redraw);

    // The presets.
    void LoadPresets();
    void ClearPresets();
    eResult BuildGrid();
    void FillCells(u32 redraw);
    void UpdatePageButtons(u32 redraw);
    void TurnPage(u32 forward, u32 redraw);
    void SelectPreset(CVL2Control* button);
    void OnPresetRightClick(CVL2Control* button);
    void OnMenuChoice(vCCmdTarget* sender, u32 item);
    void DeletePreset(i32 index);
    eResult SavePreset();

    void OnClicked(CVL2Control* control);
    void ResetHighlights();
    CVL2Control* FindControl(u32 id) const;

    static eResult OnRootKey(void* context, CWidget* widget, vHandled* handled, i32 key);
    static eResult OnButtonDown(void* context, CWidget* bar, vHandled* handled, CIntPoint* local);
    static eResult OnButtonHeartbeat(void* context, CWidget* bar);

private:
    eResult AttachSettingsControls();
    eResult AttachListButtons();
    eResult AttachButton(CVL2Control* control, CWidget* widget, void* param, u32 id);
    eResult LayOut();
    eResult SizeListPanel(i32 height);
    void DrawCell(CWidget* cell, CCanvasInfo* preset, CProxyCanvas* canvas);
    CImWidget* InversionIndicator() const;
    i32 PresetIndexOf(CVL2Control* button) const;
};
