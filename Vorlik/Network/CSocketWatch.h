#pragma once

#include "Vorlik/Core/Types.h"

typedef struct _GSource GSource;

// Wakes a socket's owner from GLib's main loop as soon as its descriptor can
// be read or written, so transfers are not paced by the heartbeat. A wake
// disarms the watch before it calls the owner; the owner's poll arms it again
// when it is done. So a wake that cannot poll (a poll already running, or
// watches suspended) leaves the watch quiet instead of spinning, and the next
// heartbeat poll brings it back.
class CSocketWatch {
public:
    using WakeFunc = void (*)(void* context);

    CSocketWatch() = default;
    ~CSocketWatch();
    CSocketWatch(const CSocketWatch&) = delete;
    CSocketWatch& operator=(const CSocketWatch&) = delete;

    // Watches fd on the default main context; replaces an earlier watch.
    void Attach(int fd, WakeFunc wake, void* context);
    void Detach();
    bool IsAttached() const { return m_source != nullptr; }

    // Which readiness wakes the owner; neither disarms.
    void Arm(bool read, bool write);

    // While suspended (nestable), wakes do not call their owners: the
    // application suspends watches inside its event pumps and heartbeat
    // passes.
    static void Suspend();
    static void Resume();
    static bool IsSuspended();

private:
    static int Dispatch(GSource* source, int (*)(void*), void*);
    void Wake();

    GSource* m_source { nullptr };
    void* m_tag { nullptr };
    u32 m_condition { 0 };
    WakeFunc m_wake { nullptr };
    void* m_context { nullptr };
};
