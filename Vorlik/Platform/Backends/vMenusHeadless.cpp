/*
 * Keeps the menus as plain data, with no widgets, and plays the user's part through Open, Choose
 * and PressKey. These check that the menu or item can be reached and then call Opening or Chosen
 * of the base class, as the GTK menus do from their signals. GDK is used for key values and their
 * names. Menus belong to m_menus and link to each other by submenu and parent, both of which must
 * be kept in step when a menu is attached or released.
 */
#include "Vorlik/Platform/Backends/vMenusHeadless.h"

#include <gdk/gdk.h>

#include <algorithm>

// The application menu is a member, not an entry of m_menus, so other methods know it by its
// address and refuse to change it.
vMenusHeadless::vMenusHeadless()
{
    const char* name = g_get_application_name();
    m_application.title = name ? name : "";
    m_application.menu.items.push_back({ "Quit", kMenuQuitCommand, false, 'Q', 0 });
    Register(Ref(&m_application.menu), true);
}

vMenusHeadless::~vMenusHeadless() = default;

// The ref is compared with known addresses before it is used, so null or an unknown ref gives
// null.
vMenusHeadless::Menu* vMenusHeadless::Of(vMenuRef ref) const
{
    auto* menu = reinterpret_cast<Menu*>(ref);
    if (menu == &m_application.menu)
        return menu;
    auto found = std::find_if(m_menus.begin(), m_menus.end(), [menu](const auto& owned) { return owned.get() == menu; });
    return found == m_menus.end() ? nullptr : menu;
}

// Items count from 1, so item 2 is items[1]. The pointer goes into a vector and is good only until
// an item is appended to that menu.
vMenusHeadless::Item* vMenusHeadless::ItemOf(vMenuRef ref, i32 item) const
{
    Menu* menu = Of(ref);
    if (!menu || item < 1 || size_t(item) > menu->items.size())
        return nullptr;
    return &menu->items[size_t(item) - 1];
}

const vMenusHeadless::Item* vMenusHeadless::GetItem(vMenuRef menu, i32 item) const { return ItemOf(menu, item); }

vMenuRef vMenusHeadless::NewMenu(u32 menuID)
{
    auto menu = std::make_unique<Menu>();
    menu->menuID = menuID;
    vMenuRef ref = Ref(menu.get());
    m_menus.push_back(std::move(menu));
    Register(ref);
    return ref;
}

void vMenusHeadless::ReleaseMenu(vMenuRef ref)
{
    Menu* menu = Of(ref);
    if (!menu || menu == &m_application.menu)
        return;
    // The item that carried it no longer does.
    if (menu->parent) {
        // Without this the item would keep a pointer to a freed menu, which FindItem and
        // PressKeyIn would follow.
        for (Item& item : menu->parent->items) {
            if (item.submenu == menu)
                item.submenu = nullptr;
        }
    }
    Release(menu);
}

// Submenus go first, while the items that lead to them still exist.
void vMenusHeadless::Release(Menu* menu)
{
    for (Item& item : menu->items) {
        if (item.submenu)
            Release(item.submenu);
    }
    if (m_root == menu)
        m_root = nullptr;
    Forget(Ref(menu));
    // Frees the menu, so this must stay the last step.
    std::erase_if(m_menus, [menu](const auto& owned) { return owned.get() == menu; });
}

void vMenusHeadless::SetMenuRecord(vMenuRef ref, const void* record)
{
    if (Menu* menu = Of(ref); menu && menu != &m_application.menu)
        menu->record = record;
}

const void* vMenusHeadless::GetMenuRecord(vMenuRef ref) const
{
    Menu* menu = Of(ref);
    return menu ? menu->record : nullptr;
}

// Returns the new item's number, 1 for the first, or 0 when refused. A separator's text is
// dropped.
i32 vMenusHeadless::AppendItem(vMenuRef ref, const std::string& text, u32 commandID, bool separator)
{
    Menu* menu = Of(ref);
    if (!menu || menu == &m_application.menu)
        return 0;
    Item item;
    item.text = separator ? std::string() : text;
    item.commandID = commandID;
    item.separator = separator;
    menu->items.push_back(item);
    return i32(menu->items.size());
}

bool vMenusHeadless::SetItemKey(vMenuRef ref, i32 index, u32 key, u32 modifiers)
{
    Item* item = ItemOf(ref, index);
    // Of(ref) is not null here, since ItemOf has found the menu; the test is for the application
    // menu.
    if (!item || item->separator || Of(ref) == &m_application.menu)
        return false;
    item->key = key;
    item->modifiers = modifiers;
    return true;
}

// A menu that has a parent is refused, so it hangs in one place and IsMenuActive has a single path
// to climb.
bool vMenusHeadless::SetItemSubmenu(vMenuRef ref, i32 index, vMenuRef subRef)
{
    Item* item = ItemOf(ref, index);
    Menu* submenu = Of(subRef);
    if (!item || !submenu || item->separator || submenu->parent || submenu == m_root || submenu == Of(ref)
        || submenu == &m_application.menu)
        return false;
    item->submenu = submenu;
    submenu->parent = Of(ref);
    return true;
}

// Null takes the root away; a menu carried by an item cannot become the root.
bool vMenusHeadless::SetRootMenu(vMenuRef ref)
{
    Menu* menu = ref ? Of(ref) : nullptr;
    if ((ref && !menu) || menu == &m_application.menu || (menu && menu->parent))
        return false;
    m_root = menu;
    return true;
}

// This menu's items are tried before its submenus; found and index are untouched when nothing
// matches.
bool vMenusHeadless::FindItem(vMenuRef ref, u32 commandID, vMenuRef& found, i32& index) const
{
    Menu* menu = Of(ref);
    if (!menu)
        return false;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        if (!menu->items[i].separator && menu->items[i].commandID == commandID) {
            found = ref;
            index = i32(i) + 1;
            return true;
        }
    }
    for (const Item& item : menu->items) {
        if (item.submenu && FindItem(Ref(item.submenu), commandID, found, index))
            return true;
    }
    return false;
}

// Index 0 switches the menu itself. Only the one flag changes: what it means for the items below
// is worked out when IsMenuActive is asked.
bool vMenusHeadless::EnableItem(vMenuRef ref, i32 index, bool enable)
{
    Menu* menu = Of(ref);
    if (!menu || menu == &m_application.menu)
        return false;
    if (index == 0) {
        menu->enabled = enable;
        return true;
    }
    Item* item = ItemOf(ref, index);
    if (!item)
        return false;
    item->enabled = enable;
    return true;
}

bool vMenusHeadless::CheckItem(vMenuRef ref, i32 index, bool check)
{
    Item* item = ItemOf(ref, index);
    if (!item || Of(ref) == &m_application.menu)
        return false;
    item->checked = check;
    return true;
}

// The application title comes first, then the root's items, in the numbering GetBarMenu uses: with
// File and Edit, index 2 is Edit.
std::vector<std::string> vMenusHeadless::GetBarTitles() const
{
    std::vector<std::string> titles { m_application.title };
    if (m_root) {
        for (const Item& item : m_root->items)
            titles.push_back(item.text);
    }
    return titles;
}

vMenuRef vMenusHeadless::GetBarMenu(size_t index) const
{
    if (index == 0)
        return Ref(&m_application.menu);
    if (!m_root || index > m_root->items.size())
        return nullptr;
    // Index 0 is the application menu, so the root's items are shifted by one: index 2 reads
    // items[1].
    return Ref(m_root->items[index - 1].submenu);
}

// Empty for an unknown item or one whose key MenuKeyPress does not take. A keyval for s with
// Command and Shift to hold gives "Ctrl+Shift+S".
std::string vMenusHeadless::KeyText(vMenuRef ref, i32 index) const
{
    const Item* item = GetItem(ref, index);
    u32 keyval = 0;
    u32 modifiers = 0;
    if (!item || !MenuKeyPress(item->key, item->modifiers, keyval, modifiers))
        return "";
    std::string text;
    if (modifiers & kModCommand)
        text += "Ctrl+";
    if (modifiers & kModShift)
        text += "Shift+";
    const char* name = gdk_keyval_name(gdk_keyval_to_upper(keyval));
    return text + (name ? name : "");
}

// A menu is reachable while it, the item that carries it and every menu
// and carrier above are enabled; the root is the bar itself, which is
// never disabled.
bool vMenusHeadless::IsMenuActive(const Menu* menu) const
{
    // Climbs from the menu to the top. With the menu enabled but its carrier disabled the answer
    // is false, and so it is for the menus below it.
    for (const Menu* at = menu; at; at = at->parent) {
        if (!at->enabled)
            return false;
        if (!at->parent)
            continue;
        const std::vector<Item>& siblings = at->parent->items;
        auto carrier = std::find_if(siblings.begin(), siblings.end(), [at](const Item& item) { return item.submenu == at; });
        if (carrier == siblings.end() || !carrier->enabled)
            return false;
    }
    return true;
}

// A separator is never active, whatever its flag says.
bool vMenusHeadless::IsItemActive(vMenuRef ref, i32 index) const
{
    const Item* item = GetItem(ref, index);
    return item && item->enabled && !item->separator && IsMenuActive(Of(ref));
}

// Stands for the user opening the menu; Opening is not called when the menu cannot be reached.
bool vMenusHeadless::Open(vMenuRef ref)
{
    Menu* menu = Of(ref);
    if (!menu || !IsMenuActive(menu))
        return false;
    Opening(ref);
    return true;
}

bool vMenusHeadless::Choose(vMenuRef ref, i32 index)
{
    const Item* item = GetItem(ref, index);
    // An item with a submenu opens it and sends no command, as in the GTK menus.
    if (!item || item->submenu || !IsItemActive(ref, index))
        return false;
    Chosen(ref, item->commandID);
    return true;
}

bool vMenusHeadless::KeyMatches(const Item& item, u32 keyval, u32 modifiers) const
{
    u32 wantedKeyval = 0;
    u32 wantedModifiers = 0;
    if (!MenuKeyPress(item.key, item.modifiers, wantedKeyval, wantedModifiers))
        return false;
    // The four modifiers must match exactly, so an extra Shift is a different key; other bits of
    // the state are ignored.
    u32 held = modifiers & (kModCommand | kModShift | kModOption | kModControl);
    // With Shift held the key arrives as a capital, so S is lowered to s before it is compared.
    return gdk_keyval_to_lower(keyval) == wantedKeyval && held == wantedModifiers;
}

// Goes through the items in order, entering each submenu where it stands. A matching item that is
// inactive is passed over, and a later one may still take the key.
bool vMenusHeadless::PressKeyIn(Menu* menu, u32 keyval, u32 modifiers)
{
    for (size_t i = 0; i < menu->items.size(); ++i) {
        Item& item = menu->items[i];
        if (item.submenu) {
            if (IsMenuActive(item.submenu) && PressKeyIn(item.submenu, keyval, modifiers))
                return true;
            // The key of an item that carries a submenu is not looked at.
            continue;
        }
        if (KeyMatches(item, keyval, modifiers) && IsItemActive(Ref(menu), i32(i) + 1)) {
            // The items are not read again after Chosen, as the call returns at once.
            Chosen(Ref(menu), item.commandID);
            return true;
        }
    }
    return false;
}

// The application menu is asked first, so its keys win over the same keys in the root. False means
// no active item took the key.
bool vMenusHeadless::PressKey(u32 keyval, u32 modifiers)
{
    if (PressKeyIn(&m_application.menu, keyval, modifiers))
        return true;
    return m_root && PressKeyIn(m_root, keyval, modifiers);
}
