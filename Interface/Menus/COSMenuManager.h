#pragma once

#include "Interface/Menus/COSMenuRecord.h"
#include "Vorlik/App/CAppCommandEvent.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCCmdTarget.h"
#include "Vorlik/Platform/vMenus.h"

class CTextList;
class vCString;

// Builds the menu bar's menus from text lists of the resource file, tags
// every menu with a record of the list it came from, passes chosen commands
// and menu openings on to its owner (the in-window menu bar pane), and
// enables, disables and ticks items by command id.
//
// A list's entries are the items: the entry's id is the item's command; its
// text loses a leading "*" or "+", then splits at the first ">" (what
// follows names the text list of the item's submenu) and at the first "~"
// (what follows is the key code). An entry whose whole text is
// string 3000000088 is a separator. A key code gives Ctrl with its
// last character when it begins with "C", Ctrl+Shift when it begins with
// "CS" and is longer than two; the help command takes the help key (F1)
// without Ctrl.
//
// To the owner (HandleMessage, isSet 1): 0xFF001021 a command chosen, the
// list id in the sender argument (SenderOfList) and the command id,
// sign-extended, as the value; 0xFF001022 a menu about to open, the
// manager as sender and the list id as the value.
class COSMenuManager : public vCCmdTarget {
public:
    static constexpr vMessageID kCommandChosen = 0xFF001021;
    static constexpr vMessageID kMenuOpening = 0xFF001022;
    static constexpr u32 kSeparatorText = 3000000088u;
    static constexpr u32 kFailureText = 3000000047u;
    static constexpr u32 kHelpCommand = 3000000128u;
    // Submenus nest at most this deep (the root is level 1): a list that
    // names itself, directly or through its submenus, ends there.
    static constexpr i32 kMaxDepth = 16;

    // The menu that became the bar's; released when replaced and by the
    // destructor, with every menu below it.
    vMenuRef rootMenu { nullptr };
    vCCmdTarget* owner { nullptr };
    // Records of the build under way, then of the menus in use; owned.
    vCArray<COSMenuRecord*> pendingRecords;
    vCArray<COSMenuRecord*> records;
    // Every menu built below the root and still in use, a menu before its
    // submenus.
    vCArray<vMenuRef> menus;

    COSMenuManager() = default;
    ~COSMenuManager() override;

    // Builds the bar from the root list: 6 without a list or an owner, else
    // 0, also when the menus cannot be built (the bar then holds the
    // application menu alone).
    eResult Create(CTextList* rootList, vCCmdTarget* newOwner);
    // The menu of a list, with its submenus; null when it cannot be built.
    vMenuRef BuildMenu(CTextList* list, u32 menuID, u32 isRoot);
    // A command (from a menu) or a menu opening: 0 for a menu this manager
    // did not build; a command's answer is the owner's.
    u32 HandleEvent(const CAppCommandEvent& event);
    u32 OnCommand(u32 textListID, u32 commandID);
    // The first item with the command in the menu (the root when null) and
    // its submenus: 0, also when none has it; 22 when the item cannot be
    // changed.
    eResult EnableItem(u32 enable, u32 commandID, vMenuRef menu = nullptr);
    eResult CheckItem(u32 check, u32 commandID, vMenuRef menu = nullptr);
    // Each id in order; the first answer other than 0 and 2 ends it.
    eResult EnableItems(u32 enable, const vCArray<u32>* ids, vMenuRef menu = nullptr);
    eResult CheckItems(u32 check, const vCArray<u32>* ids, vMenuRef menu = nullptr);
    // Every menu below the root as a whole; the application menu stays as
    // it is, so Quit always works. A modal pane disables them while it is
    // up.
    eResult EnableAllMenus();
    eResult DisableAllMenus();

    // The sender argument of 0xFF001021, which stands for a list id.
    static vCCmdTarget* SenderOfList(u32 textListID);
    static u32 ListOfSender(const vCCmdTarget* sender);

private:
    vMenuRef BuildMenu(CTextList* list, u32 menuID, u32 isRoot, i32 level);
    vMenuRef MakeMenu(vMenus& host, CTextList* list, u32 menuID, u32 isRoot);
    bool AddEntry(vMenus& host, vMenuRef menu, CTextList* list, i32 index, u32 menuID, i32 level);
    vMenuRef BuildSubmenu(const vCString& name, u32 menuID, i32 level);
    void SetKey(vMenus& host, vMenuRef menu, i32 item, u32 commandID, const vCString& spec);
    // Drops a menu whose build failed and what was built below it.
    void Drop(vMenus& host, vMenuRef menu, i32 menusBefore);
    const COSMenuRecord* KnownRecord(const void* record) const;
    eResult ChangeItem(u32 on, u32 commandID, vMenuRef menu, bool check);
    void ReleaseRoot();
    static void FreeRecords(vCArray<COSMenuRecord*>& list);
    // The platform's menu bar; null without a platform.
    static vMenus* Host();
    // The bar the menus were built in, while it is still the platform's.
    vMenus* BuiltHost() const;

    vMenus* builtIn { nullptr };
};
