// The file server's side: an accepted connection's request read, its path
// decoded and looked up in the served folder, and the response header and
// the file's bytes (or an error page) sent.
#include "Vorlik/Network/HTTP/CHTTPSession.h"

#include <algorithm>
#include <sys/socket.h>

#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Network/HTTP/HTTPSessionHelpers.h"
#include "Vorlik/Network/Sockets/AddressText.h"

namespace {

// A status not listed here is sent as 404. The line is used as a key with an empty value, like the
// version in a request.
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

// The new session is deleted here whenever StartAccepted returns anything but success, which
// includes a refusal by the new-connection or started callback.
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
    // Asked before the session is set up. Callbacks and timeouts are copied from the listener
    // afterwards, so values set on the session for them in this callback are overwritten.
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
    // With isClient zero this sends nothing: it starts the request clock and calls the started
    // callback.
    return session->GetFromAddress(0, 0, 0, vCString(), vCString(), vCString(), 0);
}

// Zero means the session is not waiting for a request header. Error answers set bodyPhase too, so
// they also end the wait.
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
    // A header may come in several pieces; the reader keeps its stage between calls, and nothing
    // is answered while it is still in the header stage.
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

// A '%' without two hex digits after it stays as it is, so "100%" is unchanged, while "%41" gives
// 4 * 16 + 1 = 65, the letter 'A'.
u32 CHTTPSession::DecodePercentEscapes(vCString& text)
{
    // One pass: an escape that decoding makes ("%2541" gives "%41") stays.
    vCString decoded;
    for (i32 i = 0; i < text.length; ++i) {
        u16 c = text.chars[i];
        // The tests against 0x80 must come before the casts: cut down to a char, U+0141 would
        // become 0x41 and pass for the hex digit 'A'.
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

// An empty name counts as text; a name with no dot, or ending in one, does not. Case is ignored,
// so "Index.Htm" is text. The last dot of the whole path decides, so "a.b/file" has the extension
// "B/FILE" and is not text.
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

// Picks the source of the body, settles the range, queues the header and sets the counters from
// which PumpBody sends the body. A stream from the resource callback is used if there is one,
// otherwise bodyMemFile as the provider fills it.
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
    // Tested before the answer, so a callback that reports the request as handled gets no error
    // response, whatever it returned.
    if (handled) {
        delete stream;
        return Disconnect();
    }
    // Without a resource callback the answer is eResNotFound and ends here too. The callback may
    // have set a stream and still failed, so it is deleted.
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
        // From here the session holds the stream, so the later error returns do not delete it.
        bodyStream = stream;
        length = u64(streamLength);
    } else {
        // The provider's flag has the opposite sense of isText, so it is turned round before the
        // call and back after it.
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
    // Set before the range is resolved, because the 416 answer reports this length.
    sourceLength = length;
    u64 first = 0, last = 0;
    u32 status = ResolveRange(m_request, length, first, last);
    if (status == 416)
        return SendErrorResponse(416);
    // Both ends are inclusive: first 100 and last 199 make 100 bytes. An empty source is set apart
    // because 0 - 0 + 1 would promise one byte.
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
    // Set last, since PumpBody does nothing without it and needs the position and m_bodyLeft
    // ready. The queued header still holds PumpBody back until sendBlock is empty.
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
    // For bytes 200 to 299 of 1000 this gives "Content-Range: bytes 200-299/1000", next to a
    // Content-length of 100.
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
    // Called last, so the callback sees the complete lists and can change them before the header
    // is queued.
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
    // An emptied block keeps part of a header from being left to send.
    if (result != eSuccess)
        sendBlock.SetSize(0, false);
    return result;
}

// Errors carry no body; the connection closes after the header.
u32 CHTTPSession::SendErrorResponse(u32 status)
{
    // The lists are built here and not by BuildResponseHeader, so addResponseHeadersCallback is
    // not called for errors.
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
    // With no header queued there is nothing to answer with, so the connection is ended instead.
    if (result != eSuccess) {
        Disconnect();
        return result;
    }
    responseStatus = status;
    // Nothing left with bodyPhase set makes PumpBody disconnect as soon as the header has gone
    // out.
    m_bodyLeft = 0;
    bodyPhase = 1;
    return eSuccess;
}

// Loads at most one piece per call, and only when sendBlock is empty, so the header and the pieces
// go out in order and a large file is never held whole in sendBlock.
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
    // A short read counts as a failure, because the Content-length already sent promised these
    // bytes.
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
    // Both move by the same count, so m_bodyLeft and transferred keep adding up to total, from
    // which ReportProgress works out its per mille.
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
    // At most 256 * 4096 = 1048576 bytes are read, so a peer that keeps sending cannot hold up the
    // close. MSG_DONTWAIT makes recv return at once when nothing is waiting, which ends the loop,
    // as does the peer's own close.
    for (u32 i = 0; i < 256; ++i) {
        if (recv(fd, sink, sizeof sink, MSG_DONTWAIT) <= 0)
            break;
    }
}
