/*
 * Turns key equivalents into GDK key presses and carries menu events from a backend to the one
 * handler. Chosen and Opening act only on a menu that Register has recorded and Forget has not
 * removed. Chosen posts the command to the input router, which hands it back later through
 * OnInput, while Opening calls the handler at once. Both paths end in Deliver.
 */
#include "Vorlik/Platform/vMenus.h"

#include <gdk/gdk.h>

#include <algorithm>

#include "Vorlik/Platform/vInputRouter.h"

bool MenuKeyPress(u32 key, u32 modifiers, u32& keyval, u32& inputModifiers)
{
    keyval = key == kMenuHelpKey ? u32(GDK_KEY_F1) : gdk_keyval_to_lower(gdk_unicode_to_keyval(key));
    // GDK sets 0x01000000 on a character that has no key value of its own. On false, keyval has
    // already been overwritten but inputModifiers has not.
    if (key == 0 || keyval == 0 || (keyval & 0x01000000))
        return false;
    // Key 'S' (0x53) with kMenuKeyShift gives key value 0x73 with kModCommand and kModShift.
    inputModifiers = 0;
    if (!(modifiers & kMenuKeyNoCommand))
        inputModifiers |= kModCommand;
    if (modifiers & kMenuKeyShift)
        inputModifiers |= kModShift;
    return true;
}

vMenus::~vMenus()
{
    vInputRouter::Get().ForgetSink(this);
}

void vMenus::SetHandler(Handler handler, void* context)
{
    m_handler = handler;
    m_context = handler ? context : nullptr;
}

u32 vMenus::Register(vMenuRef menu, bool applicationMenu)
{
    // Serial 0 stands for no menu; the count wrapping round after four
    // billion menus skips it.
    if (m_nextSerial == 0)
        ++m_nextSerial;
    u32 serial = m_nextSerial++;
    m_known.push_back({ serial, menu, applicationMenu });
    return serial;
}

void vMenus::Forget(vMenuRef menu)
{
    std::erase_if(m_known, [menu](const Known& known) { return known.menu == menu; });
}

const vMenus::Known* vMenus::FindSerial(u32 serial) const
{
    auto found = std::find_if(m_known.begin(), m_known.end(), [serial](const Known& known) { return known.serial == serial; });
    return found == m_known.end() ? nullptr : &*found;
}

const vMenus::Known* vMenus::Find(vMenuRef menu) const
{
    auto found = std::find_if(m_known.begin(), m_known.end(), [menu](const Known& known) { return known.menu == menu; });
    return found == m_known.end() ? nullptr : &*found;
}

void vMenus::Chosen(vMenuRef menu, u32 commandID)
{
    const Known* known = Find(menu);
    if (!known)
        return;
    vInputEvent event;
    event.kind = eInputKind::kMenuCommand;
    event.menuCommand = commandID;
    // The serial is queued, not the menu pointer: a new menu may get a released one's address and
    // would then receive its command.
    event.menuSerial = known->serial;
    vInputRouter::Get().Post(this, event);
}

u32 vMenus::Opening(vMenuRef menu)
{
    const Known* known = Find(menu);
    if (!known)
        return 0;
    vMenuEvent event;
    event.kind = eMenuEventKind::kOpening;
    event.record = GetMenuRecord(menu);
    event.applicationMenu = known->applicationMenu;
    return Deliver(event);
}

void vMenus::OnInput(const vInputEvent& input)
{
    const Known* known = input.kind == eInputKind::kMenuCommand ? FindSerial(input.menuSerial) : nullptr;
    if (!known)
        return;
    vMenuEvent event;
    event.kind = eMenuEventKind::kCommand;
    event.commandID = input.menuCommand;
    event.record = GetMenuRecord(known->menu);
    event.applicationMenu = known->applicationMenu;
    // The event holds copies: known points into m_known, and a handler that registers or releases
    // a menu can invalidate it.
    Deliver(event);
}

u32 vMenus::Deliver(const vMenuEvent& event)
{
    return m_handler ? m_handler(m_context, event) : 0;
}
