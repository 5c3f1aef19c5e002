#pragma once

#include "Vorlik/Core/Types.h"

// What the foundation needs of the main window's root widget, which the
// widget library implements.
class vCBackdropServices {
public:
    virtual ~vCBackdropServices() = default;

    // While frozen the root widget still renders into its offscreen image
    // but copies nothing to the window. Storing 0 requests no redraw.
    virtual u32 IsBlitFrozen() = 0;
    virtual vCBackdropServices* SetBlitFrozen(u32 flag) = 0;
};
