#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "Vorlik/Platform/vMenus.h"

class vWindowGtk;

// The menu bar as GTK menus: each menu a GtkMenu carrying its record (the
// object data "vlmr-record"), each item a GtkCheckMenuItem (a plain
// GtkMenuItem once it carries a submenu, a GtkSeparatorMenuItem for a
// separator), key equivalents in one GtkAccelGroup on the main window.
// Choosing an item ("activate") and a menu's "show", which GTK emits before
// the menu is drawn, go to vMenus. The widgets are made on first use, once
// GTK runs.
class vMenusGtk final : public vMenus {
public:
    vMenusGtk() = default;
    ~vMenusGtk() override;

    void SetApplicationName(const std::string& name) override;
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

    // The menus go into this window's bar (null: into none); its window
    // takes their key equivalents.
    void AttachTo(vWindowGtk* window);
    // For tests: the GTK widgets.
    GtkWidget* GetMenuWidget(vMenuRef menu) const;
    GtkWidget* GetItemWidget(vMenuRef menu, i32 item) const;

private:
    struct Menu {
        // A GtkMenu; ours (sunk) until released.
        GtkWidget* shell { nullptr };
        // In order; each held by us as well as by its shell.
        std::vector<GtkWidget*> items;
        bool enabled { true };
        bool root { false };
        bool application { false };
        // The item whose submenu this is, or null.
        GtkWidget* carrier { nullptr };
        // Opened by a key (or a timer) and the pointer not moved since:
        // crossings are the menu appearing under the pointer, not the
        // user pointing.
        bool pointerStill { false };
    };

    bool Ready();
    Menu* Of(vMenuRef menu) const;
    GtkWidget* ItemOf(vMenuRef menu, i32 item) const;
    static vMenuRef Ref(Menu* menu) { return reinterpret_cast<vMenuRef>(menu); }
    GtkWidget* NewItem(Menu* menu, const std::string& text, u32 commandID, bool separator, bool plain);
    void Release(Menu* menu);
    // The container a menu's items stand in: the bar for the root while
    // there is one, else the menu's own GtkMenu.
    GtkWidget* ContainerOf(const Menu* menu) const;
    void MoveItems(Menu* menu, GtkWidget* to);
    static void Unparent(GtkWidget* widget);
    void Detach(Menu* submenu);
    void DestroyItem(GtkWidget* item);
    void PlaceInBar();
    void TakeOutOfBar();
    void ApplySensitivity(GtkWidget* item) const;
    void ApplyCheck(GtkWidget* item) const;

    static void OnActivate(GtkMenuItem* item, gpointer self);
    static void OnShow(GtkWidget* shell, gpointer self);
    static gboolean OnCrossing(GtkWidget* shell, GdkEventCrossing* event, gpointer self);
    static gboolean OnMotion(GtkWidget* shell, GdkEventMotion* event, gpointer self);
    static void OnBarDestroyed(GtkWidget* bar, gpointer self);

    GtkAccelGroup* m_accels { nullptr };
    std::string m_applicationName;
    GtkWidget* m_applicationItem { nullptr };
    Menu* m_application { nullptr };
    Menu* m_root { nullptr };
    std::vector<std::unique_ptr<Menu>> m_menus;
    vWindowGtk* m_window { nullptr };
    GtkWidget* m_bar { nullptr };
    GtkWindow* m_accelWindow { nullptr };
};
