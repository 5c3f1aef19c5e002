// Listens for the pipe on 127.0.0.1 (the port given, or one the kernel
// picks), prints "port N", and answers every message with the same code and
// payload. Ends when a connection it served closes, on the message code
// kQuitCode, or after a minute at most.

#include <cstdio>
#include <cstdlib>
#include <glib.h>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Network/Pipe/CPipeSocketList.h"
#include "Vorlik/Network/Sockets/CTCPAppSocket.h"

namespace {

constexpr u32 kQuitCode = 0xE0F;
constexpr guint kLifetimeSeconds = 60;

class EchoList : public CPipeSocketList {
public:
    explicit EchoList(GMainLoop* loop)
        : m_loop(loop)
    {
    }

    u32 OnPipeConnection(const CPipeConnectionInfo*) override
    {
        m_served = true;
        return 0;
    }

    u32 OnPipeMessage(const CPipeConnectionInfo* from, u32 code, vCMemFile* payload) override
    {
        if (code == kQuitCode) {
            g_main_loop_quit(m_loop);
            return 0;
        }
        for (CTCPAppSocket* socket : connections) {
            if (u32(socket->id) == from->id)
                return socket->SendMessage(code, payload);
        }
        return 0;
    }

    // A served connection that is gone ends the program.
    void Check()
    {
        if (m_served && connections.count == 0)
            g_main_loop_quit(m_loop);
    }

private:
    GMainLoop* m_loop;
    bool m_served { false };
};

gboolean Tick(gpointer data)
{
    EchoList* list = static_cast<EchoList*>(data);
    list->PollSockets();
    list->Check();
    return G_SOURCE_CONTINUE;
}

gboolean GiveUp(gpointer loop)
{
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_CONTINUE;
}

}

int main(int argc, char** argv)
{
    u16 port = argc > 1 ? u16(atoi(argv[1])) : 0;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    int status = 0;
    {
        EchoList list(loop);
        if (list.ListenPipe(port) != 0 || list.listeners.count != 1) {
            fprintf(stderr, "cannot listen\n");
            status = 1;
        } else {
            printf("port %u\n", unsigned(list.listeners[0]->port));
            fflush(stdout);
            guint tick = g_timeout_add(10, &Tick, &list);
            guint limit = g_timeout_add_seconds(kLifetimeSeconds, &GiveUp, loop);
            g_main_loop_run(loop);
            g_source_remove(tick);
            g_source_remove(limit);
        }
    }
    g_main_loop_unref(loop);
    return status;
}
