/*
 * Moves two visible panes apart on the window's right edge, the lower one first and the upper one
 * only if they still overlap.
 */
#include "Interface/Panes/Base/RightEdgePanes.h"

#include <algorithm>

#include "Interface/CDVXBackdrop.h"
#include "Interface/Panes/Colour/CVL2SwatchPane.h"
#include "Interface/Panes/Tools/CVL2ToolControls.h"
#include "Vorlik/Widgets/CWidget.h"

namespace {

CWidget* ShownRoot(CVL2Pane* pane) { return pane && pane->root && pane->root->IsVisible() ? pane->root : nullptr; }

}

eResult KeepSwatchesBelowToolControls(CDVXBackdrop& backdrop, u32 redraw)
{
    CWidget* lower = ShownRoot(backdrop.swatches);
    // The swatches' columns follow the room the tool controls leave; the
    // layout comes back here with the new size.
    if (lower && backdrop.swatches->RowsPerColumn() != backdrop.swatches->LaidRows())
        return backdrop.swatches->Relayout(redraw);
    CWidget* upper = ShownRoot(backdrop.toolControls);
    if (!upper || !lower || lower->rect.top >= upper->rect.bottom)
        return eSuccess;
    const i32 lowest = backdrop.swatches->AvailableHeight() - lower->GetHeight();
    if (eResult result = lower->SetY(std::max(std::min(upper->rect.bottom, lowest), 0), redraw); result != eSuccess)
        return result;
    if (lower->rect.top >= upper->rect.bottom)
        return eSuccess;
    // With 600 available, tool controls from 100 to 400 and swatches 300 high, the swatches stop
    // at 600 - 300 = 300. They still overlap, so the tool controls go to 300 - 300 = 0.
    return upper->SetY(std::max(lower->rect.top - upper->GetHeight(), 0), redraw);
}
