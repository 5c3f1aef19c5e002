#include "Vorlik/Platform/vDialogHeldKeys.h"

namespace {

// How long after `earlier` the time `later` is, across the clock's wrap.
i32 Since(u32 later, u32 earlier)
{
    return i32(later - earlier);
}

}

void vDialogHeldKeys::NoteHeld(const Keyboard& down, u32 time)
{
    for (size_t code = 0; code < kCodes; ++code) {
        if (down[code]) {
            m_held[code] = true;
            m_released[code] = false;
            m_notedAt[code] = time;
        }
    }
}

void vDialogHeldKeys::Released(u32 code, u32 time)
{
    // A release from before the dialog closed ended an earlier press.
    if (code >= kCodes || !m_held[code] || Since(time, m_notedAt[code]) < 0)
        return;
    m_released[code] = true;
    m_releasedAt[code] = time;
}

void vDialogHeldKeys::ReadKeyboard(const Keyboard& down)
{
    m_held &= down;
}

void vDialogHeldKeys::Forget(u32 code)
{
    m_held[code] = false;
    m_released[code] = false;
}

bool vDialogHeldKeys::Drop(u32 code, bool release, u32 time)
{
    if (code >= kCodes || !m_held[code])
        return false;
    // A key repeats only until it is let go.
    if (!release && !(m_released[code] && Since(time, m_releasedAt[code]) > 0))
        return true;
    Forget(code);
    return release;
}
