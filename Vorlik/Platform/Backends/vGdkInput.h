#pragma once

#include <gtk/gtk.h>

#include "Vorlik/Platform/vInputEvent.h"

// GDK's events as the program's input events.

// What a pointing device is and which axis each of its event's axis values
// holds.
enum class eDeviceKind : u8 { kMouse, kPen, kEraser };
struct vDeviceLayout {
    eDeviceKind kind { eDeviceKind::kMouse };
    static constexpr int kMaxAxes = 16;
    GdkAxisUse axes[kMaxAxes] {};
    int axisCount { 0 };
};

// The layout of a device as GDK describes it. Tests may put another reader
// in its place (a virtual X server's devices have no pressure axis); null
// restores GDK's.
using vDeviceLayoutReader = void (*)(GdkDevice* device, vDeviceLayout& layout);
void SetDeviceLayoutReader(vDeviceLayoutReader reader);
void ReadDeviceLayout(GdkDevice* device, vDeviceLayout& layout);
// GDK's own description, whatever reader is set.
void ReadGdkDeviceLayout(GdkDevice* device, vDeviceLayout& layout);

// The program's modifiers in a GDK state.
u32 ModifiersOfGdkState(guint state);

// The event for a GDK event on a window's content area; false for events
// the program does not take (double-click notices, smooth scrolls, crossings).
bool TranslateGdkEvent(const GdkEvent* event, vInputEvent& out);
