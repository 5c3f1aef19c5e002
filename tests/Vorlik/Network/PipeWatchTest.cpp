#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <glib.h>
#include <sys/resource.h>
#include <string>
#include <thread>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Network/Sockets/CSocketWatch.h"
#include "support/FakeResolver.h"
#include "support/PipeTestSupport.h"
#include "support/ShellCommands.h"
#include "support/Oracles.h"

namespace {

// The calling thread's time on a processor and waiting for one, in
// microseconds, as the scheduler counts them.
struct ThreadTimes {
    gint64 running { 0 };
    gint64 waiting { 0 };
};

bool ReadThreadTimes(ThreadTimes& times)
{
    FILE* file = fopen("/proc/thread-self/schedstat", "r");
    if (!file)
        return false;
    unsigned long long running = 0, waiting = 0;
    bool read = fscanf(file, "%llu %llu", &running, &waiting) == 2;
    fclose(file);
    times.running = gint64(running / 1000);
    times.waiting = gint64(waiting / 1000);
    return read;
}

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
    ThreadTimes before, after;
    ASSERT_TRUE(ReadThreadTimes(before));
    gint64 start = g_get_monotonic_time();
    for (u32 i = 0; i < 4; ++i)
        ASSERT_EQ(pair.list.Find(pair.caller)->SendMessage(i, &file), 0u);
    ASSERT_TRUE(PumpUntil([&] { return pair.list.messages.size() == 4; }, 20000));
    gint64 took = g_get_monotonic_time() - start;
    ASSERT_TRUE(ReadThreadTimes(after));
    for (const PipeMessage& message : pair.list.messages)
        EXPECT_EQ(message.payload.size(), payload.size());
    // 16 MiB at one piece of 64000 bytes per 10 ms tick would sleep 2.6 s
    // away between the ticks; woken by the descriptors the loop sleeps a
    // small part of that. Only the time asleep is counted: a busy machine
    // stretches the time spent working or waiting for a processor, never
    // the sleeps a paced loop must take.
    gint64 asleep = took - (after.running - before.running) - (after.waiting - before.waiting);
    EXPECT_LT(asleep, 1300 * 1000) << "took " << took << " us, of which asleep " << asleep << " us";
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

TEST(PipeWatch, APollMovesAtMostAMebibyteEachWay)
{
    Pair pair;
    ASSERT_TRUE(pair.Connect());
    CSocketWatch::Suspend();
    CTCPAppSocket* incoming = pair.list.Find(pair.list.offered[0].id);
    pair.list.Observe(incoming);
    std::string payload(4 << 20, 'm');
    vCMemFile file;
    ASSERT_EQ(file.Write(payload.data(), i32(payload.size())), 0);
    CTCPAppSocket* caller = pair.list.Find(pair.caller);
    ASSERT_EQ(caller->SendMessage(1, &file), 0u);
    u64 lastSent = caller->bytesSent;
    size_t lastPieces = 0;
    u64 mostSent = 0, mostReceived = 0;
    for (int poll = 0; poll < 2000 && pair.list.messages.empty(); ++poll) {
        pair.list.PollSockets();
        u64 received = 0;
        for (size_t i = lastPieces; i < pair.list.pieceSizes.size(); ++i)
            received += pair.list.pieceSizes[i];
        lastPieces = pair.list.pieceSizes.size();
        mostReceived = std::max(mostReceived, received);
        mostSent = std::max(mostSent, u64(caller->bytesSent - lastSent));
        lastSent = caller->bytesSent;
        g_usleep(200);
    }
    CSocketWatch::Resume();
    ASSERT_EQ(pair.list.messages.size(), 1u);
    EXPECT_EQ(pair.list.messages[0].payload.size(), payload.size());
    EXPECT_GT(mostSent, 64000u);
    EXPECT_LE(mostSent, (1u << 20) + CTCPAppSocket::kPieceBytes);
    EXPECT_GT(mostReceived, 64000u);
    EXPECT_LE(mostReceived, (1u << 20) + CTCPAppSocket::kPieceBytes);
}

TEST(PipeWatch, AHandlerThatRunsTheLoopIsNotEnteredAgain)
{
    // The first message's handler runs the main loop (as a modal alert
    // would), and meanwhile the sender, another list, sends a second one.
    // It must wait for the first poll to end.
    class ModalList : public RecordingList {
    public:
        u32 OnPipeMessage(const CPipeConnectionInfo* from, u32 code, vCMemFile* payload) override
        {
            if (depth > 0)
                ++nested;
            ++depth;
            RecordingList::OnPipeMessage(from, code, payload);
            if (code == 1) {
                sender->SendMessage(2, nullptr);
                PumpFor(200);
                sentDuringHandler = sender->bytesSent;
            }
            --depth;
            return 0;
        }
        CTCPAppSocket* sender { nullptr };
        int depth { 0 };
        int nested { 0 };
        u32 sentDuringHandler { 0 };
    } receiver;
    RecordingList senders;
    ASSERT_EQ(receiver.ListenPipe(0), 0u);
    u32 id = 0;
    ASSERT_EQ(senders.ConnectPipeToAddress(&id, kLoopback, receiver.listeners[0]->port), 0u);
    receiver.sender = senders.Find(id);
    TestHeartbeat receiverBeat([&] { receiver.PollSockets(); });
    TestHeartbeat senderBeat([&] { senders.PollSockets(); });
    ASSERT_EQ(receiver.sender->SendMessage(1, nullptr), 0u);
    ASSERT_TRUE(PumpUntil([&] { return receiver.messages.size() == 2 && receiver.depth == 0; }, 5000));
    EXPECT_EQ(receiver.nested, 0);
    EXPECT_EQ(receiver.sentDuringHandler, 40u) << "the second message left while the first was handled";
    EXPECT_EQ(receiver.messages[1].code, 2u);
}

TEST(PipeWatch, ASocketWaitingForItsLookUpLetsTheLoopSleep)
{
    FakeResolver fake;
    fake.delayMs = 300;
    RecordingList list;
    ASSERT_EQ(list.ListenPipe(0), 0u);
    std::string name = "slow.test:" + std::to_string(list.listeners[0]->port);
    fake.answers["slow.test"] = { "127.0.0.1" };
    u32 id = 0;
    ASSERT_EQ(list.ConnectPipeToHost(&id, vCString(name.c_str())), 0u);
    rusage before {}, after {};
    getrusage(RUSAGE_SELF, &before);
    PumpFor(200);
    getrusage(RUSAGE_SELF, &after);
    double cpu = double(after.ru_utime.tv_sec - before.ru_utime.tv_sec) + double(after.ru_stime.tv_sec - before.ru_stime.tv_sec)
        + (double(after.ru_utime.tv_usec - before.ru_utime.tv_usec) + double(after.ru_stime.tv_usec - before.ru_stime.tv_usec)) / 1e6;
    // The pump itself naps between iterations; a watch woken by the
    // unconnected socket would keep the processor busy instead.
    EXPECT_LT(cpu, 0.05) << cpu;
    ASSERT_TRUE(PumpUntil([&] { return list.offered.size() == 1; }, 5000));
    EXPECT_EQ(list.Find(id)->state, eSocketConnected);
}

TEST(PipeWatch, TheHeartbeatKeepsItsPaceWhileAPeerRefusesToRead)
{
    SKIP_IF_MISSING((!HaveSocat()) ? std::string("socat is not installed") : std::string());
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

    // The pace the machine allows now: a thread of its own that wakes
    // every 10 ms alongside.
    std::atomic<bool> stop { false };
    std::atomic<u32> paced { 0 };
    std::thread reference([&] {
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ++paced;
        }
    });
    TestHeartbeat beat([&] { list.PollSockets(); });
    PumpFor(2000);
    stop = true;
    reference.join();
    // 200 ticks of 10 ms fit in 2 s (fewer on a busy machine, as the
    // reference shows); a send that waited would have eaten them.
    EXPECT_GE(beat.ticks, paced * 85 / 100) << "the reference woke " << paced << " times";
    EXPECT_LE(beat.ticks, 201u);
    ASSERT_EQ(list.connections.count, 1);
    EXPECT_EQ(socket->state, eSocketConnected);
    EXPECT_GT(socket->QueuedBytes(), 0u) << "the peer cannot have taken everything";
}
