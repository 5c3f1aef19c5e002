// The paper controls' presets: pages of cells, three a row and as many
// rows as the list panel holds, each a crayon stroke on a preset's paper
// with the preset's name, read from the presets folder of the per-user
// data folder at every showing.

#include "Document/Canvas/CProxyCanvas.h"
#include "Document/Layers/CLayer.h"
#include "Document/Presets/CCanvasInfo.h"
#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2Button.h"
#include "Interface/Panes/Paper/CVL2PaperControls.h"
#include "Interface/Panes/Paper/PresetGrid.h"
#include "Interface/Popups/CVL2PopupManager.h"
#include "Interface/Popups/CVL2PopupMenu.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace {

// User object 0 is where CPresetGrid::AddCell stores the cell's button.
CVL2Control* CellButton(const CWidget* cell) { return static_cast<CVL2Control*>(cell->GetUserObject(0)); }

}

void CVL2PaperControls::LoadPresets() { presets.Load(); }

void CVL2PaperControls::ClearPresets() { presets.Clear(); }

// The row count follows the list panel's present height, so the panel must have its final size
// first. Cells that still fit are kept, which makes a repeated call cheap.
eResult CVL2PaperControls::BuildGrid()
{
    rows = RowsFor(listPanel->GetHeight());
    return CPresetGrid::Fit(listPanel, cells, rows, { kColumns, kGridWidth, kGridTop, kColumnStep, kRowStep }, this);
}

void CVL2PaperControls::DrawCell(CWidget* cell, CCanvasInfo* preset, CProxyCanvas* canvas)
{
    CWidget* button = cell->FindByID(kCellButtonID);
    CWidget* picture = cell->FindByID(kCellPictureID);
    CWidget* name = cell->FindByID(kCellNameID);
    if (button)
        button->SetVisible(preset ? 1 : 0, 0);
    if (name && name->GetWidgetType() == kTxWidgetType) {
        name->SetVisible(preset ? 1 : 0, 0);
        if (preset)
            static_cast<CTxWidget*>(name)->SetText(preset->presetName, 1, 0);
    }
    CLayer* layer = canvas ? canvas->GetLayer(0) : nullptr;
    // An empty cell ends here with its button and name hidden; its picture is left as it was.
    if (!preset || !layer || !picture || picture->GetWidgetType() != kImWidgetType)
        return;
    auto* surface = static_cast<CImWidget*>(picture);
    // FillCells passes the same canvas for each cell, so the preset's paper has to replace the
    // previous one before the stroke is drawn into this cell's image.
    layer->ApplyCanvasInfo(*preset);
    const u32 colour = kPreviewColour;
    canvas->DrawCrayonPreview(CFloatPoint(f32(surface->GetWidth() / 2 + 20), 0.0f), surface->GetImage(), &colour);
    surface->Invalidate(0);
}

// A cell past the last preset shows no button and no name.
void CVL2PaperControls::FillCells(u32 redraw)
{
    // Pages count from 0: with 12 cells, page 2 starts at preset 24.
    const i32 first = page * cells.count;
    for (i32 i = 0; i < cells.count; ++i) {
        const i32 index = first + i;
        DrawCell(cells[i], index < presets.presets.count ? presets.presets[index] : nullptr, thumbCanvas);
    }
    UpdatePageButtons(redraw);
}

void CVL2PaperControls::UpdatePageButtons(u32 redraw)
{
    if (CVL2Control* previous = FindControl(kPreviousPageID))
        previous->SetEnabled(page > 0 ? 1 : 0, 1, 0);
    // Next is enabled only if a preset lies beyond this page. With 12 cells and 24 presets, page 1
    // gives 24 < 24, so it is off.
    if (CVL2Control* next = FindControl(kNextPageID))
        next->SetEnabled((page + 1) * cells.count < presets.presets.count ? 1 : 0, 1, 0);
    if (redraw)
        root->Blit();
}

// At the first or last page the number stays as it is, and the same cells are drawn again.
void CVL2PaperControls::TurnPage(u32 forward, u32 redraw)
{
    if (forward && (page + 1) * cells.count < presets.presets.count)
        ++page;
    else if (!forward && page > 0)
        --page;
    FillCells(redraw);
}

i32 CVL2PaperControls::PresetIndexOf(CVL2Control* button) const
{
    for (i32 i = 0; i < cells.count; ++i) {
        if (CellButton(cells[i]) == button)
            return page * rows * kColumns + i;
    }
    return -1;
}

void CVL2PaperControls::SelectPreset(CVL2Control* button)
{
    const i32 index = PresetIndexOf(button);
    if (index < 0 || index >= presets.presets.count || !paper)
        return;
    // The values are copied into the paper being edited, so the list keeps its own preset object
    // and later edits go to the paper.
    paper->CopyFrom(*presets.presets[index]);
    RefreshControls();
    // RefreshControls drew nothing on screen, so this single blit shows all the changes together.
    root->Blit();
}

// The menu opens under the pointer; the manager keeps the preset's index
// as its opener for the answer.
void CVL2PaperControls::OnPresetRightClick(CVL2Control* button)
{
    if (!button || !button->widget || button->widget->resourceID != kCellButtonID || !paper)
        return;
    const i32 index = PresetIndexOf(button);
    CDVXBackdrop* backdrop = Backdrop();
    vCAppServices* app = GetAppServices();
    if (index < 0 || !backdrop || !backdrop->popupManager || !app)
        return;
    CIntPoint at = app->GetMousePosition();
    // The mouse position is in screen coordinates, and the popup is placed in the backdrop's.
    backdrop->ScreenToLocal(at);
    backdrop->popupManager->Open(this, kPresetMenuID, u32(index), &at, 0, nullptr, nullptr);
}

void CVL2PaperControls::OnMenuChoice(vCCmdTarget* sender, u32 item)
{
    CDVXBackdrop* backdrop = Backdrop();
    CVL2PopupManager* manager = backdrop ? backdrop->popupManager : nullptr;
    if (!sender || !manager || manager->owner != this || item != kDeletePresetItem)
        return;
    // The sender is only compared with the open menus, never used through its pointer. The
    // preset's index is then read back from openerID, where OnPresetRightClick had it put.
    for (CVL2PopupMenu* menu : manager->menus) {
        if (static_cast<vCCmdTarget*>(menu) == sender && menu->menuID == kPresetMenuID) {
            DeletePreset(i32(manager->openerID));
            return;
        }
    }
}

void CVL2PaperControls::DeletePreset(i32 index)
{
    // Delete shows its own failures. After a success the later presets have each moved down one
    // index, so the cells are filled again.
    if (presets.Delete(index))
        FillCells(1);
}

eResult CVL2PaperControls::SavePreset()
{
    // A cancelled or failed save also returns eSuccess: SaveAs has already shown any reason, and
    // the pane has nothing to undo.
    if (!paper || !CPaperPresets::SaveAs(*paper))
        return eSuccess;
    // The folder is read again instead of appending the new preset, so it takes its place in name
    // order and an overwritten file is not listed twice. Load only adds, hence the clearing first.
    ClearPresets();
    LoadPresets();
    if (eResult result = BuildGrid(); result != eSuccess)
        return result;
    FillCells(1);
    return eSuccess;
}
