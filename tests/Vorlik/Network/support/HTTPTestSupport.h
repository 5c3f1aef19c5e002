#pragma once

#include <string>
#include <vector>

#include "Vorlik/Network/HTTP/CHTTPListener.h"
#include "Vorlik/Network/HTTP/CHTTPSession.h"
#include "support/NetTestSupport.h"

// A client session whose callbacks are recorded, polled by a test heartbeat
// and its own GLib watch.
class RecordingClient {
public:
    RecordingClient();
    ~RecordingClient();

    // Pumps until the exchange has ended (finished, and the state 2, 4 or
    // 5) or timeoutMs passed; answers whether it ended.
    bool RunToEnd(int timeoutMs = 20000);
    std::string Body() const;

    CHTTPSession* session;
    u32 failed { 0 };
    u32 aborted { 0 };
    std::vector<std::pair<u32, u32>> downloads;
    std::vector<u32> perMille;
    std::vector<u32> states;
    std::string requestText;

private:
    TestHeartbeat m_beat;
};

// The Python peer of http_peer.py in one of its modes, listening; its port.
class PythonHTTPPeer : public PeerProcess {
public:
    bool Start(const std::vector<std::string>& arguments);
    u16 port { 0 };
};

// The clients of http_clients.py against a server on 127.0.0.1:port; their
// lines are read while the main loop keeps serving.
class PythonHTTPClients : public PeerProcess {
public:
    bool Start(u16 port, const std::vector<std::string>& arguments);
    // The next line, the main loop pumped meanwhile; empty after timeoutMs.
    std::string Line(int timeoutMs);
};

// A file server on 127.0.0.1 serving the files under root: the owner's side
// refuses what is not a plain file inside root once links are resolved.
class RootedServer {
public:
    explicit RootedServer(const std::string& root);
    ~RootedServer();

    u16 Port() const { return m_server.Port(); }
    bool Listening() const { return m_listening; }

    CHTTPListener m_server;
    std::string root;
    std::vector<std::string> asked;

private:
    static u32 OpenResource(vCString* path, void* context, CHTTPSession* session, vCStream** stream, u32* isText,
        u32* handled, vCString* extra);
    TestHeartbeat m_beat;
    bool m_listening { false };
};
