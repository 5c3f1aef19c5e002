/*
 * Exercises CTCPSocket over loopback: connecting, receiving, sending, listening, time limits and
 * closing. A test attaches a Seen record to a socket through Watch, and the handlers write into it
 * what they were told and what the socket's fields held at that moment. Nothing reaches a handler
 * until ProcessEvents runs, so the tests call it by hand, from a PumpUntil condition or from a
 * TestHeartbeat tick. Peers are socat, Python clients, a plain kernel socket or a second
 * CTCPSocket in the same thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <glib.h>
#include <sys/socket.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "Vorlik/Core/vCString.h"
#include "Vorlik/Network/Sockets/CTCPSocket.h"
#include "support/NetTestSupport.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"
#include "support/Oracles.h"

namespace {

// What the handlers of one socket saw, in order.
struct Seen {
    std::vector<std::string> calls;
    // The idle starting value doubles as "the handler has not run": tests wait for disconnectState
    // to leave it.
    eSocketState connectState { eSocketIdle };
    u32 connectConnected { 0 };
    u32 connectCanSend { 0 };
    eSocketState disconnectState { eSocketIdle };
    size_t bytesAtDisconnect { 0 };
    std::string data;
    std::vector<CTCPSocket*> accepted;
    u32 noAddress { 0 };
};

// Copies the socket's fields while the handler runs, because later events may change them before
// the test looks. It runs for failed connects too, so connectState has to be checked.
u32 OnConnect(i32, CTCPSocket* socket, void* context)
{
    Seen* seen = static_cast<Seen*>(context);
    seen->calls.push_back("connect");
    seen->connectState = socket->state;
    seen->connectConnected = socket->connected;
    seen->connectCanSend = socket->canSend;
    return 0;
}

// Reads one piece per call, as the handler table intends: moreData brings
// the handler back on the next poll.
u32 OnData(i32, CTCPSocket* socket, void* context)
{
    Seen* seen = static_cast<Seen*>(context);
    CMemBlockT<char> buffer(64000);
    // Goes in as the room in the buffer and comes back as the number of bytes received, which is
    // why the append uses size and not 64000.
    u32 size = 64000;
    if (socket->Receive(size, buffer) == 0) {
        seen->calls.push_back("data");
        seen->data.append(buffer.data, size);
    }
    return 0;
}

// Noting how much data had arrived by now lets a test prove that the close was reported after the
// last byte, not merely that both happened.
u32 OnDisconnect(i32, CTCPSocket* socket, void* context)
{
    Seen* seen = static_cast<Seen*>(context);
    seen->calls.push_back("disconnect");
    seen->disconnectState = socket->state;
    seen->bytesAtDisconnect = seen->data.size();
    return 0;
}

// The socket passed in is the newly accepted one, not the listener. The record only keeps the
// pointer; the test that accepted it has to delete it.
u32 OnAccepted(i32, CTCPSocket* socket, void* context)
{
    static_cast<Seen*>(context)->accepted.push_back(socket);
    return 0;
}

u32 OnNoAddress(u32, void* context)
{
    ++static_cast<Seen*>(context)->noAddress;
    return 0;
}

// The socket is given the address of seen as its context, so the record must be alive whenever one
// of these handlers can run.
void Watch(CTCPSocket& socket, Seen& seen)
{
    socket.SetHandler(eHandlerConnect, &OnConnect, &seen);
    socket.SetHandler(eHandlerData, &OnData, &seen);
    socket.SetHandler(eHandlerDisconnect, &OnDisconnect, &seen);
    socket.SetHandler(eHandlerAcceptComplete, &OnAccepted, &seen);
    socket.SetCallback(eCallbackNoAddress, &OnNoAddress, &seen);
}

// Hashes in Python, so the comparison does not depend on the code under test. Both files of a
// comparison go through this same call.
std::string FileSha256(const std::string& path)
{
    return RunPythonCode("import hashlib, sys\nprint(hashlib.sha256(open(sys.argv[1], 'rb').read()).hexdigest())",
        { path });
}

}

// A refusal is reported through the connect handler, with the state already set to failed. The
// fields connected and canSend both read 1 even then, so only the state and lastResult tell a
// refusal from a success.
TEST(TCPSocket, ARefusedConnectFailsBeforeItsHandlerRunsInOnePoll)
{
    u16 port = FreeLoopbackPort();
    ASSERT_NE(port, 0);
    CTCPSocket socket;
    Seen seen;
    Watch(socket, seen);
    ASSERT_EQ(socket.Open(0), 0u);
    ASSERT_EQ(socket.ConnectTo(kLoopback, port), 0u);
    EXPECT_EQ(socket.remotePort, port);
    // The kernel answers a loopback refusal at once; give it a moment all
    // the same, then one poll must do everything.
    g_usleep(20000);
    socket.ProcessEvents();
    ASSERT_EQ(seen.calls, std::vector<std::string>({ "connect" }));
    EXPECT_EQ(seen.connectState, eSocketFailed);
    EXPECT_EQ(seen.connectConnected, 1u);
    EXPECT_EQ(seen.connectCanSend, 1u);
    EXPECT_NE(socket.lastResult, 0);
}

// The peer sends 1 MiB and closes at once, so the end of the stream can be noticed while data is
// still unread. The socket must hand over all the data before it reports the disconnect. With
// pieces of at most 64000 bytes, 1048576 bytes take at least 17 data calls.
TEST(TCPSocket, ReadsEverythingAHalfClosingPeerSentBeforeTheClose)
{
    SKIP_IF_MISSING((!HaveSocat()) ? std::string("socat is not installed") : std::string());
    TempFolder folder;
    std::string source = folder.Path("sent.bin");
    ASSERT_TRUE(PythonSucceeds("import os, sys\nopen(sys.argv[1], 'wb').write(os.urandom(1 << 20))", { source }));
    u16 port = FreeLoopbackPort();
    PeerProcess peer;
    // With -u socat only copies from the file to the connection and ends when the file does, which
    // produces the close. The exec replaces the shell, so the process that PeerProcess signals is
    // socat itself.
    ASSERT_TRUE(peer.Start("exec socat -u " + Quote("FILE:" + source) + " TCP-LISTEN:" + std::to_string(port)
        + ",bind=127.0.0.1,reuseaddr"));
    ASSERT_TRUE(WaitForListener(port, 5000));

    CTCPSocket socket;
    Seen seen;
    Watch(socket, seen);
    ASSERT_EQ(socket.Open(0), 0u);
    socket.ConnectTo(kLoopback, port);
    // The tick does the polling here; the PumpUntil condition below only looks at the record.
    TestHeartbeat beat([&] { socket.ProcessEvents(); });
    ASSERT_TRUE(PumpUntil([&] { return seen.disconnectState != eSocketIdle; }, 10000));

    // At least one connect, one data and one disconnect. It is an ASSERT because front and back
    // need a vector that is not empty.
    ASSERT_GE(seen.calls.size(), 3u);
    EXPECT_EQ(seen.calls.front(), "connect");
    EXPECT_EQ(seen.calls.back(), "disconnect");
    EXPECT_EQ(seen.connectState, eSocketConnected);
    EXPECT_EQ(seen.disconnectState, eSocketClosed);
    EXPECT_EQ(seen.bytesAtDisconnect, size_t(1) << 20);
    EXPECT_EQ(socket.bytesReceived, 1u << 20);
    std::string received = folder.Path("received.bin");
    WriteFileBytes(received, seen.data.data(), seen.data.size());
    EXPECT_EQ(FileSha256(received), FileSha256(source));
}

// The top-level name "invalid" is reserved and never resolves. Connect still returns 0; the
// failure shows in the state and the no-address callback, both before any poll. The later
// ProcessEvents proves that no connect handler was left waiting.
TEST(TCPSocket, ConnectingToNoAddressFailsWithoutAConnect)
{
    CTCPSocket socket;
    Seen seen;
    Watch(socket, seen);
    ASSERT_EQ(socket.Open(0), 0u);
    EXPECT_EQ(socket.Connect(vCString("nowhere.invalid"), 0), 0u);
    EXPECT_EQ(socket.state, eSocketFailed);
    EXPECT_EQ(seen.noAddress, 1u);
    socket.ProcessEvents();
    EXPECT_TRUE(seen.calls.empty());
    EXPECT_EQ(socket.connected, 0u);
}

// The peer's child only sleeps, so the buffers on the way fill up and the socket stops taking
// data. Each Send must then return quickly, and once nothing has moved for sendStallMs the socket
// must give up with answer 1.
TEST(TCPSocket, ASendToAPeerThatNeverReadsNeitherBlocksNorWaitsForever)
{
    SKIP_IF_MISSING((!HaveSocat()) ? std::string("socat is not installed") : std::string());
    u16 port = FreeLoopbackPort();
    PeerProcess peer;
    ASSERT_TRUE(peer.Start("exec socat TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr "
        + Quote("SYSTEM:sleep 60")));
    ASSERT_TRUE(WaitForListener(port, 5000));

    CTCPSocket socket;
    Seen seen;
    Watch(socket, seen);
    socket.sendStallMs = 1000;
    ASSERT_EQ(socket.Open(0), 0u);
    socket.ConnectTo(kLoopback, port);
    ASSERT_TRUE(PumpUntil([&] { socket.ProcessEvents(); return socket.connected != 0; }, 5000));
    ASSERT_EQ(seen.connectState, eSocketConnected);

    // Send removes what it accepted from the front of this block's count, so the difference in
    // count before and after a call is the progress made. A block of 1048576 that comes back as
    // 900000 means 148576 bytes were accepted.
    CMemBlockT<char> block;
    u64 accepted = 0;
    u32 answer = 0;
    gint64 stalledAt = 0;
    std::vector<gint64> stalledCalls;
    // Bounds the whole loop, so a socket that never gives up fails the ASSERT on answer after 30
    // seconds instead of hanging the run.
    gint64 limit = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    while (g_get_monotonic_time() < limit) {
        if (block.count == 0) {
            ASSERT_TRUE(block.SetSize(1 << 20, true));
        }
        i32 before = block.count;
        u32 size = u32(block.count);
        gint64 start = g_get_monotonic_time();
        answer = socket.Send(size, block);
        gint64 took = g_get_monotonic_time() - start;
        if (answer == 1)
            break;
        // Both 0 and 27 let the loop go on; whether data moved is judged by the count alone.
        ASSERT_TRUE(answer == 0 || answer == 27) << answer;
        if (block.count == before) {
            // Only the first call of a stall sets the start. Any progress clears it again, so the
            // time measured below belongs to the last unbroken stall.
            if (stalledAt == 0)
                stalledAt = start;
            stalledCalls.push_back(took);
        } else {
            accepted += u64(before - block.count);
            stalledAt = 0;
        }
        g_usleep(2000);
    }
    ASSERT_EQ(answer, 1u);
    gint64 stalledFor = g_get_monotonic_time() - stalledAt;
    // The limit is 1000 ms; 20 ms of slack below it allows for the two clocks starting at slightly
    // different moments.
    EXPECT_GE(stalledFor, 1000 * 1000 - 20000);
    EXPECT_LT(stalledFor, 3000 * 1000);
    // Each refused send returns at once: typically within a millisecond, and
    // never anywhere near a blocking wait (a busy machine may preempt one).
    ASSERT_FALSE(stalledCalls.empty());
    // Sorting gives the median and the maximum. The median must stay under 1 ms, while a single
    // call may take up to 100 ms. The final call, which answered 1, left the loop before it was
    // recorded and is not among them.
    std::sort(stalledCalls.begin(), stalledCalls.end());
    EXPECT_LT(stalledCalls[stalledCalls.size() / 2], 1000);
    EXPECT_LT(stalledCalls.back(), 100 * 1000);
    EXPECT_GT(accepted, 0u);
    EXPECT_EQ(socket.canSend, 0u);
    EXPECT_GT(block.count, 0) << "a failed send keeps its data";
    EXPECT_EQ(socket.bytesSent, u32(accepted));
}

// Follows a listener from binding to two conversations. The listener stays in its listening state
// while each caller arrives as a separate socket that is already connected and can send.
TEST(TCPSocket, AListenerOnLoopbackAcceptsEachCallerIntoANewSocket)
{
    CTCPSocket listener;
    Seen seen;
    Watch(listener, seen);
    ASSERT_EQ(listener.Open(0), 0u);
    EXPECT_EQ(listener.Bind(0, 0x0A000001), u32(eBadParameter));
    ASSERT_EQ(listener.Bind(0, 0), 0u);
    ASSERT_EQ(listener.Listen(), 0u);
    EXPECT_EQ(listener.state, eSocketListening);
    EXPECT_EQ(ntohl(listener.boundAddress.sin_addr.s_addr), kLoopback);
    u16 port = ntohs(listener.boundAddress.sin_port);
    ASSERT_NE(port, 0);
    // Comparing the whole text also proves that there is no second listener on this port, such as
    // one on a wildcard address.
    EXPECT_EQ(ListeningAddresses(port), "127.0.0.1:" + std::to_string(port) + "\n");

    // Two callers, from two loopback addresses; each says hello and prints
    // what comes back.
    const char* client = R"(
import socket, sys
s = socket.create_connection(('127.0.0.1', int(sys.argv[1])), timeout=10, source_address=(sys.argv[2], 0))
s.sendall(b'hello from ' + sys.argv[2].encode())
print(s.recv(100).decode(), flush=True)
)";
    PeerProcess first, second;
    // The two callers may be accepted in either order, so their source addresses identify them:
    // kLoopback + 1 is 127.0.0.2.
    ASSERT_TRUE(first.Start(std::string(kPython3) + " -c " + Quote(client) + " " + std::to_string(port) + " 127.0.0.1"));
    ASSERT_TRUE(second.Start(std::string(kPython3) + " -c " + Quote(client) + " " + std::to_string(port) + " 127.0.0.2"));
    TestHeartbeat beat([&] { listener.ProcessEvents(); });
    ASSERT_TRUE(PumpUntil([&] { return seen.accepted.size() == 2; }, 10000));
    EXPECT_EQ(listener.state, eSocketListening);

    for (CTCPSocket* socket : seen.accepted) {
        EXPECT_EQ(socket->state, eSocketConnected);
        EXPECT_EQ(socket->canSend, 1u);
        EXPECT_EQ(socket->connected, 1u);
        u32 peerAddress = socket->remoteAddress;
        EXPECT_TRUE(peerAddress == kLoopback || peerAddress == kLoopback + 1) << peerAddress;
        std::string expected = peerAddress == kLoopback ? "hello from 127.0.0.1" : "hello from 127.0.0.2";
        std::string got;
        // The stream may deliver the greeting in pieces, so they are gathered until all 20
        // characters are there. Receive is called directly; the accepted sockets have no handlers
        // here.
        ASSERT_TRUE(PumpUntil([&] {
            CMemBlockT<char> buffer(100);
            u32 size = 100;
            if (socket->Receive(size, buffer) == 0)
                got.append(buffer.data, size);
            return got.size() >= expected.size();
        }, 5000));
        EXPECT_EQ(got, expected);
        CMemBlockT<char> reply(i32(got.size()));
        memcpy(reply.data, got.data(), got.size());
        u32 size = u32(got.size());
        EXPECT_EQ(socket->Send(size, reply), 0u);
        // A count of 0 shows that Send took the whole reply out of the block.
        EXPECT_EQ(reply.count, 0);
    }
    std::vector<std::string> replies = { first.ReadLine(5000), second.ReadLine(5000) };
    EXPECT_EQ(replies[0], "hello from 127.0.0.1");
    EXPECT_EQ(replies[1], "hello from 127.0.0.2");
    for (CTCPSocket* socket : seen.accepted)
        delete socket;
}

// When no answer comes at all, the socket itself has to end the attempt after connectTimeoutMs and
// report it through the connect handler, just like a refusal.
TEST(TCPSocket, AConnectNobodyAnswersFailsAtItsDeadline)
{
    // A loopback listener that never accepts, its queue filled: further
    // calls get no answer at all, as from a host that is not there.
    int full = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(kLoopback);
    socklen_t length = sizeof a;
    ASSERT_EQ(bind(full, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(full, 0), 0);
    ASSERT_EQ(getsockname(full, reinterpret_cast<sockaddr*>(&a), &length), 0);
    u16 port = ntohs(a.sin_port);
    std::vector<CTCPSocket*> fillers;
    // Three calls are more than a Linux queue with a backlog of 0 holds, so it is full before the
    // measured call starts.
    for (int i = 0; i < 3; ++i) {
        fillers.push_back(new CTCPSocket);
        fillers.back()->Open(0);
        fillers.back()->ConnectTo(kLoopback, port);
    }
    // Gives the kernel time to place the fillers in the queue; otherwise the late call could still
    // find room and connect.
    g_usleep(100000);

    CTCPSocket late;
    Seen seen;
    Watch(late, seen);
    late.connectTimeoutMs = 300;
    ASSERT_EQ(late.Open(0), 0u);
    gint64 start = g_get_monotonic_time();
    late.ConnectTo(kLoopback, port);
    ASSERT_TRUE(PumpUntil([&] { late.ProcessEvents(); return !seen.calls.empty(); }, 5000));
    gint64 took = g_get_monotonic_time() - start;
    EXPECT_EQ(seen.calls, std::vector<std::string>({ "connect" }));
    EXPECT_EQ(seen.connectState, eSocketFailed);
    // System errors are kept in lastResult as negative errno values.
    EXPECT_EQ(late.lastResult, -ETIMEDOUT);
    // The deadline is 300 ms; 10 ms of slack below and a wide margin above absorb timer rounding
    // and a busy machine.
    EXPECT_GE(took, 290 * 1000);
    EXPECT_LT(took, 2000 * 1000);
    for (CTCPSocket* filler : fillers)
        delete filler;
    close(full);
}

// Caller and listener share one thread, so both must be polled for the connection to come about.
// Data sent just before Disconnect must still reach the other side ahead of the end.
TEST(TCPSocket, DisconnectingEndsTheCallAndThePeerReadsTheEnd)
{
    CTCPSocket listener;
    Seen listenerSeen;
    Watch(listener, listenerSeen);
    ASSERT_EQ(listener.Open(0), 0u);
    ASSERT_EQ(listener.Bind(0, 0), 0u);
    ASSERT_EQ(listener.Listen(), 0u);
    CTCPSocket caller;
    Seen callerSeen;
    Watch(caller, callerSeen);
    ASSERT_EQ(caller.Open(0), 0u);
    caller.ConnectTo(kLoopback, ntohs(listener.boundAddress.sin_port));
    ASSERT_TRUE(PumpUntil([&] {
        listener.ProcessEvents();
        caller.ProcessEvents();
        return !listenerSeen.accepted.empty() && caller.state == eSocketConnected;
    }, 5000));
    CTCPSocket* accepted = listenerSeen.accepted[0];
    Seen acceptedSeen;
    // The accepted socket gets its own record, set before its first ProcessEvents below so that
    // neither the data nor the close goes unseen.
    Watch(*accepted, acceptedSeen);

    CMemBlockT<char> bytes(3);
    memcpy(bytes.data, "bye", 3);
    u32 size = 3;
    ASSERT_EQ(caller.Send(size, bytes), 0u);
    EXPECT_EQ(caller.Disconnect(), 0u);
    // The flag drops within Disconnect itself, while the handler is only checked for after the
    // next ProcessEvents.
    EXPECT_EQ(caller.connected, 0u);
    caller.ProcessEvents();
    EXPECT_EQ(callerSeen.calls.back(), "disconnect");
    ASSERT_TRUE(PumpUntil([&] { accepted->ProcessEvents(); return acceptedSeen.disconnectState != eSocketIdle; },
        5000));
    EXPECT_EQ(acceptedSeen.data, "bye");
    EXPECT_EQ(acceptedSeen.disconnectState, eSocketClosed);
    EXPECT_EQ(acceptedSeen.bytesAtDisconnect, 3u);
    delete accepted;
}

// Feeds events in by hand on a socket that was never opened. Unknown codes must leave every
// checked field untouched; known ones set flags and a pending state, which ProcessEvents later
// turns into the handler call.
TEST(TCPSocket, RecordsOnlyTheEventsItKnows)
{
    CTCPSocket socket;
    socket.RecordEvent(0x12345, -5);
    socket.RecordEvent(8, -5);
    EXPECT_EQ(socket.lastResult, 0);
    EXPECT_EQ(socket.pendingStateChange, 0u);
    // One sum covers all four flags.
    EXPECT_EQ(socket.dataFlag + socket.disconnectFlag + socket.connectFlag + socket.listenFlag, 0u);
    socket.RecordEvent(eEventPassConnection, 0);
    EXPECT_EQ(socket.canSend, 1u);
    socket.RecordEvent(eEventDisconnect, -104);
    // A disconnect that carries an error ends in the failed state, not the closed one.
    EXPECT_EQ(socket.pendingState, eSocketFailed);
    EXPECT_EQ(socket.disconnectFlag, 1u);
    Seen seen;
    Watch(socket, seen);
    socket.ProcessEvents();
    EXPECT_EQ(seen.calls, std::vector<std::string>({ "disconnect" }));
    EXPECT_EQ(seen.disconnectState, eSocketFailed);
}
