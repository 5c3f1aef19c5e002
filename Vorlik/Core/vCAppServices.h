#pragma once

#include "Vorlik/Core/Types.h"

// What the foundation needs of the application object. The application
// library derives its application class from this and registers the one
// instance with SetAppServices for as long as it exists; until then (and in
// most unit tests) there is none, and callers check for null.
class vCAppServices {
public:
    virtual ~vCAppServices() = default;

    // 1 while the system arrow cursor is shown.
    virtual u32 GetSystemCursorVisible() const = 0;
    // 1 while the heartbeat does its work.
    virtual u32 GetHeartbeatEnabled() const = 0;

    virtual void HideAllCursors() = 0;
    virtual void HideSystemCursor() = 0;
    virtual void UseSystemCursor() = 0;
    virtual void HideWidgetCursor() = 0;
    virtual void ShowWidgetCursor() = 0;
    virtual u32 IsWidgetCursorShown() = 0;

    // Heartbeat on and off.
    virtual void Enable() = 0;
    virtual void Disable() = 0;

    // True while the main window exists. Scope guards that touch the root
    // widget on their way out ask first; the default keeps them off a
    // widget tree that may be gone.
    virtual bool HasMainWindow() const { return false; }

    // The application's four-character creator signature, given to the
    // files the program creates.
    virtual u32 GetAppValue() const { return kNoOSType; }
};

// The global application pointer: null before the application object is
// constructed and after it is destroyed.
vCAppServices* GetAppServices();
void SetAppServices(vCAppServices* app);
