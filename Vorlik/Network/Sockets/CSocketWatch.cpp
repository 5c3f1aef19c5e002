#include "Vorlik/Network/Sockets/CSocketWatch.h"

#include <glib.h>

namespace {

struct WatchSource {
    GSource source;
    CSocketWatch* owner;
};

i32 g_suspended = 0;

}

CSocketWatch::~CSocketWatch()
{
    Detach();
}

int CSocketWatch::Dispatch(GSource* source, int (*)(void*), void*)
{
    CSocketWatch* owner = reinterpret_cast<WatchSource*>(source)->owner;
    if (owner)
        owner->Wake();
    return G_SOURCE_CONTINUE;
}

void CSocketWatch::Attach(int fd, WakeFunc wake, void* context)
{
    static GSourceFuncs funcs = { nullptr, nullptr, &CSocketWatch::Dispatch, nullptr, nullptr, nullptr };
    Detach();
    m_source = g_source_new(&funcs, sizeof(WatchSource));
    reinterpret_cast<WatchSource*>(m_source)->owner = this;
    m_tag = g_source_add_unix_fd(m_source, fd, GIOCondition(0));
    m_condition = 0;
    m_wake = wake;
    m_context = context;
    // Below GTK's drawing and event handling: a transfer that keeps its
    // descriptor ready must never hold the window back; the heartbeat still
    // polls it every tick.
    g_source_set_priority(m_source, G_PRIORITY_DEFAULT_IDLE);
    g_source_attach(m_source, nullptr);
}

void CSocketWatch::Detach()
{
    if (!m_source)
        return;
    // A wake may be running on this source right now: it must find no owner.
    reinterpret_cast<WatchSource*>(m_source)->owner = nullptr;
    g_source_destroy(m_source);
    g_source_unref(m_source);
    m_source = nullptr;
    m_tag = nullptr;
    m_condition = 0;
}

void CSocketWatch::Arm(bool read, bool write)
{
    if (!m_source)
        return;
    u32 condition = (read ? u32(G_IO_IN | G_IO_HUP | G_IO_ERR) : 0u) | (write ? u32(G_IO_OUT) : 0u);
    if (condition == m_condition)
        return;
    m_condition = condition;
    g_source_modify_unix_fd(m_source, m_tag, GIOCondition(condition));
}

void CSocketWatch::Wake()
{
    // A poll that ran may have deleted this watch: it is touched only when
    // nothing ran.
    if (g_suspended == 0 && m_wake && m_wake(m_context))
        return;
    // Gone rather than disarmed: a hang-up would still wake a watch of
    // nothing. The owner's next poll attaches it again.
    Detach();
}

void CSocketWatch::Suspend()
{
    ++g_suspended;
}

void CSocketWatch::Resume()
{
    if (g_suspended > 0)
        --g_suspended;
}

bool CSocketWatch::IsSuspended()
{
    return g_suspended > 0;
}
