#pragma once

#include <vector>

#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/Types.h"

// The monitors of a screen, and which of them a window is placed on. A
// window on the screen is on the monitor that holds most of it. A window
// not shown yet has no place of its own (the host may have made it
// somewhere, at the screen's origin, only to ask about its frame): it
// opens on the primary monitor, the one the desktop's menus and panels
// belong to, or, where none is primary, on the one under the pointer.
struct vScreenMonitors {
    // Each monitor's bounds, in the host's order.
    std::vector<CIntRect> bounds;
    // The index of the primary monitor; -1 where none is.
    i32 primary { -1 };

    // The index of the monitor for a window; `shown` is the shown window's
    // rectangle with its frame (null for a window not shown yet), `pointer`
    // where the pointer is (null where it is not known). The first monitor
    // when nothing else decides; -1 when there are none.
    i32 ForWindow(const CIntRect* shown, const CIntPoint* pointer) const;
};
