// The update client's hot steps against the least the same work could cost,
// in the same run: reading a 1 MiB check reply of 1000 news items (target
// 20 ms) beside one memchr pass over the same bytes, and one idle-step poll
// of a check waiting on a silent server (target 20 µs) beside a bare
// poll(2) of a connected socket.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cstring>
#include <glib.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "Update/CVLUHTTPSession.h"
#include "Update/CVLUTransferManager.h"
#include "Update/UpdateMessages.h"
#include "Vorlik/Core/vCMemFile.h"

namespace {

constexpr u32 kLoopback = 0x7F000001;

// 1000 items of about a kilobyte of 16-bit text each, the whole 1 MiB.
std::string Reply()
{
    std::string reply = "Results:[UPTODATE:no,LATESTVER:3.0,UPDATEURL:https://a.test/get%%]News:[";
    size_t itemBytes = (CVLUTransferManager::kMaxReplyBytes - reply.size() - 1) / 1000;
    size_t units = (itemBytes - 4) / 2;
    for (int i = 0; i < 1000; ++i) {
        reply += "\xFF\xFE";
        for (size_t u = 0; u < units; ++u) {
            reply += char('a' + (u + size_t(i)) % 26);
            reply += '\0';
        }
        reply += "%%";
    }
    return reply + "]";
}

class Discard final : public vCCmdTarget {
public:
    u32 HandleMessage(vMessageID id, vCCmdTarget*, i64 param, u32) override
    {
        if (id == update_messages::kResults)
            items = reinterpret_cast<vCArray<vCString>*>(intptr_t(param))->count - 2;
        return 0;
    }
    i32 items { 0 };
};

void BM_ParseCheckReply1MiB(benchmark::State& state)
{
    std::string reply = Reply();
    vCMemFile body;
    body.Write(reply.data(), i32(reply.size()));
    Discard app;
    vCCmdTarget::SetAppTarget(&app);
    CVLUTransferManager manager;
    for (auto _ : state) {
        manager.state = 1;
        if (manager.ParseCheckReply(body) != 0 || app.items != 1000)
            state.SkipWithError("the reply was not read");
    }
    vCCmdTarget::SetAppTarget(nullptr);
    state.SetBytesProcessed(i64(state.iterations()) * i64(reply.size()));
    state.counters["bytes"] = double(reply.size());
}
BENCHMARK(BM_ParseCheckReply1MiB)->Unit(benchmark::kMillisecond);

// The reference: one pass that finds every "%" of the same bytes.
void BM_ScanReplyMemchr(benchmark::State& state)
{
    std::string reply = Reply();
    for (auto _ : state) {
        size_t found = 0;
        const char* p = reply.data();
        const char* end = p + reply.size();
        while ((p = static_cast<const char*>(memchr(p, '%', size_t(end - p)))) != nullptr) {
            ++found;
            ++p;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(i64(state.iterations()) * i64(reply.size()));
}
BENCHMARK(BM_ScanReplyMemchr)->Unit(benchmark::kMillisecond);

int ListenOnLoopback(u16* port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(kLoopback);
    socklen_t length = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 4);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    *port = ntohs(a.sin_port);
    return fd;
}

// A check sent to a server that accepts it and then says nothing: each
// idle step polls the session once.
void BM_PollIdleCheck(benchmark::State& state)
{
    u16 port = 0;
    int listener = ListenOnLoopback(&port);
    CVLUTransferManager manager;
    std::string request = "127.0.0.1:" + std::to_string(port) + "|/check?lang=en";
    if (manager.CheckForUpdate(vCString(request.c_str())) != eSuccess) {
        state.SkipWithError("the check did not start");
        close(listener);
        return;
    }
    int server = accept(listener, nullptr, nullptr);
    gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while ((manager.session->state != eSocketConnected || manager.session->sendBlock.count > 0)
        && g_get_monotonic_time() < end) {
        manager.DeleteRetiredSessions();
        g_usleep(1000);
    }
    if (manager.session->state != eSocketConnected)
        state.SkipWithError("the check did not connect");
    for (auto _ : state)
        manager.DeleteRetiredSessions();
    if (manager.GetState() != 1)
        state.SkipWithError("the check ended meanwhile");
    manager.Shutdown();
    close(server);
    close(listener);
}
BENCHMARK(BM_PollIdleCheck)->Unit(benchmark::kMicrosecond);

// The reference: poll(2) of a connected, idle socket, without waiting.
void BM_PollSyscall(benchmark::State& state)
{
    u16 port = 0;
    int listener = ListenOnLoopback(&port);
    int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(kLoopback);
    a.sin_port = htons(port);
    connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int server = accept(listener, nullptr, nullptr);
    for (auto _ : state) {
        pollfd entry { client, POLLIN, 0 };
        benchmark::DoNotOptimize(poll(&entry, 1, 0));
    }
    close(server);
    close(client);
    close(listener);
}
BENCHMARK(BM_PollSyscall)->Unit(benchmark::kMicrosecond);

}
