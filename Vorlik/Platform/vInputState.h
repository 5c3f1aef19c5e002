#pragma once

#include <array>
#include <vector>

#include "Vorlik/Platform/vInputEvent.h"

// What is held now, as the input events told it: keys, modifiers, buttons
// and the latest pointer sample. Everything held is let go when the window
// loses the focus, since its releases will go elsewhere.
class vInputState {
public:
    void Record(const vInputEvent& event);
    // A release is given what its press carried: the modifiers held at the
    // press beside its own, and the program's button the press chose. A
    // control-click whose control key is let go first still ends as the
    // right button it began as, and a host that reports no modifiers on
    // the release loses none.
    void CompleteRelease(vInputEvent& event) const;
    void Clear();

    // The held-key test of the application: a modifier code (129 to 134)
    // answers its modifier bit, a key code 1 or 0; a code that names no key
    // answers 0.
    u32 IsKeyDown(i32 code) const;
    bool IsIdentityDown(u32 identity) const;
    u32 GetModifiers() const { return m_modifiers; }

    // Host buttons held: bit 0 primary, bit 1 secondary, bit 2 middle.
    u32 GetButtonState() const { return m_buttons; }
    // As the program sees them: a primary button held with control is the
    // right button.
    u32 IsLButtonDown() const;
    u32 IsRButtonDown() const;
    u32 IsMButtonDown() const;

    const vPointerSample& GetPointer() const { return m_pointer; }
    // The pointer on the screen as last seen, rounded.
    void GetPointerOnScreen(i32& x, i32& y) const;

private:
    void RecordKey(const vInputEvent& event);
    void RecordButton(const vInputEvent& event);

    std::vector<u32> m_keys;
    u32 m_modifiers { 0 };
    u32 m_buttons { 0 };
    // Per held host button (primary, secondary, middle): its press's
    // modifiers and program button.
    std::array<u32, 3> m_pressModifiers {};
    std::array<i32, 3> m_pressButton {};
    vPointerSample m_pointer;
};
