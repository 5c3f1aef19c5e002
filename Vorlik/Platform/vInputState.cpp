/*
 * Keeps the held keys, modifiers, buttons and last pointer sample by applying events as they come,
 * and answers questions from them. Keys are stored by identity, not by key code, so a release
 * finds its press even when a modifier changed the code in between. A press also saves its
 * modifiers and program button, which CompleteRelease reads before Record takes the release.
 */
#include "Vorlik/Platform/vInputState.h"

#include <algorithm>
#include <cmath>

#include "Vorlik/Platform/vKeyCodes.h"

namespace {

// The bits do not follow the host's numbering: button 3 has the value 2 and button 2 the value 4.
// Other buttons give 0, so recording them leaves the held set unchanged.
u32 ButtonBit(i32 hostButton)
{
    switch (hostButton) {
    case 1:
        return 1;
    case 3:
        return 2;
    case 2:
        return 4;
    default:
        return 0;
    }
}

// The slot of a host button's press; -1 for the buttons not tracked.
int PressSlot(i32 hostButton)
{
    switch (ButtonBit(hostButton)) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    default:
        return -1;
    }
}

}

void vInputState::CompleteRelease(vInputEvent& event) const
{
    int slot = PressSlot(event.hostButton);
    // A release with no recorded press, as after Clear, passes through unchanged.
    if (event.kind != eInputKind::kButtonUp || slot < 0 || !(m_buttons & ButtonBit(event.hostButton)))
        return;
    // Caps lock may have been switched off since the press, so it is not carried over: 17 saved
    // (shift and caps lock) adds only 1.
    event.modifiers |= m_pressModifiers[size_t(slot)] & ~u32(kModCapsLock);
    event.button = m_pressButton[size_t(slot)];
}

void vInputState::Record(const vInputEvent& event)
{
    switch (event.kind) {
    case eInputKind::kKeyDown:
    case eInputKind::kKeyUp:
        RecordKey(event);
        break;
    case eInputKind::kButtonDown:
    case eInputKind::kButtonUp:
        RecordButton(event);
        m_pointer = event.pointer;
        m_modifiers = event.modifiers;
        break;
    case eInputKind::kMotion:
    case eInputKind::kWheel:
        m_pointer = event.pointer;
        m_modifiers = event.modifiers;
        break;
    case eInputKind::kFocusOut:
        Clear();
        break;
    // Proximity and resize events are made with modifiers 0, so taking theirs would lose the held
    // ones.
    default:
        break;
    }
}

void vInputState::RecordKey(const vInputEvent& event)
{
    m_modifiers = event.modifiers;
    if (event.keyIdentity == 0)
        return;
    auto found = std::find(m_keys.begin(), m_keys.end(), event.keyIdentity);
    if (event.kind == eInputKind::kKeyDown) {
        // Key repeat sends more presses without releases; a single entry lets one release clear
        // the key.
        if (found == m_keys.end())
            m_keys.push_back(event.keyIdentity);
    } else if (found != m_keys.end()) {
        m_keys.erase(found);
    }
}

void vInputState::RecordButton(const vInputEvent& event)
{
    u32 bit = ButtonBit(event.hostButton);
    if (event.kind == eInputKind::kButtonDown) {
        m_buttons |= bit;
        if (int slot = PressSlot(event.hostButton); slot >= 0) {
            m_pressModifiers[size_t(slot)] = event.modifiers;
            m_pressButton[size_t(slot)] = event.button;
        }
    } else
        m_buttons &= ~bit;
}

void vInputState::Clear()
{
    m_keys.clear();
    // Caps lock is a state of the keyboard, not a key held.
    m_modifiers &= kModCapsLock;
    // The saved press data may stay, as it is read only while the button's bit is set.
    m_buttons = 0;
}

u32 vInputState::IsKeyDown(i32 code) const
{
    if (code >= 129 && code <= 134)
        return ModifierAnswerOfStateCode(code, m_modifiers);
    u32 identity = KeyIdentityOfStateCode(code);
    return identity && IsIdentityDown(identity) ? 1 : 0;
}

bool vInputState::IsIdentityDown(u32 identity) const
{
    return std::find(m_keys.begin(), m_keys.end(), identity) != m_keys.end();
}

u32 vInputState::IsLButtonDown() const
{
    return (m_buttons & 1) && !(m_modifiers & kModControl) ? 1 : 0;
}

u32 vInputState::IsRButtonDown() const
{
    return (m_buttons & 2) || ((m_buttons & 1) && (m_modifiers & kModControl)) ? 1 : 0;
}

u32 vInputState::IsMButtonDown() const
{
    return (m_buttons & 4) ? 1 : 0;
}

void vInputState::GetPointerOnScreen(i32& x, i32& y) const
{
    // lround takes halves away from zero: 10.5 gives 11 and -10.5 gives -11.
    x = i32(std::lround(m_pointer.screenX));
    y = i32(std::lround(m_pointer.screenY));
}
