#pragma once

#include "Vorlik/Core/Types.h"

// What the foundation needs of the host system's user interface. The platform
// library implements it (a GTK backend for the program, a headless one for
// tests) and installs one with SetSystemHost. Texts are UTF-8.
class vCSystemHost {
public:
    virtual ~vCSystemHost() = default;

    // A modal alert with one button; returns when the user dismisses it.
    virtual void RunStandardAlert(const char* mainText, const char* informativeText) = 0;
};

// Null until a platform backend is installed.
vCSystemHost* GetSystemHost();
void SetSystemHost(vCSystemHost* host);
