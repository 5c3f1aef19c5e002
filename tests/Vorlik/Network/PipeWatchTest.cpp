#include <gtest/gtest.h>

#include <glib.h>
#include <string>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Network/CSocketWatch.h"
#include "support/PipeTestSupport.h"
#include "support/ShellCommands.h"

namespace {

// A listener and a caller in one list, connected, with no heartbeat at all:
// only the sockets' GLib watches run the polls.
struct Pair {
    RecordingList list;
    u32 caller { 0 };

    bool Connect()
    {
        if (list.ListenPipe(0) != 0)
            return false;
        if (list.ConnectPipeToAddress(&caller, kLoopback, list.listeners[0]->port) != 0)
            return false;
        return PumpUntil([&] { return list.offered.size() == 1; }, 5000);
    }
};

}

TEST(PipeWatch, MovesDataWithoutAHeartbeat)
{
    Pair pair;
    ASSERT_TRUE(pair.Connect());
    std::string payload(4 << 20, 'w');
    vCMemFile file;
    ASSERT_EQ(file.Write(payload.data(), i32(payload.size())), 0);
    gint64 start = g_get_monotonic_time();
    for (u32 i = 0; i < 4; ++i)
        ASSERT_EQ(pair.list.Find(pair.caller)->SendMessage(i, &file), 0u);
    ASSERT_TRUE(PumpUntil([&] { return pair.list.messages.size() == 4; }, 20000));
    gint64 took = g_get_monotonic_time() - start;
    for (const PipeMessage& message : pair.list.messages)
        EXPECT_EQ(message.payload.size(), payload.size());
    // 16 MiB at one piece of 64000 bytes per 10 ms tick would take 2.6 s;
    // woken by the descriptors it takes a small part of that.
    EXPECT_LT(took, 1500 * 1000) << took << " us";
}

TEST(PipeWatch, SuspendedWatchesLeaveTheWorkToTheNextPoll)
{
    Pair pair;
    ASSERT_TRUE(pair.Connect());
    CSocketWatch::Suspend();
    ASSERT_EQ(pair.list.Find(pair.caller)->SendMessage(5, nullptr), 0u);
    PumpFor(200);
    EXPECT_TRUE(pair.list.messages.empty());
    CSocketWatch::Resume();
    // The first wake after a suspension has disarmed the watch; the poll
    // (the heartbeat's) does the work and arms it again.
    PumpFor(50);
    pair.list.PollSockets();
    ASSERT_TRUE(PumpUntil([&] { return pair.list.messages.size() == 1; }, 5000));
    EXPECT_EQ(pair.list.messages[0].code, 5u);
}

TEST(PipeWatch, TheHeartbeatKeepsItsPaceWhileAPeerRefusesToRead)
{
    if (!HaveSocat())
        GTEST_SKIP() << "socat is not installed";
    u16 port = FreeLoopbackPort();
    PeerProcess peer;
    ASSERT_TRUE(peer.Start("exec socat TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr "
        + Quote("SYSTEM:sleep 60")));
    ASSERT_TRUE(WaitForListener(port, 5000));
    RecordingList list;
    u32 id = 0;
    ASSERT_EQ(list.ConnectPipeToAddress(&id, kLoopback, port), 0u);
    CTCPAppSocket* socket = list.Find(id);
    std::string chunk(16 << 20, 'q');
    vCMemFile file;
    ASSERT_EQ(file.Write(chunk.data(), i32(chunk.size())), 0);
    for (u32 i = 0; i < 3; ++i)
        ASSERT_EQ(socket->SendMessage(i, &file), 0u);
    vCMemFile rest;
    ASSERT_EQ(rest.Write(chunk.data(), i32(chunk.size() - 80)), 0);
    ASSERT_EQ(socket->SendMessage(3, &rest), 0u);
    EXPECT_EQ(socket->QueuedBytes(), 64ull << 20);
    EXPECT_EQ(socket->SendMessage(4, nullptr), u32(eOutOfMemory)) << "the queue holds 64 MiB at most";

    TestHeartbeat beat([&] { list.PollSockets(); });
    PumpFor(2000);
    // 200 ticks of 10 ms fit in 2 s; a send that waited would have eaten
    // them.
    EXPECT_GE(beat.ticks, 170u);
    EXPECT_LE(beat.ticks, 201u);
    ASSERT_EQ(list.connections.count, 1);
    EXPECT_EQ(socket->state, eSocketConnected);
    EXPECT_GT(socket->QueuedBytes(), 0u) << "the peer cannot have taken everything";
}
