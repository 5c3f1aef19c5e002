#pragma once

#include "Interface/Panes/Base/CVL2FullWindowPane.h"
#include "Interface/Panes/Paper/CPaperPanel.h"
#include "Interface/Panes/Paper/PaperPresets.h"
#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/vCArray.h"

class CCanvasInfo;
class CImWidget;
class CProxyCanvas;
class CTimeStep;
class CVL2Control;
class CVL2TextEdit;
class CWidgetEffectGradient;
class vCFRef;
class vCString;

// The pane in which the user sets up a new painting over a softened copy of
// the window: its size, an image to start from (shown as the tracing
// image), and its paper (grain, colour, opacity, grain scale and depth with
// its inversion, value level) with a live crayon preview and a page of
// saved paper presets. Create hands the document controller the painting;
// Cancel puts the painting's modified flag back as it was at the showing.
// Made once with the interface; it shows and hides itself at once.
class CNewFile : public CVL2FullWindowPane {
public:
    static constexpr u32 kResourceID = 2000;
    static constexpr u32 kFrameImageID = 4151;
    // The panels of the tree.
    static constexpr u32 kButtonBarID = 100510;
    static constexpr u32 kSizePanelID = 2100;
    static constexpr u32 kImagePanelID = 2200;
    static constexpr u32 kPresetPanelID = 100720;
    static constexpr u32 kPaperPanelID = 100750;
    static constexpr i32 kPresetPanelHeight = 367;
    // The root's words that give the gap between two panels and the least
    // room kept round them in the window; the presets panel's word that
    // gives the width it narrows to.
    static constexpr u32 kPanelGapWord = 0;
    static constexpr u32 kWindowEdgeWord = 1;
    static constexpr u32 kNarrowPresetsWord = 0;
    // The size panel.
    static constexpr u32 kWidthFieldID = 2105;
    static constexpr u32 kHeightFieldID = 2106;
    static constexpr u32 kWidthLabelID = 2110;
    static constexpr u32 kHeightLabelID = 2111;
    static constexpr u32 kWindowSizeID = 2107;
    static constexpr u32 kImageSizeID = 2108;
    // The start-image panel.
    static constexpr u32 kImageButtonID = 2205;
    static constexpr u32 kImageNameID = 2206;
    // The paper panel.
    static constexpr u32 kDepthDialID = CPaperPanel::kDepthDialID;
    static constexpr u32 kScaleDialID = CPaperPanel::kScaleDialID;
    static constexpr u32 kOpacityDialID = CPaperPanel::kOpacityDialID;
    static constexpr u32 kValueDialID = CPaperPanel::kValueDialID;
    static constexpr u32 kColourButtonID = 100755;
    static constexpr u32 kColourLabelID = 100756;
    static constexpr u32 kGrainButtonID = 100757;
    static constexpr u32 kGrainLabelID = 100758;
    static constexpr u32 kInvertButtonID = CPaperPanel::kInvertButtonID;
    static constexpr u32 kInvertNormalPicture = 50001;
    static constexpr u32 kInvertLitPicture = 50002;
    static constexpr u32 kInvertIndicatorID = 50003;
    // The presets panel and its cells.
    static constexpr u32 kPreviewID = 100743;
    static constexpr u32 kCellNameID = 100744;
    static constexpr u32 kCellButtonID = 100746;
    static constexpr u32 kCellTemplateID = 100740;
    static constexpr u32 kPresetMenuID = 100747;
    static constexpr u32 kPreviousPageID = 100730;
    static constexpr u32 kNextPageID = 100731;
    static constexpr u32 kSavePresetID = 100732;
    static constexpr i32 kCellColumns = 3;
    static constexpr i32 kCellRows = 2;
    static constexpr i32 kCellWidth = 120;
    static constexpr i32 kCellHeight = 82;
    static constexpr i32 kCellStepX = 130;
    static constexpr i32 kCellStepY = 108;
    static constexpr i32 kCellTop = 18;
    // Sizes a new painting may take.
    static constexpr i32 kSmallestSide = 50;
    static constexpr i32 kLargestSide = 32000;
    // The default grain at every showing.
    static constexpr const char* kDefaultGrain = "PP_FinePaper";
    static constexpr u32 kPreviewColour = 0xFF6060FF;
    // Strings.
    static constexpr u32 kNameText = 3000000005u;
    static constexpr u32 kImageFailedText = 3000000022u;
    static constexpr u32 kImageUnreadableText = 3000000023u;
    static constexpr u32 kForgetImageText = 3000000037u;
    static constexpr u32 kNoImageText = 3000000038u;
    static constexpr u32 kPresetSaveFailedText = 3000000042u;
    static constexpr u32 kPresetFolderFailedText = 3000000043u;
    static constexpr u32 kCreateFailedText = 3000000045u;
    static constexpr u32 kPresetFolderText = 3000000063u;
    static constexpr u32 kPresetNameText = 3000000064u;
    static constexpr u32 kPresetExtensionText = 3000000066u;
    static constexpr u32 kPresetTypeText = 3000000067u;
    static constexpr u32 kPresetDeleteFailedText = 3000000082u;
    static constexpr u32 kDeletePresetItem = 3000000257u;

    CWidget* paperPanel { nullptr };
    CWidget* presetPanel { nullptr };
    CWidget* buttonBar { nullptr };
    CWidget* sizePanel { nullptr };
    CWidget* imagePanel { nullptr };
    // The chosen start image and its size ((-1, -1) without one).
    vCFRef* imagePath { nullptr };
    CIntPoint imageSize { -1, -1 };
    // The paper being edited; owned.
    CCanvasInfo* paper { nullptr };
    // Every control attached; owned.
    vCArray<CVL2Control*> controls;
    CVL2TextEdit* widthField { nullptr };
    CVL2TextEdit* heightField { nullptr };
    // The presets of the folder, with the file each was read from, from
    // each showing to the next hide.
    CPaperPresets presetList;
    // The preset cells, row by row; they belong to the tree.
    vCArray<CWidget*> thumbnails;
    u32 page { 0 };
    // The presets panel's authored width, and what it keeps either side of
    // the preview: the panel narrows and widens again with the window.
    i32 presetsWidth { 0 };
    i32 previewMargins { 0 };
    CImWidget* previewWidget { nullptr };
    CProxyCanvas* previewCanvas { nullptr };
    CProxyCanvas* thumbnailCanvas { nullptr };

    CNewFile();
    ~CNewFile() override;

    eResult Setup() override;
    u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;
    eResult OnShowing(u32 animate, u32 redraw, i64 param) override;
    eResult OnHiding(u32 animate, u32 redraw, i64 param) override;

    // Create and Cancel.
    eResult CreatePainting();
    eResult Cancel();

    // The paper.
    u32 OnColourPress(CVL2Control* control);
    eResult OnPaperValue(u32 id, f32 value);
    eResult ToggleInversion();
    eResult SetPaperName(const vCString& name);
    eResult SetPaperColour(u32 colour);
    eResult SyncPaperControls(u32 redraw);
    eResult UpdatePreview(u32 redraw);
    eResult DrawPaperSwatch(u32 redraw);
    // The start image: chosen through the open dialog, or taken from a path.
    eResult ChooseImage();
    eResult UseImage(const vCFRef& path);
    eResult ForgetImage(u32 redraw);
    eResult UpdateImageOption(u32 redraw);

    // The presets; the folder is the per-user data folder's presets folder.
    vCString PresetFolder() const;
    eResult LoadPresets();
    eResult BuildPresetGrid();
    eResult FillPresetPage(u32 redraw);
    // The cells a row of the presets panel holds at its present width.
    i32 PresetColumns() const;
    eResult UpdatePageButtons(u32 redraw);
    eResult TurnPage(u32 forward, u32 redraw);
    eResult ChoosePreset(CVL2Control* button);
    eResult OnPresetMenu(CVL2Control* button);
    eResult OnPopupChoice(vCCmdTarget* sender, i64 param);
    eResult DeletePreset(i32 index);
    eResult SavePreset();
    void DeletePresets();
    // The preset a cell's button stands for on the current page, or -1.
    i32 PresetIndexOf(CVL2Control* button) const;

    CVL2Control* FindControl(u32 id) const;
    CWidgetEffectGradient* BarHighlight(u32 slot) const;

    static eResult OnRootKey(void* context, CWidget* widget, vHandled* handled, i32 key);
    static eResult OnRootMessage(void* context, CWidget* widget, vMessageID messageID, vCCmdTarget* sender, i64 param);
    static eResult OnButtonBarDown(void* context, CWidget* bar, vHandled* handled, CIntPoint* local);
    static eResult OnButtonBarHeartbeat(void* context, CWidget* bar);
    static eResult OnFieldClick(void* context, CWidget* field, vHandled* handled, CIntPoint* local);
    static eResult OnFieldKey(void* context, CWidget* field, vHandled* handled, i32 key);

private:
    eResult SetUpButtonBar();
    eResult SetUpPaperControls();
    eResult AttachDial(u32 id);
    eResult AttachFreeButton(CWidget* widget, void* param, u32 id);
    eResult SetUpSizeFields();
    eResult SetUpSizeField(CVL2TextEdit*& field, u32 id, u32 labelID, i32 value);
    void SetUpSizeButtons();
    void SetUpImagePanel();
    eResult SetUpPresetButtons();
    void ResetHighlights();
    eResult LayOut();
    eResult SizePresetPanel(i32 width);
    void ClampField(CVL2TextEdit* field);
    void SetFieldNumber(CVL2TextEdit* field, i32 value, u32 redraw);
    CImWidget* InversionIndicator() const;
    void DrawPresetCell(CWidget* cell, CCanvasInfo* preset);
};
