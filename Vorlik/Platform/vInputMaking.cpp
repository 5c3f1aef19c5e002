/*
 * Builds input events and pointer samples from plain host values and keeps no state between calls.
 * A caller first makes a sample with the mouse or pen function, then passes it to the button,
 * motion or wheel function, which copies it into the event. Fields that a kind does not use keep
 * their defaults, so a reader has to look at the kind first.
 */
#include "Vorlik/Platform/vInputMaking.h"

#include <algorithm>
#include <cmath>

#include "Vorlik/Platform/vKeyCodes.h"

vInputEvent MakeButtonEvent(bool down, i32 hostButton, u32 modifiers, const vPointerSample& pointer)
{
    vInputEvent event;
    event.kind = down ? eInputKind::kButtonDown : eInputKind::kButtonUp;
    event.modifiers = modifiers;
    event.hostButton = hostButton;
    event.pointer = pointer;
    // Control turns a primary press into the right button, but hostButton keeps its 1, because the
    // held state tracks buttons by the host's number.
    if (modifiers & kModControl)
        event.button = kButtonRight;
    else if (hostButton == 1)
        event.button = kButtonLeft;
    else if (hostButton == 3)
        event.button = kButtonRight;
    else
        event.button = kButtonMiddle;
    return event;
}

vInputEvent MakeMotionEvent(u32 modifiers, const vPointerSample& pointer)
{
    vInputEvent event;
    event.kind = eInputKind::kMotion;
    event.modifiers = modifiers;
    event.pointer = pointer;
    return event;
}

vInputEvent MakeWheelEvent(i32 notchesX, i32 notchesY, u32 modifiers, const vPointerSample& pointer)
{
    vInputEvent event;
    event.kind = eInputKind::kWheel;
    event.modifiers = modifiers;
    event.pointer = pointer;
    event.wheelX = notchesX;
    event.wheelY = notchesY;
    return event;
}

vInputEvent MakeKeyEvent(bool down, u32 keyval, u32 baseKeyval, u32 modifiersBefore)
{
    vInputEvent event;
    event.kind = down ? eInputKind::kKeyDown : eInputKind::kKeyUp;
    // Either key value may name the modifier, so both are looked up; an ordinary key gives 0 and
    // leaves the set alone.
    u32 own = ModifierOfKeyval(keyval) | ModifierOfKeyval(baseKeyval);
    // Pressing shift with command held gives 2 | 1 = 3, and letting it go gives 3 & ~1 = 2.
    event.modifiers = down ? (modifiersBefore | own) : (modifiersBefore & ~own);
    event.keyCode = KeyCodeForKeyval(keyval, event.modifiers);
    event.keyIdentity = KeyIdentityOfKeyval(baseKeyval ? baseKeyval : keyval);
    return event;
}

vInputEvent MakeProximityEvent(bool eraser)
{
    vInputEvent event;
    event.kind = eInputKind::kProximity;
    event.eraserNear = eraser;
    return event;
}

vInputEvent MakeResizeEvent(i32 width, i32 height)
{
    vInputEvent event;
    event.kind = eInputKind::kResize;
    event.width = width;
    event.height = height;
    return event;
}

vInputEvent MakeSimpleEvent(eInputKind kind)
{
    vInputEvent event;
    event.kind = kind;
    return event;
}

namespace {

// A host value outside its range, or not a number at all, is held at the
// nearest end (0 for NaN).
f64 Within(f64 value, f64 low, f64 high)
{
    // clamp would hand a NaN back, since its comparisons with one are false, so NaN is caught
    // first.
    return std::isnan(value) ? 0.0 : std::clamp(value, low, high);
}

}

vPointerSample MakePenPointer(f64 localX, f64 localY, f64 screenX, f64 screenY, f64 pressure, f64 tiltX,
    f64 tiltY, bool eraser)
{
    vPointerSample p = MakeMousePointer(localX, localY, screenX, screenY);
    p.hasPen = true;
    p.eraser = eraser;
    p.pressure = Within(pressure, 0.0, 1.0);
    // The driver's tilt unit: 65535 would lie flat, the host's 1 is 32767.
    p.tiltX = Within(tiltX, -1.0, 1.0) * 32767.0;
    // A host tilt of -0.5 becomes -16383.5; nothing is rounded.
    p.tiltY = Within(tiltY, -1.0, 1.0) * 32767.0;
    return p;
}

vPointerSample MakeMousePointer(f64 localX, f64 localY, f64 screenX, f64 screenY)
{
    vPointerSample p;
    p.localX = localX;
    p.localY = localY;
    p.screenX = screenX;
    p.screenY = screenY;
    return p;
}
