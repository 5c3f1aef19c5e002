// The pipe against a plain blocking send/recv loop over loopback, in the same
// run: a stream of 1 MiB messages, and one of empty messages against the loop
// moving one 20-byte record per call; one poll of 64 idle connections; and
// the spread of 10,000 empty frames sent back to back.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <algorithm>
#include <csignal>
#include <glib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Network/Pipe/CPipeSocketList.h"
#include "Vorlik/Network/Sockets/CTCPAppSocket.h"

namespace {

constexpr u32 kLoopback = 0x7F000001;

int ListenOnLoopback(u16* port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(kLoopback);
    socklen_t length = sizeof a;
    // The zeroed address leaves sin_port at 0, so the kernel picks a free port. getsockname reads
    // it back, in network order, once the socket is bound.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 4);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    *port = ntohs(a.sin_port);
    return fd;
}

// Moves the whole of `size`, since one send or recv may move only part of it. An error or a closed
// peer ends it with false, and a size of 0 succeeds without a call.
bool Exactly(int fd, char* buffer, size_t size, bool sending)
{
    size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the benchmark process.
        ssize_t n = sending ? send(fd, buffer + done, size - done, MSG_NOSIGNAL) : recv(fd, buffer + done, size - done, 0);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The reference: a child that reads `total` bytes with blocking calls and
// answers one byte; the parent sends them in records of `record` bytes, one
// send call each.
void BlockingStream(benchmark::State& state, size_t record, size_t records)
{
    // Both sides derive the length of a round from this total, as nothing on the wire marks its
    // end: 20-byte records times 10000 make 200,000 bytes before the child answers.
    size_t total = record * records;
    u16 port = 0;
    int listener = ListenOnLoopback(&port);
    pid_t child = fork();
    if (child == 0) {
        int fd = accept(listener, nullptr, nullptr);
        std::vector<char> buffer(1 << 20);
        for (;;) {
            size_t got = 0;
            while (got < total) {
                ssize_t n = recv(fd, buffer.data(), std::min(buffer.size(), total - got), 0);
                // A closed connection reads as 0, which is how the child learns that the parent
                // has finished. _exit leaves without running the exit handlers or flushing the
                // stdio buffers copied from the parent.
                if (n <= 0)
                    _exit(0);
                got += size_t(n);
            }
            char done = 1;
            if (send(fd, &done, 1, MSG_NOSIGNAL) != 1)
                _exit(0);
        }
    }
    // The child keeps its own copy of the listener, so the port goes on listening. A connect that
    // comes before the child's accept waits in the backlog.
    close(listener);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(kLoopback);
    a.sin_port = htons(port);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int on = 1;
    // Without this, Nagle's algorithm could hold back small records while earlier ones are
    // unacknowledged, and join them together.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::vector<char> buffer(record, 'b');
    for (auto _ : state) {
        for (size_t i = 0; i < records; ++i) {
            if (!Exactly(fd, buffer.data(), record, true))
                state.SkipWithError("the blocking reader failed");
        }
        // The byte comes only after the child has read the full total, so an iteration covers
        // delivery and not just filling the socket buffers.
        char done = 0;
        if (recv(fd, &done, 1, 0) != 1)
            state.SkipWithError("the blocking reader did not answer");
    }
    // Closing must come before the wait: it ends the child's blocking recv, and the child exits
    // only then.
    close(fd);
    waitpid(child, nullptr, 0);
    state.SetBytesProcessed(i64(state.iterations()) * i64(total));
    state.SetItemsProcessed(i64(state.iterations()) * i64(records));
}

// Marks the end of a batch. PipeStream sends its payload messages with code 1, so they can't be
// taken for it.
constexpr u32 kDoneCode = 0xD0E;

// The pipe's side: a list in a child process that counts messages and
// answers kDoneCode with one message of its own.
class SinkList : public CPipeSocketList {
public:
    u32 OnPipeMessage(const CPipeConnectionInfo* from, u32 code, vCMemFile*) override
    {
        if (code != kDoneCode)
            return 0;
        // The message brings only the sender's connection info, so the socket to answer on is
        // found by its id.
        for (CTCPAppSocket* socket : connections) {
            if (u32(socket->id) == from->id)
                return socket->SendMessage(kDoneCode, nullptr);
        }
        return 0;
    }
};

pid_t StartPipeSink(u16* port)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    pid_t child = fork();
    if (child == 0) {
        SinkList list;
        list.ListenPipe(0);
        u16 chosen = list.listeners[0]->port;
        // The port is written only after ListenPipe, so the parent, blocked in its read, can't try
        // to connect before the sink listens.
        if (write(ready[1], &chosen, sizeof chosen) != sizeof chosen)
            _exit(1);
        gint64 end = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
        // Latches once a connection has been seen. Without it the empty list at the start would
        // end the loop before the parent connects.
        bool served = false;
        // The heartbeat's poll every 10 ms; the watches wake it in between.
        while (g_get_monotonic_time() < end && !(served && list.connections.count == 0)) {
            served = served || list.connections.count > 0;
            list.PollSockets();
            g_main_context_iteration(nullptr, TRUE);
        }
        _exit(0);
    }
    if (read(ready[0], port, sizeof *port) != sizeof *port)
        *port = 0;
    close(ready[0]);
    close(ready[1]);
    return child;
}

class CountingList : public CPipeSocketList {
public:
    u32 OnPipeMessage(const CPipeConnectionInfo*, u32, vCMemFile*) override
    {
        ++received;
        lastAt = g_get_monotonic_time();
        // Zero stands for no message yet, so only the first one sets firstAt, while lastAt moves
        // with each.
        if (firstAt == 0)
            firstAt = lastAt;
        return 0;
    }
    u64 received { 0 };
    gint64 firstAt { 0 };
    gint64 lastAt { 0 };
};

gboolean Heartbeat(gpointer list)
{
    static_cast<CPipeSocketList*>(list)->PollSockets();
    return G_SOURCE_CONTINUE;
}

// Runs the main loop as the application would: a 10 ms heartbeat and the
// sockets' watches.
bool PumpUntil(CountingList& list, u64 count)
{
    // The timer also wakes the blocking iteration below, so the 30-second limit is checked even
    // when no socket has anything to report.
    guint beat = g_timeout_add(10, &Heartbeat, &list);
    gint64 end = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    while (list.received < count && g_get_monotonic_time() < end)
        g_main_context_iteration(nullptr, TRUE);
    // The timer holds a bare pointer to the caller's list, so it must be gone before that list can
    // be destroyed.
    g_source_remove(beat);
    return list.received >= count;
}

void PipeStream(benchmark::State& state, size_t size, size_t messages)
{
    u16 port = 0;
    pid_t child = StartPipeSink(&port);
    CountingList list;
    u32 id = 0;
    list.ConnectPipeToAddress(&id, kLoopback, port);
    CTCPAppSocket* socket = list.connections[0];
    vCMemFile payload;
    if (size > 0) {
        std::vector<char> bytes(size, 'p');
        payload.Write(bytes.data(), i32(size));
    }
    for (auto _ : state) {
        for (size_t i = 0; i < messages; ++i)
            socket->SendMessage(1, size > 0 ? &payload : nullptr);
        socket->SendMessage(kDoneCode, nullptr);
        // The sink answers only kDoneCode, so one more message than so far means that the batch's
        // end marker has reached it.
        if (!PumpUntil(list, list.received + 1))
            state.SkipWithError("the sink did not answer");
    }
    // The sink leaves its loop when its connection count falls back to 0, so the sockets are
    // closed before waiting for it.
    list.CloseAllSockets();
    waitpid(child, nullptr, 0);
    state.SetBytesProcessed(i64(state.iterations()) * i64(size * messages));
    state.SetItemsProcessed(i64(state.iterations()) * i64(messages));
}

void BM_BlockingLoop1MiB(benchmark::State& state)
{
    BlockingStream(state, 1 << 20, 32);
}
// Much of the work happens in the child, which this process's CPU time doesn't include, so wall
// time is used.
BENCHMARK(BM_BlockingLoop1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Pipe1MiB(benchmark::State& state)
{
    PipeStream(state, 1 << 20, 32);
}
BENCHMARK(BM_Pipe1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlockingLoop20ByteRecords(benchmark::State& state)
{
    BlockingStream(state, 20, 10000);
}
BENCHMARK(BM_BlockingLoop20ByteRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PipeEmptyMessages(benchmark::State& state)
{
    PipeStream(state, 0, 10000);
}
BENCHMARK(BM_PipeEmptyMessages)->Unit(benchmark::kMillisecond)->UseRealTime();

// 32 callers and the 32 connections they were accepted into, all idle.
void BM_PollSockets64Idle(benchmark::State& state)
{
    CountingList list;
    list.ListenPipe(0);
    for (int i = 0; i < 32; ++i) {
        u32 id = 0;
        list.ConnectPipeToAddress(&id, kLoopback, list.listeners[0]->port);
    }
    gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    // Both ends live in this one list, so 32 calls give 64 connections once the accepted halves
    // have been added by polling.
    while (list.connections.count < 64 && g_get_monotonic_time() < end) {
        list.PollSockets();
        g_usleep(1000);
    }
    if (list.connections.count != 64)
        state.SkipWithError("the connections did not come up");
    for (auto _ : state)
        list.PollSockets();
}
BENCHMARK(BM_PollSockets64Idle)->Unit(benchmark::kMicrosecond);

// From the first delivery to the last of 10,000 empty frames queued at once.
void BM_TenThousandEmptyFrames(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        CountingList list;
        list.ListenPipe(0);
        u32 id = 0;
        list.ConnectPipeToAddress(&id, kLoopback, list.listeners[0]->port);
        CTCPAppSocket* socket = list.connections[0];
        // The codes run from 0 to 9999 and so include kDoneCode (3342), which is harmless here
        // because CountingList counts every message whatever its code.
        for (int i = 0; i < 10000; ++i)
            socket->SendMessage(u32(i), nullptr);
        state.ResumeTiming();
        if (!PumpUntil(list, 10000))
            state.SkipWithError("frames went missing");
        // Microseconds to milliseconds. The list is new in each iteration, so firstAt starts from
        // 0 again, and the counter keeps the last iteration's spread.
        state.counters["first_to_last_ms"] = double(list.lastAt - list.firstAt) / 1000.0;
    }
}
BENCHMARK(BM_TenThousandEmptyFrames)->Unit(benchmark::kMillisecond)->Iterations(5);

}
