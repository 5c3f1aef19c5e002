#pragma once

#include "Interface/InterfaceMessages.h"
#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCCmdTarget.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Widgets/WidgetTypes.h"

class CBackdrop;
class CTextList;
class CVL2Control;
class CVL2PopupMenu;
class CWidget;

// kPopupChoiceMessage (0xFF00101F) carries a choice from a menu to its
// manager (param: the command id, sign-extended), and the end of a request
// from the manager to its owner (sender: the menu of the chosen item, whose
// menuID names the list the item came from; param: the command id, or -1
// with a null sender when nothing was chosen).
// From a menu to its manager: close every menu above this one (param: the
// menu's item whose submenu was open).
constexpr vMessageID kPopupCloseAboveMessage = 0xFF001020;
// Once the popups have closed, the application target is sent
// kPaneHidingMessage, which brings the pointer over the canvas up to date.

// Opens popup menus for any pane or control and reports the outcome to the
// one that asked. The one instance belongs to the main root widget. It owns
// a container widget that covers the window while popups are open, builds
// the whole tree of menus of a request at once from the resource file's
// text lists, keeps the stack of open menus, routes keys and outside
// presses, and tells the owner exactly once per request how it ended.
//
// The popups work inside the normal routing: the container sits on the
// root's modal stack (keeping heartbeats for the whole tree) while they are
// open.
class CVL2PopupManager : public vCCmdTarget {
public:
    static constexpr u32 kContainerID = 6000;
    static constexpr i32 kNoCommand = -1;
    // How far a submenu opens from the item that opens it.
    static constexpr i32 kSubmenuOffsetX = 5;
    static constexpr i32 kSubmenuOffsetY = 10;
    // Lists nested deeper than this are taken for a list that names itself
    // (directly or through its submenus); the request then answers 23.
    static constexpr i32 kMaxMenuDepth = 16;
    static constexpr i32 kEscapeKey = 27;

    CWidget* container { nullptr };
    u32 openerID { 0xFFFFFFFFu };
    vCCmdTarget* owner { nullptr };
    // Every menu of the current request, owned; the first one first.
    vCArray<CVL2PopupMenu*> menus;
    u32 side { 0 };
    CVL2PopupMenu* currentMenu { nullptr };
    // The open menus, the first menu at the bottom; not owning.
    vCArray<CVL2PopupMenu*> openMenus;

    CVL2PopupManager() = default;
    ~CVL2PopupManager() override;

    // Loads the container into the main window's root (in front): 24 when
    // it is missing or there is no main window, AddChild's code when it
    // cannot be added.
    eResult Create();
    // The same under a given root.
    eResult Create(CBackdrop* root);
    // Opens the menu of text list listID with its corner `newSide` at
    // *point (root coordinates, turned into the container's in place).
    // disabledIDs and tickedIDs (or null) apply to every menu of the tree.
    // 24 without an owner, 22 for a missing list or submenu list, 23 for a
    // list that names itself, 24 when a menu cannot be made; a failed
    // request shows nothing and leaves the modal stack as it was.
    eResult Open(vCCmdTarget* newOwner, u32 listID, u32 newOpenerID, CIntPoint* point, u32 newSide,
        const vCArray<u32>* disabledIDs, const vCArray<u32>* tickedIDs);
    eResult BuildMenuTree(CTextList* list, const vCArray<u32>* disabledIDs, const vCArray<u32>* tickedIDs);
    eResult OpenSubmenu(CVL2Control* item, const vCString& name);
    eResult CloseDownTo(CVL2PopupMenu* menu, CVL2Control* item);
    eResult CloseMenu(CVL2PopupMenu* menu);
    eResult CloseAll(CVL2PopupMenu* sender, i32 commandID);
    eResult DeleteMenus();
    CVL2PopupMenu* GetCurrentMenu();
    eResult ResumePointer();
    // True from a request's opening until it ends.
    bool IsOpen() const;

    u32 HandleMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;

    static eResult OnContainerKeyDown(void* context, CWidget* widget, vHandled* handled, i32 key);
    static eResult OnContainerLButtonDown(void* context, CWidget* widget, vHandled* handled, CIntPoint* local);

private:
    // Counts the requests, so a close can tell that its owner opened the
    // next one from its answer.
    u32 requestSerial { 0 };

    CBackdrop* Root() const;
    CVL2PopupMenu* OwnMenu(vCCmdTarget* sender) const;
    eResult BuildMenuTree(CTextList* list, const vCArray<u32>* disabledIDs, const vCArray<u32>* tickedIDs,
        i32 depth);
    eResult BuildSubmenus(CTextList* list, const vCArray<u32>* disabledIDs, const vCArray<u32>* tickedIDs,
        i32 depth);
    eResult ShowFirstMenu(CIntPoint* point);
    i32 OpenIndexOf(const CVL2PopupMenu* menu) const;
    // The list from pool 0, loaded and pooled on first use: 22 when missing,
    // 24 when the pool cannot take it.
    static eResult PooledList(u32 id, CTextList*& list);
    static eResult PooledList(const vCString& name, CTextList*& list);
};
