#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCString.h"

class CMacWindow;

// What the windows ask of the application beyond the foundation's
// application services: the full-screen state the application keeps, and
// the files dropped on a window. The application registers itself for as
// long as it exists; windows check for null.
class vCWindowServices {
public:
    virtual ~vCWindowServices() = default;

    virtual void SetFullScreenFlag(u32 flag) = 0;
    virtual u32 EnterFullScreen() = 0;
    // Files dropped on a window, in drop order (the list may be empty).
    virtual eResult OpenDocuments(const vCArray<vCString>& paths) = 0;
    // A window's host window is made and not yet placed or shown: what the
    // application puts into it goes in now, to be counted in the placing.
    virtual void OnHostMade(CMacWindow& window) { (void)window; }
};

vCWindowServices* GetWindowServices();
void SetWindowServices(vCWindowServices* services);
