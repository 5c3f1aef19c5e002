/*
 * Edits the paper of one layer on a private copy. Each show fetches the layer's paper into that
 * copy, then remakes the preview canvases, lays out the panels, and loads and shows the presets.
 * Messages from the controls, the colour pane and the grain picker change only the copy and its
 * preview. The layer changes when Apply sends the copy back, on Return or a release on the
 * confirming half of the bar; Escape and the other half just hide the pane.
 */
#include "Interface/Panes/Paper/CVL2PaperControls.h"

#include <algorithm>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/CProjectInfo.h"
#include "Document/Canvas/CProxyCanvas.h"
#include "Document/Layers/CLayer.h"
#include "Document/Presets/CCanvasInfo.h"
#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2Control.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Interface/Panes/Base/ConfirmBar.h"
#include "Interface/Panes/Paper/CVL2GrainPicker.h"
#include "Interface/Panes/Paper/PreviewCanvas.h"
#include "Tools/Base/ToolHooks.h"
#include "Vorlik/Core/CBackdropLocker.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

namespace {

constexpr i32 kReturnKey = 13;
constexpr i32 kEscapeKey = 27;
constexpr i32 kPanelGap = 10;
constexpr u32 kFrameImageID = 4151;
// Where the large preview and the buttons stand above the list's bottom.
constexpr i32 kPreviewAboveBottom = 133;
constexpr i32 kButtonsAboveBottom = 41;

}

CVL2PaperControls::CVL2PaperControls()
{
    resourceID = kResourceID;
}

// The pane owns the working paper, both canvases and the controls. OnHiding may have freed the
// large preview canvas already; it leaves the pointer null, which delete accepts.
CVL2PaperControls::~CVL2PaperControls()
{
    delete paper;
    delete previewCanvas;
    delete thumbCanvas;
    for (CVL2Control* control : controls)
        delete control;
}

CVL2Control* CVL2PaperControls::FindControl(u32 id) const
{
    for (CVL2Control* control : controls) {
        if (control->controlID == id)
            return control;
    }
    return nullptr;
}

// The inverse of the height LayOut gives the list, kRowStep * rows + kListBelowRows. The division
// drops any part of a row.
i32 CVL2PaperControls::RowsFor(i32 listHeight) { return (listHeight - kListBelowRows) / kRowStep; }

// ---- building ----

eResult CVL2PaperControls::Setup()
{
    root->SetKeyDownProc(OnRootKey, this);
    paper = new CCanvasInfo;
    if (!paper || !CImage::GetPooledFromRes(kFrameImageID))
        return eCreateFailed;
    confirmBar = root->FindByID(kConfirmBarID);
    if (!confirmBar)
        return eResNotFound;
    // The bar is prepared before its heartbeat is installed, so no beat can step a bar that is not
    // set up.
    if (eResult result = SetUpConfirmBar(confirmBar); result != eSuccess)
        return result;
    vHeartbeatDemand::AddResting(OnButtonHeartbeat);
    confirmBar->SetHeartbeatProc(OnButtonHeartbeat, this);
    confirmBar->SetLButtonDownProc(OnButtonDown, this);
    listPanel = root->FindByID(kListPanelID);
    settingsPanel = root->FindByID(kSettingsPanelID);
    if (!listPanel || !settingsPanel)
        return eResNotFound;
    if (eResult result = FramePanel(settingsPanel); result != eSuccess)
        return result;
    CWidget* preview = listPanel->FindByID(kPreviewID);
    // A missing preview, or one that is not an image, leaves this null and does not fail the
    // setup; OnShowing and SizeListPanel test for it.
    previewWidget = preview && preview->GetWidgetType() == kImWidgetType ? static_cast<CImWidget*>(preview) : nullptr;
    if (eResult result = AttachSettingsControls(); result != eSuccess)
        return result;
    return AttachListButtons();
}

// ---- messages ----

u32 CVL2PaperControls::OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32)
{
    // Presses, clicks and values come only from the pane's own controls.
    auto asControl = [sender] { return static_cast<CVL2Control*>(sender); };
    switch (messageID) {
    case kButtonPressedMessage:
        // The floating colour pane takes the press over.
        if (sender && asControl()->controlID == kColourButtonID) {
            OnColourPressed(asControl());
            return 2;
        }
        return 0;
    case kButtonClickedMessage:
        OnClicked(asControl());
        return 0;
    case kButtonRightClickedMessage:
        OnPresetRightClick(asControl());
        return 0;
    case kControlValueChangedMessage:
        // The value comes as the address of a float that is read at once; an address of 0 is
        // ignored.
        if (sender && param)
            OnControlValue(asControl(), *reinterpret_cast<const f32*>(intptr_t(param)));
        return 0;
    case kPopupChoiceMessage:
        OnMenuChoice(sender, u32(param));
        return 0;
    case kColourChosenMessage: {
        // The colour itself travels in the low word of the parameter, unlike the grain below,
        // whose parameter is the address of its name. A colour of 0 is therefore a real value and
        // is not filtered out.
        const u32 colour = u32(param);
        SetPaperColour(&colour, 0);
        UpdatePreview(1);
        return 0;
    }
    case kGrainChosenMessage:
        // The name belongs to the picker and lives only for this call, so it must not be kept by
        // address. The preview is redrawn only if the name was accepted.
        if (param && SetPaperImageName(reinterpret_cast<const vCString*>(intptr_t(param)), 0) == eSuccess)
            UpdatePreview(1);
        return 0;
    default:
        return 0;
    }
}

void CVL2PaperControls::OnClicked(CVL2Control* control)
{
    if (!control || !paper)
        return;
    switch (control->controlID) {
    case kPreviousPageID:
        TurnPage(0, 1);
        return;
    case kNextPageID:
        TurnPage(1, 1);
        return;
    case kSavePresetID:
        SavePreset();
        return;
    case kInvertButtonID:
        ToggleInversion();
        return;
    case kGrainButtonID: {
        CDVXBackdrop* backdrop = Backdrop();
        CWidget* grain = control->widget;
        if (!backdrop || !backdrop->grainPicker || !grain)
            return;
        // The button's rectangle is in its parent's coordinates, so the parent does the
        // conversion: a button at (40, 12) in a panel whose corner is at (300, 500) in the root
        // gives (340, 512). The picker reads the point during Show, and with this pane as its
        // owner it sends the choice back here as kGrainChosenMessage.
        CIntPoint at(grain->rect.left, grain->rect.top);
        grain->GetParent()->LocalToRoot(at);
        backdrop->grainPicker->Show(1, 1, i64(reinterpret_cast<intptr_t>(&at)), this);
        return;
    }
    default:
        break;
    }
    // Preset buttons are known by the resource id of their widget, not by the control id that the
    // switch tests.
    if (control->widget && control->widget->resourceID == kCellButtonID)
        SelectPreset(control);
}

// ---- showing and hiding ----

eResult CVL2PaperControls::OnShowing(u32, u32 redraw, i64 param)
{
    // The index travels in the low word; a negative one (the active layer)
    // goes on sign-extended, as every layer query takes it.
    layerIndex = i32(u32(u64(param) & 0xFFFFFFFFu));
    if (!paper && !(paper = new CCanvasInfo))
        return eCreateFailed;
    // The same message reads the layer's paper here, through QueryApp, and writes it in Apply,
    // through SendToApp; the paper travels in the sender's place. Any answer but 0 stops the show
    // before the canvases or the layout are touched.
    if (QueryApp(kLayerPaperInfoMessage, SenderFromCanvasInfo(paper), i64(layerIndex)) != 0)
        return eBadParameter;
    if (previewWidget) {
        const i32 width = previewWidget->GetWidth();
        if (eResult result = RemakePreviewCanvas(previewCanvas, width, previewWidget->GetHeight(), this);
            result != eSuccess)
            return result;
    }
    if (eResult result = RemakePreviewCanvas(thumbCanvas, kThumbnailWidth, kThumbnailHeight, this); result != eSuccess)
        return result;
    if (!CImage::GetPooledFromRes(kFrameImageID))
        return eCreateFailed;
    if (eResult result = CoverWindow(); result != eSuccess)
        return result;
    // The list needs its final height before BuildGrid, since the number of rows follows from it,
    // and the presets must be loaded before FillCells shows them.
    if (eResult result = LayOut(); result != eSuccess)
        return result;
    LoadPresets();
    if (eResult result = BuildGrid(); result != eSuccess)
        return result;
    FillCells(0);
    ResetHighlights();
    if (eResult result = RefreshControls(); result != eSuccess)
        return result;
    return ShowItself(redraw);
}

eResult CVL2PaperControls::OnHiding(u32, u32 redraw, i64)
{
    // Presets and the large preview canvas last for one showing only. The pointer is cleared so
    // that neither the next show nor the destructor meets a freed canvas; the thumbnail canvas is
    // kept.
    ClearPresets();
    delete previewCanvas;
    previewCanvas = nullptr;
    return HideItself(redraw);
}

// The list takes as many rows as the window leaves room for (one at
// least); the three panels stand one under the other, 10 pixels apart,
// the block centred on the window.
eResult CVL2PaperControls::LayOut()
{
    const i32 w = root->GetWidth();
    const i32 h = root->GetHeight();
    // Whole rows only: space for 3.7 rows gives 3. In a very low window this can be 0 or negative,
    // and the maximum below lifts it to one row.
    const i32 room = (h - (settingsPanel->GetHeight() + confirmBar->GetHeight()) - kWindowMargin) / kRowStep;
    if (eResult result = SizeListPanel(kRowStep * std::max(room, 1) + kListBelowRows); result != eSuccess)
        return result;
    const i32 total = listPanel->GetHeight() + settingsPanel->GetHeight() + 3 * kPanelGap + confirmBar->GetHeight();
    i32 y = h / 2 - total / 2;
    for (CWidget* panel : { listPanel, settingsPanel, confirmBar }) {
        panel->SetPosition(w / 2 - panel->GetWidth() / 2, y, 0);
        // The bottom edge is read after the move, so each panel hangs from the new place of the
        // one before. The heights must be final by now, which is why the list is sized first.
        y = panel->rect.bottom + kPanelGap;
    }
    return eSuccess;
}

// The frame is drawn at every show, whether the height changed or not: the
// panel's picture starts as its plain colour until the frame is drawn into
// it. The large preview and the buttons keep to the bottom.
eResult CVL2PaperControls::SizeListPanel(i32 height)
{
    if (listPanel->GetWidgetType() != kImWidgetType)
        return eResNotFound;
    auto* surface = static_cast<CImWidget*>(listPanel);
    // The picture is unpacked before it is resized and drawn into.
    if (CImage* image = surface->GetImage(); image && image->IsCompressed())
        image->Decompress();
    if (eResult result = surface->SetSize(listPanel->GetWidth(), height, 0); result != eSuccess)
        return result;
    // Follows the resize, so that the frame is drawn for the new height and not stretched from the
    // old one.
    if (eResult result = FramePanel(listPanel); result != eSuccess)
        return result;
    // Counted from the bottom: a height of 600 puts the preview at 467 and the buttons at 559.
    if (previewWidget)
        previewWidget->SetY(height - kPreviewAboveBottom, 0);
    for (u32 id : { kPreviousPageID, kNextPageID, kSavePresetID }) {
        if (CWidget* button = listPanel->FindByID(id))
            button->SetY(height - kButtonsAboveBottom, 0);
    }
    return eSuccess;
}

void CVL2PaperControls::ResetHighlights()
{
    ResetConfirmBar(confirmBar);
    for (CVL2Control* control : controls) {
        control->ClearHighlight();
        control->ResetHighlight();
    }
}

// ---- applying ----

eResult CVL2PaperControls::Apply(u32 redraw)
{
    if (!paper)
        return eSuccess;
    CDVXBackdrop* backdrop = Backdrop();
    eResult result;
    {
        // The inner braces end the locker right after the send, so the backdrop is released before
        // the owner is told and before it is drawn.
        CBackdropLocker frozen(backdrop);
        result = eResult(SendToApp(kLayerPaperInfoMessage, SenderFromCanvasInfo(paper), i64(layerIndex)));
    }
    // A refused paper leaves the painting unmarked as modified and the owner untold.
    if (result != eSuccess)
        return result;
    SendToApp(kPaintingModifiedMessage, this, 0);
    if (owner)
        owner->HandleMessage(kPaperAppliedMessage, this, i64(layerIndex), 1);
    // ApplyAndClose passes 0 here and leaves the redrawing to the Hide that follows.
    if (redraw && backdrop)
        backdrop->Blit();
    return eSuccess;
}

eResult CVL2PaperControls::ApplyAndClose()
{
    // On failure the pane stays open with the edited copy intact, so the user can try again or
    // leave with Escape.
    if (eResult result = Apply(0); result != eSuccess) {
        ShowInterfaceError(result, kApplyFailedText);
        return result;
    }
    return Hide(1, 1, 0);
}

// ---- callbacks ----

eResult CVL2PaperControls::OnRootKey(void* context, CWidget* widget, vHandled* handled, i32 key)
{
    auto* pane = static_cast<CVL2PaperControls*>(context);
    // Each key is marked as handled, including those the pane ignores.
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    if (key == kReturnKey)
        pane->ApplyAndClose();
    else if (key == kEscapeKey)
        pane->Hide(1, 1, 0);
    return eSuccess;
}

// A release over the bar's right half applies and closes, over its left
// half closes; a release elsewhere does nothing.
eResult CVL2PaperControls::OnButtonDown(void* context, CWidget* bar, vHandled* handled, CIntPoint*)
{
    auto* pane = static_cast<CVL2PaperControls*>(context);
    if (handled)
        *handled = reinterpret_cast<vHandled>(bar);
    CIntPoint at;
    if (!CVL2Control::HoldPress(bar, false, at))
        return eSuccess;
    // The point is that of the release, so a press begun on one half and let go on the other
    // counts for the other.
    if (OnConfirmingHalf(bar, at.x))
        pane->ApplyAndClose();
    else
        pane->Hide(1, 1, 0);
    return eSuccess;
}

// Works from the bar alone; the pane given at registration is not needed.
eResult CVL2PaperControls::OnButtonHeartbeat(void*, CWidget* bar)
{
    StepConfirmBar(bar);
    return eSuccess;
}
