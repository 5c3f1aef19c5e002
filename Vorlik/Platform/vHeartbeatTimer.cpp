#include "Vorlik/Platform/vHeartbeatTimer.h"

#include <glib.h>

namespace {

struct TimerSource {
    GSource source;
    vHeartbeatTimer* owner;
};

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
    static GSourceFuncs funcs = { nullptr, nullptr, &vHeartbeatTimer::Dispatch, nullptr, nullptr, nullptr };
    Stop();
    m_period = periodMicroseconds > 0 ? periodMicroseconds : 1;
    m_tick = tick;
    m_context = context;
    m_source = g_source_new(&funcs, sizeof(TimerSource));
    reinterpret_cast<TimerSource*>(m_source)->owner = this;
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
