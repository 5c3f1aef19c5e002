/*
 * Turns the resource file's text lists into the platform's menus and routes what happens in them
 * back to one owner. Create runs a recursive build: each list becomes a menu, each string an item,
 * and an item that names another list gets that list's menu hung below it. A record of the list id
 * is attached to each menu, and HandleEvent later matches that record to tell which list a command
 * or an opening belongs to. Create must have succeeded before the enabling and ticking calls have
 * any effect, since they work on the menus it left in use.
 */
#include "Interface/Menus/COSMenuManager.h"

#include <algorithm>
#include <string>

#include "Interface/InterfaceText.h"
#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Platform/vPlatform.h"

namespace {

// What an item fails to be added with, in place of a system error number.
constexpr i32 kAppendFailure = -1;

// The text as UTF-8 for the platform; empty when no buffer could be had. The bytes are copied
// first because the buffer goes back through the memory hooks.
std::string Utf8Of(const vCString& text)
{
    char* bytes = text.NewUtf8();
    if (!bytes)
        return std::string();
    std::string out(bytes);
    MemHookFree(bytes);
    return out;
}

bool StartsWith(const vCString& text, char c) { return text.length > 0 && text.chars[0] == u16(c); }

// Splits `text` at the first `mark`: what follows goes to `tail`.
void SplitAt(vCString& text, char mark, vCString& tail)
{
    // Without the mark both strings stay as they were, so an empty tail means there was none. The
    // tail is taken before the text is cut: "Open~CO" splits at 4 into "Open" and "CO".
    char markText[2] = { mark, 0 };
    i32 at = text.Find(vCString(markText));
    if (at < 0)
        return;
    tail = text.Mid(at + 1);
    text = text.Left(at);
}

void ShowAppendFailure()
{
    CAppBase* app = CAppBase::Get();
    if (!app)
        return;
    vCString detail = InterfaceString(COSMenuManager::kFailureText);
    detail += vCString(": ");
    detail.AppendLong(kAppendFailure);
    app->ShowErrorMessage(eCreateFailed, detail);
}

}

COSMenuManager::~COSMenuManager()
{
    // The menus go before the records, because the platform's menus still carry pointers to them.
    ReleaseRoot();
    menus.RemoveAll();
    FreeRecords(records);
    FreeRecords(pendingRecords);
}

vMenus* COSMenuManager::Host()
{
    vPlatform* platform = vPlatform::Get();
    return platform ? &platform->GetMenus() : nullptr;
}

// Menu handles mean something only to the bar that made them. The stored pointer is compared,
// never followed, so it may outlast its platform.
vMenus* COSMenuManager::BuiltHost() const
{
    vMenus* host = Host();
    return host && host == builtIn ? host : nullptr;
}

void COSMenuManager::FreeRecords(vCArray<COSMenuRecord*>& list)
{
    for (COSMenuRecord* record : list)
        delete record;
    list.RemoveAll();
}

void COSMenuManager::ReleaseRoot()
{
    if (rootMenu) {
        if (vMenus* host = BuiltHost())
            host->ReleaseMenu(rootMenu);
    }
    // Cleared also when the bar is gone: the handle is then merely forgotten.
    rootMenu = nullptr;
}

// The list id travels in the shape of a pointer. It must never be dereferenced, only turned back
// by ListOfSender.
vCCmdTarget* COSMenuManager::SenderOfList(u32 textListID)
{
    return reinterpret_cast<vCCmdTarget*>(uintptr_t(textListID));
}

u32 COSMenuManager::ListOfSender(const vCCmdTarget* sender)
{
    return u32(reinterpret_cast<uintptr_t>(sender));
}

// The old menus go with the old root: the list of menus in use starts
// afresh, so no menu released here is ever enabled or disabled again.
eResult COSMenuManager::Create(CTextList* rootList, vCCmdTarget* newOwner)
{
    if (!rootList || !newOwner)
        return eBadParameter;
    owner = newOwner;
    // Both lists are emptied before the build, so an event that arrives during it finds no known
    // record and is answered 0.
    FreeRecords(records);
    FreeRecords(pendingRecords);
    menus.RemoveAll();
    vMenuRef built = BuildMenu(rootList, 0, 1);
    if (built) {
        rootMenu = built;
        builtIn = Host();
    }
    // The swap also follows a failed build. Drop releases menus but not their records, so these
    // stay owned here until the next Create or the destructor frees them.
    records.Swap(pendingRecords);
    pendingRecords.RemoveAll();
    return eSuccess;
}

vMenuRef COSMenuManager::BuildMenu(CTextList* list, u32 menuID, u32 isRoot) { return BuildMenu(list, menuID, isRoot, 1); }

vMenuRef COSMenuManager::BuildMenu(CTextList* list, u32 menuID, u32 isRoot, i32 level)
{
    vMenus* host = Host();
    // A null from here fails the entry that asked for the submenu, and through AddEntry and Drop
    // each menu above it up to the root.
    if (!list || !host || level > kMaxDepth)
        return nullptr;
    // Counted before MakeMenu adds this menu, so a later Drop takes out the menu itself as well as
    // its submenus.
    i32 menusBefore = menus.count;
    vMenuRef menu = MakeMenu(*host, list, menuID, isRoot);
    if (!menu)
        return nullptr;
    for (i32 i = 0; i < list->GetCount(); ++i) {
        if (!AddEntry(*host, menu, list, i, menuID, level)) {
            Drop(*host, menu, menusBefore);
            return nullptr;
        }
    }
    return menu;
}

// An empty menu with its record; the root becomes the bar's at once, in
// place of the menus built before.
vMenuRef COSMenuManager::MakeMenu(vMenus& host, CTextList* list, u32 menuID, u32 isRoot)
{
    auto* record = new COSMenuRecord;
    if (!record)
        return nullptr;
    record->textListID = list->resourceID;
    record->menuID = menuID;
    // Once added, the record belongs to the list; the failures below must not delete it.
    if (pendingRecords.Add(record) != eSuccess) {
        delete record;
        return nullptr;
    }
    vMenuRef menu = host.NewMenu(list->resourceID);
    if (!menu)
        return nullptr;
    // The root is kept out of the list of menus, so disabling all menus does not touch it.
    if (!isRoot) {
        if (menus.Add(menu) != eSuccess) {
            host.ReleaseMenu(menu);
            return nullptr;
        }
    } else {
        // The new root takes the bar first; only then is the old one released, so a refusal here
        // leaves the old menus in place.
        if (!host.SetRootMenu(menu)) {
            host.ReleaseMenu(menu);
            return nullptr;
        }
        ReleaseRoot();
    }
    host.SetMenuRecord(menu, record);
    return menu;
}

void COSMenuManager::Drop(vMenus& host, vMenuRef menu, i32 menusBefore)
{
    host.ReleaseMenu(menu);
    // Submenus are appended after their parent, so all that was built since the count is one run
    // at the end of the list.
    if (menus.count > menusBefore)
        menus.RemoveAt(menusBefore, menus.count - menusBefore);
}

bool COSMenuManager::AddEntry(vMenus& host, vMenuRef menu, CTextList* list, i32 index, u32 menuID, i32 level)
{
    vCString text = list->strings[index];
    u32 commandID = u32(list->GetID(index));
    bool separator = false;
    // An entry with a leading mark loses that one character and is never a separator, whatever
    // text remains.
    if (StartsWith(text, '*') || StartsWith(text, '+')) {
        text.RemoveLeft(1);
    } else {
        vCString separatorText = InterfaceString(kSeparatorText);
        // Without the missing-id test, an entry that happened to equal the string table's missing
        // answer would pass for a separator.
        separator = !IsMissingString(separatorText) && text == separatorText;
    }
    vCString submenuName;
    vCString keySpec;
    // The order matters: the key code must stand before the ">". "Save As~CSS>More" gives the
    // submenu "More", then the key "CSS" and the text "Save As"; a "~" after the ">" would stay in
    // the submenu's name.
    SplitAt(text, '>', submenuName);
    SplitAt(text, '~', keySpec);
    i32 item = host.AppendItem(menu, Utf8Of(text), commandID, separator);
    if (item == 0) {
        ShowAppendFailure();
        return false;
    }
    if (!keySpec.IsEmpty())
        SetKey(host, menu, item, commandID, keySpec);
    if (submenuName.IsEmpty())
        return true;
    vMenuRef submenu = BuildSubmenu(submenuName, menuID, level + 1);
    if (!submenu)
        return false;
    if (host.SetItemSubmenu(menu, item, submenu))
        return true;
    // An unattached submenu is not reached by releasing its parent, so it is released here. Its
    // entry in the list of menus goes when the caller drops the parent.
    host.ReleaseMenu(submenu);
    return false;
}

// The key is the key code's last character; the help command's is
// the help key, which goes without Ctrl.
void COSMenuManager::SetKey(vMenus& host, vMenuRef menu, i32 item, u32 commandID, const vCString& spec)
{
    if (!StartsWith(spec, 'C'))
        return;
    // "CSZ" gives Z with Shift, while plain "CS" is too short for Shift and gives S alone with
    // Ctrl.
    u32 key = commandID == kHelpCommand ? kMenuHelpKey : u32(spec.chars[spec.length - 1]);
    u32 modifiers = 0;
    if (spec.length > 2 && spec.chars[1] == u16('S'))
        modifiers |= kMenuKeyShift;
    if (key == kMenuHelpKey)
        modifiers |= kMenuKeyNoCommand;
    host.SetItemKey(menu, item, key, modifiers);
}

// The list is the pooled one of that record name, loaded on first use.
vMenuRef COSMenuManager::BuildSubmenu(const vCString& name, u32 menuID, i32 level)
{
    // A name without a list gives null, which fails the whole build rather than leaving an item
    // without its submenu.
    CTextList* list = CTextList::GetPooledFromRes(name);
    return list ? BuildMenu(list, menuID, 0, level) : nullptr;
}

// A record counts only while it is one of the menus in use: a menu of an
// earlier build, or of no build, is not this manager's.
const COSMenuRecord* COSMenuManager::KnownRecord(const void* record) const
{
    if (!record)
        return nullptr;
    // Addresses are compared without reading the event's pointer, so one left from a freed record
    // does no harm by being looked up.
    for (const COSMenuRecord* known : records) {
        if (known == record)
            return known;
    }
    return nullptr;
}

u32 COSMenuManager::HandleEvent(const CAppCommandEvent& event)
{
    const COSMenuRecord* record = KnownRecord(event.menuRecord);
    if (!record)
        return 0;
    if (event.eventClass == CAppCommandEvent::kCommandClass && event.kind == CAppCommandEvent::kProcessCommand)
        return OnCommand(record->textListID, event.commandID);
    // The owner's answer to an opening is dropped; only a command passes its answer back.
    if (event.eventClass == CAppCommandEvent::kMenuClass && event.kind == CAppCommandEvent::kMenuOpening && owner)
        owner->HandleMessage(kMenuOpening, this, i64(record->textListID), 1);
    return 0;
}

u32 COSMenuManager::OnCommand(u32 textListID, u32 commandID)
{
    if (!owner)
        return 0;
    // The sign extension shows for ids above 2147483647: 3000000128 arrives as -1294967168, so the
    // owner must narrow the value to u32 before comparing.
    return owner->HandleMessage(kCommandChosen, SenderOfList(textListID), i64(i32(commandID)), 1);
}

eResult COSMenuManager::ChangeItem(u32 on, u32 commandID, vMenuRef menu, bool check)
{
    vMenus* host = BuiltHost();
    vMenuRef within = menu ? menu : rootMenu;
    if (!host || !within)
        return eSuccess;
    vMenuRef found = nullptr;
    i32 item = 0;
    // The item may sit in a submenu, so the change goes to the menu found, not to the one
    // searched.
    if (!host->FindItem(within, commandID, found, item))
        return eSuccess;
    bool changed = check ? host->CheckItem(found, item, on != 0) : host->EnableItem(found, item, on != 0);
    return changed ? eSuccess : eResNotFound;
}

eResult COSMenuManager::EnableItem(u32 enable, u32 commandID, vMenuRef menu) { return ChangeItem(enable, commandID, menu, false); }

eResult COSMenuManager::CheckItem(u32 check, u32 commandID, vMenuRef menu) { return ChangeItem(check, commandID, menu, true); }

eResult COSMenuManager::EnableItems(u32 enable, const vCArray<u32>* ids, vMenuRef menu)
{
    if (!ids)
        return eSuccess;
    // Nothing is rolled back: if the second of three ids fails, the first stays changed and the
    // third is not tried.
    for (u32 id : *ids) {
        eResult result = EnableItem(enable, id, menu);
        if (result != eSuccess && result != eHandled)
            return result;
    }
    return eSuccess;
}

eResult COSMenuManager::CheckItems(u32 check, const vCArray<u32>* ids, vMenuRef menu)
{
    if (!ids)
        return eSuccess;
    for (u32 id : *ids) {
        eResult result = CheckItem(check, id, menu);
        if (result != eSuccess && result != eHandled)
            return result;
    }
    return eSuccess;
}

eResult COSMenuManager::EnableAllMenus()
{
    if (vMenus* host = BuiltHost()) {
        // Item 0 addresses the menu as a whole, so the state of its single items is not rewritten.
        for (vMenuRef menu : menus)
            host->EnableItem(menu, 0, true);
    }
    return eSuccess;
}

eResult COSMenuManager::DisableAllMenus()
{
    if (vMenus* host = BuiltHost()) {
        for (vMenuRef menu : menus)
            host->EnableItem(menu, 0, false);
    }
    return eSuccess;
}
