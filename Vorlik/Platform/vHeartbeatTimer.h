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
// A resting timer does not wake the loop; the first pass of the loop that
// anything else wakes starts the beat again at once.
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
    // From its own tick: no tick until the loop next wakes for something
    // else; that pass makes the tick due at once and the beat goes on from
    // there.
    void Rest();
    bool IsResting() const { return m_resting; }
    // Ends a rest at once, for a wake-up the loop does not see (input handed
    // to the program directly).
    void WakeUp()
    {
        if (m_resting)
            Wake();
    }
    // Rests so far, for the tests and the benchmark.
    i64 RestCount() const { return m_rests; }

    // The deadline that follows `deadline` for a tick that ran at `now`
    // (monotonic microseconds).
    static i64 NextDeadline(i64 deadline, i64 now, i64 period);

private:
    static int Prepare(_GSource* source, int* timeout);
    static int Check(_GSource* source);
    void Wake();
    static int Dispatch(_GSource* source, int (*)(void*), void*);

    _GSource* m_source { nullptr };
    i64 m_deadline { 0 };
    i64 m_period { 0 };
    TickFunc m_tick { nullptr };
    void* m_context { nullptr };
    bool m_resting { false };
    i32 m_restingPasses { 0 };
    i64 m_rests { 0 };
};
