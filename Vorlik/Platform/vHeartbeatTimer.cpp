#include "Vorlik/Platform/vHeartbeatTimer.h"

#include <glib.h>

#include "Vorlik/Core/vHeartbeatDemand.h"

namespace {

struct TimerSource {
    GSource source;
    vHeartbeatTimer* owner;
};

// Below GTK's layout (G_PRIORITY_HIGH_IDLE + 10) and drawing (+ 20): a tick
// that takes longer than its period is due again as soon as it returns, and
// at the default priority it would run before them every time, so the
// windows would stop updating. Input and I/O (G_PRIORITY_DEFAULT) still come
// first; on an idle loop nothing else is ready, so the beat keeps its pace.
constexpr int kPriority = G_PRIORITY_HIGH_IDLE + 30;

}

vHeartbeatTimer::~vHeartbeatTimer()
{
    Stop();
}

i64 vHeartbeatTimer::NextDeadline(i64 deadline, i64 now, i64 period)
{
    i64 next = deadline + period;
    return next > now ? next : now + period;
}

void vHeartbeatTimer::Start(i64 periodMicroseconds, TickFunc tick, void* context)
{
    static GSourceFuncs funcs = { &vHeartbeatTimer::Prepare, &vHeartbeatTimer::Check, &vHeartbeatTimer::Dispatch,
        nullptr, nullptr, nullptr };
    Stop();
    m_period = periodMicroseconds > 0 ? periodMicroseconds : 1;
    m_tick = tick;
    m_context = context;
    m_source = g_source_new(&funcs, sizeof(TimerSource));
    reinterpret_cast<TimerSource*>(m_source)->owner = this;
    g_source_set_priority(m_source, kPriority);
    m_deadline = g_get_monotonic_time() + m_period;
    g_source_set_ready_time(m_source, m_deadline);
    g_source_attach(m_source, nullptr);
}

void vHeartbeatTimer::Stop()
{
    if (!m_source)
        return;
    // Stopped from its own tick: the dispatch running now must find no owner.
    reinterpret_cast<TimerSource*>(m_source)->owner = nullptr;
    g_source_destroy(m_source);
    g_source_unref(m_source);
    m_source = nullptr;
    m_resting = false;
}

void vHeartbeatTimer::Rest()
{
    if (!m_source || m_resting)
        return;
    m_resting = true;
    m_restingPasses = 0;
    ++m_rests;
    g_source_set_ready_time(m_source, -1);
}

// The loop prepares every source before it waits and asks them after: the
// first preparation after a rest comes before the wait, so a later one, or
// any question after a wait, means something woke the loop or pumps it.
// GLib skips both for a source below one already ready, hence the two.
int vHeartbeatTimer::Prepare(GSource* source, int* timeout)
{
    *timeout = -1;
    vHeartbeatTimer* timer = reinterpret_cast<TimerSource*>(source)->owner;
    if (!timer || !timer->m_resting || ++timer->m_restingPasses < 2)
        return FALSE;
    timer->Wake();
    return TRUE;
}

int vHeartbeatTimer::Check(GSource* source)
{
    vHeartbeatTimer* timer = reinterpret_cast<TimerSource*>(source)->owner;
    if (!timer || !timer->m_resting)
        return FALSE;
    timer->Wake();
    return TRUE;
}

void vHeartbeatTimer::Wake()
{
    m_resting = false;
    vHeartbeatDemand::Restart();
    m_deadline = g_get_monotonic_time();
    g_source_set_ready_time(m_source, m_deadline);
}

int vHeartbeatTimer::Dispatch(GSource* source, int (*)(void*), void*)
{
    vHeartbeatTimer* timer = reinterpret_cast<TimerSource*>(source)->owner;
    if (!timer)
        return G_SOURCE_REMOVE;
    // Set before the tick, which may stop or delete the timer.
    timer->m_deadline = NextDeadline(timer->m_deadline, g_get_monotonic_time(), timer->m_period);
    g_source_set_ready_time(source, timer->m_deadline);
    if (timer->m_tick)
        timer->m_tick(timer->m_context);
    return G_SOURCE_CONTINUE;
}
