#pragma once

#include <gtk/gtk.h>

#include "Vorlik/Platform/vWindowHost.h"

// The frame an X window manager puts round a window: read from a window it
// has framed, or asked ahead for a window made but not yet shown, so that
// a window's first placing can count the whole of it. Elsewhere than X11
// nothing is known and every call answers false.
class vFrameExtentsRequest {
public:
    // The frame the manager wrote on the window (_NET_FRAME_EXTENTS).
    static bool Read(GdkWindow* window, vFrameInsets& frame);
    // Whether the manager of the screen answers for windows not yet shown
    // (_NET_REQUEST_FRAME_EXTENTS).
    static bool IsAnswered(GdkScreen* screen);
    // Asks the manager what frame it will give the window, made and not
    // shown, and waits a while for the answer.
    static bool Ask(GdkWindow* window, vFrameInsets& frame);
};
