#pragma once

#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Network/HTTP/CHTTPRequestReader.h"
#include "Vorlik/Network/HTTP/CHTTPResponseReader.h"
#include "Vorlik/Network/Sockets/CTCPSocket.h"

class vCStream;
class CHTTPSession;
class CHTTPDownloadFile;

using HTTPHeaderList = vCArray<vCString>;

// What a session tells its owner, each entry a plain function and most with
// a context word. An empty entry is skipped.
struct HTTPSessionCallbacks {
    // Server: the resource for a clean relative path. A stream stored in
    // `stream` is sent and then deleted by the session; none asks
    // bodyProviderCallback for a memory body. A non-zero answer is 404;
    // `handled` closes the connection without an answer.
    u32 (*openResourceCallback)(vCString* path, void* context, CHTTPSession* session, vCStream** stream, u32* isText,
        u32* handled, vCString* extra) { nullptr };
    void* openResourceContext { nullptr };
    // Server: the request's header text, before it is parsed.
    u32 (*requestReceivedCallback)(vCString* requestText, CHTTPSession* session, u32* handled, void* context) { nullptr };
    void* requestReceivedContext { nullptr };
    // Server: fills a memory body.
    u32 (*bodyProviderCallback)(vCMemFile* body, u32* isBinary, void* context) { nullptr };
    void* bodyProviderContext { nullptr };
    u32 (*progressCallback)(CHTTPSession* session, u32 perMille, void* context) { nullptr };
    void* progressContext { nullptr };
    // Client: may supply the stream a download is written to (a resumed one
    // positioned at its end); otherwise the session writes its own file.
    u32 (*openOutputCallback)(CHTTPSession* session, vCString* folder, vCString* localName, u64 total, vCStream** stream,
        void* context) { nullptr };
    void* openOutputContext { nullptr };
    // Client: once per response whose body was opened.
    u32 (*downloadFinishedCallback)(CHTTPSession* session, vCString* folder, vCString* localName, u32 complete,
        u32 receivedLow, void* context) { nullptr };
    void* downloadFinishedContext { nullptr };
    // Client, once: no connection, a refused status, an unreadable header,
    // no header in time.
    u32 (*failedCallback)(CHTTPSession* session, void* context) { nullptr };
    void* failedContext { nullptr };
    // A send failed, or the body broke off (close, bad framing, timeout).
    u32 (*transferAbortedCallback)(CHTTPSession* session, void* context) { nullptr };
    void* transferAbortedContext { nullptr };
    u32 (*addRequestHeadersCallback)(HTTPHeaderList* keys, HTTPHeaderList* values, void* context) { nullptr };
    void* addRequestHeadersContext { nullptr };
    u32 (*addResponseHeadersCallback)(HTTPHeaderList* keys, HTTPHeaderList* values, void* context) { nullptr };
    void* addResponseHeadersContext { nullptr };
    u32 (*headersReceivedCallback)(HTTPHeaderList* keys, HTTPHeaderList* values, void* context) { nullptr };
    void* headersReceivedContext { nullptr };
    u32 (*newConnectionCallback)(CHTTPSession* listener, CHTTPSession* session) { nullptr };
    u32 (*startedCallback)(CHTTPSession* session) { nullptr };
    u32 (*stateChangedCallback)(CHTTPSession* session) { nullptr };
    void (*requestQueuedCallback)(CHTTPSession* session, vCString* requestText) { nullptr };
    void (*rawDataCallback)(CHTTPSession* session, CMemBlockT<char>* piece, u32 size) { nullptr };
};

// One HTTP/1.1 exchange over one connection, polled by its owner: as a
// client one GET and its response, into a file (written safely, see
// CHTTPDownloadFile) or into memory; as a server one GET answered from a
// stream or a memory block. Nothing blocks; everything happens inside the
// owner's calls and polls. A peer costs bounded memory (header, chunk and
// memory-body caps) and bounded time (timeouts below).
class CHTTPSession : public CTCPSocket {
public:
    CHTTPSession();
    ~CHTTPSession() override;

    CTCPSocket* CreateInstance() override;

    // Client (isClient 1): connects to "host" or "host:port" (80 without
    // one) and queues a GET for path. An empty localName keeps the body in
    // bodyMemFile; otherwise it becomes folder/localName, renamed into place
    // only when complete. rangeStart > 0 resumes from that byte. 6 for a
    // host that is not letters, digits, "-" and ".", a path or added header
    // with control characters, or a localName of "." or "..".
    u32 GetURL(u32 isClient, const vCString& hostPort, const vCString& path, const vCString& folder,
        const vCString& localName, u64 rangeStart);
    u32 GetFromAddress(u32 isClient, u32 address, u16 port, const vCString& path, const vCString& folder,
        const vCString& localName, u64 rangeStart);
    u32 SendRequest(const vCString& path, const vCString& folder, const vCString& localName, u64 rangeStart);
    void MakeLocalFileName(const vCString& name);
    u32 BuildRequestHeaders(HTTPHeaderList& keys, HTTPHeaderList& values, u64 rangeStart);
    static u32 AppendHeaderLines(const HTTPHeaderList& keys, const HTTPHeaderList& values, vCString& text);
    // The header block's first line and its lines, keys upper-cased and
    // trimmed, values trimmed. 1 for a text without CR LF or a line not
    // ended by one.
    static u32 SplitHeaderBlock(const vCString& block, vCString& firstLine, HTTPHeaderList& keys, HTTPHeaderList& values);
    void InstallSocketHandlers();

    u32 ProcessEvents() override;
    void SetState(eSocketState newState) override;
    virtual void ChangeState(eSocketState newState);
    virtual u32 OnBodyData(const char* bytes, u32 count);
    virtual u32 Finish();

    u32 AppendToSendBlock(const void* data, u32 length);
    u32 WriteBody(const void* data, u32 length);
    u32 Disconnect();

    // Server side.
    static u32 DecodePercentEscapes(vCString& text);
    static u32 IsTextExtension(const vCString& name);
    u32 BuildResponseHeader(HTTPHeaderList& keys, HTTPHeaderList& values, u32 isText, u64 size, u64 first, u64 last,
        u32 status);
    u32 PumpBody();
    // Starts a server session on a connection the listener accepted: the
    // listener's callbacks and timeouts, then the request is awaited.
    static u32 StartAccepted(CHTTPSession* listener, CHTTPSession* session);
    // Server: since when (ms on GLib's monotonic clock) the session has
    // waited for the rest of its request header; 0 once the request is read.
    // Its deadline, requestTimeoutMs, counts from the same moment, so a
    // header trickled in byte by byte gains no time.
    i64 HeaderWaitSince() const;

    // Polls and re-arms the session's own watch; for an owner that holds a
    // single session. WatchSelf lets GLib wake it.
    u32 Poll();
    void WatchSelf();

    CMemBlockT<char> sendBlock;
    u32 finished { 0 };
    u32 serverMode { 0 };
    u32 clientMode { 0 };
    // Kept for owners that set it; the body's end follows the response's
    // own framing (chunked, length, else the close) whatever it says.
    u32 readUntilClose { 0 };
    u16 requestPort { 0 };
    vCString requestName;
    vCString downloadFolder;
    vCString hostText;
    vCString contentType;
    vCStream* bodyStream { nullptr };
    u64 rangeStart { 0 };
    u64 rangeEnd { 0 };
    u64 transferred { 0 };
    u64 total { 0 };
    u64 sourceLength { 0 };
    u32 lastPerMille { 0 };
    u32 bodyPhase { 0 };
    vCMemFile bodyMemFile;
    vCString httpVersion { "1.1" };
    vCString userAgent;
    u32 responseStarted { 0 };
    u32 chunked { 0 };
    HTTPSessionCallbacks callbacks;
    vCString localName;
    // Server: the status answered (200, 206, 400, 404, 405, 416).
    u32 responseStatus { 0 };

    // Limits, all settable before the exchange starts.
    u64 maxMemoryBody { 16u << 20 };
    u32 headerTimeoutMs { 30000 };
    u32 bodyTimeoutMs { 30000 };
    u32 requestTimeoutMs { 10000 };
    u32 idleTimeoutMs { 30000 };

    static constexpr u32 kPieceBytes = 64000;

protected:
    bool WantsToSend() const override;
    bool KeepsSendingAfterPeerEnd() const override;

private:
    static u32 IgnoreEvent(i32 result, CTCPSocket* socket, void* context);
    static u32 OnAcceptComplete(i32 result, CTCPSocket* socket, void* context);
    static u32 OnConnectComplete(i32 result, CTCPSocket* socket, void* context);
    static u32 OnAccept(i32 result, CTCPSocket* socket, void* context);
    static u32 OnData(i32 result, CTCPSocket* socket, void* context);
    static u32 OnOrderlyRelease(i32 result, CTCPSocket* socket, void* context);
    static u32 OnNoAddress(u32 value, void* context);
    static u32 TakeBody(const char* bytes, u32 count, void* context);
    static bool WakeSelf(void* context);

    u32 ReceivePieces();
    char* MemoryBodyRoom(u32& room);
    u32 ReceiveResponse(const char* bytes, u32 count);
    u32 AcceptResponseHeader();
    u32 OpenBody();
    u32 ReportProgress();
    u32 ReserveMemoryBody(u64 needed);
    u32 ReceiveRequest(const char* bytes, u32 count);
    u32 SendResponse();
    u32 SendErrorResponse(u32 status);
    u32 QueueHeader(const HTTPHeaderList& keys, const HTTPHeaderList& values);
    u32 SendQueued();
    void CheckTimeouts();
    u32 Fail();
    u32 Abort();
    void ReportDownload(u32 complete);
    void EndClientExchange(i32 result);
    void DrainBeforeClose();

    CHTTPResponseReader m_response;
    CHTTPRequestReader m_request;
    CMemBlockT<char> m_piece;
    CHTTPDownloadFile* m_download { nullptr };
    u64 m_bodyLeft { 0 };
    i64 m_deadline { 0 };
    i64 m_startedAt { 0 };
    u32 m_failReported { 0 };
    u32 m_downloadReported { 0 };
    u32 m_closeSeen { 0 };
    u64 m_resumeFrom { 0 };
};
