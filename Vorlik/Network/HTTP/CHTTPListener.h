#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "Vorlik/Network/HTTP/CHTTPSession.h"

// A listening session on 127.0.0.1 and the server sessions it accepted: it
// owns them, polls them and deletes each once its exchange is over. At most
// kMaxSessions are open at a time. A connection beyond that takes the place
// of the session that has waited longest on its client: for the rest of its
// request header, or for a client that has read nothing of its answer for
// kNotReadingMs. A session whose client is reading is never dropped; when
// every one is being read, the newcomer is closed at once. The callbacks set
// on `listener` are handed to every session.
class CHTTPListener : public vCBaseObject {
public:
    static constexpr i32 kMaxSessions = 16;
    // Long enough that a client which reads, however slowly, does not look
    // stalled on a busy machine; a session sent nothing for this long has a
    // client that has stopped reading.
    static constexpr i64 kNotReadingMs = 1000;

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
    // Connections closed at once because kMaxSessions were open and all
    // being served; sessions dropped to make room for a newcomer.
    u32 refused { 0 };
    u32 evicted { 0 };

private:
    static u32 OnAccepted(i32 result, CTCPSocket* socket, void* context);
    static bool Wake(void* context);
    void Adopt(CHTTPSession* session);
    void DeleteFinished();
    bool MakeRoom();

    u32 m_polling { 0 };
    u32 m_listening { 0 };
};
