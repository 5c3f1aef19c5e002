#include "Vorlik/Network/HTTP/CHTTPSession.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cinttypes>
#include <cstdio>
#include <glib.h>
#include <sys/socket.h>

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Network/Sockets/AddressText.h"
#include "Vorlik/Network/HTTP/CHTTPDownloadFile.h"

namespace {

constexpr u32 kPiecesPerPoll = 16;
constexpr u16 kDefaultHTTPPort = 80;

i64 NowMs()
{
    return g_get_monotonic_time() / 1000;
}

CHTTPSession* SessionOf(void* context)
{
    // Every handler below is installed with its session as context.
    return static_cast<CHTTPSession*>(context);
}

vCString Decimal(u64 value)
{
    char text[24];
    snprintf(text, sizeof text, "%" PRIu64, value);
    return vCString(text);
}

bool IsHostUnit(u16 c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool IsValidHost(const vCString& host)
{
    if (host.IsEmpty())
        return false;
    for (i32 i = 0; i < host.length; ++i) {
        if (!IsHostUnit(host.chars[i]))
            return false;
    }
    return true;
}

// Printable ASCII only: what may stand in a header line.
bool IsHeaderText(const vCString& text)
{
    for (i32 i = 0; i < text.length; ++i) {
        if (text.chars[i] < 0x20 || text.chars[i] > 0x7E)
            return false;
    }
    return true;
}

// The request target: control characters refused, spaces and everything
// beyond ASCII (as UTF-8) percent-encoded, the rest as given.
u32 EncodeTarget(const vCString& path, vCString& out)
{
    out.Free();
    for (i32 i = 0; i < path.length; ++i) {
        if (path.chars[i] < 0x20 || path.chars[i] == 0x7F)
            return eBadParameter;
    }
    if (path.IsEmpty())
        return eBadParameter;
    char* utf8 = path.NewUtf8();
    if (!utf8)
        return eOutOfMemory;
    static const char kHex[] = "0123456789ABCDEF";
    u32 result = eSuccess;
    for (const char* p = utf8; *p && result == eSuccess; ++p) {
        u8 c = u8(*p);
        if (c == ' ' || c >= 0x80) {
            u16 escape[4] = { '%', u16(kHex[c >> 4]), u16(kHex[c & 15]), 0 };
            result = out += escape;
        } else {
            out += u16(c);
        }
    }
    MemHookFree(utf8);
    return result;
}

// A header text as bytes; 6 for anything but printable ASCII, CR and LF.
u32 AsciiBytes(const vCString& text, CMemBlockT<char>& out)
{
    if (!out.SetSize(text.length, false))
        return eOutOfMemory;
    for (i32 i = 0; i < text.length; ++i) {
        u16 c = text.chars[i];
        if ((c < 0x20 && c != '\r' && c != '\n') || c > 0x7E)
            return eBadParameter;
        out.data[i] = char(c);
    }
    return eSuccess;
}

u32 AddPair(HTTPHeaderList& keys, HTTPHeaderList& values, const vCString& key, const vCString& value)
{
    if (keys.Add(key) != eSuccess || values.Add(value) != eSuccess)
        return eOutOfMemory;
    return eSuccess;
}

const char* StatusLine(u32 status)
{
    switch (status) {
    case 200:
        return "HTTP/1.1 200 OK";
    case 206:
        return "HTTP/1.1 206 Partial Content";
    case 400:
        return "HTTP/1.1 400 Bad Request";
    case 405:
        return "HTTP/1.1 405 Method Not Allowed";
    case 416:
        return "HTTP/1.1 416 Range Not Satisfiable";
    default:
        return "HTTP/1.1 404 Not Found";
    }
}

}

CHTTPSession::CHTTPSession() = default;

CHTTPSession::~CHTTPSession()
{
    if (serverMode)
        DrainBeforeClose();
    delete bodyStream;
    bodyStream = nullptr;
    delete m_download;
    m_download = nullptr;
}

CTCPSocket* CHTTPSession::CreateInstance()
{
    return new CHTTPSession;
}

void CHTTPSession::InstallSocketHandlers()
{
    SetHandler(eHandlerZero, &CHTTPSession::IgnoreEvent, this);
    SetHandler(eHandlerBindComplete, &CHTTPSession::IgnoreEvent, this);
    SetHandler(eHandlerAcceptComplete, &CHTTPSession::OnAcceptComplete, this);
    SetHandler(eHandlerConnect, &CHTTPSession::OnConnectComplete, this);
    SetHandler(eHandlerAccept, &CHTTPSession::OnAccept, this);
    SetHandler(eHandlerData, &CHTTPSession::OnData, this);
    SetHandler(eHandlerUnused, &CHTTPSession::IgnoreEvent, this);
    SetHandler(eHandlerDisconnect, &CHTTPSession::OnOrderlyRelease, this);
    // A name without an address ends the exchange like a refused connect.
    SetCallback(eCallbackNoAddress, &CHTTPSession::OnNoAddress, this);
}

u32 CHTTPSession::IgnoreEvent(i32, CTCPSocket*, void*)
{
    return eSuccess;
}

u32 CHTTPSession::OnAccept(i32, CTCPSocket*, void* context)
{
    return SessionOf(context)->Accept();
}

// ---- Client --------------------------------------------------------------

u32 CHTTPSession::GetURL(u32 isClient, const vCString& hostPort, const vCString& path, const vCString& folder,
    const vCString& localName_, u64 rangeStart_)
{
    serverMode = isClient == 0;
    clientMode = isClient;
    vCString host;
    u16 port = 0;
    u32 result = SplitHostPort(hostPort, host, port);
    if (result != eSuccess)
        return result;
    if (port == 0)
        port = kDefaultHTTPPort;
    if (isClient) {
        if (!IsValidHost(host))
            return eBadParameter;
        hostText = host;
        result = SendRequest(path, folder, localName_, rangeStart_);
        if (result != eSuccess)
            return result;
        InstallSocketHandlers();
        result = Open(port);
        if (result == eSuccess)
            result = ResolveAndConnect(host, port);
        if (result != eSuccess)
            return result;
        requestPort = port;
        m_deadline = NowMs() + headerTimeoutMs;
    }
    return callbacks.startedCallback ? callbacks.startedCallback(this) : u32(eSuccess);
}

u32 CHTTPSession::GetFromAddress(u32 isClient, u32 address, u16 port, const vCString& path, const vCString& folder,
    const vCString& localName_, u64 rangeStart_)
{
    responseStarted = 0;
    serverMode = isClient == 0;
    clientMode = isClient;
    if (isClient) {
        FormatDottedQuad(hostText, address);
        u32 result = SendRequest(path, folder, localName_, rangeStart_);
        if (result != eSuccess)
            return result;
        InstallSocketHandlers();
        result = Open(port);
        if (result == eSuccess)
            result = ConnectTo(address, port);
        if (result != eSuccess)
            return result;
        requestPort = port;
        m_deadline = NowMs() + headerTimeoutMs;
    } else {
        m_startedAt = NowMs();
        m_deadline = m_startedAt + requestTimeoutMs;
    }
    return callbacks.startedCallback ? callbacks.startedCallback(this) : u32(eSuccess);
}

void CHTTPSession::MakeLocalFileName(const vCString& name)
{
    requestName = name;
    localName = name;
    for (i32 i = 0; i < localName.length; ++i) {
        u16 c = localName.chars[i];
        if (c == '*' || c == '?' || c == '\\' || c == '/' || c == ':')
            localName.chars[i] = '_';
    }
}

u32 CHTTPSession::SendRequest(const vCString& path, const vCString& folder, const vCString& localName_, u64 rangeStart_)
{
    if (localName_ == "." || localName_ == "..")
        return eBadParameter;
    for (i32 i = 0; i < localName_.length; ++i) {
        if (localName_.chars[i] < 0x20 || localName_.chars[i] == 0x7F)
            return eBadParameter;
    }
    if (!IsHeaderText(httpVersion) || !IsHeaderText(userAgent))
        return eBadParameter;
    MakeLocalFileName(localName_);
    requestName = localName_;
    downloadFolder = folder;
    if (userAgent.IsEmpty())
        userAgent = "Vorlik HTTP";
    vCString target;
    u32 result = EncodeTarget(path, target);
    if (result != eSuccess)
        return result;
    vCString text("GET ");
    text += target;
    text += vCString(" ");
    HTTPHeaderList keys, values;
    result = BuildRequestHeaders(keys, values, rangeStart_);
    if (result == eSuccess)
        result = AppendHeaderLines(keys, values, text);
    if (result != eSuccess)
        return result;
    for (i32 i = 0; i < keys.count; ++i) {
        if (!IsHeaderText(keys[i]) || !IsHeaderText(values[i]))
            return eBadParameter;
    }
    result = AsciiBytes(text, sendBlock);
    if (result != eSuccess) {
        sendBlock.SetSize(0, false);
        return result;
    }
    m_resumeFrom = rangeStart_;
    serverMode = 0;
    clientMode = 1;
    if (callbacks.requestQueuedCallback) {
        vCString copy(text);
        callbacks.requestQueuedCallback(this, &copy);
    }
    return eSuccess;
}

u32 CHTTPSession::BuildRequestHeaders(HTTPHeaderList& keys, HTTPHeaderList& values, u64 rangeStart_)
{
    vCString version("HTTP/");
    version += httpVersion;
    u32 result = AddPair(keys, values, version, vCString());
    if (result == eSuccess)
        result = AddPair(keys, values, "Host:", hostText);
    if (result == eSuccess)
        result = AddPair(keys, values, "User-Agent:", userAgent);
    if (result == eSuccess)
        result = AddPair(keys, values, "Connection:", "close");
    if (result == eSuccess)
        result = AddPair(keys, values, "Accept-Encoding:", vCString());
    if (result == eSuccess && rangeStart_ != 0) {
        vCString range("bytes=");
        range += Decimal(rangeStart_);
        range += vCString("-");
        result = AddPair(keys, values, "Range:", range);
    }
    if (result != eSuccess)
        return result;
    if (callbacks.addRequestHeadersCallback)
        return callbacks.addRequestHeadersCallback(&keys, &values, callbacks.addRequestHeadersContext);
    return eSuccess;
}

u32 CHTTPSession::AppendHeaderLines(const HTTPHeaderList& keys, const HTTPHeaderList& values, vCString& text)
{
    if (keys.count != values.count)
        return eGenericFailure;
    vCString lines;
    for (i32 i = 0; i < keys.count; ++i) {
        lines += keys[i];
        if (!values[i].IsEmpty()) {
            lines += vCString(" ");
            lines += values[i];
        }
        lines += vCString("\r\n");
    }
    lines += vCString("\r\n");
    return text += lines;
}

u32 CHTTPSession::SplitHeaderBlock(const vCString& block, vCString& firstLine, HTTPHeaderList& keys, HTTPHeaderList& values)
{
    const vCString lineEnd("\r\n");
    i32 at = block.Find(lineEnd);
    if (at < 0)
        return eGenericFailure;
    firstLine = block.Left(at);
    const vCString trim("\t \n\r");
    for (;;) {
        i32 next = block.Find(at + 1, lineEnd);
        if (next < 0)
            return eGenericFailure;
        if (next == at + 2)
            return eSuccess;
        vCString line = block.Mid(at + 2, next - at - 2);
        at = next;
        vCString key, value;
        i32 colon = line.Find(vCString(":"));
        if (colon >= 0) {
            key = line.Left(colon);
            value = line.Mid(colon + 1);
        } else {
            key = line;
        }
        key.TrimCharacters(trim);
        value.TrimCharacters(trim);
        for (i32 i = 0; i < key.length; ++i) {
            if (key.chars[i] >= 'a' && key.chars[i] <= 'z')
                key.chars[i] = u16(key.chars[i] - 32);
        }
        if (AddPair(keys, values, key, value) != eSuccess)
            return eOutOfMemory;
    }
}

u32 CHTTPSession::OnConnectComplete(i32, CTCPSocket*, void* context)
{
    CHTTPSession* session = SessionOf(context);
    if (session->state == eSocketFailed)
        return session->Fail();
    return eSuccess;
}

u32 CHTTPSession::OnNoAddress(u32, void* context)
{
    CHTTPSession* session = SessionOf(context);
    return session->Fail();
}

// The exchange failed before an accepted header: state 2 (5 for a refused
// status, set by the caller first), failedCallback once.
u32 CHTTPSession::Fail()
{
    finished = 1;
    if (m_download)
        m_download->Abandon();
    if (state != eSocketAborted)
        ChangeState(eSocketFailed);
    if (Phase() == ePhaseOpen)
        CTCPSocket::Disconnect();
    if (m_failReported)
        return eSuccess;
    m_failReported = 1;
    if (callbacks.failedCallback)
        return callbacks.failedCallback(this, callbacks.failedContext);
    return eSuccess;
}

// The body broke off: the file is abandoned, the download reported as
// incomplete, state 5, transferAbortedCallback.
u32 CHTTPSession::Abort()
{
    if (finished)
        return eSuccess;
    finished = 1;
    if (m_download)
        m_download->Abandon();
    delete bodyStream;
    bodyStream = nullptr;
    ReportDownload(0);
    ChangeState(eSocketAborted);
    if (Phase() == ePhaseOpen)
        CTCPSocket::Disconnect();
    if (callbacks.transferAbortedCallback)
        return callbacks.transferAbortedCallback(this, callbacks.transferAbortedContext);
    return eSuccess;
}

void CHTTPSession::ReportDownload(u32 complete)
{
    if (m_downloadReported || !clientMode || !bodyPhase)
        return;
    m_downloadReported = 1;
    if (!callbacks.downloadFinishedCallback)
        return;
    vCString folder(downloadFolder), name(localName);
    u32 answer = callbacks.downloadFinishedCallback(this, &folder, &name, complete, u32(transferred),
        callbacks.downloadFinishedContext);
    if (answer != 0)
        ReportError(i32(answer), "Download finished callback failed.");
}

u32 CHTTPSession::OnData(i32, CTCPSocket*, void* context)
{
    return SessionOf(context)->ReceivePieces();
}

// At most kPiecesPerPoll reads and as many pieces' worth of bytes a poll.
u32 CHTTPSession::ReceivePieces()
{
    if (m_piece.count != i32(kPieceBytes) && !m_piece.SetSize(i32(kPieceBytes), false))
        return eOutOfMemory;
    u32 result = eSuccess;
    u32 budget = kPiecesPerPoll * kPieceBytes;
    for (u32 i = 0; i < kPiecesPerPoll && budget > 0 && result == eSuccess; ++i) {
        u32 size = budget;
        char* into = MemoryBodyRoom(size);
        if (!into) {
            into = m_piece.data;
            size = std::min(size, kPieceBytes);
        }
        if (ReceiveBytes(into, size) != eSuccess || size == 0)
            break;
        budget -= size;
        if (callbacks.rawDataCallback)
            callbacks.rawDataCallback(this, &m_piece, size);
        result = clientMode ? ReceiveResponse(into, size) : ReceiveRequest(into, size);
    }
    return result;
}

// The rest of a memory body that needs no decoding is read straight into its
// block, as much as has come (up to `room`), so it is neither copied from a
// piece nor read a piece at a time. Null, with `room` unchanged, when the
// bytes must go through the piece: no body phase yet, a file or stream, the
// chunked coding, a raw-data watcher, or the cap reached (the write refuses
// what goes beyond it).
char* CHTTPSession::MemoryBodyRoom(u32& room)
{
    if (!clientMode || !bodyPhase || finished || bodyStream || m_download || chunked || callbacks.rawDataCallback
        || m_response.Stage() != CHTTPResponseReader::eStageBody)
        return nullptr;
    u64 at = u64(bodyMemFile.position);
    u64 left = maxMemoryBody > at ? maxMemoryBody - at : 0;
    if (m_response.framing == CHTTPResponseReader::eFramingLength)
        left = std::min(left, m_response.BodyLeft());
    left = std::min<u64>(left, room);
    if (left == 0 || u64(bodyMemFile.length) != at || ReserveMemoryBody(at + left) != eSuccess)
        return nullptr;
    room = u32(left);
    return reinterpret_cast<char*>(bodyMemFile.block->data) + at;
}

u32 CHTTPSession::ReceiveResponse(const char* bytes, u32 count)
{
    while (count > 0 && !finished) {
        bool hadHeader = m_response.HeaderDone();
        u32 used = 0;
        u32 result = m_response.Feed(bytes, count, used, &CHTTPSession::TakeBody, this);
        bytes += used;
        count -= used;
        if (chunked)
            transferred = m_resumeFrom + m_response.chunkBytes;
        if (result != eSuccess) {
            if (!m_response.HeaderDone())
                return Fail();
            return Abort();
        }
        if (!hadHeader && m_response.HeaderDone()) {
            result = AcceptResponseHeader();
            if (result != eSuccess || finished)
                return result;
        }
        if (m_response.Stage() == CHTTPResponseReader::eStageDone)
            return Finish();
        if (used == 0)
            break;
    }
    return eSuccess;
}

u32 CHTTPSession::AcceptResponseHeader()
{
    contentType = m_response.contentType;
    chunked = m_response.framing == CHTTPResponseReader::eFramingChunked ? 1 : 0;
    if (m_response.hasRange) {
        rangeStart = m_response.rangeFirst;
        rangeEnd = m_response.rangeLast;
        total = m_response.rangeTotal;
    } else if (m_response.hasLength && !chunked) {
        total = m_response.contentLength;
    }
    u32 status = m_response.statusCode;
    // A resumed download goes on only where it stopped; a whole file in a
    // 200 would be appended to the part already there.
    bool accepted = (status == 200 && m_resumeFrom == 0)
        || (status == 206 && m_response.hasRange && m_response.rangeFirst == m_resumeFrom);
    if (!accepted) {
        ChangeState(eSocketAborted);
        return Fail();
    }
    transferred = m_resumeFrom;
    u32 result = OpenBody();
    if (result != eSuccess) {
        ChangeState(eSocketAborted);
        u32 answer = Fail();
        return answer != eSuccess ? answer : result;
    }
    responseStarted = 1;
    bodyPhase = 1;
    m_deadline = NowMs() + bodyTimeoutMs;
    if (callbacks.headersReceivedCallback)
        callbacks.headersReceivedCallback(&m_response.keys, &m_response.values, callbacks.headersReceivedContext);
    return eSuccess;
}

u32 CHTTPSession::OpenBody()
{
    if (localName.IsEmpty()) {
        bodyMemFile.length = 0;
        bodyMemFile.position = 0;
        // A length given up front is taken in one block, when the cap allows
        // it; beyond the cap the writes are refused as they come.
        if (m_response.framing == CHTTPResponseReader::eFramingLength && m_response.contentLength <= maxMemoryBody)
            return ReserveMemoryBody(m_response.contentLength);
        return eSuccess;
    }
    if (callbacks.openOutputCallback) {
        vCString folder(downloadFolder);
        vCStream* stream = nullptr;
        u32 answer = callbacks.openOutputCallback(this, &folder, &localName, total, &stream, callbacks.openOutputContext);
        if (answer != eSuccess) {
            delete stream;
            return answer;
        }
        if (stream) {
            bodyStream = stream;
            i64 length = stream->GetLength();
            transferred = length > 0 ? u64(length) : 0;
            return eSuccess;
        }
    }
    // Relative folder texts of the program use ":" between names.
    vCString folder(downloadFolder);
    if (!folder.IsEmpty() && folder.chars[0] != '/')
        folder.ReplaceChar(':', '/');
    char* folderText = folder.NewUtf8();
    char* nameText = localName.NewUtf8();
    m_download = folderText && nameText ? new CHTTPDownloadFile : nullptr;
    u32 result = m_download ? m_download->Open(folderText, nameText, m_resumeFrom) : u32(eOutOfMemory);
    MemHookFree(folderText);
    MemHookFree(nameText);
    return result;
}

u32 CHTTPSession::TakeBody(const char* bytes, u32 count, void* context)
{
    return SessionOf(context)->OnBodyData(bytes, count);
}

u32 CHTTPSession::OnBodyData(const char* bytes, u32 count)
{
    u32 result = WriteBody(bytes, count);
    if (result != eSuccess)
        return result;
    m_deadline = NowMs() + bodyTimeoutMs;
    if (chunked)
        return eSuccess;
    transferred += count;
    return ReportProgress();
}

u32 CHTTPSession::ReportProgress()
{
    if (!callbacks.progressCallback || total == 0)
        return eSuccess;
    u64 perMille = transferred >= total ? 1000 : transferred * 1000 / total;
    if (u32(perMille) == lastPerMille)
        return eSuccess;
    lastPerMille = u32(perMille);
    return callbacks.progressCallback(this, lastPerMille, callbacks.progressContext);
}

u32 CHTTPSession::WriteBody(const void* data, u32 length)
{
    const char* bytes = static_cast<const char*>(data);
    if (m_download)
        return m_download->Write(bytes, length);
    if (bodyStream)
        return bodyStream->Write(bytes, i32(length));
    if (u64(bodyMemFile.GetLength()) + length > maxMemoryBody)
        return eOutOfRange;
    // Read into place already (MemoryBodyRoom): only the length moves on.
    CMemBlock* block = bodyMemFile.block;
    if (block && block->data && bytes == reinterpret_cast<const char*>(block->data) + bodyMemFile.position) {
        eResult extended = bodyMemFile.ExtendSize(i32(length));
        if (extended == eSuccess)
            bodyMemFile.position += length;
        return extended;
    }
    u32 result = ReserveMemoryBody(u64(bodyMemFile.position) + length);
    if (result != eSuccess)
        return result;
    return bodyMemFile.Write(bytes, i32(length));
}

// The memory file grows its block only as far as each write needs, which
// would copy a body taken in pieces whole once per piece: here the block
// doubles, never past what the cap can need.
u32 CHTTPSession::ReserveMemoryBody(u64 needed)
{
    CMemBlock* block = bodyMemFile.block;
    // Without a block the write itself answers.
    if (!block || !block->data || needed < u64(block->count))
        return eSuccess;
    // The memory file keeps one byte past its data.
    u64 ceiling = std::min<u64>(maxMemoryBody, u64(INT32_MAX) - 1) + 1;
    u64 have = u64(block->count);
    u64 size = std::max(needed + 1, std::min(have * 2, ceiling));
    if (size > u64(INT32_MAX) || !block->SetSize(i32(size), false))
        return eOutOfMemory;
    block->data[block->count - 1] = 0;
    return eSuccess;
}

u32 CHTTPSession::Finish()
{
    if (finished)
        return eSuccess;
    finished = 1;
    u32 complete = transferred >= total ? 1 : 0;
    if (m_download) {
        if (complete && m_download->Commit() != eSuccess)
            complete = 0;
        m_download->Abandon();
    }
    delete bodyStream;
    bodyStream = nullptr;
    ReportDownload(complete);
    // The peer closes next; a peer that does not is left after a while.
    m_deadline = NowMs() + bodyTimeoutMs;
    if (!complete) {
        ChangeState(eSocketAborted);
        if (callbacks.transferAbortedCallback)
            return callbacks.transferAbortedCallback(this, callbacks.transferAbortedContext);
    }
    return eSuccess;
}

void CHTTPSession::EndClientExchange(i32 result)
{
    m_closeSeen = 1;
    if (finished) {
        if (state != eSocketAborted && state != eSocketFailed)
            ChangeState(eSocketClosed);
        return;
    }
    if (!m_response.HeaderDone()) {
        m_response.EndOfInput();
        Fail();
        return;
    }
    // A reset is no end of data: a body that runs to the close is complete
    // only when the peer closed in order.
    if (result != 0 || !m_response.EndOfInput()) {
        Abort();
        return;
    }
    Finish();
    if (state != eSocketAborted)
        ChangeState(eSocketClosed);
}

u32 CHTTPSession::OnOrderlyRelease(i32 result, CTCPSocket*, void* context)
{
    CHTTPSession* session = SessionOf(context);
    if (session->clientMode) {
        session->EndClientExchange(result);
        return eSuccess;
    }
    session->finished = 1;
    if (session->state == eSocketConnected)
        session->ChangeState(eSocketClosed);
    return eSuccess;
}

// ---- Both sides ------------------------------------------------------------

void CHTTPSession::SetState(eSocketState newState)
{
    // The end of a client's connection is judged by its handler (complete,
    // cut short, or refused), not announced first as a plain close.
    if (clientMode && (newState == eSocketClosed || newState == eSocketFailed) && state != eSocketIdle
        && state != eSocketConnecting)
        return;
    ChangeState(newState);
}

void CHTTPSession::ChangeState(eSocketState newState)
{
    CTCPSocket::SetState(newState);
    if (!callbacks.stateChangedCallback)
        return;
    u32 answer = callbacks.stateChangedCallback(this);
    if (answer != 0)
        ReportError(i32(answer), "HTTP session failed state change callback - CHTTPSession::ChangeState");
}

bool CHTTPSession::WantsToSend() const
{
    return sendBlock.count > 0 && !finished;
}

// A client that closes its sending side after a whole request (nc -N,
// scripts) still reads the answer, which is sent in full.
bool CHTTPSession::KeepsSendingAfterPeerEnd() const
{
    return serverMode && bodyPhase && !finished;
}

u32 CHTTPSession::AppendToSendBlock(const void* data, u32 length)
{
    i32 before = sendBlock.count;
    if (u64(before) + length > u64(INT32_MAX) || !sendBlock.SetSize(before + i32(length), false))
        return eOutOfMemory;
    if (length > 0)
        memcpy(sendBlock.data + before, data, length);
    return eSuccess;
}

u32 CHTTPSession::Disconnect()
{
    u32 result = CTCPSocket::Disconnect();
    if (result == eSuccess)
        finished = 1;
    return result;
}

u32 CHTTPSession::ProcessEvents()
{
    u32 result = CTCPSocket::ProcessEvents();
    CheckTimeouts();
    if (result != eSuccess)
        return result;
    return SendQueued();
}

u32 CHTTPSession::SendQueued()
{
    for (u32 i = 0; i < kPiecesPerPoll; ++i) {
        if (!canSend || finished || sendBlock.count == 0)
            return eSuccess;
        i32 before = sendBlock.count;
        u32 size = u32(before);
        u32 result = Send(size, sendBlock);
        if (result == eNetWarning) {
            // A reader that takes a little at a time is slow, not idle.
            if (serverMode && sendBlock.count < before)
                m_deadline = NowMs() + idleTimeoutMs;
            return eSuccess;
        }
        if (result != eSuccess) {
            finished = 1;
            if (m_download)
                m_download->Abandon();
            if (callbacks.transferAbortedCallback)
                return callbacks.transferAbortedCallback(this, callbacks.transferAbortedContext);
            return eSuccess;
        }
        if (serverMode) {
            m_deadline = NowMs() + idleTimeoutMs;
            result = PumpBody();
            if (result != eSuccess)
                return result;
        }
    }
    return eSuccess;
}

void CHTTPSession::CheckTimeouts()
{
    if (m_deadline == 0 || NowMs() < m_deadline)
        return;
    m_deadline = 0;
    if (serverMode) {
        if (!finished)
            Disconnect();
        return;
    }
    if (!clientMode)
        return;
    if (finished) {
        // Done, but the peer kept the connection open.
        if (!m_closeSeen && state == eSocketConnected)
            ChangeState(eSocketClosed);
        if (Phase() == ePhaseOpen)
            CTCPSocket::Disconnect();
        return;
    }
    if (!responseStarted)
        Fail();
    else
        Abort();
}

u32 CHTTPSession::Poll()
{
    u32 result = ProcessEvents();
    ArmWatch();
    return result;
}

bool CHTTPSession::WakeSelf(void* context)
{
    SessionOf(context)->Poll();
    return true;
}

void CHTTPSession::WatchSelf()
{
    SetWatch(&CHTTPSession::WakeSelf, this);
}

// ---- Server ----------------------------------------------------------------

u32 CHTTPSession::OnAcceptComplete(i32, CTCPSocket* socket, void* context)
{
    CHTTPSession* listener = SessionOf(context);
    // Accepted on a listening session, so made by its CreateInstance.
    CHTTPSession* session = static_cast<CHTTPSession*>(socket);
    u32 result = StartAccepted(listener, session);
    if (result != eSuccess)
        delete session;
    return result;
}

u32 CHTTPSession::StartAccepted(CHTTPSession* listener, CHTTPSession* session)
{
    if (listener->callbacks.newConnectionCallback) {
        u32 answer = listener->callbacks.newConnectionCallback(listener, session);
        if (answer != eSuccess)
            return answer;
    }
    session->callbacks = listener->callbacks;
    session->callbacks.addRequestHeadersCallback = nullptr;
    session->callbacks.headersReceivedCallback = nullptr;
    session->callbacks.requestQueuedCallback = nullptr;
    session->callbacks.rawDataCallback = nullptr;
    session->requestTimeoutMs = listener->requestTimeoutMs;
    session->idleTimeoutMs = listener->idleTimeoutMs;
    session->InstallSocketHandlers();
    // An absolute-form target must name the address the client reached.
    FormatDottedQuad(session->m_request.ownHost, ntohl(session->boundAddress.sin_addr.s_addr));
    session->m_request.ownPort = ntohs(session->boundAddress.sin_port);
    return session->GetFromAddress(0, 0, 0, vCString(), vCString(), vCString(), 0);
}

i64 CHTTPSession::HeaderWaitSince() const
{
    return serverMode && !bodyPhase && !finished ? m_startedAt : 0;
}

u32 CHTTPSession::ReceiveRequest(const char* bytes, u32 count)
{
    // One request per connection: what follows it is not read.
    if (finished || m_request.Stage() != CHTTPRequestReader::eStageHeader)
        return eSuccess;
    u32 used = 0;
    m_request.Feed(bytes, count, used);
    if (m_request.Stage() == CHTTPRequestReader::eStageHeader)
        return eSuccess;
    m_deadline = NowMs() + idleTimeoutMs;
    if (m_request.Stage() == CHTTPRequestReader::eStageFailed)
        return SendErrorResponse(m_request.status);
    userAgent = m_request.userAgent;
    requestName = m_request.path;
    localName = m_request.path;
    if (callbacks.headersReceivedCallback)
        callbacks.headersReceivedCallback(&m_request.keys, &m_request.values, callbacks.headersReceivedContext);
    return SendResponse();
}

u32 CHTTPSession::DecodePercentEscapes(vCString& text)
{
    // One pass: an escape that decoding makes ("%2541" gives "%41") stays.
    vCString decoded;
    for (i32 i = 0; i < text.length; ++i) {
        u16 c = text.chars[i];
        if (c == '%' && i + 2 < text.length && text.chars[i + 1] < 0x80 && text.chars[i + 2] < 0x80
            && g_ascii_isxdigit(char(text.chars[i + 1])) && g_ascii_isxdigit(char(text.chars[i + 2]))) {
            c = u16(g_ascii_xdigit_value(char(text.chars[i + 1])) * 16 + g_ascii_xdigit_value(char(text.chars[i + 2])));
            i += 2;
        }
        decoded += c;
    }
    text = decoded;
    return eSuccess;
}

u32 CHTTPSession::IsTextExtension(const vCString& name)
{
    if (name.IsEmpty())
        return 1;
    i32 dot = name.ReverseFind(vCString("."));
    if (dot < 0 || dot == name.length - 1)
        return 0;
    vCString extension = name.Mid(dot + 1);
    for (i32 i = 0; i < extension.length; ++i) {
        if (extension.chars[i] >= 'a' && extension.chars[i] <= 'z')
            extension.chars[i] = u16(extension.chars[i] - 32);
    }
    return extension == "HTML" || extension == "HTM" || extension == "TXT" ? 1 : 0;
}

u32 CHTTPSession::SendResponse()
{
    u32 isText = IsTextExtension(localName);
    vCStream* stream = nullptr;
    u32 handled = 0;
    vCString extra;
    vCString path(localName);
    u32 answer = callbacks.openResourceCallback
        ? callbacks.openResourceCallback(&path, callbacks.openResourceContext, this, &stream, &isText, &handled, &extra)
        : u32(eResNotFound);
    if (handled) {
        delete stream;
        return Disconnect();
    }
    if (answer != eSuccess) {
        delete stream;
        return SendErrorResponse(404);
    }
    u64 length = 0;
    if (stream) {
        i64 streamLength = stream->GetLength();
        if (streamLength < 0) {
            delete stream;
            return SendErrorResponse(404);
        }
        bodyStream = stream;
        length = u64(streamLength);
    } else {
        u32 isBinary = isText ? 0 : 1;
        bodyMemFile.length = 0;
        bodyMemFile.position = 0;
        if (!callbacks.bodyProviderCallback
            || callbacks.bodyProviderCallback(&bodyMemFile, &isBinary, callbacks.bodyProviderContext) != eSuccess)
            return SendErrorResponse(404);
        isText = isBinary ? 0 : 1;
        // The data written, not the size of the block that holds it.
        length = u64(bodyMemFile.GetDataSize());
    }
    sourceLength = length;
    u64 first = 0, last = 0;
    u32 status = ResolveRange(m_request, length, first, last);
    if (status == 416)
        return SendErrorResponse(416);
    total = length == 0 ? 0 : last - first + 1;
    rangeStart = first;
    rangeEnd = last;
    HTTPHeaderList keys, values;
    u32 result = BuildResponseHeader(keys, values, isText, length, first, last, status);
    if (result == eSuccess)
        result = QueueHeader(keys, values);
    if (result != eSuccess)
        return result;
    vCStream* source = bodyStream ? bodyStream : &bodyMemFile;
    if (length > 0 && source->Seek(i64(first)) != eSuccess)
        return SendErrorResponse(404);
    responseStatus = status;
    m_bodyLeft = total;
    transferred = 0;
    bodyPhase = 1;
    return eSuccess;
}

u32 CHTTPSession::BuildResponseHeader(HTTPHeaderList& keys, HTTPHeaderList& values, u32 isText, u64 size, u64 first,
    u64 last, u32 status)
{
    u64 count = size == 0 ? 0 : last - first + 1;
    u32 result = AddPair(keys, values, StatusLine(status), vCString());
    if (result == eSuccess)
        result = AddPair(keys, values, "Server:", "Vorlik HTTP");
    if (result == eSuccess)
        result = AddPair(keys, values, "Content-type:", isText ? "text/html" : "application/binary");
    if (result == eSuccess)
        result = AddPair(keys, values, "Content-length:", Decimal(count));
    if (result == eSuccess && status == 206) {
        vCString range("bytes ");
        range += Decimal(first);
        range += vCString("-");
        range += Decimal(last);
        range += vCString("/");
        range += Decimal(size);
        result = AddPair(keys, values, "Content-Range:", range);
    }
    if (result == eSuccess)
        result = AddPair(keys, values, "Connection:", "close");
    if (result != eSuccess)
        return result;
    if (callbacks.addResponseHeadersCallback)
        return callbacks.addResponseHeadersCallback(&keys, &values, callbacks.addResponseHeadersContext);
    return eSuccess;
}

u32 CHTTPSession::QueueHeader(const HTTPHeaderList& keys, const HTTPHeaderList& values)
{
    vCString text;
    u32 result = AppendHeaderLines(keys, values, text);
    if (result == eSuccess)
        result = AsciiBytes(text, sendBlock);
    if (result != eSuccess)
        sendBlock.SetSize(0, false);
    return result;
}

// Errors carry no body; the connection closes after the header.
u32 CHTTPSession::SendErrorResponse(u32 status)
{
    HTTPHeaderList keys, values;
    u32 result = AddPair(keys, values, StatusLine(status), vCString());
    if (result == eSuccess)
        result = AddPair(keys, values, "Server:", "Vorlik HTTP");
    if (result == eSuccess && status == 416) {
        vCString range("bytes */");
        range += Decimal(sourceLength);
        result = AddPair(keys, values, "Content-Range:", range);
    }
    if (result == eSuccess && status == 405)
        result = AddPair(keys, values, "Allow:", "GET");
    if (result == eSuccess)
        result = AddPair(keys, values, "Content-length:", "0");
    if (result == eSuccess)
        result = AddPair(keys, values, "Connection:", "close");
    if (result == eSuccess)
        result = QueueHeader(keys, values);
    if (result != eSuccess) {
        Disconnect();
        return result;
    }
    responseStatus = status;
    m_bodyLeft = 0;
    bodyPhase = 1;
    return eSuccess;
}

u32 CHTTPSession::PumpBody()
{
    if (!bodyPhase || sendBlock.count != 0 || finished)
        return eSuccess;
    if (m_bodyLeft == 0) {
        // Everything went out: the sending side shuts down.
        Disconnect();
        return eSuccess;
    }
    u32 count = m_bodyLeft < kPieceBytes ? u32(m_bodyLeft) : kPieceBytes;
    vCStream* source = bodyStream ? bodyStream : &bodyMemFile;
    i32 got = 0;
    u32 result = sendBlock.SetSize(i32(count), false) ? u32(source->Read(sendBlock.data, i32(count), &got)) : u32(eOutOfMemory);
    if (result == eSuccess && got != i32(count))
        result = eFileIOError;
    if (result != eSuccess) {
        // A piece that could not be read is not made up: the client sees a
        // body cut short, never wrong bytes.
        sendBlock.SetSize(0, false);
        ChangeState(eSocketAborted);
        Disconnect();
        return result;
    }
    m_bodyLeft -= count;
    transferred += count;
    return ReportProgress();
}

void CHTTPSession::DrainBeforeClose()
{
    // Unread bytes at close make the kernel reset the connection, which can
    // cost the client the end of an answer it was still reading.
    int fd = Descriptor();
    if (fd < 0)
        return;
    char sink[4096];
    for (u32 i = 0; i < 256; ++i) {
        if (recv(fd, sink, sizeof sink, MSG_DONTWAIT) <= 0)
            break;
    }
}
