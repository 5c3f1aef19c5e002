#pragma once

#include "Vorlik/Core/Types.h"

class vCBackdropServices;

// Freezes the root widget's copying to the window for a scope, so a series
// of changes reaches the window at once. Nested lockers restore the outer
// one's state; the last to end lets copying resume. Once the main window is
// gone the flag is left alone.
class CBackdropLocker {
public:
    u32 savedFlag { 0 };
    vCBackdropServices* backdrop;

    explicit CBackdropLocker(vCBackdropServices* locked);
    ~CBackdropLocker();
    CBackdropLocker(const CBackdropLocker&) = delete;
    CBackdropLocker& operator=(const CBackdropLocker&) = delete;
};
