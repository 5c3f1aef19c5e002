#pragma once

#include <string>

#include "Vorlik/Core/vCSystemHost.h"

// The host system's user interface and desktop services, behind one interface
// with two backends: vPlatformGtk for the program, vPlatformHeadless for tests.
class vPlatform : public vCSystemHost {
public:
    using HeartbeatFunc = void (*)(void* context);

    ~vPlatform() override;

    // The installed backend, or null. Installing also makes it the foundation's
    // system host; installing null removes it.
    static vPlatform* Get();
    static void Install(vPlatform* platform);

    // The system arrow cursor over the program's windows.
    virtual void SetSystemCursorVisible(bool visible) = 0;
    virtual bool IsSystemCursorVisible() const = 0;

    // A repeating 10 ms tick from GLib's main loop; one at a time.
    void StartHeartbeat(HeartbeatFunc tick, void* context);
    void StopHeartbeat();

    // Runs one pass of the main loop without blocking.
    virtual void RunEventLoopOnce() = 0;

    // The process's working folder as UTF-8; false when it cannot be read.
    static bool GetWorkingFolder(std::string& folder);

private:
    static int OnHeartbeat(void* self);

    unsigned m_heartbeatSource { 0 };
    HeartbeatFunc m_tick { nullptr };
    void* m_tickContext { nullptr };
};
