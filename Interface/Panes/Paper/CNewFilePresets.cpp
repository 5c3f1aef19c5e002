// The new painting pane's paper presets: a page of six cells (four in a
// narrowed panel), each a crayon stroke on a preset's paper with the
// preset's name, read from the presets folder of the per-user data folder
// at every showing.

#include <algorithm>

#include "Document/Canvas/CProxyCanvas.h"
#include "Document/Layers/CLayer.h"
#include "Document/Presets/CCanvasInfo.h"
#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2Button.h"
#include "Interface/InterfaceText.h"
#include "Interface/Panes/Paper/CNewFile.h"
#include "Interface/Panes/Paper/PaperPresets.h"
#include "Interface/Panes/Paper/PresetGrid.h"
#include "Interface/Popups/CVL2PopupManager.h"
#include "Interface/Popups/CVL2PopupMenu.h"
#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFTypeList.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/FileIO/vCFileDlg.h"
#include "Vorlik/FileIO/vCFolderRef.h"
#include "Vorlik/FileIO/vFileSystem.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace {

CVL2Control* CellButton(const CWidget* cell) { return static_cast<CVL2Control*>(cell->GetUserObject(0)); }

}

vCString CNewFile::PresetFolder() const { return CPaperPresets::Folder(); }

eResult CNewFile::LoadPresets()
{
    presetList.Load();
    return eSuccess;
}

void CNewFile::DeletePresets() { presetList.Clear(); }

// Two rows of as many cells as the panel's width holds, three at its full
// width; made once for a width and kept in the tree.
eResult CNewFile::BuildPresetGrid()
{
    const i32 columns = PresetColumns();
    return CPresetGrid::Fit(presetPanel, thumbnails, kCellRows,
        { columns, kCellStepX * columns, kCellTop, kCellStepX, kCellStepY }, this);
}

// Cells 10 apart across the width the preview takes.
i32 CNewFile::PresetColumns() const
{
    const i32 room = presetPanel->GetWidth() - previewMargins + (kCellStepX - kCellWidth);
    return std::clamp(room / kCellStepX, 1, i32(kCellColumns));
}

void CNewFile::DrawPresetCell(CWidget* cell, CCanvasInfo* preset)
{
    CWidget* button = cell->FindByID(kCellButtonID);
    CWidget* picture = cell->FindByID(kPreviewID);
    auto* name = static_cast<CTxWidget*>(cell->FindByID(kCellNameID));
    if (button)
        button->SetVisible(preset ? 1 : 0, 0);
    if (name && name->GetWidgetType() == kTxWidgetType) {
        name->SetVisible(preset ? 1 : 0, 0);
        if (preset)
            name->SetText(preset->presetName, 1, 0);
    }
    CLayer* layer = thumbnailCanvas ? thumbnailCanvas->GetLayer(0) : nullptr;
    if (!preset || !layer || !picture || picture->GetWidgetType() != kImWidgetType)
        return;
    auto* surface = static_cast<CImWidget*>(picture);
    layer->ApplyCanvasInfo(*preset);
    const u32 colour = kPreviewColour;
    thumbnailCanvas->DrawCrayonPreview(CFloatPoint(f32(surface->GetWidth() / 2 + 20), 0.0f), surface->GetImage(),
        &colour);
    surface->Invalidate(0);
}

// A cell past the last preset shows no button and no name; its picture
// stays as it was.
eResult CNewFile::FillPresetPage(u32 redraw)
{
    const i32 first = i32(page) * thumbnails.count;
    for (i32 i = 0; i < thumbnails.count; ++i) {
        const i32 index = first + i;
        DrawPresetCell(thumbnails[i], index < presetList.presets.count ? presetList.presets[index] : nullptr);
    }
    return UpdatePageButtons(redraw);
}

eResult CNewFile::UpdatePageButtons(u32 redraw)
{
    const i32 perPage = thumbnails.count;
    for (CVL2Control* control : controls) {
        if (control->controlID == kPreviousPageID)
            control->SetEnabled(page > 0 ? 1 : 0, 1, 0);
        else if (control->controlID == kNextPageID)
            control->SetEnabled(presetList.presets.count > (i32(page) + 1) * perPage ? 1 : 0, 1, 0);
    }
    if (redraw)
        root->Blit();
    return eSuccess;
}

eResult CNewFile::TurnPage(u32 forward, u32 redraw)
{
    if (forward && presetList.presets.count > (i32(page) + 1) * thumbnails.count)
        ++page;
    else if (!forward && page > 0)
        --page;
    return FillPresetPage(redraw);
}

i32 CNewFile::PresetIndexOf(CVL2Control* button) const
{
    for (i32 i = 0; i < thumbnails.count; ++i) {
        if (CellButton(thumbnails[i]) == button)
            return i + thumbnails.count * i32(page);
    }
    return -1;
}

eResult CNewFile::ChoosePreset(CVL2Control* button)
{
    const i32 index = PresetIndexOf(button);
    if (index < 0 || index >= presetList.presets.count || !paper)
        return eSuccess;
    paper->CopyFrom(*presetList.presets[index]);
    SyncPaperControls(0);
    root->Blit();
    return eSuccess;
}

eResult CNewFile::DeletePreset(i32 index)
{
    if (!presetList.Delete(index))
        return eSuccess;
    return FillPresetPage(1);
}

eResult CNewFile::SavePreset()
{
    if (!paper || !CPaperPresets::SaveAs(*paper))
        return eSuccess;
    DeletePresets();
    LoadPresets();
    if (eResult result = BuildPresetGrid(); result != eSuccess)
        return result;
    return FillPresetPage(1);
}

// The menu opens under the pointer; the manager keeps the preset's index
// as its opener for the answer.
eResult CNewFile::OnPresetMenu(CVL2Control* button)
{
    if (!button || button->controlID != kCellButtonID || !paper)
        return eSuccess;
    const i32 index = PresetIndexOf(button);
    CDVXBackdrop* backdrop = Backdrop();
    vCAppServices* app = GetAppServices();
    if (index < 0 || !backdrop || !backdrop->popupManager || !app)
        return eSuccess;
    CIntPoint at = app->GetMousePosition();
    backdrop->ScreenToLocal(at);
    return backdrop->popupManager->Open(this, kPresetMenuID, u32(index), &at, 0, nullptr, nullptr);
}

// The root passes every popup answer to the pane as a listener: only an
// answer from a menu of the manager's request counts.
eResult CNewFile::OnPopupChoice(vCCmdTarget* sender, i64 param)
{
    CDVXBackdrop* backdrop = Backdrop();
    CVL2PopupManager* manager = backdrop ? backdrop->popupManager : nullptr;
    if (!sender || !manager || manager->owner != this || u32(param) != kDeletePresetItem)
        return eSuccess;
    for (CVL2PopupMenu* menu : manager->menus) {
        if (static_cast<vCCmdTarget*>(menu) == sender && menu->menuID == kPresetMenuID)
            return DeletePreset(i32(manager->openerID));
    }
    return eSuccess;
}
