/*
 * Runs popup menus for one owner at a time, on a container widget that covers the request while it
 * is open. Create must succeed before Open, which builds the whole tree of menus from text lists,
 * makes the container modal and opens the first menu. The list menus owns what was built,
 * openMenus is the chain now showing, from the first menu to the deepest, and currentMenu is the
 * one that gets the keys. CloseAll ends a request by hiding the container, telling the owner and
 * then deleting the menus, unless the owner's answer or a quitting application prevents it.
 */
#include "Interface/Popups/CVL2PopupManager.h"

#include "Interface/Controls/CVL2Control.h"
#include "Interface/Popups/CVL2PopupMenu.h"
#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CWindowBase.h"

namespace {

// Without an application object this answers false.
bool IsQuitting()
{
    CAppBase* app = CAppBase::Get();
    return app && app->IsQuitting();
}

// The list found in pool 0, else loaded and pooled.
template<typename Key, typename Find>
eResult PoolList(const Key& key, Find find, CTextList*& list)
{
    // Cleared first, so that the caller holds null after any failure.
    list = nullptr;
    vCAppServices* app = GetAppServices();
    if (app) {
        // The type is checked before the cast; a resource of another kind counts as not found and
        // the list is loaded instead.
        if (vCResourceObject* found = find(*app); found && found->type == kTextListResourceType) {
            list = static_cast<CTextList*>(found);
            return eSuccess;
        }
    }
    CTextList* loaded = CTextList::CreateFromRes(key);
    if (!loaded)
        return eResNotFound;
    CResourcePool* pool = app ? app->GetResourcePool(kTextListPool) : nullptr;
    // The pool has to own the list, as callers keep only a plain pointer to it. With no pool to
    // take it, the list is deleted and the call fails.
    if (!pool || pool->Add(loaded) != eSuccess) {
        delete loaded;
        return eCreateFailed;
    }
    list = loaded;
    return eSuccess;
}

}

// The container goes with the manager; so do the menus inside it.
CVL2PopupManager::~CVL2PopupManager()
{
    // The menus were created on the container, so they are cleared while it still exists.
    DeleteMenus();
    if (container) {
        if (CBackdrop* root = Root()) {
            // Every entry of the container has to leave the modal stack, or the root would keep a
            // pointer to a deleted widget. Going from the top down, a removal does not shift the
            // entries still to be visited.
            for (i32 i = root->modalStack.count - 1; i >= 0; --i) {
                if (root->modalStack[i] == container)
                    root->modalStack.RemoveAt(i, 1);
            }
        }
        // A parent has to delete its own child, so that its list of children does not keep the
        // pointer.
        if (CWidget* parent = container->GetParent())
            parent->DeleteChild(container, 0);
        else
            delete container;
        container = nullptr;
    }
}

eResult CVL2PopupManager::Create()
{
    CWindowBase* window = CAppBase::GetMainWindow();
    CWidget* top = window ? window->GetRootWidget() : nullptr;
    // The cast below is valid only for a widget of the backdrop type, so any other root is
    // refused.
    if (!top || top->GetWidgetType() != kBackdropType)
        return eCreateFailed;
    return Create(static_cast<CBackdrop*>(top));
}

eResult CVL2PopupManager::Create(CBackdrop* root)
{
    if (!root)
        return eCreateFailed;
    // A second call keeps the container already made.
    if (container)
        return eSuccess;
    CWidget* made = CWidget::CreateFromRes(kContainerID);
    if (!made)
        return eCreateFailed;
    if (eResult result = root->AddChild(made, 0); result != eSuccess) {
        // A failed AddChild may still have left the widget among the root's children. Then the
        // root must delete it; otherwise it is still ours to delete.
        if (made->GetParent() == root && root->GetChildIndex(made) >= 0)
            root->DeleteChild(made, 0);
        else
            delete made;
        return result;
    }
    // Set only after success, so a failed Create can be tried again.
    container = made;
    container->SetLButtonDownProc(OnContainerLButtonDown, this);
    container->SetKeyDownProc(OnContainerKeyDown, this);
    return eSuccess;
}

// The container's visibility is the only record of an open request, so hiding it is what ends one.
bool CVL2PopupManager::IsOpen() const { return container && container->IsVisible(); }

CBackdrop* CVL2PopupManager::Root() const { return container ? CVL2Control::BackdropOf(container) : nullptr; }

eResult CVL2PopupManager::Open(vCCmdTarget* newOwner, u32 listID, u32 newOpenerID, CIntPoint* point, u32 newSide,
    const vCArray<u32>* disabledIDs, const vCArray<u32>* tickedIDs)
{
    if (!newOwner)
        return eCreateFailed;
    // A request still open ends before the next one begins: its owner is
    // told, and the container leaves the modal stack once.
    if (IsOpen())
        CloseAll(nullptr, kNoCommand);
    // Gives the request its own number, by which CloseAll notices that the owner opened another
    // one while being told.
    ++requestSerial;
    owner = newOwner;
    openerID = newOpenerID;
    // Has to be set before the tree is built, because each menu is created with it; OpenSubmenu
    // uses it again later.
    side = newSide;
    openMenus.RemoveAll();
    currentMenu = nullptr;
    // Menus can be left over here even after CloseAll, which keeps them when the owner answers
    // with a code.
    if (eResult result = DeleteMenus(); result != eSuccess)
        return result;
    CTextList* list = nullptr;
    if (eResult result = PooledList(listID, list); result != eSuccess)
        return result;
    // The whole tree is built before the container is shown, so a missing submenu list fails the
    // request with nothing on screen. The part already built is deleted.
    if (eResult result = BuildMenuTree(list, disabledIDs, tickedIDs); result != eSuccess) {
        DeleteMenus();
        return result;
    }
    if (menus.count == 0)
        return eSuccess;
    return ShowFirstMenu(point);
}

eResult CVL2PopupManager::ShowFirstMenu(CIntPoint* point)
{
    container->BringToFront(0);
    container->SetVisible(1, 0);
    // Arrow keys and Return turn the heartbeat off, so an earlier request may have left it
    // disabled.
    container->EnableEvents(eHeartbeatEvent, 0);
    if (CBackdrop* root = Root())
        root->PushModalWidgetKeepHeartbeat(container);
    // The caller's point comes in root coordinates and is handed back in the container's.
    CIntPoint at = point ? *point : CIntPoint();
    container->RootToLocal(at);
    if (point)
        *point = at;
    if (eResult result = menus[0]->Open(at, side, 1); result != eSuccess)
        return result;
    // The first menu takes index 0 of the chain, the place CloseMenu refuses to close.
    return openMenus.Add(menus[0]);
}

eResult CVL2PopupManager::BuildMenuTree(CTextList* list, const vCArray<u32>* disabledIDs,
    const vCArray<u32>* tickedIDs)
{
    return BuildMenuTree(list, disabledIDs, tickedIDs, 1);
}

// A tree deeper than any menu a person could follow is a list that names
// itself: it answers 23 instead of recursing without end.
eResult CVL2PopupManager::BuildMenuTree(CTextList* list, const vCArray<u32>* disabledIDs,
    const vCArray<u32>* tickedIDs, i32 depth)
{
    if (!list)
        return eBadParameter;
    // The first list has depth 1, and a list at exactly kMaxMenuDepth is still built.
    if (depth > kMaxMenuDepth)
        return eResReadError;
    auto* menu = new CVL2PopupMenu;
    if (!menu)
        return eCreateFailed;
    // Added before it is created and before its submenus are built. So the first menu is always
    // menus[0], and a menu whose Create fails is still found by DeleteMenus.
    if (menus.Add(menu) != eSuccess) {
        delete menu;
        return eCreateFailed;
    }
    // OpenSubmenu finds a menu by this name.
    menu->menuName = list->name;
    menu->menuID = list->resourceID;
    if (eResult result = menu->Create(this, menus.count - 1, container, list, side, disabledIDs, tickedIDs);
        result != eSuccess)
        return result;
    return BuildSubmenus(list, disabledIDs, tickedIDs, depth);
}

eResult CVL2PopupManager::BuildSubmenus(CTextList* list, const vCArray<u32>* disabledIDs,
    const vCArray<u32>* tickedIDs, i32 depth)
{
    for (i32 i = 0; i < list->GetCount(); ++i) {
        const vCString& text = list->strings[i];
        i32 at = CVL2PopupMenu::FindMarker(text, u16('>'));
        if (at < 0)
            continue;
        CTextList* submenu = nullptr;
        // The text behind the marker names the submenu's list: in "More>Extra" the marker is at 4
        // and the list is "Extra".
        if (eResult result = PooledList(text.Mid(at + 1), submenu); result != eSuccess)
            return result;
        if (eResult result = BuildMenuTree(submenu, disabledIDs, tickedIDs, depth + 1); result != eSuccess)
            return result;
    }
    return eSuccess;
}

eResult CVL2PopupManager::OpenSubmenu(CVL2Control* item, const vCString& name)
{
    // Forgotten so that GetCurrentMenu next picks the deepest open menu, which is the submenu once
    // it is open.
    currentMenu = nullptr;
    if (!item || !item->widget || !item->widget->GetParent() || !container)
        return eBadParameter;
    CVL2PopupMenu* submenu = nullptr;
    for (CVL2PopupMenu* menu : menus) {
        if (menu->menuName == name) {
            submenu = menu;
            break;
        }
    }
    // An unknown name or a submenu already in the chain is no error, and nothing changes.
    if (!submenu || OpenIndexOf(submenu) >= 0)
        return eSuccess;
    const CIntRect& r = item->widget->rect;
    CIntPoint anchor;
    // The left sides place the submenu beyond the item's right edge, the right sides beyond its
    // left edge. The top sides measure from the item's top, the bottom sides from its bottom.
    switch (side) {
    case CVL2PopupMenu::kTopLeft:
        anchor = CIntPoint(r.right + kSubmenuOffsetX, r.top - kSubmenuOffsetY);
        break;
    case CVL2PopupMenu::kTopRight:
        anchor = CIntPoint(r.left - kSubmenuOffsetX, r.top - kSubmenuOffsetY);
        break;
    case CVL2PopupMenu::kBottomLeft:
        anchor = CIntPoint(r.right + kSubmenuOffsetX, r.bottom + kSubmenuOffsetY);
        break;
    case CVL2PopupMenu::kBottomRight:
        anchor = CIntPoint(r.left - kSubmenuOffsetX, r.bottom + kSubmenuOffsetY);
        break;
    default:
        return eBadParameter;
    }
    // The item's rect is in its parent's coordinates, while a menu opens at a point in the
    // container's, so the anchor goes by way of the screen.
    item->widget->GetParent()->LocalToScreen(anchor);
    container->ScreenToLocal(anchor);
    item->SetHighlight(1, 1, 1);
    if (eResult result = submenu->Open(anchor, side, 1); result != eSuccess)
        return result;
    openMenus.Add(submenu);
    return eSuccess;
}

eResult CVL2PopupManager::CloseDownTo(CVL2PopupMenu* menu, CVL2Control* item)
{
    if (!menu || !item || openMenus.count < 2)
        return eSuccess;
    // The given menu stays open: with A, B and C open and A given, C closes first and then B.
    for (i32 i = openMenus.count - 1; i >= 0 && openMenus[i] != menu; --i) {
        openMenus[i]->Close();
        openMenus.RemoveAt(i, 1);
    }
    currentMenu = nullptr;
    menu->openSubmenuItem = nullptr;
    item->ClearHighlight();
    return eSuccess;
}

// The menus above the one closed go with it; the first menu of a request
// never closes this way.
eResult CVL2PopupManager::CloseMenu(CVL2PopupMenu* menu)
{
    i32 index = OpenIndexOf(menu);
    // Covers both the first menu, at 0, and one that is not open, at -1.
    if (index <= 0)
        return eSuccess;
    for (i32 i = openMenus.count - 1; i >= index; --i) {
        openMenus[i]->Close();
        openMenus.RemoveAt(i, 1);
    }
    // The keys go back to the menu below: with three open and the second closed, the third goes
    // too and the first becomes current.
    currentMenu = openMenus[index - 1];
    return eSuccess;
}

// The owner hears of the end of its request exactly once. An owner that
// answers with a code keeps the menus built; one that opens a new request
// from its answer keeps that request's menus.
eResult CVL2PopupManager::CloseAll(CVL2PopupMenu* sender, i32 commandID)
{
    if (!IsOpen())
        return eSuccess;
    // Popped only from the top, so that a modal widget pushed later is not taken off in its place.
    if (CBackdrop* root = Root(); root && root->GetModalTop() == container)
        root->PopModalWidget();
    // Hidden before the owner is told, so a CloseAll from its handler finds nothing open and a new
    // Open does not close this request again.
    container->SetVisible(0, 1);
    // Kept from before the call, because an Open in the owner's handler raises the serial.
    u32 request = requestSerial;
    vCCmdTarget* told = owner;
    u32 answer = eSuccess;
    if (told) {
        // The menus are deleted only further down, as the owner is handed one of them as the
        // sender.
        if (commandID != kNoCommand && sender)
            answer = told->HandleMessage(kPopupChoiceMessage, sender, i64(commandID), 1);
        else
            answer = told->HandleMessage(kPopupChoiceMessage, nullptr, kNoCommand, 1);
    }
    // Asked after the owner has answered, since the chosen command may itself have been the one to
    // quit.
    bool quitting = IsQuitting();
    if (!quitting)
        SendToApp(kPaneHidingMessage, this, 0);
    if (answer != eSuccess)
        return eResult(answer);
    // A changed serial means that the menus now belong to the newer request.
    if (quitting || request != requestSerial)
        return eSuccess;
    return DeleteMenus();
}

eResult CVL2PopupManager::DeleteMenus()
{
    eResult result = eSuccess;
    for (CVL2PopupMenu* menu : menus) {
        result = menu->Clear();
        delete menu;
    }
    menus.RemoveAll();
    // The chain and the current menu point at the objects just deleted, so they are emptied along
    // with the list.
    openMenus.RemoveAll();
    currentMenu = nullptr;
    return result;
}

CVL2PopupMenu* CVL2PopupManager::GetCurrentMenu()
{
    if (currentMenu)
        return currentMenu;
    // Searches from the deepest menu down and keeps the result until something resets currentMenu.
    for (i32 i = openMenus.count - 1; i >= 0; --i) {
        if (openMenus[i]) {
            currentMenu = openMenus[i];
            break;
        }
    }
    return currentMenu;
}

// Leaves the state the keys set up: the heartbeat they turned off comes back, and the open menus
// drop their hover. With no current menu, the hover is left alone.
eResult CVL2PopupManager::ResumePointer()
{
    if (container)
        container->EnableEvents(eHeartbeatEvent, 0);
    if (!currentMenu)
        return eSuccess;
    currentMenu = nullptr;
    for (CVL2PopupMenu* menu : openMenus)
        menu->ClearHover();
    return eSuccess;
}

i32 CVL2PopupManager::OpenIndexOf(const CVL2PopupMenu* menu) const
{
    for (i32 i = 0; i < openMenus.count; ++i) {
        if (openMenus[i] == menu)
            return i;
    }
    return -1;
}

CVL2PopupMenu* CVL2PopupManager::OwnMenu(vCCmdTarget* sender) const
{
    // Compares pointers only, so the sender need not be known to be a menu.
    for (CVL2PopupMenu* menu : menus) {
        if (menu == sender)
            return menu;
    }
    return nullptr;
}

// The messages come from this manager's menus; the same ids passed on by
// the root from elsewhere are not theirs.
u32 CVL2PopupManager::HandleMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32)
{
    if (messageID == kPopupChoiceMessage) {
        if (CVL2PopupMenu* menu = OwnMenu(sender))
            return CloseAll(menu, i32(u32(u64(param))));
        return eSuccess;
    }
    if (messageID == kPopupCloseAboveMessage) {
        // Here the parameter is the address of the item whose submenu is to close.
        if (CVL2PopupMenu* menu = OwnMenu(sender))
            return CloseDownTo(menu, reinterpret_cast<CVL2Control*>(intptr_t(param)));
    }
    return eSuccess;
}

eResult CVL2PopupManager::OnContainerKeyDown(void* context, CWidget* widget, vHandled* handled, i32 key)
{
    auto* manager = static_cast<CVL2PopupManager*>(context);
    // Set for every key, including those the switch ignores.
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    switch (key) {
    case kEscapeKey:
        // Escape ends the whole request, not just the deepest menu.
        manager->CloseAll(nullptr, kNoCommand);
        break;
    case CVL2PopupMenu::kReturnKey:
    case CVL2PopupMenu::kLeftKey:
    case CVL2PopupMenu::kRightKey:
    case CVL2PopupMenu::kUpKey:
    case CVL2PopupMenu::kDownKey:
        // The heartbeat stays off while the keys steer, until ResumePointer or the next request
        // turns it on.
        widget->DisableEvents(eHeartbeatEvent);
        if (CVL2PopupMenu* menu = manager->GetCurrentMenu())
            menu->OnKey(key);
        break;
    default:
        break;
    }
    return eSuccess;
}

eResult CVL2PopupManager::OnContainerLButtonDown(void* context, CWidget* widget, vHandled* handled, CIntPoint*)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    // A press that reaches the container itself ends the request without a choice.
    static_cast<CVL2PopupManager*>(context)->CloseAll(nullptr, kNoCommand);
    return eSuccess;
}

// The first list of a request is looked up by id, the submenus' lists by name.
eResult CVL2PopupManager::PooledList(u32 id, CTextList*& list)
{
    return PoolList(id, [id](vCAppServices& app) { return app.FindResourceByID(kTextListPool, id); }, list);
}

eResult CVL2PopupManager::PooledList(const vCString& name, CTextList*& list)
{
    return PoolList(name, [&name](vCAppServices& app) { return app.FindResourceByName(kTextListPool, name); }, list);
}
