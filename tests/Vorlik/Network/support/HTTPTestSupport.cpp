/*
 * Gives the HTTP tests a recording client, two kinds of Python peer and a small file server.
 * RecordingClient registers callbacks on a CHTTPSession and gathers what they report, while its
 * heartbeat polls the session whenever the main loop runs. RootedServer does the same for a
 * listener and decides in OpenResource which files may be served. Callbacks without a context
 * argument find their client through g_stateOwner, so only the client created last is recorded
 * there.
 */
#include "support/HTTPTestSupport.h"

#include <climits>
#include <cstdlib>

#include "Vorlik/FileIO/vCFPath.h"
#include "Vorlik/FileIO/vCFile.h"
#include "support/ShellCommands.h"

namespace {

RecordingClient* ClientOf(void* context)
{
    return static_cast<RecordingClient*>(context);
}

u32 OnFailed(CHTTPSession*, void* context)
{
    ++ClientOf(context)->failed;
    return 0;
}

u32 OnAborted(CHTTPSession*, void* context)
{
    ++ClientOf(context)->aborted;
    return 0;
}

u32 OnDownload(CHTTPSession*, vCString*, vCString*, u32 complete, u32 received, void* context)
{
    ClientOf(context)->downloads.emplace_back(complete, received);
    return 0;
}

u32 OnProgress(CHTTPSession*, u32 perMille, void* context)
{
    ClientOf(context)->perMille.push_back(perMille);
    return 0;
}

RecordingClient* g_stateOwner = nullptr;

// Comes without a context, hence the global. Sessions other than the owner's, such as those of a
// server in the same process, are passed over.
u32 OnState(CHTTPSession* session)
{
    if (g_stateOwner && g_stateOwner->session == session)
        g_stateOwner->states.push_back(session->state);
    return 0;
}

void OnQueued(CHTTPSession*, vCString* text)
{
    if (!g_stateOwner)
        return;
    // Narrows each character to a char, which keeps plain ASCII request text as it is.
    for (i32 i = 0; i < text->length; ++i)
        g_stateOwner->requestText += char(text->chars[i]);
}

}

RecordingClient::RecordingClient()
    : session(new CHTTPSession)
    , m_beat([this] { session->Poll(); })
{
    g_stateOwner = this;
    HTTPSessionCallbacks& c = session->callbacks;
    c.failedCallback = &OnFailed;
    c.failedContext = this;
    c.transferAbortedCallback = &OnAborted;
    c.transferAbortedContext = this;
    c.downloadFinishedCallback = &OnDownload;
    c.downloadFinishedContext = this;
    c.progressCallback = &OnProgress;
    c.progressContext = this;
    c.stateChangedCallback = &OnState;
    c.requestQueuedCallback = &OnQueued;
    // Comes last, so every callback is in place before the session's watch can report anything.
    session->WatchSelf();
}

RecordingClient::~RecordingClient()
{
    // The session goes first, while g_stateOwner still points at a live object.
    delete session;
    g_stateOwner = nullptr;
}

// Waits for both conditions: the finished flag alone does not count until the state is also
// failed, closed or aborted.
bool RecordingClient::RunToEnd(int timeoutMs)
{
    return PumpUntil(
        [this] {
            return session->finished
                && (session->state == eSocketFailed || session->state == eSocketClosed
                    || session->state == eSocketAborted);
        },
        timeoutMs);
}

std::string RecordingClient::Body() const
{
    vCMemFile& body = session->bodyMemFile;
    i64 size = body.GetDataSize();
    // An empty or missing body gives an empty string, so the data pointer is not touched.
    if (size <= 0 || !body.block || !body.block->data)
        return std::string();
    return std::string(reinterpret_cast<const char*>(body.block->data), size_t(size));
}

bool PythonHTTPPeer::Start(const std::vector<std::string>& arguments)
{
    std::string script = std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Network/http_peer.py";
    if (!PeerProcess::Start("exec " + PythonCommand(script, arguments)))
        return false;
    // The script reports the port it listens on as its first line: "port 8080" passes the prefix
    // test, and the text from index 5, "8080", becomes the port. Reading it also means the peer is
    // ready once Start returns true.
    std::string line = ReadLine(10000);
    if (line.rfind("port ", 0) != 0)
        return false;
    port = u16(std::stoi(line.substr(5)));
    return port != 0;
}

bool PythonHTTPClients::Start(u16 port, const std::vector<std::string>& arguments)
{
    std::string script = std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Network/http_clients.py";
    std::vector<std::string> all = { std::to_string(port) };
    // The port comes first on the command line, before the caller's own arguments.
    all.insert(all.end(), arguments.begin(), arguments.end());
    return PeerProcess::Start("exec " + PythonCommand(script, all));
}

std::string PythonHTTPClients::Line(int timeoutMs)
{
    std::string line;
    // ReadLine waits at most a millisecond here, so the server keeps up.
    PumpUntil(
        [&] {
            line = ReadLine(1);
            return !line.empty();
        },
        timeoutMs);
    return line;
}

RootedServer::RootedServer(const std::string& root_)
    : root(root_)
    , m_beat([this] { m_server.Poll(); })
{
    m_server.listener.callbacks.openResourceCallback = &RootedServer::OpenResource;
    m_server.listener.callbacks.openResourceContext = this;
    m_listening = m_server.Listen(0) == 0;
}

RootedServer::~RootedServer() = default;

// The owner's rule: the resolved path must lie inside the resolved root and
// be a plain file.
u32 RootedServer::OpenResource(vCString* path, void* context, CHTTPSession*, vCStream** stream, u32*, u32*, vCString*)
{
    RootedServer* self = static_cast<RootedServer*>(context);
    char* relative = path->NewUtf8();
    std::string wanted = self->root + "/" + (relative ? relative : "");
    MemHookFree(relative);
    // Noted before any check, so refused requests appear in asked as well.
    self->asked.push_back(wanted);
    char rootReal[PATH_MAX], fileReal[PATH_MAX];
    // Resolving both sides removes links and ".." parts before they are compared. A path that does
    // not exist fails here.
    if (!realpath(self->root.c_str(), rootReal) || !realpath(wanted.c_str(), fileReal))
        return 9;
    // The trailing slash matters: with the root /srv/a, the file /srv/ab/x would match "/srv/a"
    // but does not match "/srv/a/".
    std::string prefix = std::string(rootReal) + "/";
    if (std::string(fileReal).rfind(prefix, 0) != 0)
        return 9;
    vCString text;
    text.SetFromUtf8(fileReal);
    vCFPath filePath(text, ePathKindFile, kNoOSType, kNoOSType);
    vCFile* file = new vCFile;
    // The stream is set only after the open succeeds; on failure the file is deleted here and the
    // request refused.
    if (!file || file->Open(&filePath, 1) != 0) {
        delete file;
        return 9;
    }
    *stream = file;
    return 0;
}
