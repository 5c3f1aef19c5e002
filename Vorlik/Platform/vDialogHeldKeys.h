#pragma once

#include <array>
#include <bitset>

#include "Vorlik/Core/Types.h"

// The keys down as one of the program's dialogs closed, and which key events
// after it belong to those presses. Return pressed in a dialog closes it at
// the press; held a moment longer, the key's repeats reach the window under
// the dialog once it has the focus back, where Return means something else.
// Such a repeat, and the key's release, belong to the dialog. But a key
// counts as held only until it is let go: its release may go to the dialog
// as it goes, to another program's window or to none, and a press of the
// key after that is the window's own, however soon it comes.
//
// Key codes are the host's hardware codes (0 to 255); times are the host's
// event clock in milliseconds, which wraps.
class vDialogHeldKeys {
public:
    static constexpr size_t kCodes = 256;
    using Keyboard = std::bitset<kCodes>;

    // The dialog closed at `time` (its closing press's) with the keys of
    // `down` held.
    void NoteHeld(const Keyboard& down, u32 time);
    // `code` was let go at `time`, as the host tells it whatever window has
    // the focus. It may tell it before the window has handled the repeats
    // sent before the release: their times tell them from a new press.
    void Released(u32 code, u32 time);
    // The keyboard as read now, once every event sent before the reading
    // has been handled: a noted key no longer down was let go.
    void ReadKeyboard(const Keyboard& down);
    bool AnyHeld() const { return m_held.any(); }

    // True for an event of a noted press: its repeat or its release, for as
    // long as the key is held, however long the repeats take to reach the
    // window. A press after the key's release, whether the window saw the
    // release, the host told it or the keyboard showed it, is new.
    bool Drop(u32 code, bool release, u32 time);

private:
    void Forget(u32 code);

    Keyboard m_held;
    std::array<u32, kCodes> m_notedAt {};
    // Noted keys whose release the host told, and when it came.
    Keyboard m_released;
    std::array<u32, kCodes> m_releasedAt {};
};
