/*
 * Centres the floating colour pane over an anchor widget, or over the backdrop's own rect without
 * one, making the pane if there is none yet, then returns the result of tracking the pick.
 */
#include "Interface/CDVXBackdrop.h"

#include "Interface/InterfaceText.h"
#include "Interface/Panes/Colour/CVL2FloatingColour.h"
#include "Vorlik/Core/CBackdropLocker.h"

namespace {

constexpr u32 kFloatingColourFailedText = 3000000044u;

}

eResult CDVXBackdrop::ShowFloatingColour(CWidget* anchor, u32* colour, vCCmdTarget* owner)
{
    if (!floatingColour) {
        const CPaneRow& row = FloatingColourPaneRow();
        CVL2Pane* pane = row.make();
        if (!pane) {
            // This failure is shown here and answered as success; one from AddPane goes back to
            // the caller.
            ShowInterfaceError(eCreateFailed, kFloatingColourFailedText);
            return eSuccess;
        }
        // Lasts only to the end of this block, so it is gone before the pane is placed and shown.
        CBackdropLocker frozen(this);
        if (eResult result = AddPane(pane, row); result != eSuccess)
            return result;
    }
    CWidget* paneRoot = floatingColour->root;
    if (!paneRoot)
        return eResNotFound;
    CIntRect area = anchor ? anchor->rect : rect;
    if (anchor) {
        if (CWidget* parent = anchor->GetParent())
            parent->LocalToRoot(area);
    }
    // An area from 100 to 140 gives 120, so a pane 200 wide starts at 20.
    const i32 x = (area.left + area.right) >> 1;
    const i32 y = (area.top + area.bottom) >> 1;
    paneRoot->SetPosition(x - paneRoot->GetWidth() / 2, y - paneRoot->GetHeight() / 2, 0);
    if (eResult result = floatingColour->Show(1, 1, colour ? i64(*colour) : 0, owner); result != eSuccess)
        return result;
    return floatingColour->TrackPick();
}
