// The client's download: the response header taken and judged, the body
// written to a file, a stream or memory as it comes, progress reported, and
// the exchange ended as complete, failed or aborted.
#include "Vorlik/Network/HTTP/CHTTPSession.h"

#include <algorithm>

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Network/HTTP/CHTTPDownloadFile.h"
#include "Vorlik/Network/HTTP/HTTPSessionHelpers.h"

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

