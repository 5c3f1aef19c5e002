/*
 * Carries framed messages over a TCP socket. SendMessage queues whole frames; each ProcessEvents
 * poll copies queued bytes into sendBlock, lets the base class process its events, then sends.
 * Arriving bytes reach ReceivePieces through the handler table, and the reader passes messages to
 * the host through DeliverMessage. m_queuedBytes counts bytes not yet copied into sendBlock, and
 * once closed is set a poll neither receives nor sends.
 */
#include "Vorlik/Network/CTCPAppSocket.h"

#include <cstring>

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Network/AddressText.h"
#include "Vorlik/Network/vCPipeHost.h"

namespace {

// Room for one piece and a little more, as the pipe has always read.
constexpr i32 kReceiveBlockBytes = 64002;

void StoreLittle32(u8* p, u32 value)
{
    // Shifting fixes the order whatever the host's own byte order: 0x01020304 is stored as 04 03
    // 02 01.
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
    // The socket owns its queued frames and the partly copied one in current; those not yet sent
    // are dropped here.
    for (vCMemFile* message : sendQueue)
        delete message;
    sendQueue.RemoveAll();
    delete current;
    current = nullptr;
}

// Each handler gets the installing socket as its context. OnAcceptComplete depends on this: its
// context is the listener, while its socket argument is the new connection.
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
    // The callback's answer becomes the result of the whole call; it runs last so that it finds
    // peerText and port already set.
    return connectingCallback ? connectingCallback(this) : u32(eSuccess);
}

u32 CTCPAppSocket::ConnectToHost(const vCString& text)
{
    vCString hostPart;
    u16 target = 0;
    u32 result = SplitHostPort(text, hostPart, target);
    if (result != eSuccess)
        return result;
    // Text that yields port 0 falls back to the default pipe port.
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
        // A length beyond the block is cut to the block, so the copy below cannot read past it:
        // length 500 over a block of 300 sends 300 bytes. Without a payload the frame is a header
        // alone.
        size = payload->length < payload->block->count ? payload->length : payload->block->count;
        if (size < 0)
            size = 0;
    }
    if (u64(size) > reader.maxPayload)
        return eBadParameter;
    // Summed in 64 bits and checked before anything is allocated, so a refused message leaves the
    // queue as it was.
    u64 frameBytes = kPipeHeaderSize + u64(size);
    if (QueuedBytes() + frameBytes > maxQueued)
        return eOutOfMemory;
    vCMemFile* frame = new vCMemFile;
    if (!frame || !frame->block || !frame->block->data) {
        delete frame;
        return eCreateFailed;
    }
    u8 header[kPipeHeaderSize];
    StoreLittle32(header, kPipeMarker1);
    StoreLittle32(header + 4, code);
    StoreLittle32(header + 8, kPipeMarker2);
    // The size word counts the payload only, not the header.
    StoreLittle32(header + 12, u32(size));
    StoreLittle32(header + 16, kPipeMarker3);
    // Queuing comes last in the chain, so a partly written frame never enters sendQueue and the
    // frame is still ours to delete on failure.
    if (frame->Write(header, i32(kPipeHeaderSize)) != eSuccess
        || (size > 0 && frame->Write(payload->block->data, i32(size)) != eSuccess)
        || sendQueue.Add(frame) != eSuccess) {
        delete frame;
        return eCreateFailed;
    }
    // LoadNextPiece copies from the frame's position; left at the end after writing, the frame
    // would be taken as already sent.
    frame->SeekToStart();
    m_queuedBytes += frameBytes;
    // Inside a poll the owner arms every watch when it is done; changing a
    // watch costs GLib a wake-up of its loop.
    if (!host || !host->IsPolling())
        ArmWatch();
    return eSuccess;
}

void CTCPAppSocket::ChangeState(eSocketState newState)
{
    // The new state is set first so the callback can read it; a non-zero answer is reported but
    // does not undo the change.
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
    // Both are checked because bytes leave m_queuedBytes when they are copied into sendBlock,
    // before they are sent.
    return sendBlock.count > 0 || m_queuedBytes > 0;
}

u32 CTCPAppSocket::LoadNextPiece()
{
    // Returns while sendBlock still holds bytes, so an unsent piece is never overwritten.
    if (sendBlock.count > 0 || m_queuedBytes == 0)
        return eSuccess;
    if (!sendBlock.SetSize(i32(kPieceBytes), false))
        return eOutOfMemory;
    // Small frames share a piece, so a run of them costs one send.
    u32 filled = 0;
    while (filled < kPieceBytes) {
        // A used-up frame is deleted only when the next one is wanted; taking a frame off the
        // queue moves its ownership to current.
        if (!current || current->position >= current->length) {
            delete current;
            current = nullptr;
            if (sendQueue.count == 0)
                break;
            current = sendQueue[0];
            sendQueue.RemoveAt(0, 1);
            currentSize = u32(current->length);
        }
        u64 remaining = u64(current->length - current->position);
        // A frame may span pieces: with 250 bytes remaining and room for 100, 100 are copied and
        // the other 150 wait in current.
        u32 take = remaining < kPieceBytes - filled ? u32(remaining) : kPieceBytes - filled;
        memcpy(sendBlock.data + filled, current->block->data + current->position, take);
        current->position += take;
        filled += take;
        m_queuedBytes -= take;
    }
    // The count is cut to the bytes filled because SendPieces takes it as the size to send.
    sendBlock.SetSize(i32(filled), false);
    sending = filled > 0 ? 1 : 0;
    return eSuccess;
}

u32 CTCPAppSocket::StartNextMessage()
{
    return LoadNextPiece();
}

u32 CTCPAppSocket::SendPieces()
{
    // Messages queued by this poll's own handlers (an answer to what just
    // arrived) leave now rather than a poll later.
    u32 loaded = LoadNextPiece();
    if (loaded != eSuccess)
        return loaded;
    u64 moved = 0;
    // The limit keeps a long queue from holding up the poll; it is tested before each send, so the
    // last piece may pass it.
    while (canSend && !closed && sendBlock.count > 0 && moved < kPollBytes) {
        u32 size = u32(sendBlock.count);
        u32 result = Send(size, sendBlock);
        // Not treated as a broken connection: the poll ends quietly, and what sendBlock still
        // holds waits for a later one.
        if (result == eNetWarning)
            return eSuccess;
        if (result != eSuccess) {
            if (brokenCallback) {
                u32 answer = brokenCallback(this, brokenContext);
                // A non-zero answer is returned before this object is touched again; closed is set
                // here only when the answer is 0 or there is no callback.
                if (answer != 0)
                    return answer;
            }
            closed = 1;
            return eSuccess;
        }
        moved += size;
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
    // A handler run by the base class may have closed the socket, so this is checked again before
    // sending.
    if (result != eSuccess || closed)
        return result;
    return SendPieces();
}

u32 CTCPAppSocket::Fail(PipeSocketCallback callback, void* context, u32 error)
{
    // Set before the callback runs so that it sees a closed socket; its answer replaces the error,
    // so an answer of 0 turns the failure into success.
    closed = 1;
    return callback ? callback(this, context) : error;
}

u32 CTCPAppSocket::ReceivePieces()
{
    if (m_receiveBlock.count == 0 && !m_receiveBlock.SetSize(kReceiveBlockBytes, true))
        return eOutOfMemory;
    u64 taken = 0;
    while (!closed && taken < kPollBytes) {
        // Reset on every pass because Receive is given size to change, and the lines below use it
        // as the count received.
        u32 size = kPieceBytes;
        u32 result = Receive(size, m_receiveBlock);
        if (result != eSuccess)
            return result;
        if (rawDataCallback)
            rawDataCallback(this, &m_receiveBlock, size);
        taken += size;
        // An aborted socket is still drained and counted towards the poll limit, but its bytes no
        // longer reach the reader.
        if (state == eSocketAborted)
            continue;
        result = reader.Feed(reinterpret_cast<const u8*>(m_receiveBlock.data), size, &CTCPAppSocket::DeliverMessage, this);
        // When a message's handler closed the socket, the reader's early stop is expected and is
        // not reported as a failure.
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
    // Without a host the message is dropped and reading goes on.
    if (!self->host)
        return eSuccess;
    CPipeConnectionInfo from { u32(self->id), self->remoteAddress };
    return self->host->OnPipeMessage(&from, code, payload);
}

void CTCPAppSocket::TakeCallbacksFrom(const CTCPAppSocket& listener)
{
    // The callback contexts and the host are copied as pointers, so the listener and its
    // connections share them.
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
    // Installed again so that the new socket's handlers carry itself as context, not the listener.
    incoming->InstallPipeHandlers();
    incoming->TakeCallbacksFrom(*listener);
    incoming->accepted = 1;
    // With no host to take the connection it is deleted here; otherwise it is handed over and not
    // touched afterwards.
    if (!incoming->host) {
        delete incoming;
        return eSuccess;
    }
    return incoming->host->AcceptPipeSocket(incoming);
}

u32 CTCPAppSocket::OnConnectComplete(i32, CTCPSocket* socket, void*)
{
    CTCPAppSocket* self = PipeOf(socket);
    // Only a failed connect needs work here: it closes the socket and tells the owner through
    // failedCallback.
    if (self->state != eSocketFailed)
        return eSuccess;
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
    // Read before ChangeState, whose callback runs the owner's code. Bytes of an unfinished frame
    // mean that the peer stopped in the middle of a message.
    bool cutShort = self->reader.HasPartialFrame();
    // A reset stays a failure; a clean end says whether a message was lost.
    if (self->state != eSocketFailed)
        self->ChangeState(cutShort ? eSocketAborted : eSocketClosed);
    if (cutShort && self->brokenCallback)
        return self->brokenCallback(self, self->brokenContext);
    return eSuccess;
}
