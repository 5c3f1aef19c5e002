// The HTTP session: its socket handlers, reading the connection a few
// pieces a poll for either side, the state both sides share, the queued
// bytes to send and the timeouts. The client's request is built in
// CHTTPSessionRequest.cpp and its answer taken in CHTTPSessionDownload.cpp;
// the file server's side is CHTTPSessionServer.cpp.
#include "Vorlik/Network/HTTP/CHTTPSession.h"

#include <algorithm>

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Network/HTTP/CHTTPDownloadFile.h"
#include "Vorlik/Network/HTTP/HTTPSessionHelpers.h"

namespace {

constexpr u32 kPiecesPerPoll = 16;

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

