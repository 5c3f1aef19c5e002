/*
 * Drives one non-blocking IPv4 TCP descriptor as a state machine that its owner polls.
 * ProcessEvents asks the kernel what is ready, RecordEvent turns the answer into flags, a phase
 * and a pending state, and the handlers then run from those flags in a fixed order. The phase
 * changes at once and decides what is polled and watched; a state noted by RecordEvent reaches the
 * owner only when ProcessEvents applies it. A client calls Open, then ResolveAndConnect or
 * ConnectTo; a listener calls Open, Bind and Listen, and keeps loopback peers only. Kernel errors
 * are kept in lastResult as negative errno values.
 */
#include "Vorlik/Network/Sockets/CTCPSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <glib.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include "Vorlik/Core/vCString.h"
#include "Vorlik/Network/Sockets/CResolver.h"

namespace {

constexpr u32 kLoopbackNet = 0x7F000000;
constexpr u32 kLoopbackMask = 0xFF000000;

bool IsLoopback(u32 address)
{
    return (address & kLoopbackMask) == kLoopbackNet;
}

// Small pieces go out at once: the pipe packs small frames itself, and a
// request that waits for an acknowledgement stalls its answer.
void SendWithoutDelay(int fd)
{
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

sockaddr_in MakeAddress(u32 address, u16 port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

// Microseconds cut to milliseconds, from a clock that ignores changes of the wall time, so setting
// the system clock neither expires nor extends a deadline.
i64 NowMs()
{
    return g_get_monotonic_time() / 1000;
}

}

CTCPSocket::CTCPSocket() = default;

// A look-up still in flight holds this pointer, so it is cancelled first. The watch goes before
// the descriptor, or GLib would poll a closed number that the process may already have reused.
CTCPSocket::~CTCPSocket()
{
    CResolver::Get().CancelFor(this);
    connected = 0;
    moreData = 0;
    m_watch.Detach();
    CloseDescriptor();
    disconnectFlag = 1;
}

u32 CTCPSocket::InitNetworking()
{
    return eSuccess;
}

u32 CTCPSocket::CloseNetworking()
{
    return eSuccess;
}

void CTCPSocket::CloseDescriptor()
{
    if (m_fd >= 0)
        close(m_fd);
    // With -1 stored, a second call does nothing instead of closing a number that now belongs to
    // something else.
    m_fd = -1;
}

// Replaces an earlier descriptor, if there is one. The new one stays in ePhaseNone, which
// PollDescriptor skips, until Listen or ConnectTo gives it something to wait for.
u32 CTCPSocket::Open(u16 defaultPort_)
{
    defaultPort = defaultPort_;
    m_watch.Detach();
    CloseDescriptor();
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        lastResult = -errno;
        return eNetError;
    }
    m_phase = ePhaseNone;
    return eSuccess;
}

u32 CTCPSocket::Bind(u16 port, u32 address)
{
    if (m_fd < 0)
        return eNetError;
    // INADDR_LOOPBACK is a host-order constant, so it passes the loopback check and MakeAddress
    // like a caller's address.
    if (address == 0)
        address = INADDR_LOOPBACK;
    if (!IsLoopback(address))
        return eBadParameter;
    if (port == 0)
        port = defaultPort;
    // Lets a restarted listener bind its port while old connections on it are still in TIME_WAIT.
    int on = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    bindRequestAddress = MakeAddress(address, port);
    if (bind(m_fd, reinterpret_cast<const sockaddr*>(&bindRequestAddress), sizeof bindRequestAddress) != 0) {
        lastResult = -errno;
        return eNetError;
    }
    // Read back from the kernel, which picks the port itself when both the given and the default
    // port are 0.
    socklen_t length = sizeof boundAddress;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&boundAddress), &length);
    // The bind is already done, but its handler waits for the next ProcessEvents, as with events
    // that come from the kernel.
    RecordEvent(eEventBindComplete, 0);
    return eSuccess;
}

u32 CTCPSocket::Listen()
{
    if (m_fd < 0 || listen(m_fd, kListenBacklog) != 0) {
        lastResult = m_fd < 0 ? -EBADF : -errno;
        return eNetError;
    }
    m_phase = ePhaseListening;
    SetState(eSocketListening);
    ArmWatch();
    return eSuccess;
}

u32 CTCPSocket::Accept()
{
    if (m_phase == ePhaseListening)
        AcceptPending();
    return eSuccess;
}

u32 CTCPSocket::ConnectTo(u32 address, u16 port)
{
    u16 target = port == 0 ? defaultPort : port;
    // ResolveAndConnect has already set the deadline for a name, so look-up and connect share one
    // limit: with 10000 ms, a look-up of 3000 leaves 7000 for the connect.
    if (m_connectDeadline == 0)
        m_connectDeadline = NowMs() + connectTimeoutMs;
    sockaddr_in peer = MakeAddress(address, target);
    int answer = m_fd < 0 ? -EBADF : 0;
    if (answer == 0)
        SendWithoutDelay(m_fd);
    // EINPROGRESS is the usual answer of a non-blocking connect. An immediate success takes the
    // same path: the next poll finds the descriptor writable with no error and records the
    // connect.
    if (answer == 0 && connect(m_fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0)
        answer = errno == EINPROGRESS ? 0 : -errno;
    remoteAddress = address;
    remotePort = port;
    if (answer != 0) {
        // Refused at once: reported exactly as a refusal that comes later,
        // so the owner has one failure path (state 2, then handler 3).
        m_phase = ePhaseEnded;
        RecordEvent(eEventConnect, answer);
        return eSuccess;
    }
    m_phase = ePhaseConnecting;
    SetState(eSocketConnecting);
    ArmWatch();
    return eSuccess;
}

// Second half of ResolveAndConnect. The look-up brings only the address, so the port is the one
// stored in remotePort. With address 0 no connect event is recorded: the state changes here and
// the no-address callback is the notice.
u32 CTCPSocket::Connect(const vCString&, u32 address)
{
    if (address == 0) {
        m_phase = ePhaseEnded;
        SetState(eSocketFailed);
        if (callbacks[eCallbackNoAddress])
            callbacks[eCallbackNoAddress](0, callbackContexts[eCallbackNoAddress]);
        return eSuccess;
    }
    u32 result = ConnectTo(address, remotePort);
    if (result == eSuccess && callbacks[eCallbackConnectStarted])
        callbacks[eCallbackConnectStarted](0, callbackContexts[eCallbackConnectStarted]);
    return result;
}

u32 CTCPSocket::ConnectAfterResolve(const vCString& hostText, u32 address, void*, CTCPSocket* socket)
{
    return socket->Connect(hostText, address);
}

u32 CTCPSocket::ResolveAndConnect(const vCString& host, u16 port)
{
    remotePort = port == 0 ? defaultPort : port;
    m_connectDeadline = NowMs() + connectTimeoutMs;
    // Set before Resolve, because a dotted quad is answered inside that call: ConnectTo then moves
    // the phase on, and a later assignment would put it back to resolving.
    m_phase = ePhaseResolving;
    return CResolver::Get().Resolve(this, host, &CTCPSocket::ConnectAfterResolve, nullptr);
}

// Ends sending only: phase and state stay as they are, so bytes already received can still be
// read.
u32 CTCPSocket::SendFailed(i32 result)
{
    lastResult = result;
    canSend = 0;
    m_stallSince = 0;
    return eGenericFailure;
}

// On return size holds what the kernel took. If 64000 bytes are offered and 20000 taken, size is
// 20000 and the answer eNetWarning: keep the rest and try later. A non-zero answer of the sent
// callback is passed on, though the bytes have left and size counts them.
u32 CTCPSocket::SendBytes(const char* bytes, u32& size)
{
    u32 wanted = size;
    size = 0;
    if (!CanSendNow())
        return SendFailed(-ENOTCONN);
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE and by
    // default end the process; this way it is an EPIPE error.
    ssize_t taken = wanted == 0 ? 0 : send(m_fd, bytes, wanted, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (taken < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        return SendFailed(-errno);
    if (taken <= 0 && wanted > 0) {
        // The stall clock starts at the first send that moves nothing and is cleared by the next
        // one that moves a byte. With sendStallMs at 30000 and a first refusal at 1000, a refusal
        // at 31000 or later fails the connection's sending; a slow but moving peer never gets
        // there.
        i64 now = NowMs();
        if (m_stallSince == 0)
            m_stallSince = now;
        else if (now - m_stallSince >= i64(sendStallMs))
            return SendFailed(-ETIMEDOUT);
        return eNetWarning;
    }
    m_stallSince = 0;
    size = u32(taken);
    bytesSent += size;
    if (callbacks[eCallbackSent]) {
        u32 answer = callbacks[eCallbackSent](size, callbackContexts[eCallbackSent]);
        if (answer != 0)
            return answer;
    }
    return size == wanted ? eSuccess : eNetWarning;
}

// Sends two ranges with one call, without joining them in memory. The answer counts across both:
// for a 20-byte header, 5020 means the header and 5000 bytes of payload. Errors also answer 0 and
// are not recorded; the caller queues the bytes and SendBytes meets the error. Neither the stall
// clock is started nor the sent callback called.
u32 CTCPSocket::TrySendPair(const char* first, u32 firstSize, const char* second, u32 secondSize)
{
    u64 wanted = u64(firstSize) + secondSize;
    if (!CanSendNow() || wanted == 0 || wanted > u64(INT32_MAX))
        return 0;
    iovec ranges[2] = { { const_cast<char*>(first), firstSize }, { const_cast<char*>(second), secondSize } };
    msghdr message {};
    message.msg_iov = ranges;
    message.msg_iovlen = secondSize > 0 ? 2 : 1;
    ssize_t taken = sendmsg(m_fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (taken <= 0)
        return 0;
    m_stallSince = 0;
    bytesSent += u32(taken);
    return u32(taken);
}

// Sends from the front of the block and removes what was taken: of 100 bytes with 30 taken, the
// last 70 move to the start, ready for the next call.
u32 CTCPSocket::Send(u32& size, CMemBlockT<char>& data)
{
    u32 wanted = size < u32(data.count) ? size : u32(data.count);
    u32 taken = wanted;
    u32 result = SendBytes(data.data, taken);
    if (taken == 0)
        return result;
    size = taken;
    if (taken == u32(data.count)) {
        data.SetSize(0, false);
    } else {
        memmove(data.data, data.data + taken, size_t(u32(data.count) - taken));
        data.SetSize(data.count - i32(taken), false);
    }
    return result;
}

// Answers eNetError both for a lost connection and for nothing to read yet; only the first records
// an event, or changes the phase. Callers can therefore read until it fails and leave the rest to
// ProcessEvents. moreData stays set only after a read that brought bytes.
u32 CTCPSocket::ReceiveBytes(char* buffer, u32& size)
{
    moreData = 0;
    u32 wanted = size;
    size = 0;
    if (m_fd < 0 || m_phase != ePhaseOpen || wanted == 0 || !buffer)
        return eNetError;
    ssize_t got = recv(m_fd, buffer, wanted, MSG_DONTWAIT);
    if (got == 0) {
        // A peer may close its sending side and still wait for an answer
        // (a request followed by a half-close).
        if (KeepsSendingAfterPeerEnd())
            m_phase = ePhaseSendOnly;
        else
            RecordEvent(eEventOrderlyRelease, 0);
        return eNetError;
    }
    if (got < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            RecordEvent(eEventDisconnect, -errno);
        return eNetError;
    }
    moreData = 1;
    size = u32(got);
    bytesReceived += size;
    if (callbacks[eCallbackReceived]) {
        u32 answer = callbacks[eCallbackReceived](size, callbackContexts[eCallbackReceived]);
        if (answer != 0)
            return answer;
    }
    return eSuccess;
}

// The block is filled up to its present count and never grown; an empty one reads nothing and
// answers eNetError.
u32 CTCPSocket::Receive(u32& size, CMemBlockT<char>& buffer)
{
    if (size > u32(buffer.count))
        size = u32(buffer.count);
    return ReceiveBytes(buffer.data, size);
}

u32 CTCPSocket::Disconnect()
{
    connected = 0;
    moreData = 0;
    if (m_phase == ePhaseListening) {
        // Closed at once, so a new listener can take the port now.
        m_watch.Detach();
        CloseDescriptor();
    } else if (m_fd >= 0) {
        // Only the sending side is shut: bytes already given to the kernel still go out, and the
        // descriptor stays open until a later Open, Abandon or the destructor closes it.
        shutdown(m_fd, SHUT_WR);
    }
    CResolver::Get().CancelFor(this);
    m_phase = ePhaseEnded;
    // Makes the next ProcessEvents call the disconnect handler, although no state change is
    // recorded here.
    disconnectFlag = 1;
    ArmWatch();
    return eSuccess;
}

// Drops the connection without the disconnect handler: its flag is cleared, where Disconnect sets
// it.
void CTCPSocket::Abandon()
{
    CResolver::Get().CancelFor(this);
    connected = 0;
    moreData = 0;
    canSend = 0;
    dataFlag = 0;
    disconnectFlag = 0;
    m_stallSince = 0;
    m_watch.Detach();
    if (m_fd >= 0 && m_phase != ePhaseListening) {
        // Lingering switched on with zero seconds makes close discard unsent data and reset the
        // connection, so nothing remains in the kernel.
        linger reset { 1, 0 };
        setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    CloseDescriptor();
    m_phase = ePhaseEnded;
}

// Notes an event without running handlers, so it can be called from inside a read or a connect.
// result is 0 or a negative errno.
void CTCPSocket::RecordEvent(u32 event, i32 result)
{
    switch (event) {
    case eEventListen:
        lastResult = result;
        listenFlag = 1;
        break;
    case eEventConnect:
        if (result != 0) {
            lastResult = result;
            pendingState = eSocketFailed;
        } else {
            pendingState = eSocketConnected;
        }
        pendingStateChange = 1;
        // Set for a failed connect too: one handler reports both outcomes.
        connectFlag = 1;
        m_phase = result != 0 ? ePhaseEnded : ePhaseOpen;
        break;
    case eEventData:
        dataAvailable = 1;
        lastResult = result;
        dataFlag = 1;
        break;
    case eEventDisconnect:
    case eEventOrderlyRelease:
        // An end of data (0) becomes eSocketClosed, a reset (-ECONNRESET) eSocketFailed.
        pendingState = result == 0 ? eSocketClosed : eSocketFailed;
        pendingStateChange = 1;
        connected = 0;
        lastResult = result;
        disconnectFlag = 1;
        m_phase = ePhaseEnded;
        break;
    case eEventPassConnection:
        canSend = 1;
        break;
    case eEventBindComplete:
        lastResult = result;
        bindCompleteFlag = 1;
        break;
    case eEventAcceptComplete:
        lastResult = result;
        acceptCompleteFlag = 1;
        break;
    default:
        break;
    }
}

void CTCPSocket::CheckConnectDeadline()
{
    if (m_phase != ePhaseResolving && m_phase != ePhaseConnecting)
        return;
    if (m_connectDeadline == 0 || NowMs() < m_connectDeadline)
        return;
    // Otherwise a late answer could still start a connect on a socket already reported as timed
    // out.
    CResolver::Get().CancelFor(this);
    RecordEvent(eEventConnect, -ETIMEDOUT);
}

void CTCPSocket::PollDescriptor()
{
    CheckConnectDeadline();
    // A send-only connection has nothing left to read: its end of data
    // would wake the poll for ever.
    if (m_fd < 0 || m_phase == ePhaseNone || m_phase == ePhaseResolving || m_phase == ePhaseEnded
        || m_phase == ePhaseSendOnly)
        return;
    // A connect that has finished, well or badly, shows as writable; listeners and open
    // connections wait for input. The zero timeout below keeps the call from blocking.
    pollfd p { m_fd, short(m_phase == ePhaseConnecting ? POLLOUT : POLLIN), 0 };
    if (poll(&p, 1, 0) <= 0)
        return;
    if (m_phase == ePhaseListening) {
        RecordEvent(eEventListen, 0);
    } else if (m_phase == ePhaseConnecting) {
        // Writable alone does not mean connected. SO_ERROR holds the outcome: 0 for success, or
        // for instance ECONNREFUSED, which is recorded negated.
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
        RecordEvent(eEventConnect, -error);
    } else {
        // A hang-up or an error is found by the read that follows, after
        // every byte still buffered.
        RecordEvent(eEventData, 0);
    }
}

// Takes ownership of fd. The state is set directly rather than left pending, so the accept handler
// already receives a connected socket. A new CTCPAppSocket has no state callback at this point, so
// the change is not announced.
void CTCPSocket::Adopt(int fd, const sockaddr_in& peer)
{
    m_watch.Detach();
    CloseDescriptor();
    m_fd = fd;
    SendWithoutDelay(m_fd);
    m_phase = ePhaseOpen;
    incomingAddress = peer;
    socklen_t length = sizeof boundAddress;
    if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&boundAddress), &length) != 0)
        boundAddress = sockaddr_in {};
    remoteAddress = ntohl(peer.sin_addr.s_addr);
    remotePort = ntohs(peer.sin_port);
    connected = 1;
    RecordEvent(eEventPassConnection, 0);
    SetState(eSocketConnected);
}

// True means the next waiting connection may be tried, even if this one was dropped; false ends
// the batch.
bool CTCPSocket::AcceptOne()
{
    sockaddr_in peer {};
    socklen_t length = sizeof peer;
    int fd = accept4(m_fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // The peer gave up while queued, or a signal came in between: others may still wait. Any other
    // error, such as EAGAIN for an empty queue, stops the batch.
    if (fd < 0)
        return errno == ECONNABORTED || errno == EINTR;
    incomingAddress = peer;
    if (peer.sin_family != AF_INET || !IsLoopback(ntohl(peer.sin_addr.s_addr))) {
        close(fd);
        return true;
    }
    CTCPSocket* accepted = CreateInstance();
    if (!accepted) {
        close(fd);
        return true;
    }
    accepted->Adopt(fd, peer);
    // Handler 2 takes the new socket over; without one nobody would.
    if (!handlers.handler[eHandlerAcceptComplete]) {
        delete accepted;
        return true;
    }
    // From here the handler owns the accepted socket; it may already have deleted it, so it is not
    // touched again.
    handlers.handler[eHandlerAcceptComplete](lastResult, accepted, handlers.context[eHandlerAcceptComplete]);
    return true;
}

void CTCPSocket::AcceptPending()
{
    // Phase and descriptor are checked each round because an accept handler may disconnect the
    // listener. Connections beyond the limit stay in the kernel's queue, and the next poll finds
    // the listener readable again.
    for (i32 i = 0; i < kAcceptsPerPoll && m_phase == ePhaseListening && m_fd >= 0; ++i) {
        if (!AcceptOne())
            break;
    }
}

// The handler's answer is dropped, so ProcessEvents answers eSuccess whatever a handler returns.
void CTCPSocket::CallHandler(u32 slot, i32 result, CTCPSocket* socket)
{
    if (handlers.handler[slot])
        handlers.handler[slot](result, socket, handlers.context[slot]);
}

void CTCPSocket::ApplyPendingState()
{
    if (!pendingStateChange)
        return;
    // Cleared first, so a change recorded while SetState runs the owner's code is not lost.
    pendingStateChange = 0;
    SetState(pendingState);
}

u32 CTCPSocket::ProcessEvents()
{
    // A handler may run an event loop that polls this socket again; the nested call leaves at
    // once, so handlers never overlap.
    if (m_dispatching)
        return eSuccess;
    m_dispatching = 1;
    PollDescriptor();
    ApplyPendingState();
    if (handlerZeroFlag) {
        handlerZeroFlag = 0;
        CallHandler(eHandlerZero, lastResult, this);
    }
    // Runs for a failed connect as well; the state, applied above, tells the handler which it was.
    // Each flag is cleared before its handler, so an event recorded meanwhile survives.
    if (connectFlag) {
        connectFlag = 0;
        connected = 1;
        canSend = 1;
        CallHandler(eHandlerConnect, lastResult, this);
    }
    if (bindCompleteFlag) {
        bindCompleteFlag = 0;
        CallHandler(eHandlerBindComplete, lastResult, this);
    }
    if (listenFlag) {
        listenFlag = 0;
        AcceptPending();
    }
    if (acceptCompleteFlag) {
        acceptCompleteFlag = 0;
        CallHandler(eHandlerAcceptComplete, lastResult, this);
    }
    // moreData calls the handler again when its last read brought bytes, even if this poll
    // reported nothing. Data comes before the disconnect, so the final bytes are delivered first
    // and an end found by these reads is handled in the same pass.
    if (moreData || dataFlag) {
        dataAvailable = 1;
        dataFlag = 0;
        CallHandler(eHandlerData, lastResult, this);
    }
    if (disconnectFlag) {
        disconnectFlag = 0;
        // An end of data found by this poll's reads is applied before its
        // handler sees the state.
        ApplyPendingState();
        CallHandler(eHandlerDisconnect, lastResult, this);
    }
    m_dispatching = 0;
    return eSuccess;
}

// Virtual, so a derived socket can announce the change; CTCPAppSocket runs its state callback from
// here.
void CTCPSocket::SetState(eSocketState newState)
{
    state = newState;
}

// AcceptOne builds accepted sockets through this, so a derived listener gets connections of its
// own type.
CTCPSocket* CTCPSocket::CreateInstance()
{
    return new CTCPSocket;
}

void CTCPSocket::SetHandler(u32 slot, SocketEventHandler handler, void* context)
{
    if (slot >= kSocketHandlerCount)
        return;
    handlers.handler[slot] = handler;
    handlers.context[slot] = context;
}

void CTCPSocket::SetCallback(u32 slot, SocketCallback callback, void* context)
{
    if (slot >= kSocketCallbackCount)
        return;
    callbacks[slot] = callback;
    callbackContexts[slot] = context;
}

void CTCPSocket::SetWatch(CSocketWatch::WakeFunc wake, void* context)
{
    m_wake = wake;
    m_wakeContext = context;
    // An attached watch keeps the function and context it was given, and ArmWatch attaches only
    // when none is there; without this the old owner would still be woken.
    m_watch.Detach();
    ArmWatch();
}

void CTCPSocket::ArmWatch()
{
    bool read = m_phase == ePhaseOpen || m_phase == ePhaseListening;
    // An idle connection is nearly always writable, so it is watched for writing only while
    // something waits to leave; otherwise the main loop would wake without pause. A send-only
    // connection is not watched for reading, as its end of data stays readable.
    bool write = m_phase == ePhaseConnecting || ((m_phase == ePhaseOpen || m_phase == ePhaseSendOnly) && WantsToSend());
    // A descriptor nobody waits on is not watched at all: the kernel reports
    // a hang-up (an unconnected socket has one) even to a watch of nothing.
    if ((!read && !write) || m_fd < 0 || !m_wake) {
        m_watch.Detach();
        return;
    }
    if (!m_watch.IsAttached())
        m_watch.Attach(m_fd, m_wake, m_wakeContext);
    m_watch.Arm(read, write);
}
