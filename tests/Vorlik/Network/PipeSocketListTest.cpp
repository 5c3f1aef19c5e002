/*
 * Runs socket lists over real loopback connections to check listening, connecting, numbering,
 * limits and closing. Work moves on in PollSockets, which the tests call themselves, often inside
 * a PumpUntil condition, or leave to a TestHeartbeat. Closed sockets leave the list during a poll,
 * so counts are mostly read after one. Most tests listen on port 0, which lets the system choose a
 * free port, and read the real number back from the listener.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCString.h"
#include "support/FakeSystemHost.h"
#include "support/Oracles.h"
#include "support/PipeTestSupport.h"
#include "support/ShellCommands.h"

namespace {

std::string ListenLine(u16 port)
{
    // The whole text is compared, so a second listener or an address other than loopback makes the
    // check fail.
    return "127.0.0.1:" + std::to_string(port) + "\n";
}

// Keeps the order of the infos, so comparing the result checks order as well as membership.
std::vector<u32> Ids(const vCArray<CPipeConnectionInfo>& infos)
{
    std::vector<u32> ids;
    for (const CPipeConnectionInfo& info : infos)
        ids.push_back(info.id);
    return ids;
}

}

TEST(PipeSocketList, ListeningTwiceOnAPortLeavesOneListenerOnLoopback)
{
    RecordingList list;
    EXPECT_EQ(list.socketsActive, 0u);
    ASSERT_EQ(list.ListenPipe(0), 0u);
    EXPECT_EQ(list.socketsActive, 1u);
    EXPECT_EQ(list.networkingStarted, 1u);
    u16 port = list.listeners[0]->port;
    ASSERT_NE(port, 0);
    EXPECT_EQ(ListeningAddresses(port), ListenLine(port));
    ASSERT_EQ(list.ListenPipe(port), 0u) << "the old listener gives the port up at once";
    // The replaced listener has given up its port but stays in the list until the next poll
    // removes it, hence 2 here and 1 afterwards.
    EXPECT_EQ(list.listeners.count, 2);
    list.PollSockets();
    ASSERT_EQ(list.listeners.count, 1);
    EXPECT_EQ(list.listeners[0]->port, port);
    EXPECT_EQ(ListeningAddresses(port), ListenLine(port));
}

TEST(PipeSocketList, StoppingAPortNobodyListensOnChangesNothing)
{
    RecordingList list;
    ASSERT_EQ(list.ListenPipe(0), 0u);
    u16 port = list.listeners[0]->port;
    u16 other = FreeLoopbackPort();
    // The result is 1 when no listener has the port and 0 when one was stopped. The poll that
    // follows shows that no removal was pending.
    EXPECT_EQ(list.StopListening(other), 1u);
    list.PollSockets();
    EXPECT_EQ(list.listeners.count, 1);
    EXPECT_EQ(list.StopListening(port), 0u);
    list.PollSockets();
    EXPECT_EQ(list.listeners.count, 0);
    EXPECT_EQ(ListeningAddresses(port), "");
}

TEST(PipeSocketList, NumbersConnectionsOnwardsAcrossDeletions)
{
    RecordingList list;
    u16 port = FreeLoopbackPort();
    u32 first = 0, second = 0, third = 0;
    // Nobody listens on this port, yet the call returns 0: the refusal only shows in a later poll,
    // which deletes the connection.
    ASSERT_EQ(list.ConnectPipeToAddress(&first, kLoopback, port), 0u);
    // The refused connection is deleted before the next one is made.
    ASSERT_TRUE(PumpUntil([&] { list.PollSockets(); return list.connections.count == 0; }, 5000));
    ASSERT_EQ(list.ConnectPipeToAddress(&second, kLoopback, port), 0u);
    ASSERT_EQ(list.ConnectPipeToHost(&third, vCString(("127.0.0.1:" + std::to_string(port)).c_str())), 0u);
    // The first connection is already gone, so numbers do not come from the length of the list and
    // are not used again.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, second + 1);
    u32 unused = 99;
    // 99999 is above 65535, the highest port. The call fails and leaves the id variable as it was.
    EXPECT_EQ(list.ConnectPipeToHost(&unused, vCString("127.0.0.1:99999")), u32(eBadParameter));
    EXPECT_EQ(unused, 99u);
}

TEST(PipeSocketList, ConnectsToItselfByNameOnTheDefaultPortAndTalksBothWays)
{
    RecordingList list;
    // The default port is what is tried here, so no other port will do:
    // when something else holds it the test is skipped, and fails where
    // every check is required (CI).
    u32 listening = list.ListenPipe(kDefaultPipePort);
    SKIP_IF_MISSING(listening != 0 ? std::string("a free port 52990") : std::string());
    TestHeartbeat beat([&] { list.PollSockets(); });
    u32 outgoing = 0;
    ASSERT_EQ(list.ConnectPipeToHost(&outgoing, vCString("localhost")), 0u);
    CTCPAppSocket* caller = list.Find(outgoing);
    ASSERT_NE(caller, nullptr);
    // The name carries no port, so the default one is filled in.
    EXPECT_EQ(caller->port, kDefaultPipePort);
    EXPECT_EQ(caller->peerText, vCString("localhost"));
    // Both ends must be ready, and either may be first: the accepted end has been offered and the
    // caller has finished connecting.
    ASSERT_TRUE(PumpUntil([&] { return list.offered.size() == 1 && caller->state == eSocketConnected; }, 10000));
    u32 incoming = list.offered[0].id;
    EXPECT_EQ(list.offered[0].remoteAddress, kLoopback);
    EXPECT_EQ(caller->remotePort, kDefaultPipePort);

    vCArray<CPipeConnectionInfo> all, out, in;
    list.GetConnections(all);
    list.GetOutgoingConnections(out);
    list.GetIncomingConnections(in);
    // The outgoing connection was made first and so comes first.
    EXPECT_EQ(Ids(all), std::vector<u32>({ outgoing, incoming }));
    EXPECT_EQ(Ids(out), std::vector<u32>({ outgoing }));
    EXPECT_EQ(Ids(in), std::vector<u32>({ incoming }));

    vCMemFile payload;
    payload.Write("ping", 4);
    ASSERT_EQ(caller->SendMessage(11, &payload), 0u);
    ASSERT_EQ(list.Find(incoming)->SendMessage(12, nullptr), 0u);
    ASSERT_TRUE(PumpUntil([&] { return list.messages.size() == 2; }, 5000));
    // The two messages travel in opposite directions and may arrive in either order, so the code
    // tells them apart. The id names the receiving end: code 11, sent by the caller, arrives on
    // the incoming connection.
    for (const PipeMessage& message : list.messages) {
        if (message.code == 11) {
            EXPECT_EQ(message.id, incoming);
            EXPECT_EQ(message.payload, "ping");
        } else {
            EXPECT_EQ(message.code, 12u);
            EXPECT_EQ(message.id, outgoing);
            EXPECT_EQ(message.payload, "");
        }
    }
}

TEST(PipeSocketList, DropsAConnectionTheApplicationDeclines)
{
    RecordingList list;
    // A non-zero answer declines the connection.
    list.connectionAnswer = 1;
    ASSERT_EQ(list.ListenPipe(0), 0u);
    u16 port = list.listeners[0]->port;
    u32 caller = 0;
    ASSERT_EQ(list.ConnectPipeToAddress(&caller, kLoopback, port), 0u);
    // One heartbeat at a time: the accepting poll offers the connection, and
    // the declined socket is gone when that poll ends.
    ASSERT_TRUE(PumpUntil([&] { list.PollSockets(); return !list.offered.empty(); }, 5000));
    vCArray<CPipeConnectionInfo> in;
    list.GetIncomingConnections(in);
    EXPECT_EQ(in.count, 0);
    EXPECT_EQ(list.listeners.count, 1) << "the listener keeps listening";
    // The caller hears the close.
    ASSERT_TRUE(PumpUntil([&] { list.PollSockets(); return list.connections.count == 0; }, 5000));
}

TEST(PipeSocketList, RefusesConnectionsBeyondItsLimit)
{
    RecordingList list;
    list.maxConnections = 2;
    ASSERT_EQ(list.ListenPipe(0), 0u);
    u16 port = list.listeners[0]->port;
    // A caller of our own fills the list with itself and its accepted end;
    // a Python caller then finds its connection closed.
    u32 first = 0;
    ASSERT_EQ(list.ConnectPipeToAddress(&first, kLoopback, port), 0u);
    ASSERT_TRUE(PumpUntil([&] { list.PollSockets(); return list.connections.count == 2; }, 5000));
    u32 refused = 0;
    // Both ends of the first connection count towards the limit of 2, so an outgoing attempt fails
    // at once, while a caller from outside is first accepted by the system and then closed.
    EXPECT_EQ(list.ConnectPipeToAddress(&refused, kLoopback, port), u32(eOutOfMemory))
        << "no room for another of our own either";
    PeerProcess python;
    // recv returns no bytes after an orderly close and raises ConnectionResetError after a reset;
    // both count as closed. If the connection stayed open, the timeout would end the script
    // without an answer.
    ASSERT_TRUE(python.Start(std::string(kPython3) + " -c " + Quote(R"(
import socket, sys
s = socket.create_connection(('127.0.0.1', int(sys.argv[1])), timeout=10)
try:
    print('closed' if s.recv(10) == b'' else 'open', flush=True)
except ConnectionResetError:
    print('closed', flush=True)
)") + " " + std::to_string(port)));
    std::string answer;
    // Polling and reading take turns with a short wait, because the child can only answer after a
    // poll has closed its connection.
    ASSERT_TRUE(PumpUntil([&] {
        list.PollSockets();
        answer = python.ReadLine(1);
        return !answer.empty();
    }, 10000));
    EXPECT_EQ(answer, "closed");
    // The refused caller neither took a place nor pushed out an existing connection.
    EXPECT_EQ(list.connections.count, 2);
    EXPECT_EQ(list.offered.size(), 1u) << "only the first accepted call was offered";
}

TEST(PipeSocketList, ReportsAStateCallbackThatFails)
{
    // Declared before the list, so it is destroyed after it.
    FakeSystemHost host;
    RecordingList list;
    ASSERT_EQ(list.ListenPipe(0), 0u);
    u32 id = 0;
    ASSERT_EQ(list.ConnectPipeToAddress(&id, kLoopback, list.listeners[0]->port), 0u);
    CTCPAppSocket* caller = list.Find(id);
    // Set before the first poll, so the change to connected is not missed. It returns 5 for that
    // state alone, which is why exactly one alert is expected.
    caller->stateCallback = [](CTCPAppSocket* socket) -> u32 { return socket->state == eSocketConnected ? 5 : 0; };
    ASSERT_TRUE(PumpUntil([&] { list.PollSockets(); return caller->state == eSocketConnected; }, 5000));
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_NE(host.alerts[0].informativeText.find("CTCPAppSocket::ChangeState"), std::string::npos)
        << host.alerts[0].informativeText;
    EXPECT_EQ(list.Find(id), caller) << "the state change stands";
}

TEST(PipeSocketList, ClosingEverythingFromInsideAMessageWaitsForThePollToEnd)
{
    // Closes every socket while the poll is still delivering a message from one of them. The base
    // class records the message first, so the test can count deliveries.
    class ClosingList : public RecordingList {
    public:
        u32 OnPipeMessage(const CPipeConnectionInfo* from, u32 code, vCMemFile* payload) override
        {
            RecordingList::OnPipeMessage(from, code, payload);
            CloseAllSockets();
            return 0;
        }
    } list;
    ASSERT_EQ(list.ListenPipe(0), 0u);
    u32 caller = 0;
    ASSERT_EQ(list.ConnectPipeToAddress(&caller, kLoopback, list.listeners[0]->port), 0u);
    ASSERT_EQ(list.Find(caller)->SendMessage(1, nullptr), 0u);
    // Both messages are sent before the first poll, so the second may already be waiting when the
    // first one closes everything. It must not be delivered.
    ASSERT_EQ(list.Find(caller)->SendMessage(2, nullptr), 0u);
    ASSERT_TRUE(PumpUntil([&] { list.PollSockets(); return !list.messages.empty(); }, 5000));
    EXPECT_EQ(list.messages.size(), 1u);
    // No further poll runs before this check, so the sockets must be gone by the end of the poll
    // that delivered the message.
    EXPECT_EQ(list.listeners.count + list.connections.count, 0);
}
