#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Vorlik/Platform/vMenus.h"

// A model of the menu bar that tests read and work: they open menus, choose
// items and press keys as a user would, and the same rules as in the real
// bar decide what happens (a disabled item or menu does nothing, a key
// equivalent is taken only by an item the user could choose).
class vMenusHeadless final : public vMenus {
public:
    struct Menu;

    struct Item {
        std::string text;
        u32 commandID { 0 };
        bool separator { false };
        // 0 without a key equivalent.
        u32 key { 0 };
        u32 modifiers { 0 };
        bool enabled { true };
        bool checked { false };
        Menu* submenu { nullptr };
    };

    struct Menu {
        u32 menuID { 0 };
        const void* record { nullptr };
        std::vector<Item> items;
        bool enabled { true };
        // The menu whose item carries this one; null for a menu on its own
        // and for the root.
        Menu* parent { nullptr };
    };

    vMenusHeadless();
    ~vMenusHeadless() override;

    void SetApplicationName(const std::string& name) override { m_application.title = name; }
    vMenuRef NewMenu(u32 menuID) override;
    void ReleaseMenu(vMenuRef menu) override;
    void SetMenuRecord(vMenuRef menu, const void* record) override;
    const void* GetMenuRecord(vMenuRef menu) const override;
    i32 AppendItem(vMenuRef menu, const std::string& text, u32 commandID, bool separator) override;
    bool SetItemKey(vMenuRef menu, i32 item, u32 key, u32 modifiers) override;
    bool SetItemSubmenu(vMenuRef menu, i32 item, vMenuRef submenu) override;
    bool SetRootMenu(vMenuRef menu) override;
    bool FindItem(vMenuRef menu, u32 commandID, vMenuRef& found, i32& item) const override;
    bool EnableItem(vMenuRef menu, i32 item, bool enable) override;
    bool CheckItem(vMenuRef menu, i32 item, bool check) override;

    // What the bar shows: the application menu's title, then the root's
    // item texts.
    std::vector<std::string> GetBarTitles() const;
    // The menu under the bar's title at `index` (0 the application menu).
    vMenuRef GetBarMenu(size_t index) const;
    vMenuRef GetRootMenu() const { return Ref(m_root); }
    const Menu* Get(vMenuRef menu) const { return Of(menu); }
    // The item, or null outside the menu.
    const Item* GetItem(vMenuRef menu, i32 item) const;
    // Its key equivalent as the bar shows it: "Ctrl+S", "Ctrl+Shift+Z", "F1"
    // or "".
    std::string KeyText(vMenuRef menu, i32 item) const;
    // Whether the user can reach the item: it, its menu and every menu
    // above are enabled (the application menu always is).
    bool IsItemActive(vMenuRef menu, i32 item) const;
    // The number of menus that exist.
    size_t CountMenus() const { return m_menus.size(); }

    // The user's acts; each answers whether it did anything. Opening a menu
    // tells the handler first, as the real bar does before drawing it.
    bool Open(vMenuRef menu);
    bool Choose(vMenuRef menu, i32 item);
    // A key as GDK names it (a lower-case letter, GDK_KEY_F1, …) with
    // eInputModifier bits: the first active item whose key equivalent it is
    // is chosen.
    bool PressKey(u32 keyval, u32 modifiers);

private:
    static vMenuRef Ref(const Menu* menu) { return reinterpret_cast<vMenuRef>(const_cast<Menu*>(menu)); }
    Menu* Of(vMenuRef menu) const;
    Item* ItemOf(vMenuRef menu, i32 item) const;
    bool IsMenuActive(const Menu* menu) const;
    bool KeyMatches(const Item& item, u32 keyval, u32 modifiers) const;
    bool PressKeyIn(Menu* menu, u32 keyval, u32 modifiers);
    void Release(Menu* menu);

    // The application menu and its one item, Quit (Ctrl+Q).
    struct ApplicationMenu {
        std::string title { "Velmora" };
        Menu menu;
    } m_application;
    std::vector<std::unique_ptr<Menu>> m_menus;
    Menu* m_root { nullptr };
};
