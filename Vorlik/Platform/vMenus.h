#pragma once

#include <string>
#include <vector>

#include "Vorlik/Core/Types.h"
#include "Vorlik/Platform/vInputEvent.h"

// A menu of the menu bar; what it is belongs to the backend that made it.
struct vMenuHandle;
using vMenuRef = vMenuHandle*;

// The modifiers of an item's key equivalent, in the menu description's
// codes: without any the key goes with the command key (Ctrl).
enum eMenuKeyModifier : u32 {
    kMenuKeyShift = 1,
    kMenuKeyNoCommand = 8,
};
// The key that stands for the help key (F1).
constexpr u32 kMenuHelpKey = 5;
// The command of the application menu's Quit ('quit').
constexpr u32 kMenuQuitCommand = 0x71756974;

// The key a user presses for an item's key equivalent: a GDK key value (a
// lower-case letter, F1 for the help key) and eInputModifier bits (Ctrl is
// kModCommand). False for a key that no key press gives.
bool MenuKeyPress(u32 key, u32 modifiers, u32& keyval, u32& inputModifiers);

enum class eMenuEventKind : u8 {
    // An item was chosen, with the mouse, the keyboard or its key equivalent.
    kCommand,
    // A menu is about to be shown: its items may still change.
    kOpening,
};

struct vMenuEvent {
    eMenuEventKind kind { eMenuEventKind::kCommand };
    // The chosen item's command; 0 for an opening.
    u32 commandID { 0 };
    // The record its maker gave the menu the item or the opening belongs
    // to; null for the application menu, which no one made.
    const void* record { nullptr };
    // The item or the opening is the application menu's.
    bool applicationMenu { false };
};

// The menu bar above the main window's content: the application menu, built
// here (its title is the program's name, its one item Quit with Ctrl+Q;
// never disabled), followed by the items of the root menu the program sets,
// each of which carries one of the program's menus as its submenu.
//
// Menus are made empty and filled item by item, as the menu description is
// read. Items are counted from 1; item 0 stands for the whole menu. Any item
// may be ticked. A chosen item is delivered through the input router, so a
// command chosen while a tracking loop pumps the main loop waits for the
// loop to end, as other input does; an opening is delivered at once, before
// the menu is drawn. Both go to the handler; a command it leaves (answers 0)
// that is the application menu's Quit is the host's to carry out, and the
// handler does so. A command whose menu was released while it waited is
// dropped.
class vMenus : public vInputSink {
public:
    using Handler = u32 (*)(void* context, const vMenuEvent& event);

    vMenus() = default;
    ~vMenus() override;
    vMenus(const vMenus&) = delete;
    vMenus& operator=(const vMenus&) = delete;

    // The one handler; null stops delivery. Answers what the handler
    // answered, 0 without one.
    void SetHandler(Handler handler, void* context);

    // The application menu's title (UTF-8).
    virtual void SetApplicationName(const std::string& name) = 0;

    // A new empty menu, not in the bar; null when it cannot be made.
    virtual vMenuRef NewMenu(u32 menuID) = 0;
    // Takes the menu away with its items and every submenu they carry;
    // the menu bar loses it when it is the root.
    virtual void ReleaseMenu(vMenuRef menu) = 0;
    virtual void SetMenuRecord(vMenuRef menu, const void* record) = 0;
    virtual const void* GetMenuRecord(vMenuRef menu) const = 0;
    // Appends an item with its text (UTF-8) and command, or a separator;
    // answers its index, 0 when it cannot be added.
    virtual i32 AppendItem(vMenuRef menu, const std::string& text, u32 commandID, bool separator) = 0;
    // The item's key equivalent: a character (upper case for letters), or
    // kMenuHelpKey; modifiers are eMenuKeyModifier bits.
    virtual bool SetItemKey(vMenuRef menu, i32 item, u32 key, u32 modifiers) = 0;
    // The item opens `submenu`, which it owns from now on.
    virtual bool SetItemSubmenu(vMenuRef menu, i32 item, vMenuRef submenu) = 0;
    // The menu's items become the bar's menus, after the application menu,
    // and stay so as items are appended; the previous root's items leave
    // the bar (the previous root itself is its maker's to release). Null
    // leaves the application menu alone.
    virtual bool SetRootMenu(vMenuRef menu) = 0;
    // The first item with the command, in the menu and then, in order, in
    // the submenus its items carry. False when there is none.
    virtual bool FindItem(vMenuRef menu, u32 commandID, vMenuRef& found, i32& item) const = 0;
    // Item 0 enables or disables the whole menu: its items keep their own
    // states, which count again once the menu is enabled.
    virtual bool EnableItem(vMenuRef menu, i32 item, bool enable) = 0;
    virtual bool CheckItem(vMenuRef menu, i32 item, bool check) = 0;

    // vInputSink: a chosen item's command, as the router delivers it.
    void OnInput(const vInputEvent& event) override;

protected:
    // For the backends. Every menu they make is registered and known by a
    // serial number until it is released, so that a command waiting in
    // the router finds its menu's record only while the menu exists.
    u32 Register(vMenuRef menu, bool applicationMenu = false);
    void Forget(vMenuRef menu);
    // A chosen item of a registered menu: queued through the input router.
    void Chosen(vMenuRef menu, u32 commandID);
    // A registered menu about to be shown; answers the handler.
    u32 Opening(vMenuRef menu);

private:
    struct Known {
        u32 serial;
        vMenuRef menu;
        bool applicationMenu;
    };

    const Known* FindSerial(u32 serial) const;
    const Known* Find(vMenuRef menu) const;
    u32 Deliver(const vMenuEvent& event);

    Handler m_handler { nullptr };
    void* m_context { nullptr };
    std::vector<Known> m_known;
    u32 m_nextSerial { 1 };
};
