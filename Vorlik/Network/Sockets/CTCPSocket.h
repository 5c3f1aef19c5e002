#pragma once

#include <netinet/in.h>

#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCCmdTarget.h"
#include "Vorlik/Network/Sockets/CSocketWatch.h"

class vCString;

enum eSocketState : u32 {
    eSocketIdle = 0,
    eSocketConnecting = 1,
    eSocketFailed = 2,
    eSocketConnected = 3,
    eSocketClosed = 4,
    eSocketAborted = 5,
    eSocketListening = 6,
};

// The events the poll records, with the codes the handler table knows them by.
enum eSocketEvent : u32 {
    eEventListen = 1,
    eEventConnect = 2,
    eEventData = 4,
    eEventDisconnect = 16,
    eEventOrderlyRelease = 128,
    eEventPassConnection = 0x1000,
    eEventBindComplete = 0x20000001,
    eEventAcceptComplete = 0x20000003,
};

class CTCPSocket;

// A handler of the socket's event table. `result` is the socket's lastResult
// (0 for slot 3's first word, which the table leaves out); `socket` is the
// socket the event concerns (slot 2: the connection just accepted); `context`
// is the slot's context word. Answers are ignored by the dispatch.
using SocketEventHandler = u32 (*)(i32 result, CTCPSocket* socket, void* context);
// A notification callback: the byte count (0 for the connect notices) and the
// callback's context word. A non-zero answer becomes the caller's result.
using SocketCallback = u32 (*)(u32 value, void* context);

enum eSocketHandlerSlot : u32 {
    eHandlerZero = 0,
    eHandlerBindComplete = 1,
    eHandlerAcceptComplete = 2,
    eHandlerConnect = 3,
    eHandlerAccept = 4,
    eHandlerData = 5,
    eHandlerUnused = 6,
    eHandlerDisconnect = 7,
    kSocketHandlerCount = 8,
};

enum eSocketCallbackSlot : u32 {
    eCallbackConnectStarted = 0,
    eCallbackNoAddress = 1,
    eCallbackSent = 2,
    eCallbackReceived = 3,
    kSocketCallbackCount = 4,
};

struct SocketEventHandlers {
    SocketEventHandler handler[kSocketHandlerCount] {};
    void* context[kSocketHandlerCount] {};
};

// An asynchronous IPv4 TCP endpoint over a non-blocking kernel socket. Nothing
// happens behind the owner's back: the owner calls ProcessEvents (from the
// heartbeat, or when the socket's GLib watch wakes it), which first polls the
// descriptor without waiting and records what it finds as events, then turns
// the recorded events into handler calls in a fixed order. Sends never block.
class CTCPSocket : public vCCmdTarget {
public:
    CTCPSocket();
    ~CTCPSocket() override;

    // Nothing to start or stop for kernel sockets; kept for the callers that
    // bracket their network use.
    static u32 InitNetworking();
    static u32 CloseNetworking();

    // Makes the kernel socket; 28 when it cannot be made.
    u32 Open(u16 defaultPort);
    // Binds to address:port. Address 0 is 127.0.0.1 (listeners never face the
    // outside); an address outside 127.0.0.0/8 answers 6. Port 0 is
    // defaultPort, and with defaultPort 0 the kernel picks one (boundAddress
    // tells). 28 when the kernel refuses, with lastResult = -errno.
    u32 Bind(u16 port, u32 address);
    // State 6; each poll then accepts up to kAcceptsPerPoll callers from
    // 127.0.0.0/8 into new sockets of CreateInstance and hands each to
    // handler 2 (new socket, slot 2's context), which owns it from then on.
    u32 Listen();
    // Accepts what is waiting on a listener now (the poll does it too).
    u32 Accept();
    // Starts a connect to address:port (port 0: defaultPort; remotePort
    // keeps the argument) and answers 0. The outcome comes as a connect
    // event: a refusal, at once or later, or no answer within
    // connectTimeoutMs, is state 2 before handler 3 runs.
    u32 ConnectTo(u32 address, u16 port);
    // The look-up's answer: address 0 is state 2 and the no-address
    // callback; otherwise ConnectTo(address, remotePort) and the
    // connect-started callback.
    virtual u32 Connect(const vCString& hostText, u32 address);
    // Looks the host up without waiting (CResolver) and connects when the
    // answer comes; connectTimeoutMs counts from here.
    u32 ResolveAndConnect(const vCString& host, u16 port);
    // Hands the kernel what it takes of the first `size` bytes of `data`
    // without waiting. All taken: `size` = bytes sent, the block is emptied,
    // 0 (or the sent callback's answer). Some or none taken: the rest stays
    // at the front of the block and the answer is 27, "try again at the next
    // poll". A kernel error, or no progress for sendStallMs: 1 with canSend
    // cleared and the block as it was.
    u32 Send(u32& size, CMemBlockT<char>& data);
    // The same for bytes the caller keeps: `size` becomes the number taken
    // (also with 27, when it may be fewer), and nothing is moved or freed.
    u32 SendBytes(const char* bytes, u32& size);
    // Hands the kernel what it takes now of two ranges the caller keeps, one
    // after the other in a single call (a header and its payload need no
    // joining copy), and answers the bytes taken. Only a try: a kernel error
    // or a full buffer answers 0 and changes nothing, left for the next
    // SendBytes to find; the sent callback is not called.
    u32 TrySendPair(const char* first, u32 firstSize, const char* second, u32 secondSize);
    // Reads at most `size` bytes into the buffer. 28 with `size` 0 when
    // nothing is waiting; the peer's end of data and a reset are recorded as
    // events for handler 7.
    u32 Receive(u32& size, CMemBlockT<char>& buffer);
    // The same into memory the caller keeps.
    u32 ReceiveBytes(char* buffer, u32& size);
    // Ends the connection (a listener gives its port up at once) and raises
    // the disconnect flag for handler 7; a look-up in flight is cancelled.
    u32 Disconnect();
    // Drops the connection at once with a reset: the kernel neither keeps
    // unsent bytes for a peer that does not read nor waits for it. No
    // handler runs afterwards.
    void Abandon();
    // Since when (g_get_monotonic_time, in ms) sends have found no room at
    // all; 0 while they make progress or nothing waits to go.
    i64 SendStalledSince() const { return m_stallSince; }
    // Polls the descriptor without waiting, records what it finds, then
    // dispatches: pending state, handlers 0, 3, 1, accepts, handler 2,
    // handler 5 (data or more data), then any state the reads recorded and
    // handler 7. A call from inside its own dispatch does nothing.
    virtual u32 ProcessEvents();
    virtual void SetState(eSocketState newState);
    // A new, unopened socket of the object's own class; null without memory.
    virtual CTCPSocket* CreateInstance();

    // The poll's notifier: records one event as the handler table expects it.
    // Event codes it does not know change nothing.
    void RecordEvent(u32 event, i32 result);

    void SetHandler(u32 slot, SocketEventHandler handler, void* context);
    void SetCallback(u32 slot, SocketCallback callback, void* context);

    // Who the socket's GLib watch wakes; the owner's poll arms the watch with
    // ArmWatch after each pass.
    void SetWatch(CSocketWatch::WakeFunc wake, void* context);
    void ArmWatch();

    // The kernel descriptor, -1 when there is none.
    int Descriptor() const { return m_fd; }

    u32 remoteAddress { 0 };
    u16 remotePort { 0 };
    u32 canSend { 0 };
    u32 connected { 0 };
    u32 dataAvailable { 0 };
    eSocketState state { eSocketIdle };
    u32 handlerZeroFlag { 0 };
    u32 connectFlag { 0 };
    u32 bindCompleteFlag { 0 };
    u32 listenFlag { 0 };
    u32 acceptCompleteFlag { 0 };
    u32 dataFlag { 0 };
    u32 disconnectFlag { 0 };
    i32 lastResult { 0 };
    u16 defaultPort { 0 };
    u32 pendingStateChange { 0 };
    eSocketState pendingState { eSocketIdle };
    u32 bytesSent { 0 };
    u32 bytesReceived { 0 };
    u32 moreData { 0 };
    SocketEventHandlers handlers;
    SocketCallback callbacks[kSocketCallbackCount] {};
    void* callbackContexts[kSocketCallbackCount] {};
    sockaddr_in bindRequestAddress {};
    sockaddr_in boundAddress {};
    sockaddr_in incomingAddress {};

    // A connect (look-up included) that has not finished after this long
    // fails as a refused one would; a send that makes no progress for this
    // long fails.
    u32 connectTimeoutMs { 15000 };
    u32 sendStallMs { 30000 };
    // Connections a poll accepts at most, and those the kernel holds for
    // the next polls meanwhile.
    static constexpr i32 kAcceptsPerPoll = 16;
    static constexpr i32 kListenBacklog = 128;

protected:
    // What the descriptor is doing, apart from the state the owner sees
    // (which subclasses may set as they like). SendOnly: the peer has ended
    // its sending side and ours is still open.
    enum ePhase : u32 {
        ePhaseNone,
        ePhaseResolving,
        ePhaseConnecting,
        ePhaseOpen,
        ePhaseListening,
        ePhaseEnded,
        ePhaseSendOnly,
    };

    // Whether bytes wait to be sent, so the watch also wakes on room to write.
    virtual bool WantsToSend() const { return false; }
    // Asked when the peer ends its sending side in order: true keeps ours
    // open (SendOnly, no event recorded) for what is still owed to it;
    // false takes the end as the connection's (handler 7).
    virtual bool KeepsSendingAfterPeerEnd() const { return false; }
    // Takes over an accepted connection's descriptor; boundAddress becomes
    // the local address it arrived on.
    void Adopt(int fd, const sockaddr_in& peer);
    ePhase Phase() const { return m_phase; }

private:
    static u32 ConnectAfterResolve(const vCString& hostText, u32 address, void* user, CTCPSocket* socket);
    void CallHandler(u32 slot, i32 result, CTCPSocket* socket);
    void PollDescriptor();
    void CheckConnectDeadline();
    void AcceptPending();
    bool AcceptOne();
    void ApplyPendingState();
    void CloseDescriptor();
    u32 SendFailed(i32 result);
    bool CanSendNow() const { return m_fd >= 0 && (m_phase == ePhaseOpen || m_phase == ePhaseSendOnly); }

    int m_fd { -1 };
    ePhase m_phase { ePhaseNone };
    i64 m_connectDeadline { 0 };
    i64 m_stallSince { 0 };
    u32 m_dispatching { 0 };
    CSocketWatch m_watch;
    CSocketWatch::WakeFunc m_wake { nullptr };
    void* m_wakeContext { nullptr };
};
