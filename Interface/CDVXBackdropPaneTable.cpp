/*
 * Builds the backdrop's panes from a table of rows and keeps the lists the rest of the class works
 * from. Each row goes through AddPane, which registers the pane, creates its widget tree, then
 * enters it among the docked panes and the listeners as the row asks. The remaining methods use
 * those lists to hide and reshow docked panes or pass them messages, and a count of modal panes
 * drives the system menus.
 */
#include "Interface/CDVXBackdrop.h"

#include "Interface/InterfaceMessages.h"
#include "Interface/Menus/COSMenuManager.h"
#include "Interface/Panes/Base/CVL2Pane.h"
#include "Interface/Popups/CVL2PopupManager.h"

namespace {

template<typename Item>
void RemoveFrom(vCArray<Item*>& list, const Item* item)
{
    // Runs from the back because RemoveAt shifts later entries down; a forward loop would skip the
    // neighbour of a removed entry.
    for (i32 i = list.count - 1; i >= 0; --i) {
        if (list[i] == item)
            list.RemoveAt(i, 1);
    }
}

template<typename Item>
bool IsIn(const vCArray<Item*>& list, const Item* item)
{
    for (const Item* entry : list) {
        if (entry == item)
            return true;
    }
    return false;
}

bool IsListenerPlace(ePaneListener place) { return place >= 0 && place < kListenerCount; }

}

eResult CDVXBackdrop::CreatePanes()
{
    // The first failure ends the loop; panes added by earlier rows stay in place.
    for (const CPaneRow& row : ProductPaneRows()) {
        if (eResult result = AddPane(row); result != eSuccess)
            return result;
    }
    return eSuccess;
}

// Not a pane: it hears the root's messages in the popup manager's place.
eResult CDVXBackdrop::CreatePopupManager()
{
    auto* manager = new CVL2PopupManager;
    if (!manager)
        return eCreateFailed;
    if (eResult result = manager->Create(this); result != eSuccess) {
        delete manager;
        return result;
    }
    // Stored only once Create has succeeded, so a failed manager is deleted with nothing pointing
    // at it.
    popupManager = manager;
    listeners[kListenerPopupManager] = manager;
    return eSuccess;
}

eResult CDVXBackdrop::AddPane(const CPaneRow& row)
{
    CVL2Pane* pane = row.make ? row.make() : nullptr;
    if (!pane)
        return eCreateFailed;
    return AddPane(pane, row);
}

eResult CDVXBackdrop::AddPane(CVL2Pane* pane, const CPaneRow& row)
{
    if (!pane)
        return eCreateFailed;
    if (panes.Add(pane) != eSuccess) {
        delete pane;
        return eOutOfMemory;
    }
    // The field is set before Create runs, so code called during creation can already find the
    // pane; DropPane clears it again on failure.
    if (row.keep)
        row.keep(*this, pane);
    if (eResult result = pane->Create(nullptr, nullptr); result != eSuccess) {
        DropPane(pane, row);
        return result;
    }
    if (row.docked) {
        if (dockedRoots.Add(pane->root) != eSuccess)
            return eOutOfMemory;
        if (dockedPanes.Add(pane) != eSuccess) {
            // Takes the root back out so that one index means the same pane in both docked lists.
            dockedRoots.RemoveAt(dockedRoots.count - 1, 1);
            return eOutOfMemory;
        }
    }
    if (IsListenerPlace(row.listens))
        listeners[row.listens] = pane;
    return eSuccess;
}

// The tree a failed Create left behind calls the pane back from its
// callbacks, so it goes with the pane.
void CDVXBackdrop::DropPane(CVL2Pane* pane, const CPaneRow& row)
{
    RemoveFrom(panes, pane);
    if (row.keep)
        row.keep(*this, nullptr);
    if (CWidget* left = pane->root) {
        if (CWidget* parent = left->GetParent())
            parent->DeleteChild(left, 0);
    }
    delete pane;
}

void CDVXBackdrop::RememberHiddenPane(CVL2Pane* pane)
{
    // Matters only while all panes are hidden: ShowAllPanes walks this list and empties it, and
    // the last test keeps a pane from being listed twice.
    if (!panesHidden || !pane || IsIn(hiddenPanes, pane))
        return;
    hiddenPanes.Add(pane);
}

eResult CDVXBackdrop::SetDockedPanesShown(u32 shown, u32 redraw)
{
    if (!shown) {
        for (i32 i = 0; i < dockedPanes.count; ++i) {
            CVL2Pane* pane = dockedPanes[i];
            // Only panes that were visible and did hide are noted, so with three docked panes and
            // one already closed, two come back later.
            if (pane && pane->IsVisible() && pane->Hide(1, 0, 0) == eSuccess)
                closedDockedPanes.Add(pane);
        }
        return eSuccess;
    }
    for (i32 i = 0; i < closedDockedPanes.count; ++i)
        closedDockedPanes[i]->Show(1, 0, 0, nullptr);
    closedDockedPanes.RemoveAll();
    if (redraw)
        Blit();
    return eSuccess;
}

void CDVXBackdrop::SendToDockedPanes(vMessageID messageID, i64 param)
{
    for (i32 i = 0; i < dockedPanes.count; ++i) {
        if (CVL2Pane* pane = dockedPanes[i])
            pane->HandleMessage(messageID, this, param, 1);
    }
}

// The system menus follow the count once the menu bar pane holds them:
// greyed while a modal pane is up, the application menu's Quit aside.
void CDVXBackdrop::RaiseModalCount()
{
    ++modalPaneCount;
    if (systemMenus)
        systemMenus->DisableAllMenus();
}

void CDVXBackdrop::LowerModalCount()
{
    --modalPaneCount;
    // With two modal panes up, closing one leaves the count at 1 and the menus disabled; closing
    // the second brings it to 0 and enables them.
    if (modalPaneCount < 1 && systemMenus)
        systemMenus->EnableAllMenus();
}
