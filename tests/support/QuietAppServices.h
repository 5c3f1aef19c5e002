#pragma once

#include "Vorlik/Core/vCAppServices.h"

// An application that shows the system pointer, runs its heartbeat and takes
// every cursor and enable call without acting on it: the base of the
// stand-ins that answer only what their test asks about.
class QuietAppServices : public vCAppServices {
public:
    u32 GetSystemCursorVisible() const override { return 1; }
    u32 GetHeartbeatEnabled() const override { return 1; }
    void HideAllCursors() override { }
    void HideSystemCursor() override { }
    void UseSystemCursor() override { }
    void HideWidgetCursor() override { }
    void ShowWidgetCursor() override { }
    u32 IsWidgetCursorShown() override { return 0; }
    void Enable() override { }
    void Disable() override { }
};
