#pragma once

#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Network/Pipe/CPipeFrameReader.h"
#include "Vorlik/Network/Sockets/CTCPSocket.h"

class vCMemFile;
class vCPipeHost;
class CTCPAppSocket;

using PipeSocketCallback = u32 (*)(CTCPAppSocket* socket, void* context);
using PipeSocketNotice = u32 (*)(CTCPAppSocket* socket);
using PipeRawDataCallback = void (*)(CTCPAppSocket* socket, CMemBlockT<char>* piece, u32 bytes);

constexpr u16 kDefaultPipePort = 52990;

// One end of the pipe between instances: numbered messages, each a 20-byte
// header and a payload, sent from a queue in pieces and put together again on
// arrival. Bounded on both sides: payloads up to maxPayload, at most
// maxQueued bytes waiting to be sent, at most kPollBytes moved each way per
// poll.
class CTCPAppSocket : public CTCPSocket {
public:
    CTCPAppSocket();
    ~CTCPAppSocket() override;

    u32 Open(u16 port);
    u32 ConnectToAddress(u32 address, u16 port);
    // "host", "host:" or "host:port"; without a port, kDefaultPipePort. A bad
    // port text answers 6.
    u32 ConnectToHost(const vCString& text);
    // Frames a message and queues it; payload may be null. 6 for a payload
    // above maxPayload, 5 when the queue would pass maxQueued, 24 when the
    // frame cannot be made.
    u32 SendMessage(u32 code, vCMemFile* payload);
    void ChangeState(eSocketState newState);

    u32 ProcessEvents() override;
    void SetState(eSocketState newState) override { ChangeState(newState); }
    CTCPSocket* CreateInstance() override;

    void InstallPipeHandlers();
    // Bytes queued but not yet handed to the kernel.
    u64 QueuedBytes() const { return m_queuedBytes + u64(m_pieceSize - m_sendOffset); }

    i32 id { -1 };
    // Small frames packed into one piece.
    CMemBlockT<char> sendBlock;
    u32 closed { 0 };
    u32 accepted { 0 };
    u16 port { 0 };
    vCArray<vCMemFile*> sendQueue;
    vCString peerText;
    u32 currentSize { 0 };
    u32 sending { 0 };
    vCMemFile* current { nullptr };
    CPipeFrameReader reader;
    PipeSocketCallback failedCallback { nullptr };
    void* failedContext { nullptr };
    PipeSocketCallback brokenCallback { nullptr };
    void* brokenContext { nullptr };
    PipeSocketNotice connectingCallback { nullptr };
    PipeSocketNotice stateCallback { nullptr };
    PipeRawDataCallback rawDataCallback { nullptr };
    vCPipeHost* host { nullptr };

    u64 maxQueued { 64ull << 20 };
    static constexpr u32 kPieceBytes = 64000;
    static constexpr u64 kPollBytes = 1u << 20;

protected:
    bool WantsToSend() const override;

private:
    static u32 IgnoreEvent(i32 result, CTCPSocket* socket, void* context);
    static u32 OnAcceptComplete(i32 result, CTCPSocket* socket, void* context);
    static u32 OnConnectComplete(i32 result, CTCPSocket* socket, void* context);
    static u32 AcceptHandler(i32 result, CTCPSocket* socket, void* context);
    static u32 OnData(i32 result, CTCPSocket* socket, void* context);
    static u32 OnDisconnect(i32 result, CTCPSocket* socket, void* context);
    static u32 OnNoAddress(u32 value, void* context);
    static u32 DeliverMessage(u32 code, vCMemFile* payload, void* context);

    u32 ReceivePieces();
    u32 ReceiveInPlace(u64* taken, bool* done);
    u32 StartNextMessage();
    u32 LoadNextPiece();
    bool TakeNextMessage();
    u32 PackPiece();
    u32 SendPieces();
    u32 Fail(PipeSocketCallback callback, void* context, u32 error);
    void TakeCallbacksFrom(const CTCPAppSocket& listener);

    // The piece being sent: a range of the current message, or sendBlock
    // when small frames were packed into it; and how much the kernel took.
    const char* m_piece { nullptr };
    u32 m_pieceSize { 0 };
    u32 m_sendOffset { 0 };
    CMemBlockT<char> m_receiveBlock;
    u64 m_queuedBytes { 0 };
};
