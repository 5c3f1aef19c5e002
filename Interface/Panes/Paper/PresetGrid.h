#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"

class CWidget;
class vCCmdTarget;

// The grid of preset cells both paper editors show: cells made from one
// template, each with a button reporting to the pane, placed in rows and
// columns centred across their panel. Rows are added or taken away at the
// end; the cells already there stay.
struct CPresetGridShape {
    i32 columns;
    i32 width;
    i32 top;
    i32 stepX;
    i32 stepY;
};

class CPresetGrid {
public:
    static constexpr u32 kCellTemplateID = 100740;
    static constexpr u32 kCellButtonID = 100746;
    // The user words of a cell that hold its row and column.
    static constexpr u32 kRowWord = 0;
    static constexpr u32 kColumnWord = 1;

    // Makes `cells` hold rows × shape.columns cells in `panel`, their buttons
    // owned by `owner`.
    static eResult Fit(CWidget* panel, vCArray<CWidget*>& cells, i32 rows, const CPresetGridShape& shape,
        vCCmdTarget* owner);

private:
    static eResult AddCell(CWidget* panel, vCArray<CWidget*>& cells, i32 row, i32 column,
        const CPresetGridShape& shape, vCCmdTarget* owner);
};
