/*
 * Grows or shrinks a panel's grid of cells at its end until it has the rows asked for. Each cell
 * is both a child of the panel and an entry in the caller's array, so the two are added and
 * removed together. A new cell is placed by its row and column and given a button, whose pointer
 * is kept in the cell's user object 0.
 */
#include "Interface/Panes/Paper/PresetGrid.h"

#include "Interface/Controls/CVL2Button.h"
#include "Vorlik/Widgets/CWidget.h"

eResult CPresetGrid::Fit(CWidget* panel, vCArray<CWidget*>& cells, i32 rows, const CPresetGridShape& shape,
    vCCmdTarget* owner)
{
    while (cells.count > rows * shape.columns) {
        CWidget* cell = cells[cells.count - 1];
        cells.RemoveAt(cells.count - 1, 1);
        panel->DeleteChild(cell, 0);
    }
    // Filling resumes at the first gap: 7 cells in 3 columns start at row 2, column 1. Each full
    // row leaves a multiple of the column count, so the next starts at column 0.
    for (i32 row = cells.count / shape.columns; row < rows; ++row) {
        for (i32 column = cells.count % shape.columns; column < shape.columns; ++column) {
            if (eResult result = AddCell(panel, cells, row, column, shape, owner); result != eSuccess)
                return result;
        }
    }
    return eSuccess;
}

eResult CPresetGrid::AddCell(CWidget* panel, vCArray<CWidget*>& cells, i32 row, i32 column,
    const CPresetGridShape& shape, vCCmdTarget* owner)
{
    CWidget* cell = CWidget::CreateFromRes(kCellTemplateID);
    if (!cell)
        return eCreateFailed;
    if (eResult result = panel->AddChild(cell, 0); result != eSuccess) {
        delete cell;
        return result;
    }
    if (eResult result = cells.Add(cell); result != eSuccess) {
        // The panel already owns the cell here, so it must be removed through the panel and not
        // deleted directly.
        panel->DeleteChild(cell, 0);
        return result;
    }
    cell->SetUserData(kRowWord, uintptr_t(row));
    cell->SetUserData(kColumnWord, uintptr_t(column));
    // In a panel 450 wide a grid of 390 starts at 30, so with steps of 130 column 2 stands at 290.
    const i32 left = (panel->GetWidth() - shape.width) / 2;
    cell->SetPosition(left + shape.stepX * column, shape.top + shape.stepY * row, 0);
    auto* button = new CVL2Button;
    if (!button)
        return eCreateFailed;
    if (eResult result = button->Attach(cell->FindByID(kCellButtonID), owner, nullptr); result != eSuccess) {
        delete button;
        return result;
    }
    cell->SetUserObject(0, button);
    return eSuccess;
}
