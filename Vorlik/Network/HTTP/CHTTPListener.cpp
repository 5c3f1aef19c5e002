#include "Vorlik/Network/HTTP/CHTTPListener.h"

#include <arpa/inet.h>
#include <glib.h>

namespace {

i64 NowMs()
{
    return g_get_monotonic_time() / 1000;
}

// Since when the session has waited on a client that is not keeping up, or
// 0 when its client is keeping up.
i64 WaitingSince(const CHTTPSession* session, i64 now)
{
    i64 header = session->HeaderWaitSince();
    if (header != 0)
        return header;
    i64 stalled = session->SendStalledSince();
    return stalled != 0 && now - stalled >= CHTTPListener::kNotReadingMs ? stalled : 0;
}

}

CHTTPListener::CHTTPListener() = default;

CHTTPListener::~CHTTPListener()
{
    Close();
}

void CHTTPListener::Close()
{
    for (CHTTPSession* session : sessions)
        delete session;
    sessions.RemoveAll();
    if (m_listening)
        listener.Disconnect();
    m_listening = 0;
}

u32 CHTTPListener::Listen(u16 port)
{
    Close();
    listener.InstallSocketHandlers();
    listener.SetHandler(eHandlerAcceptComplete, &CHTTPListener::OnAccepted, this);
    u32 result = listener.Open(port);
    if (result == eSuccess)
        result = listener.Bind(port, 0);
    if (result == eSuccess)
        result = listener.Listen();
    if (result != eSuccess)
        return result;
    m_listening = 1;
    listener.SetWatch(&CHTTPListener::Wake, this);
    return eSuccess;
}

u16 CHTTPListener::Port() const
{
    return ntohs(listener.boundAddress.sin_port);
}

u32 CHTTPListener::OnAccepted(i32, CTCPSocket* socket, void* context)
{
    CHTTPListener* self = static_cast<CHTTPListener*>(context);
    // Made by the listening session's CreateInstance.
    CHTTPSession* session = static_cast<CHTTPSession*>(socket);
    if (self->sessions.count >= kMaxSessions)
        self->DeleteFinished();
    if (self->sessions.count >= kMaxSessions && !self->MakeRoom()) {
        ++self->refused;
        delete session;
        return eSuccess;
    }
    u32 result = CHTTPSession::StartAccepted(&self->listener, session);
    if (result != eSuccess || self->sessions.Add(session) != eSuccess) {
        delete session;
        return result;
    }
    session->SetWatch(&CHTTPListener::Wake, self);
    return eSuccess;
}

bool CHTTPListener::Wake(void* context)
{
    return static_cast<CHTTPListener*>(context)->Poll();
}

void CHTTPListener::DeleteFinished()
{
    for (i32 i = sessions.count - 1; i >= 0; --i) {
        CHTTPSession* session = sessions[i];
        // Finished sends nothing more, whatever is still queued (a reader
        // too slow for the idle timeout leaves its piece behind).
        if (!session->finished)
            continue;
        sessions.RemoveAt(i, 1);
        delete session;
    }
}

// Drops the session that has waited longest on its client; false when every
// client is keeping up.
bool CHTTPListener::MakeRoom()
{
    i64 now = NowMs();
    i32 slowest = -1;
    i64 slowestSince = 0;
    for (i32 i = 0; i < sessions.count; ++i) {
        i64 since = WaitingSince(sessions[i], now);
        if (since != 0 && (slowest < 0 || since < slowestSince)) {
            slowest = i;
            slowestSince = since;
        }
    }
    if (slowest < 0)
        return false;
    CHTTPSession* session = sessions[slowest];
    sessions.RemoveAt(slowest, 1);
    // A reset: nothing is kept for a client that does not read.
    session->Abandon();
    delete session;
    ++evicted;
    return true;
}

bool CHTTPListener::Poll()
{
    if (m_polling)
        return false;
    m_polling = 1;
    if (m_listening)
        listener.ProcessEvents();
    // Sessions accepted during this pass are polled in it too.
    for (i32 i = 0; i < sessions.count; ++i)
        sessions[i]->ProcessEvents();
    DeleteFinished();
    if (m_listening)
        listener.ArmWatch();
    for (CHTTPSession* session : sessions)
        session->ArmWatch();
    m_polling = 0;
    return true;
}
