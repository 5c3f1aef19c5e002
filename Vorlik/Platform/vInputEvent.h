#pragma once

#include <string>
#include <vector>

#include "Vorlik/Core/Types.h"

// Input as the program sees it, whatever the host delivered: both backends
// turn their events into these, and the input router records and routes them.

enum class eInputKind : u8 {
    kButtonDown,
    kButtonUp,
    kMotion,
    kWheel,
    kKeyDown,
    kKeyUp,
    // The pen came near the tablet (eraser end or not).
    kProximity,
    // The window lost the keyboard focus: held keys and buttons are let go.
    kFocusOut,
    // The user asked to close the window.
    kClose,
    // The content area has a new size.
    kResize,
    // An item of the menu bar was chosen (for the menus, not a window).
    kMenuCommand,
};

// The program's modifiers: command is Ctrl, option is Alt, control is Super.
enum eInputModifier : u32 {
    kModShift = 1,
    kModCommand = 2,
    kModOption = 4,
    kModControl = 8,
    kModCapsLock = 16,
};

// Buttons as the program routes them; the host's numbering is kept beside.
enum eInputButton : i32 {
    kButtonNone = 0,
    kButtonLeft = 1,
    kButtonRight = 2,
    kButtonMiddle = 3,
};

// Where the pointer was and, for a pen, how it was held.
struct vPointerSample {
    bool hasPen { false };
    bool eraser { false };
    // In the window's content area.
    f64 localX { 0.0 };
    f64 localY { 0.0 };
    // On the screen.
    f64 screenX { 0.0 };
    f64 screenY { 0.0 };
    // Pen only: pressure 0..1, and tilt in the driver's units, where 65535
    // would be lying flat (the host's -1..1 scaled by 32767).
    f64 pressure { 0.0 };
    f64 tiltX { 0.0 };
    f64 tiltY { 0.0 };
};

struct vInputEvent {
    eInputKind kind { eInputKind::kMotion };
    // eInputModifier bits held after the event.
    u32 modifiers { 0 };
    // Buttons: the button the program acts on (control-click is the right
    // button) and the host's own button number (1 primary, 2 middle, 3
    // secondary).
    i32 button { kButtonNone };
    i32 hostButton { 0 };
    vPointerSample pointer;
    // Wheel: notches, up and left positive.
    i32 wheelX { 0 };
    i32 wheelY { 0 };
    // Keys: the key code delivered (0 when the key is not delivered, as a
    // lone modifier) and the key's identity for the held-key state.
    i32 keyCode { 0 };
    u32 keyIdentity { 0 };
    // Proximity: the eraser end is the one near.
    bool eraserNear { false };
    // Resize: the new content size.
    i32 width { 0 };
    i32 height { 0 };
    // The host's time stamp in milliseconds.
    u32 time { 0 };
    // Menu command: the item's command and the serial number its menu had
    // when it was chosen.
    u32 menuCommand { 0 };
    u32 menuSerial { 0 };

    bool IsPointer() const
    {
        return kind == eInputKind::kButtonDown || kind == eInputKind::kButtonUp || kind == eInputKind::kMotion;
    }
};

// Where a window's input goes: the window object above the platform.
class vInputSink {
public:
    virtual ~vInputSink() = default;
    virtual void OnInput(const vInputEvent& event) = 0;
    // Files dropped on the window, as UTF-8 paths in drop order; the list may
    // be empty when only other things (text) were dropped.
    virtual void OnDropFiles(const std::vector<std::string>& paths) { (void)paths; }
};
