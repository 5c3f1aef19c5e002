/*
 * Builds the program's menu bar from GTK widgets and passes the user's choices to the base class
 * through Opening and Chosen. A menu is made by NewMenu and filled by AppendItem; it shows in the
 * bar once SetRootMenu has named it and AttachTo has supplied a window, in either order, since
 * both call PlaceInBar. A ref is the address of a Menu owned by m_menus, and the widgets point
 * back to it through object data, where the signal handlers find it. We hold a reference to each
 * shell and item, which lets them move between containers and outlive the bar.
 */
#include "Vorlik/Platform/Backends/vMenusGtk.h"

#include <algorithm>

#include "Vorlik/Platform/Backends/vWindowGtk.h"

namespace {

// What each widget carries for the menus.
constexpr const char* kMenuKey = "vlmr-menu";
// Set on a menu's shell; the pointer is handed back as given and is not owned here.
constexpr const char* kRecordKey = "vlmr-record";
constexpr const char* kCommandKey = "vlmr-command";
// The item's own switch, kept apart from GTK's sensitivity, which also depends on the submenu it
// carries.
constexpr const char* kEnabledKey = "vlmr-enabled";
// The tick the program last set; GTK's active state is put back to it at each activation.
constexpr const char* kCheckedKey = "vlmr-checked";
// On an item: the Menu it carries, not owned. Detach clears it together with that menu's carrier.
constexpr const char* kSubmenuKey = "vlmr-submenu";

// Data not set reads as null and so as false: a new item needs no kCheckedKey to be unticked.
bool Flag(GtkWidget* widget, const char* key)
{
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), key)) != 0;
}

void SetFlag(GtkWidget* widget, const char* key, bool value)
{
    g_object_set_data(G_OBJECT(widget), key, GINT_TO_POINTER(value ? 1 : 0));
}

// Items that can be ticked are check items, but an unticked one shows no
// empty box: the style class hides its indicator, which keeps its room so
// the labels stay in line.
constexpr const char* kUntickedClass = "vlmr-unticked";

void InstallUntickedStyle()
{
    // Marked done only once the provider is in place, so a call made before there is a screen
    // leaves the work to a later one.
    static bool installed = false;
    GdkScreen* screen = gdk_screen_get_default();
    if (installed || !screen)
        return;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider,
        "menuitem.vlmr-unticked check { -gtk-icon-source: none; border-color: transparent;"
        " background-image: none; background-color: transparent; box-shadow: none; }",
        -1, nullptr);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
        GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen keeps its own reference to the provider.
    g_object_unref(provider);
    installed = true;
}

// The ID is stored in the pointer itself, so nothing is allocated or freed for it.
u32 CommandOf(GtkWidget* item)
{
    return GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), kCommandKey));
}

// The program's Command becomes GTK's Control, and bits other than Command and Shift are dropped:
// kModCommand | kModShift gives GDK_CONTROL_MASK | GDK_SHIFT_MASK.
GdkModifierType GdkModifiers(u32 inputModifiers)
{
    u32 mask = 0;
    if (inputModifiers & kModCommand)
        mask |= GDK_CONTROL_MASK;
    if (inputModifiers & kModShift)
        mask |= GDK_SHIFT_MASK;
    return GdkModifierType(mask);
}

}

// The accelerator group goes last, since TakeOutOfBar still needs it to free the window from it.
vMenusGtk::~vMenusGtk()
{
    TakeOutOfBar();
    // Submenus are detached first, so destroying an item takes nothing
    // else with it.
    for (const auto& menu : m_menus) {
        if (menu->carrier)
            Detach(menu.get());
    }
    for (const auto& menu : m_menus) {
        for (GtkWidget* item : menu->items)
            DestroyItem(item);
        g_signal_handlers_disconnect_by_data(menu->shell, this);
        gtk_widget_destroy(menu->shell);
        g_object_unref(menu->shell);
    }
    m_menus.clear();
    // The application menu's title is held outside m_menus, so the loop above has not reached it.
    if (m_applicationItem) {
        gtk_widget_destroy(m_applicationItem);
        g_object_unref(m_applicationItem);
    }
    if (m_accels)
        g_object_unref(m_accels);
}

// Makes what the menus share on the first call that finds a display; until then it returns false
// and may be tried again.
bool vMenusGtk::Ready()
{
    if (m_accels)
        return true;
    if (!gdk_display_get_default())
        return false;
    // Set before NewMenu is called below: NewMenu calls Ready while m_accels is null, and the two
    // would call each other without end.
    m_accels = gtk_accel_group_new();
    // A name given to SetApplicationName before this point wins over GLib's.
    if (m_applicationName.empty()) {
        const char* name = g_get_application_name();
        m_applicationName = name ? name : "";
    }
    vMenuRef application = NewMenu(0);
    m_application = Of(application);
    m_application->application = true;
    // Registered once more, as the application menu.
    Forget(application);
    Register(application, true);
    // Built by hand, since AppendItem and SetItemKey refuse the application menu.
    GtkWidget* quit = NewItem(m_application, "Quit", kMenuQuitCommand, false, true);
    gtk_widget_add_accelerator(quit, "activate", m_accels, GDK_KEY_q, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE);
    gtk_menu_shell_append(GTK_MENU_SHELL(m_application->shell), quit);
    m_application->items.push_back(quit);
    m_applicationItem = gtk_menu_item_new_with_label(m_applicationName.c_str());
    g_object_ref_sink(m_applicationItem);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(m_applicationItem), m_application->shell);
    gtk_widget_show(m_applicationItem);
    return true;
}

// Before Ready has run the name is only stored, and the title is made from it later; afterwards
// the title is changed in place.
void vMenusGtk::SetApplicationName(const std::string& name)
{
    m_applicationName = name;
    if (m_applicationItem)
        gtk_menu_item_set_label(GTK_MENU_ITEM(m_applicationItem), name.c_str());
}

// The ref is compared with the addresses in m_menus and not followed until one matches, so null or
// an unknown ref gives null.
vMenusGtk::Menu* vMenusGtk::Of(vMenuRef ref) const
{
    auto* menu = reinterpret_cast<Menu*>(ref);
    auto found = std::find_if(m_menus.begin(), m_menus.end(), [menu](const auto& owned) { return owned.get() == menu; });
    return found == m_menus.end() ? nullptr : menu;
}

// Items count from 1: with three items, 1 gives items[0], 3 gives items[2], and 0 or 4 gives null.
GtkWidget* vMenusGtk::ItemOf(vMenuRef ref, i32 item) const
{
    Menu* menu = Of(ref);
    if (!menu || item < 1 || size_t(item) > menu->items.size())
        return nullptr;
    return menu->items[size_t(item) - 1];
}

GtkWidget* vMenusGtk::GetMenuWidget(vMenuRef menu) const
{
    Menu* found = Of(menu);
    return found ? found->shell : nullptr;
}

GtkWidget* vMenusGtk::GetItemWidget(vMenuRef menu, i32 item) const { return ItemOf(menu, item); }

// Null while there is no display. The menu's ID is not used here.
vMenuRef vMenusGtk::NewMenu(u32)
{
    if (!m_accels && !Ready())
        return nullptr;
    auto menu = std::make_unique<Menu>();
    menu->shell = gtk_menu_new();
    // A reference of our own, so the shell lives on when no item carries it.
    g_object_ref_sink(menu->shell);
    // The address stays good while m_menus grows: the vector moves the unique_ptr, not the Menu.
    g_object_set_data(G_OBJECT(menu->shell), kMenuKey, menu.get());
    g_signal_connect(menu->shell, "show", G_CALLBACK(OnShow), this);
    for (const char* signal : { "enter-notify-event", "leave-notify-event" })
        g_signal_connect(menu->shell, signal, G_CALLBACK(OnCrossing), this);
    g_signal_connect(menu->shell, "motion-notify-event", G_CALLBACK(OnMotion), this);
    vMenuRef ref = Ref(menu.get());
    m_menus.push_back(std::move(menu));
    Register(ref);
    return ref;
}

// The caller puts the widget into a container and into the menu's items. A separator gets no
// activate handler and so sends no command; separator wins over plain.
GtkWidget* vMenusGtk::NewItem(Menu* menu, const std::string& text, u32 commandID, bool separator, bool plain)
{
    GtkWidget* item = nullptr;
    if (separator)
        item = gtk_separator_menu_item_new();
    else if (plain)
        item = gtk_menu_item_new_with_label(text.c_str());
    else {
        InstallUntickedStyle();
        item = gtk_check_menu_item_new_with_label(text.c_str());
        gtk_style_context_add_class(gtk_widget_get_style_context(item), kUntickedClass);
    }
    g_object_ref_sink(item);
    g_object_set_data(G_OBJECT(item), kMenuKey, menu);
    g_object_set_data(G_OBJECT(item), kCommandKey, GUINT_TO_POINTER(commandID));
    SetFlag(item, kEnabledKey, true);
    if (!separator)
        g_signal_connect(item, "activate", G_CALLBACK(OnActivate), this);
    gtk_widget_show(item);
    return item;
}

GtkWidget* vMenusGtk::ContainerOf(const Menu* menu) const
{
    return menu->root && m_bar ? m_bar : menu->shell;
}

// Returns the new item's number, 1 for the first, or 0 when refused. The UTF-8 check is given the
// length, so it also refuses a null byte inside the text, where GTK would cut the label.
i32 vMenusGtk::AppendItem(vMenuRef ref, const std::string& text, u32 commandID, bool separator)
{
    Menu* menu = Of(ref);
    if (!menu || menu->application || !g_utf8_validate(text.c_str(), gssize(text.size()), nullptr))
        return 0;
    // The bar's own items are titles: they are never ticked.
    GtkWidget* item = NewItem(menu, text, commandID, separator, menu->root);
    // For a root already in a bar this is the bar, so a title added late shows without another
    // AttachTo.
    gtk_menu_shell_append(GTK_MENU_SHELL(ContainerOf(menu)), item);
    menu->items.push_back(item);
    return i32(menu->items.size());
}

// MenuKeyPress gives the GDK keyval and the modifiers to hold; when it fails, no key is set.
// Of(ref) needs no null test here, as a non-null item means the menu was found.
bool vMenusGtk::SetItemKey(vMenuRef ref, i32 index, u32 key, u32 modifiers)
{
    GtkWidget* item = ItemOf(ref, index);
    u32 keyval = 0;
    u32 held = 0;
    if (!item || GTK_IS_SEPARATOR_MENU_ITEM(item) || Of(ref)->application || !MenuKeyPress(key, modifiers, keyval, held))
        return false;
    gtk_widget_add_accelerator(item, "activate", m_accels, keyval, GdkModifiers(held), GTK_ACCEL_VISIBLE);
    return true;
}

// A ticked item that opens a submenu would show an empty tick box beside
// its arrow: it becomes a plain item in the same place.
bool vMenusGtk::SetItemSubmenu(vMenuRef ref, i32 index, vMenuRef subRef)
{
    Menu* menu = Of(ref);
    Menu* submenu = Of(subRef);
    GtkWidget* item = ItemOf(ref, index);
    // A menu hangs from one item at most, and neither the root nor the application menu can be
    // carried.
    if (!item || !submenu || GTK_IS_SEPARATOR_MENU_ITEM(item) || submenu == menu || submenu->carrier || submenu->root
        || submenu->application || menu->application)
        return false;
    if (GTK_IS_CHECK_MENU_ITEM(item)) {
        // The place is read from the container, not worked out from index: in the bar the
        // application title stands first, so item 1 is at position 1 there but at 0 in its own
        // shell.
        GtkWidget* container = gtk_widget_get_parent(item);
        GList* children = gtk_container_get_children(GTK_CONTAINER(container));
        gint position = g_list_index(children, item);
        g_list_free(children);
        // Label, command and enabled flag are copied before the old item is destroyed. The tick is
        // not, since a plain item cannot show one.
        GtkWidget* plain = NewItem(menu, gtk_menu_item_get_label(GTK_MENU_ITEM(item)), CommandOf(item), false, true);
        SetFlag(plain, kEnabledKey, Flag(item, kEnabledKey));
        gtk_menu_shell_insert(GTK_MENU_SHELL(container), plain, position);
        DestroyItem(item);
        item = plain;
        menu->items[size_t(index) - 1] = plain;
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu->shell);
    g_object_set_data(G_OBJECT(item), kSubmenuKey, submenu);
    submenu->carrier = item;
    // Comes after kSubmenuKey is set, which it reads: an item given a disabled submenu turns
    // insensitive at once.
    ApplySensitivity(item);
    return true;
}

// Removal drops the container's reference, so the caller must hold one of its own or the widget is
// gone.
void vMenusGtk::Unparent(GtkWidget* widget)
{
    if (GtkWidget* parent = gtk_widget_get_parent(widget))
        gtk_container_remove(GTK_CONTAINER(parent), widget);
}

// Appending in turn keeps the order of the menu's items. Those already in place are skipped, so a
// repeated call changes nothing.
void vMenusGtk::MoveItems(Menu* menu, GtkWidget* to)
{
    for (GtkWidget* item : menu->items) {
        if (gtk_widget_get_parent(item) == to)
            continue;
        Unparent(item);
        gtk_menu_shell_append(GTK_MENU_SHELL(to), item);
    }
}

// Null leaves the bar without a root. A refused ref changes nothing, as the tests come before the
// old root is touched.
bool vMenusGtk::SetRootMenu(vMenuRef ref)
{
    Menu* menu = ref ? Of(ref) : nullptr;
    if ((ref && !menu) || (menu && (menu->application || menu->carrier)))
        return false;
    // The old root gets its items back in its own shell, and with root cleared SetItemSubmenu will
    // accept it.
    if (m_root && m_root != menu) {
        MoveItems(m_root, m_root->shell);
        m_root->root = false;
    }
    m_root = menu;
    if (menu) {
        menu->root = true;
        PlaceInBar();
    }
    return true;
}

// The application title is prepended and the root's titles are appended: with items File and Edit,
// the bar reads application name, File, Edit.
void vMenusGtk::PlaceInBar()
{
    if (!m_bar)
        return;
    if (m_applicationItem && gtk_widget_get_parent(m_applicationItem) != m_bar) {
        Unparent(m_applicationItem);
        gtk_menu_shell_prepend(GTK_MENU_SHELL(m_bar), m_applicationItem);
    }
    if (m_root)
        MoveItems(m_root, m_bar);
}

// The old bar is left first, so a null window, or one without a bar, ends with the menus in none.
// A call for the current window does nothing.
void vMenusGtk::AttachTo(vWindowGtk* window)
{
    if (window == m_window)
        return;
    TakeOutOfBar();
    // Ready is asked before m_accels is used below, since it makes the group.
    if (!window || !window->GetMenuBar() || !Ready())
        return;
    m_window = window;
    m_bar = window->GetMenuBar();
    m_accelWindow = window->GetGtkWindow();
    gtk_window_add_accel_group(m_accelWindow, m_accels);
    g_signal_connect(m_bar, "destroy", G_CALLBACK(OnBarDestroyed), this);
    PlaceInBar();
    window->ShowMenuBar();
}

// The items stay ours when the bar or its window goes: they are taken out
// before the bar destroys what it holds.
void vMenusGtk::TakeOutOfBar()
{
    if (!m_bar)
        return;
    g_signal_handlers_disconnect_by_data(m_bar, this);
    if (m_applicationItem)
        Unparent(m_applicationItem);
    if (m_root)
        MoveItems(m_root, m_root->shell);
    gtk_window_remove_accel_group(m_accelWindow, m_accels);
    // Cleared last, as the steps above use them. With m_bar null a further call returns at once,
    // so the destructor or AttachTo may follow OnBarDestroyed.
    m_bar = nullptr;
    m_accelWindow = nullptr;
    m_window = nullptr;
}

void vMenusGtk::OnBarDestroyed(GtkWidget*, gpointer self)
{
    static_cast<vMenusGtk*>(self)->TakeOutOfBar();
}

// Undoes the link on both sides, the item's and the menu's. The shell survives through our own
// reference.
void vMenusGtk::Detach(Menu* submenu)
{
    GtkWidget* carrier = submenu->carrier;
    if (!carrier)
        return;
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(carrier), nullptr);
    g_object_set_data(G_OBJECT(carrier), kSubmenuKey, nullptr);
    submenu->carrier = nullptr;
}

// Our reference goes last, so the pointer is good through the steps before it. A submenu must be
// detached beforehand, or GTK destroys its shell with the item.
void vMenusGtk::DestroyItem(GtkWidget* item)
{
    g_signal_handlers_disconnect_by_data(item, this);
    Unparent(item);
    gtk_widget_destroy(item);
    g_object_unref(item);
}

void vMenusGtk::ReleaseMenu(vMenuRef ref)
{
    Menu* menu = Of(ref);
    if (!menu || menu->application)
        return;
    // Read now, because Detach clears it.
    GtkWidget* carrier = menu->carrier;
    Detach(menu);
    // The item now depends on its own flag alone: one that was insensitive because of a disabled
    // submenu answers again.
    if (carrier)
        ApplySensitivity(carrier);
    Release(menu);
}

// Takes the menus below down too, deepest first. Each nested call erases its entry from m_menus,
// which does not move this Menu, so the loop over its items can go on.
void vMenusGtk::Release(Menu* menu)
{
    for (GtkWidget* item : menu->items) {
        auto* submenu = static_cast<Menu*>(g_object_get_data(G_OBJECT(item), kSubmenuKey));
        if (submenu) {
            Detach(submenu);
            Release(submenu);
        }
        DestroyItem(item);
    }
    menu->items.clear();
    if (m_root == menu)
        m_root = nullptr;
    g_signal_handlers_disconnect_by_data(menu->shell, this);
    gtk_widget_destroy(menu->shell);
    g_object_unref(menu->shell);
    Forget(Ref(menu));
    // Frees the Menu itself, so nothing may read it after this.
    std::erase_if(m_menus, [menu](const auto& owned) { return owned.get() == menu; });
}

void vMenusGtk::SetMenuRecord(vMenuRef ref, const void* record)
{
    // The cast is for GLib, whose object data takes no const pointer; the record is not written
    // to.
    if (Menu* menu = Of(ref); menu && !menu->application)
        g_object_set_data(G_OBJECT(menu->shell), kRecordKey, const_cast<void*>(record));
}

const void* vMenusGtk::GetMenuRecord(vMenuRef ref) const
{
    Menu* menu = Of(ref);
    return menu ? g_object_get_data(G_OBJECT(menu->shell), kRecordKey) : nullptr;
}

// Own items are tried before the submenus, so an item here wins over one with the same command
// further down. A match on the third item gives index 3; without a match, found and index are left
// as they were.
bool vMenusGtk::FindItem(vMenuRef ref, u32 commandID, vMenuRef& found, i32& index) const
{
    Menu* menu = Of(ref);
    if (!menu)
        return false;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        GtkWidget* item = menu->items[i];
        if (!GTK_IS_SEPARATOR_MENU_ITEM(item) && CommandOf(item) == commandID) {
            found = ref;
            index = i32(i) + 1;
            return true;
        }
    }
    for (GtkWidget* item : menu->items) {
        auto* submenu = static_cast<Menu*>(g_object_get_data(G_OBJECT(item), kSubmenuKey));
        if (submenu && FindItem(Ref(submenu), commandID, found, index))
            return true;
    }
    return false;
}

// An item answers the user while it is enabled and, when it opens a
// submenu, while that menu is too; an insensitive item's key equivalent is
// not taken, nor those of the items below it.
void vMenusGtk::ApplySensitivity(GtkWidget* item) const
{
    auto* submenu = static_cast<Menu*>(g_object_get_data(G_OBJECT(item), kSubmenuKey));
    // An enabled item with a disabled submenu is insensitive; enabling the submenu brings it back,
    // as the item's own flag has not changed.
    gtk_widget_set_sensitive(item, Flag(item, kEnabledKey) && (!submenu || submenu->enabled));
}

bool vMenusGtk::EnableItem(vMenuRef ref, i32 index, bool enable)
{
    Menu* menu = Of(ref);
    if (!menu || menu->application)
        return false;
    // Index 0 means the whole menu; its carrier must follow, since its sensitivity depends on this
    // flag.
    if (index == 0) {
        menu->enabled = enable;
        gtk_widget_set_sensitive(menu->shell, enable);
        if (menu->carrier)
            ApplySensitivity(menu->carrier);
        return true;
    }
    GtkWidget* item = ItemOf(ref, index);
    if (!item)
        return false;
    SetFlag(item, kEnabledKey, enable);
    ApplySensitivity(item);
    return true;
}

// Setting the tick would activate the item: its handler is held back, so
// no command goes out.
void vMenusGtk::ApplyCheck(GtkWidget* item) const
{
    if (!GTK_IS_CHECK_MENU_ITEM(item))
        return;
    g_signal_handlers_block_by_func(item, reinterpret_cast<gpointer>(OnActivate), const_cast<vMenusGtk*>(this));
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), Flag(item, kCheckedKey));
    GtkStyleContext* style = gtk_widget_get_style_context(item);
    if (Flag(item, kCheckedKey))
        gtk_style_context_remove_class(style, kUntickedClass);
    else
        gtk_style_context_add_class(style, kUntickedClass);
    g_signal_handlers_unblock_by_func(item, reinterpret_cast<gpointer>(OnActivate), const_cast<vMenusGtk*>(this));
}

bool vMenusGtk::CheckItem(vMenuRef ref, i32 index, bool check)
{
    GtkWidget* item = ItemOf(ref, index);
    if (!item || Of(ref)->application || GTK_IS_SEPARATOR_MENU_ITEM(item))
        return false;
    // The flag is set before ApplyCheck, which reads it.
    SetFlag(item, kCheckedKey, check);
    ApplyCheck(item);
    return true;
}

// GTK has already flipped a ticked item's tick; the tick stays what the
// program set until the program sets it again.
void vMenusGtk::OnActivate(GtkMenuItem* menuItem, gpointer self)
{
    auto* menus = static_cast<vMenusGtk*>(self);
    GtkWidget* item = GTK_WIDGET(menuItem);
    // The tick is put back before the command goes out, so the program's handler finds the item as
    // the program last set it.
    menus->ApplyCheck(item);
    if (g_object_get_data(G_OBJECT(item), kSubmenuKey))
        return;
    auto* menu = static_cast<Menu*>(g_object_get_data(G_OBJECT(item), kMenuKey));
    menus->Chosen(Ref(menu), CommandOf(item));
}

// GTK pays no heed to a pointer that a menu opened from a key appears
// under until it moves, except over an item that cannot be chosen (a
// separator, a disabled item): that crossing alone makes the menu keep the
// next arrow key instead of passing it to the bar, so Right then also
// selects the next menu's first item and a Down lands one item further.
// Where keys go must not depend on where the pointer happens to rest: the
// menu hears no crossing, as GTK means, until the pointer moves. A menu
// opened by a press or by the pointer entering its title is left to GTK.
void vMenusGtk::OnShow(GtkWidget* shell, gpointer self)
{
    auto* menu = static_cast<Menu*>(g_object_get_data(G_OBJECT(shell), kMenuKey));
    // This is a copy, to be freed here. It is null when no event is being handled, and then the
    // pointer counts as still.
    GdkEvent* cause = gtk_get_current_event();
    const GdkEventType type = cause ? cause->type : GDK_NOTHING;
    menu->pointerStill = type != GDK_BUTTON_PRESS && type != GDK_ENTER_NOTIFY;
    if (cause)
        gdk_event_free(cause);
    static_cast<vMenusGtk*>(self)->Opening(Ref(menu));
}

gboolean vMenusGtk::OnCrossing(GtkWidget* shell, GdkEventCrossing*, gpointer)
{
    auto* menu = static_cast<Menu*>(g_object_get_data(G_OBJECT(shell), kMenuKey));
    // True ends the signal before GTK's own handler hears the crossing.
    return menu && menu->pointerStill;
}

gboolean vMenusGtk::OnMotion(GtkWidget* shell, GdkEventMotion*, gpointer)
{
    // The first movement ends the hold on crossings; returning false lets GTK handle the motion as
    // usual.
    if (auto* menu = static_cast<Menu*>(g_object_get_data(G_OBJECT(shell), kMenuKey)))
        menu->pointerStill = false;
    return FALSE;
}
