#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "Vorlik/Network/HTTP/CHTTPSession.h"

// A listening session on 127.0.0.1 and the server sessions it accepted: it
// owns them, polls them and deletes each once its exchange is over. At most
// kMaxSessions are open at a time; a connection beyond that is closed at
// once. The callbacks set on `listener` are handed to every session.
class CHTTPListener : public vCBaseObject {
public:
    static constexpr i32 kMaxSessions = 16;

    CHTTPListener();
    ~CHTTPListener();
    CHTTPListener(const CHTTPListener&) = delete;
    CHTTPListener& operator=(const CHTTPListener&) = delete;

    // Listens on 127.0.0.1:port (0: the kernel picks; Port() tells). 28 when
    // the port cannot be taken.
    u32 Listen(u16 port);
    u16 Port() const;
    // Polls the listener and every session, deletes the finished ones and
    // re-arms every watch. Called from the heartbeat; GLib wakes it too.
    // False when a poll was already running.
    bool Poll();
    void Close();

    i32 SessionCount() const { return sessions.count; }

    // Its callbacks and timeouts are what the accepted sessions get.
    CHTTPSession listener;
    vCArray<CHTTPSession*> sessions;
    // Connections closed because kMaxSessions were open.
    u32 refused { 0 };

private:
    static u32 OnAccepted(i32 result, CTCPSocket* socket, void* context);
    static bool Wake(void* context);
    void Adopt(CHTTPSession* session);
    void DeleteFinished();

    u32 m_polling { 0 };
    u32 m_listening { 0 };
};
