#pragma once

#include "Vorlik/Platform/vInputEvent.h"

// The one way both backends make input events from what their host tells,
// so the headless backend's injected events go through the same rules as
// the real ones.

// A button press or release. `modifiers` are held at the time; control with
// the primary button makes it the right button; host buttons other than 1
// and 3 are the middle button.
vInputEvent MakeButtonEvent(bool down, i32 hostButton, u32 modifiers, const vPointerSample& pointer);
vInputEvent MakeMotionEvent(u32 modifiers, const vPointerSample& pointer);
// Notches, up and left positive.
vInputEvent MakeWheelEvent(i32 notchesX, i32 notchesY, u32 modifiers, const vPointerSample& pointer);
// A key press or release: `keyval` is the key value with the modifiers
// applied, `baseKeyval` the one without (its identity in the held state);
// `modifiersBefore` are held before the event, so a modifier key adds or
// removes its own bit.
vInputEvent MakeKeyEvent(bool down, u32 keyval, u32 baseKeyval, u32 modifiersBefore);
vInputEvent MakeProximityEvent(bool eraser);
vInputEvent MakeResizeEvent(i32 width, i32 height);
vInputEvent MakeSimpleEvent(eInputKind kind);

// A pen sample from the host's axes: pressure 0..1, tilt -1..1.
vPointerSample MakePenPointer(f64 localX, f64 localY, f64 screenX, f64 screenY, f64 pressure, f64 tiltX,
    f64 tiltY, bool eraser);
vPointerSample MakeMousePointer(f64 localX, f64 localY, f64 screenX, f64 screenY);
