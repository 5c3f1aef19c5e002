#pragma once

#include "Vorlik/Core/Types.h"

struct _GSource;

// A repeating GLib timer that keeps its beat. Each deadline follows the one
// before by the period, not the moment the last tick ran, so work in the
// loop does not stretch every period a little (a plain GLib timeout counts
// from its dispatch and drifts). A tick that comes a whole period late
// restarts the beat from then rather than firing the missed ticks in a burst.
// It runs after input and after GTK's layout and drawing, so ticks that take
// longer than the period still leave the windows room to update.
class vHeartbeatTimer {
public:
    using TickFunc = void (*)(void* context);

    vHeartbeatTimer() = default;
    ~vHeartbeatTimer();
    vHeartbeatTimer(const vHeartbeatTimer&) = delete;
    vHeartbeatTimer& operator=(const vHeartbeatTimer&) = delete;

    // Attaches to the thread-default main context; a running timer restarts.
    void Start(i64 periodMicroseconds, TickFunc tick, void* context);
    void Stop();
    bool IsRunning() const { return m_source != nullptr; }

    // The deadline that follows `deadline` for a tick that ran at `now`
    // (monotonic microseconds).
    static i64 NextDeadline(i64 deadline, i64 now, i64 period);

private:
    static int Dispatch(_GSource* source, int (*)(void*), void*);

    _GSource* m_source { nullptr };
    i64 m_deadline { 0 };
    i64 m_period { 0 };
    TickFunc m_tick { nullptr };
    void* m_context { nullptr };
};
