#pragma once

#include "Vorlik/Core/Types.h"

typedef struct _GSource GSource;

// Wakes a socket's owner from GLib's main loop as soon as its descriptor can
// be read or written, so transfers are not paced by the heartbeat. A wake
// that cannot poll (watches suspended, or the owner answers that a poll is
// already running) detaches the watch instead of letting it spin; the owner's
// next poll attaches it again. A watch that could poll stays as it is, since
// every change of a watch costs GLib a wake-up of its loop.
class CSocketWatch {
public:
    // Answers whether it polled.
    using WakeFunc = bool (*)(void* context);

    CSocketWatch() = default;
    ~CSocketWatch();
    CSocketWatch(const CSocketWatch&) = delete;
    CSocketWatch& operator=(const CSocketWatch&) = delete;

    // Watches fd on the default main context; replaces an earlier watch.
    void Attach(int fd, WakeFunc wake, void* context);
    void Detach();
    bool IsAttached() const { return m_source != nullptr; }

    // Which readiness wakes the owner. Neither disarms, but a hang-up still
    // wakes it: detach a watch that waits for nothing.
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
