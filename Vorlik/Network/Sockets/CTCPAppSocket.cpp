#include "Vorlik/Network/Sockets/CTCPAppSocket.h"

#include <cstdint>
#include <cstring>

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Network/Sockets/AddressText.h"
#include "Vorlik/Network/Pipe/vCPipeHost.h"

namespace {

// Room for one piece and a little more, as the pipe has always read.
constexpr i32 kReceiveBlockBytes = 64002;

void StoreLittle32(u8* p, u32 value)
{
    p[0] = u8(value);
    p[1] = u8(value >> 8);
    p[2] = u8(value >> 16);
    p[3] = u8(value >> 24);
}

CTCPAppSocket* PipeOf(CTCPSocket* socket)
{
    // Every handler of the table below is installed on pipe sockets only.
    return static_cast<CTCPAppSocket*>(socket);
}

}

CTCPAppSocket::CTCPAppSocket() = default;

CTCPAppSocket::~CTCPAppSocket()
{
    for (vCMemFile* message : sendQueue)
        delete message;
    sendQueue.RemoveAll();
    delete current;
    current = nullptr;
}

void CTCPAppSocket::InstallPipeHandlers()
{
    SetHandler(eHandlerZero, &CTCPAppSocket::IgnoreEvent, this);
    SetHandler(eHandlerBindComplete, &CTCPAppSocket::IgnoreEvent, this);
    SetHandler(eHandlerAcceptComplete, &CTCPAppSocket::OnAcceptComplete, this);
    SetHandler(eHandlerConnect, &CTCPAppSocket::OnConnectComplete, this);
    SetHandler(eHandlerAccept, &CTCPAppSocket::AcceptHandler, this);
    SetHandler(eHandlerData, &CTCPAppSocket::OnData, this);
    SetHandler(eHandlerUnused, &CTCPAppSocket::IgnoreEvent, this);
    SetHandler(eHandlerDisconnect, &CTCPAppSocket::OnDisconnect, this);
    // A name without an address fails the connection as a refused connect
    // would; otherwise it would wait in its owner's list for ever.
    SetCallback(eCallbackNoAddress, &CTCPAppSocket::OnNoAddress, this);
}

u32 CTCPAppSocket::Open(u16 port_)
{
    InstallPipeHandlers();
    return CTCPSocket::Open(port_);
}

u32 CTCPAppSocket::ConnectToAddress(u32 address, u16 port_)
{
    FormatDottedQuad(peerText, address);
    InstallPipeHandlers();
    u32 result = CTCPSocket::Open(port_);
    if (result != eSuccess)
        return result;
    ConnectTo(address, port_);
    port = port_;
    return connectingCallback ? connectingCallback(this) : u32(eSuccess);
}

u32 CTCPAppSocket::ConnectToHost(const vCString& text)
{
    vCString hostPart;
    u16 target = 0;
    u32 result = SplitHostPort(text, hostPart, target);
    if (result != eSuccess)
        return result;
    if (target == 0)
        target = kDefaultPipePort;
    peerText = hostPart;
    InstallPipeHandlers();
    result = CTCPSocket::Open(target);
    if (result != eSuccess)
        return result;
    result = ResolveAndConnect(hostPart, target);
    if (result != eSuccess)
        return result;
    port = target;
    return connectingCallback ? connectingCallback(this) : u32(eSuccess);
}

u32 CTCPAppSocket::SendMessage(u32 code, vCMemFile* payload)
{
    i64 size = 0;
    if (payload && payload->block && payload->block->data) {
        size = payload->length < payload->block->count ? payload->length : payload->block->count;
        if (size < 0)
            size = 0;
    }
    u64 frameBytes = kPipeHeaderSize + u64(size);
    if (u64(size) > reader.maxPayload || frameBytes + 1 > u64(INT32_MAX))
        return eBadParameter;
    if (QueuedBytes() + frameBytes > maxQueued)
        return eOutOfMemory;
    u8 header[kPipeHeaderSize];
    StoreLittle32(header, kPipeMarker1);
    StoreLittle32(header + 4, code);
    StoreLittle32(header + 8, kPipeMarker2);
    StoreLittle32(header + 12, u32(size));
    StoreLittle32(header + 16, kPipeMarker3);
    const u8* data = size > 0 ? payload->block->data : nullptr;
    // Made ready first, so no failure can come after part of the frame left.
    // The frame gets a block of its own size (and the terminating byte a
    // memory stream keeps), rather than a stream's usual spare 2 KiB.
    CMemBlock* block = new CMemBlock(i32(frameBytes + 1), false);
    vCMemFile* frame = block && block->data ? new vCMemFile(block) : nullptr;
    if (!frame || sendQueue.Add(frame) != eSuccess) {
        delete frame;
        delete block;
        return eCreateFailed;
    }
    frame->ownsBlock = 1;
    // With nothing waiting, a large frame leaves straight from the caller's
    // memory and only what the kernel does not take now is copied: its
    // payload is not copied into fresh pages first. Small frames wait to
    // share a piece, one send for a run of them. A watcher of sent bytes
    // sees them leave in order through the queue. At most a poll's
    // kPollBytes of payload (and its header) leave here.
    u64 sent = 0;
    if (frameBytes >= kPieceBytes && sendQueue.count == 1 && QueuedBytes() == 0 && canSend && !closed && state == eSocketConnected
        && !callbacks[eCallbackSent]) {
        u64 first = u64(size) < kPollBytes ? u64(size) : kPollBytes;
        sent = TrySendPair(reinterpret_cast<const char*>(header), kPipeHeaderSize, reinterpret_cast<const char*>(data), u32(first));
    }
    if (sent == frameBytes) {
        sendQueue.RemoveAt(sendQueue.count - 1, 1);
        delete frame;
        return eSuccess;
    }
    u64 rest = frameBytes - sent;
    u8* bytes = block->data;
    u64 headerSent = sent < kPipeHeaderSize ? sent : kPipeHeaderSize;
    memcpy(bytes, header + headerSent, size_t(kPipeHeaderSize - headerSent));
    u64 payloadSent = sent - headerSent;
    if (u64(size) > payloadSent)
        memcpy(bytes + (kPipeHeaderSize - headerSent), data + payloadSent, size_t(u64(size) - payloadSent));
    bytes[rest] = 0;
    frame->length = i64(rest);
    frame->position = 0;
    m_queuedBytes += rest;
    // Inside a poll the owner arms every watch when it is done; changing a
    // watch costs GLib a wake-up of its loop.
    if (!host || !host->IsPolling())
        ArmWatch();
    return eSuccess;
}

void CTCPAppSocket::ChangeState(eSocketState newState)
{
    CTCPSocket::SetState(newState);
    if (!stateCallback)
        return;
    u32 answer = stateCallback(this);
    if (answer != 0)
        ReportError(i32(answer), "Vorlik data pipe session failed state change callback - CTCPAppSocket::ChangeState");
}

CTCPSocket* CTCPAppSocket::CreateInstance()
{
    return new CTCPAppSocket;
}

bool CTCPAppSocket::WantsToSend() const
{
    return m_pieceSize > m_sendOffset || m_queuedBytes > 0;
}

bool CTCPAppSocket::TakeNextMessage()
{
    if (current && current->position < current->length)
        return true;
    delete current;
    current = nullptr;
    if (sendQueue.count == 0)
        return false;
    current = sendQueue[0];
    sendQueue.RemoveAt(0, 1);
    currentSize = u32(current->length);
    return true;
}

u32 CTCPAppSocket::PackPiece()
{
    if (sendBlock.count < i32(kPieceBytes) && !sendBlock.SetSize(i32(kPieceBytes), false))
        return eOutOfMemory;
    u32 filled = 0;
    while (filled < kPieceBytes && TakeNextMessage()) {
        u64 remaining = u64(current->length - current->position);
        u32 take = remaining < kPieceBytes - filled ? u32(remaining) : kPieceBytes - filled;
        memcpy(sendBlock.data + filled, current->block->data + current->position, take);
        current->position += take;
        filled += take;
    }
    m_piece = sendBlock.data;
    m_pieceSize = filled;
    return eSuccess;
}

u32 CTCPAppSocket::LoadNextPiece()
{
    if (m_pieceSize > m_sendOffset)
        return eSuccess;
    m_piece = nullptr;
    m_pieceSize = 0;
    m_sendOffset = 0;
    if (!TakeNextMessage()) {
        sending = 0;
        return eSuccess;
    }
    sending = 1;
    u64 remaining = u64(current->length - current->position);
    u32 result = eSuccess;
    if (remaining >= kPieceBytes || sendQueue.count == 0) {
        // A piece of one message is sent from the message itself.
        m_piece = reinterpret_cast<const char*>(current->block->data + current->position);
        m_pieceSize = remaining < kPieceBytes ? u32(remaining) : kPieceBytes;
        current->position += m_pieceSize;
    } else {
        // Small frames share a piece, so a run of them costs one send.
        result = PackPiece();
    }
    m_queuedBytes -= m_pieceSize;
    return result;
}

u32 CTCPAppSocket::StartNextMessage()
{
    return LoadNextPiece();
}

u32 CTCPAppSocket::SendPieces()
{
    // Messages queued by this poll's own handlers (an answer to what just
    // arrived) leave now rather than a poll later.
    u32 result = LoadNextPiece();
    if (result != eSuccess)
        return result;
    u64 moved = 0;
    while (canSend && !closed && m_pieceSize > m_sendOffset && moved < kPollBytes) {
        // What the kernel took stays behind an offset, so a kernel that
        // takes a little at a time costs no moving of the rest.
        u32 size = m_pieceSize - m_sendOffset;
        result = SendBytes(m_piece + m_sendOffset, size);
        m_sendOffset += size;
        moved += size;
        if (result == eNetWarning)
            return eSuccess;
        if (result != eSuccess) {
            if (brokenCallback) {
                u32 answer = brokenCallback(this, brokenContext);
                if (answer != 0)
                    return answer;
            }
            closed = 1;
            return eSuccess;
        }
        result = LoadNextPiece();
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

u32 CTCPAppSocket::ProcessEvents()
{
    if (closed)
        return eSuccess;
    u32 result = StartNextMessage();
    if (result != eSuccess)
        return result;
    result = CTCPSocket::ProcessEvents();
    if (result != eSuccess || closed)
        return result;
    return SendPieces();
}

u32 CTCPAppSocket::Fail(PipeSocketCallback callback, void* context, u32 error)
{
    closed = 1;
    return callback ? callback(this, context) : error;
}

u32 CTCPAppSocket::ReceiveInPlace(u64* taken, bool* done)
{
    // The middle of a large payload goes straight into its buffer, saving a
    // copy; a watcher of raw pieces gets every piece through the block.
    *done = false;
    u32 room = 0;
    u8* space = rawDataCallback || state == eSocketAborted ? nullptr
                                                           : reader.PayloadSpace(kPieceBytes, kPieceBytes, &room);
    if (!space)
        return eSuccess;
    *done = true;
    u32 size = room;
    u32 result = ReceiveBytes(reinterpret_cast<char*>(space), size);
    if (result != eSuccess)
        return result;
    *taken += size;
    result = reader.Commit(size, &CTCPAppSocket::DeliverMessage, this);
    if (result != eSuccess)
        return closed ? u32(eSuccess) : Fail(failedCallback, failedContext, result);
    return eSuccess;
}

u32 CTCPAppSocket::ReceivePieces()
{
    if (m_receiveBlock.count == 0 && !m_receiveBlock.SetSize(kReceiveBlockBytes, true))
        return eOutOfMemory;
    u64 taken = 0;
    while (!closed && taken < kPollBytes) {
        bool done = false;
        u32 result = ReceiveInPlace(&taken, &done);
        if (done) {
            if (result != eSuccess)
                return result;
            continue;
        }
        u32 size = kPieceBytes;
        result = Receive(size, m_receiveBlock);
        if (result != eSuccess)
            return result;
        if (rawDataCallback)
            rawDataCallback(this, &m_receiveBlock, size);
        taken += size;
        if (state == eSocketAborted)
            continue;
        result = reader.Feed(reinterpret_cast<const u8*>(m_receiveBlock.data), size, &CTCPAppSocket::DeliverMessage, this);
        if (result != eSuccess)
            return closed ? u32(eSuccess) : Fail(failedCallback, failedContext, result);
    }
    return eSuccess;
}

u32 CTCPAppSocket::DeliverMessage(u32 code, vCMemFile* payload, void* context)
{
    CTCPAppSocket* self = static_cast<CTCPAppSocket*>(context);
    // Closed by an earlier message of the same piece: the rest is not wanted.
    if (self->closed)
        return eCompleted;
    if (!self->host)
        return eSuccess;
    CPipeConnectionInfo from { u32(self->id), self->remoteAddress };
    return self->host->OnPipeMessage(&from, code, payload);
}

void CTCPAppSocket::TakeCallbacksFrom(const CTCPAppSocket& listener)
{
    failedCallback = listener.failedCallback;
    failedContext = listener.failedContext;
    brokenCallback = listener.brokenCallback;
    brokenContext = listener.brokenContext;
    connectingCallback = listener.connectingCallback;
    stateCallback = listener.stateCallback;
    host = listener.host;
    reader.maxPayload = listener.reader.maxPayload;
    maxQueued = listener.maxQueued;
    sendStallMs = listener.sendStallMs;
}

u32 CTCPAppSocket::IgnoreEvent(i32, CTCPSocket*, void*)
{
    return eSuccess;
}

u32 CTCPAppSocket::AcceptHandler(i32, CTCPSocket* socket, void*)
{
    return socket->Accept();
}

u32 CTCPAppSocket::OnAcceptComplete(i32, CTCPSocket* socket, void* context)
{
    CTCPAppSocket* incoming = PipeOf(socket);
    const CTCPAppSocket* listener = static_cast<const CTCPAppSocket*>(context);
    incoming->InstallPipeHandlers();
    incoming->TakeCallbacksFrom(*listener);
    incoming->accepted = 1;
    if (!incoming->host) {
        delete incoming;
        return eSuccess;
    }
    return incoming->host->AcceptPipeSocket(incoming);
}

u32 CTCPAppSocket::OnConnectComplete(i32, CTCPSocket* socket, void*)
{
    CTCPAppSocket* self = PipeOf(socket);
    if (self->state != eSocketFailed)
        return eSuccess;
    self->closed = 1;
    return self->failedCallback ? self->failedCallback(self, self->failedContext) : u32(eSuccess);
}

u32 CTCPAppSocket::OnNoAddress(u32, void* context)
{
    CTCPAppSocket* self = static_cast<CTCPAppSocket*>(context);
    self->closed = 1;
    return self->failedCallback ? self->failedCallback(self, self->failedContext) : u32(eSuccess);
}

u32 CTCPAppSocket::OnData(i32, CTCPSocket* socket, void*)
{
    return PipeOf(socket)->ReceivePieces();
}

u32 CTCPAppSocket::OnDisconnect(i32, CTCPSocket* socket, void*)
{
    CTCPAppSocket* self = PipeOf(socket);
    self->closed = 1;
    bool cutShort = self->reader.HasPartialFrame();
    // A reset stays a failure; a clean end says whether a message was lost.
    if (self->state != eSocketFailed)
        self->ChangeState(cutShort ? eSocketAborted : eSocketClosed);
    if (cutShort && self->brokenCallback)
        return self->brokenCallback(self, self->brokenContext);
    return eSuccess;
}
