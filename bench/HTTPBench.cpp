// The HTTP readers against a memchr scan of the same bytes (a 16 KiB header
// whole and in 1-byte pieces, chunked bodies of 64 KiB and of 1-byte
// chunks); a 16 MiB body taken into memory by a session against the same
// bytes read from a loopback socket into one block; and whole transfers
// against other tools in the same run: 100 MB
// from nginx to a file, by a session and by curl, interleaved; and 100 MB
// fetched by curl from our server and from nginx. The transfer benchmarks
// report the heartbeats that ran meanwhile, the largest allocation and the
// most bytes the allocation hooks held at once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <glib.h>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/FileIO/vCFPath.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Network/HTTP/CHTTPListener.h"
#include "Vorlik/Network/HTTP/CHTTPResponseReader.h"
#include "Vorlik/Network/HTTP/CHTTPSession.h"
#include "Vorlik/Platform/vHeartbeatTimer.h"
#include "support/NginxServer.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"

namespace {

// Builds a complete response with no body, so the reader is done once the header is parsed. The
// loop stops when less than 200 bytes are left of 16 KiB; a field line takes at most 194 bytes (8
// + 2 digits + 2 + 180 + 2), so the whole, with its closing blank line, stays under 16384.
std::string Header()
{
    std::string header = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n";
    // 100 lines (the reader's cap) filling 16 KiB.
    for (int i = 0; header.size() < 16 * 1024 - 200; ++i)
        header += "X-Field-" + std::to_string(i) + ": " + std::string(180, 'v') + "\r\n";
    return header + "\r\n";
}

// The lower bound for a line-based parser: one memchr per line and no look at the contents. After
// a newline at the very end p equals end, memchr gets length 0 and returns null, which ends the
// loop.
size_t ScanLines(const std::string& bytes)
{
    size_t lines = 0;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while ((p = static_cast<const char*>(memchr(p, '\n', size_t(end - p)))) != nullptr) {
        ++lines;
        ++p;
    }
    return lines;
}

// The body sink for FeedAll. It drops the bytes, so the chunked runs time the parsing and not the
// storing of a body.
u32 Discard(const char*, u32, void*)
{
    return 0;
}

// Parses one response with a fresh reader, offering at most `piece` bytes a call. `piece` must be
// at least 1, or the loop would not advance.
void FeedAll(const std::string& bytes, size_t piece)
{
    CHTTPResponseReader reader;
    size_t at = 0;
    while (at < bytes.size() && reader.Stage() != CHTTPResponseReader::eStageFailed
        && reader.Stage() != CHTTPResponseReader::eStageDone) {
        u32 used = 0;
        size_t n = std::min(piece, bytes.size() - at);
        reader.Feed(bytes.data() + at, u32(n), used, &Discard, nullptr);
        // Feed may use less than it was given; the rest is then offered again at the start of the
        // next piece. A call that uses nothing still moves on by n, so the loop ends whatever the
        // reader does.
        at += used == 0 ? n : used;
    }
    // A parse that failed or stopped short would give a meaninglessly good time, so it ends the
    // program instead of being reported.
    if (reader.Stage() != CHTTPResponseReader::eStageDone)
        abort();
}

void BM_HeaderMemchr(benchmark::State& state)
{
    std::string header = Header();
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanLines(header));
    state.SetBytesProcessed(i64(state.iterations()) * i64(header.size()));
}
BENCHMARK(BM_HeaderMemchr);

void BM_HeaderWhole(benchmark::State& state)
{
    std::string header = Header();
    for (auto _ : state)
        FeedAll(header, header.size());
    state.SetBytesProcessed(i64(state.iterations()) * i64(header.size()));
}
BENCHMARK(BM_HeaderWhole);

// The worst case for a reader that keeps state between calls: each header byte arrives in its own
// Feed, so the per-call cost shows against BM_HeaderWhole on the same bytes.
void BM_HeaderBytePieces(benchmark::State& state)
{
    std::string header = Header();
    for (auto _ : state)
        FeedAll(header, 1);
    state.SetBytesProcessed(i64(state.iterations()) * i64(header.size()));
}
BENCHMARK(BM_HeaderBytePieces);

// A chunked response whose body is `total` bytes in chunks of `chunk`. The total should be a
// multiple of the chunk, since the last chunk is written whole.
std::string Chunked(size_t chunk, size_t total)
{
    std::string body = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    char line[32];
    // Chunk sizes are hexadecimal on the wire: 65536 becomes "10000". A 1-byte chunk takes 6
    // bytes, "1", CRLF, "d", CRLF, so 1 MiB of such data makes a response of about 6 MiB.
    snprintf(line, sizeof line, "%zx\r\n", chunk);
    std::string data(chunk, 'd');
    for (size_t sent = 0; sent < total; sent += chunk)
        body += line + data + "\r\n";
    // The zero-size chunk and the blank line after it end the body; without them the reader would
    // not reach its done stage and FeedAll would abort.
    return body + "0\r\n\r\n";
}

void BM_ChunkedMemchr(benchmark::State& state)
{
    std::string body = Chunked(size_t(state.range(0)), size_t(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanLines(body));
    // Counts the framing as well as the data, as BM_ChunkedReader does, so the two rates compare
    // directly.
    state.SetBytesProcessed(i64(state.iterations()) * i64(body.size()));
}
BENCHMARK(BM_ChunkedMemchr)->Args({ 65536, 16 << 20 })->Args({ 1, 1 << 20 })->Args({ 1, 2 << 20 });

void BM_ChunkedReader(benchmark::State& state)
{
    std::string body = Chunked(size_t(state.range(0)), size_t(state.range(1)));
    // Pieces of 64000 bytes are shorter than a 65536-byte chunk, so the large chunks are always
    // split across calls, while one piece holds thousands of the 1-byte ones.
    for (auto _ : state)
        FeedAll(body, 64000);
    state.SetBytesProcessed(i64(state.iterations()) * i64(body.size()));
}
// The same arguments as the memchr scan. The 1-byte case runs at 1 MiB and 2 MiB, where a reader
// of linear cost keeps the same bytes per second.
BENCHMARK(BM_ChunkedReader)->Args({ 65536, 16 << 20 })->Args({ 1, 1 << 20 })->Args({ 1, 2 << 20 });

// ---- Whole transfers ---------------------------------------------------

constexpr u64 kBigFile = 100000000;
size_t g_largest = 0;
// The hooks that were installed before counting began. The Count functions forward to them, so
// they must be set before those functions are installed.
MemAllocFunc g_alloc = nullptr;
MemReallocFunc g_realloc = nullptr;
MemFreeFunc g_free = nullptr;
// Blocks taken through the hooks while counting, and the most they held at
// once. The map itself lives on the C++ heap, outside the hooks.
std::unordered_map<void*, size_t> g_blocks;
size_t g_live = 0;
size_t g_peakLive = 0;

// Records a block the underlying hook has just returned. The size counts towards the largest
// allocation even when the request failed, but a null block adds nothing to the live bytes. The
// counters and the map have no lock, so the hooks must not run on two threads at once while
// counting.
void Track(void* block, size_t bytes)
{
    g_largest = std::max(g_largest, bytes);
    if (!block)
        return;
    g_blocks[block] = bytes;
    g_live += bytes;
    g_peakLive = std::max(g_peakLive, g_live);
}

void Untrack(void* block)
{
    auto found = g_blocks.find(block);
    // A block allocated before counting started is not in the map. Skipping it keeps g_live from
    // going below zero; a null pointer ends here too.
    if (found == g_blocks.end())
        return;
    g_live -= found->second;
    g_blocks.erase(found);
}

void* CountAlloc(size_t bytes)
{
    void* block = g_alloc(bytes);
    Track(block, bytes);
    return block;
}

void* CountRealloc(void* block, size_t bytes)
{
    void* moved = g_realloc(block, bytes);
    // When the reallocation fails the old block is still live, so its entry stays. On success the
    // old entry must go before the new one is added: if the block did not move, both have the same
    // address, and the other order would erase the new record.
    if (moved) {
        Untrack(block);
        Track(moved, bytes);
    }
    return moved;
}

void CountFree(void* block)
{
    Untrack(block);
    g_free(block);
}

double g_longestGap = 0;
i64 g_lastBeat = 0;

// The heartbeat callback: counts the beat and keeps the longest gap since the previous one. The
// clock is in microseconds, so dividing by 1000 gives milliseconds.
void Tick(void* count)
{
    ++*static_cast<u32*>(count);
    i64 now = g_get_monotonic_time();
    // Zero means no beat yet in this download. SessionDownload resets it, so the time curl runs
    // between two sessions is not taken for a gap.
    if (g_lastBeat != 0)
        g_longestGap = std::max(g_longestGap, double(now - g_lastBeat) / 1000.0);
    g_lastBeat = now;
}

// An nginx with one file of 100 MB of random bytes in its root, and a scratch folder for the
// downloads. `ok` stays false when nginx is missing or does not start, and the benchmarks then
// skip.
struct Served {
    NginxServer nginx;
    TempFolder scratch;
    bool ok { false };
    Served()
    {
        ok = NginxServer::Available() && nginx.Start();
        if (ok)
            RunCommand("head -c " + std::to_string(kBigFile) + " /dev/urandom > " + Quote(nginx.Root() + "/big.bin"));
    }
};

// Started on first use and kept until the program exits, so both transfer benchmarks share one
// server and the big file is made once.
Served& Nginx()
{
    static Served served;
    return served;
}

// ---- A 16 MiB body into memory --------------------------------------------

// Serves one prepared response to every connection, from a thread of its
// own: header and body in blocking sends, then the close.
class ResponseSender {
public:
    explicit ResponseSender(std::string response)
        : m_response(std::move(response))
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        // The port in the address is left 0, so the kernel picks a free one and getsockname tells
        // which. Listening before the thread starts lets a client connect at once; it waits in the
        // queue until accept.
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m_fd, 4) != 0
            || getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            abort();
        port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }

    ~ResponseSender()
    {
        // The flag goes first, so the loop ends at its next test. The shutdown wakes a thread
        // blocked in accept, and the descriptor is closed only after the join, when the thread no
        // longer uses it.
        m_stop = true;
        shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        close(m_fd);
    }

    u16 port { 0 };

private:
    // Takes one connection at a time and answers without reading the request, so any path gets the
    // same response.
    void Serve()
    {
        while (!m_stop) {
            int fd = accept(m_fd, nullptr, nullptr);
            if (fd < 0)
                continue;
            size_t sent = 0;
            while (sent < m_response.size()) {
                // MSG_NOSIGNAL turns a client that has gone away into an error return; otherwise
                // SIGPIPE would end the whole benchmark.
                ssize_t n = send(fd, m_response.data() + sent, m_response.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            // Closing the sending half marks the end of a body that has no length. The request is
            // then read until the client closes, because closing a socket with unread input makes
            // TCP reset the connection, and the client could lose the tail of the body.
            shutdown(fd, SHUT_WR);
            char sink[256];
            while (recv(fd, sink, sizeof sink, 0) > 0) {
            }
            close(fd);
        }
    }

    std::string m_response;
    int m_fd { -1 };
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// The reference: the same bytes read from a loopback socket into one block
// allocated beforehand.
double ReadIntoOneBuffer(u16 port, std::vector<char>& buffer)
{
    auto start = std::chrono::steady_clock::now();
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        abort();
    const char request[] = "GET /b HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (send(fd, request, sizeof request - 1, MSG_NOSIGNAL) < 0)
        abort();
    size_t got = 0;
    ssize_t n;
    // The buffer must be exactly as long as the whole response, header included. The loop stops
    // when it is full and does not wait for the close.
    while (got < buffer.size() && (n = recv(fd, buffer.data() + got, buffer.size() - got, 0)) > 0)
        got += size_t(n);
    close(fd);
    if (got != buffer.size())
        abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The heartbeat here only has to wake the main loop, so its callback does nothing.
void NoTick(void*)
{
}

// A client session that keeps the body in memory, woken by its watch and the
// heartbeat as in the program.
double SessionIntoMemory(u16 port, size_t bodySize)
{
    auto start = std::chrono::steady_clock::now();
    CHTTPSession* session = new CHTTPSession;
    vHeartbeatTimer heartbeat;
    heartbeat.Start(10000, &NoTick, nullptr);
    session->WatchSelf();
    // Address and port are given in host byte order, unlike the sockaddr fields of the reference.
    session->GetFromAddress(1, INADDR_LOOPBACK, port, vCString("/b"), vCString(), vCString(), 0);
    while (session->state != eSocketClosed && session->state != eSocketFailed && session->state != eSocketAborted) {
        // Blocks until a source is ready, the session's watch or the heartbeat, and then polls,
        // until the session has closed, failed or been aborted.
        g_main_context_iteration(nullptr, TRUE);
        session->Poll();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    heartbeat.Stop();
    // Read before the session is deleted, and after the clock was stopped, so neither the check
    // nor the clean-up is timed.
    bool whole = session->state == eSocketClosed && session->bodyMemFile.GetDataSize() == i64(bodySize);
    delete session;
    if (!whole)
        abort();
    return seconds;
}

// 16 MiB with its length given (one block) and running to the close (the
// block grows as the pieces come), against the reference in the same run;
// the target is 1.5 times the reference's median at most.
void BM_MemoryBody16MiB(benchmark::State& state)
{
    const size_t size = 16u << 20;
    // With argument 1 the length is announced; with 0 the HTTP/1.0 response has none and the body
    // ends at the close.
    std::string header = state.range(0) ? "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n"
                                         : std::string("HTTP/1.0 200 OK\r\n\r\n");
    std::string response = header + std::string(size, 'm');
    ResponseSender sender(response);
    // Sized for header and body together, as the reference stores the raw bytes; the session is
    // checked against the body alone.
    std::vector<char> buffer(response.size());
    std::vector<double> ours, reference;
    for (auto _ : state) {
        // Interleaved, so both see the same machine.
        ours.push_back(SessionIntoMemory(sender.port, size));
        reference.push_back(ReadIntoOneBuffer(sender.port, buffer));
        state.SetIterationTime(ours.back());
    }
    std::sort(ours.begin(), ours.end());
    std::sort(reference.begin(), reference.end());
    // With 31 iterations this is element 15 of the sorted times, the true median.
    state.counters["ours_median_ms"] = ours[ours.size() / 2] * 1000;
    state.counters["buffer_median_ms"] = reference[reference.size() / 2] * 1000;
    state.counters["ratio"] = ours[ours.size() / 2] / reference[reference.size() / 2];
    state.SetBytesProcessed(i64(state.iterations()) * i64(size));
}
BENCHMARK(BM_MemoryBody16MiB)->Arg(1)->Arg(0)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);

// One download by a session polled from the program's 10 ms heartbeat and
// its watch;
// seconds taken, heartbeats counted.
double SessionDownload(Served& s, u32* beats)
{
    CHTTPSession* session = new CHTTPSession;
    u32 count = 0;
    // Forgets the last beat of the previous download before the new heartbeat starts.
    g_lastBeat = 0;
    vHeartbeatTimer heartbeat;
    heartbeat.Start(10000, &Tick, &count);
    auto start = std::chrono::steady_clock::now();
    vCString folder;
    folder.SetFromUtf8(s.scratch.Path().c_str());
    session->WatchSelf();
    session->GetURL(1, vCString(("127.0.0.1:" + std::to_string(s.nginx.Port())).c_str()), vCString("/big.bin"), folder,
        vCString("ours.bin"), 0);
    while (session->state != eSocketClosed && session->state != eSocketFailed && session->state != eSocketAborted) {
        g_main_context_iteration(nullptr, TRUE);
        session->Poll();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    heartbeat.Stop();
    delete session;
    *beats = count;
    return seconds;
}

// Times the whole command, so curl's own start-up is part of the figure.
double CurlDownload(const std::string& url, const std::string& out)
{
    auto start = std::chrono::steady_clock::now();
    RunCommand("curl -s -o " + Quote(out) + " " + Quote(url));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DownloadFromNginx(benchmark::State& state)
{
    Served& s = Nginx();
    if (!s.ok) {
        state.SkipWithError("nginx missing");
        return;
    }
    std::string url = "http://127.0.0.1:" + std::to_string(s.nginx.Port()) + "/big.bin";
    // The current hooks are saved before they are replaced. Saved afterwards, CountAlloc would
    // call itself without end.
    g_alloc = MemHookAlloc;
    g_realloc = MemHookRealloc;
    g_free = MemHookFree;
    MemHookAlloc = &CountAlloc;
    MemHookRealloc = &CountRealloc;
    MemHookFree = &CountFree;
    std::vector<double> ours, theirs, rates, shares;
    for (auto _ : state) {
        // Interleaved, so both see the same machine.
        u32 beats = 0;
        double t = SessionDownload(s, &beats);
        ours.push_back(t);
        rates.push_back(beats / t);
        // A download of a tenth of a second has room for only about ten
        // beats, so the rate alone moves by a tenth with where they fall.
        // The share of the beats that fell due also shows whether any was
        // lost.
        double due = std::floor(t / 0.01);
        // A run of 0.105 s has 10 beats due, so 9 counted give a share of 0.9. A run under 10 ms
        // has none due and counts as 1, which also avoids dividing by zero.
        shares.push_back(due > 0 ? beats / due : 1.0);
        theirs.push_back(CurlDownload(url, s.scratch.Path("curl.bin")));
        state.SetIterationTime(ours.back());
    }
    // The hooks go back before the results are worked out. Entries still in the map are dropped,
    // since frees are no longer seen.
    MemHookAlloc = g_alloc;
    MemHookRealloc = g_realloc;
    MemHookFree = g_free;
    g_blocks.clear();
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    int status = -1;
    // Compares the files left by the downloads, after the timed part; a ratio means something only
    // when same_file is 1.
    RunCommand("cmp -s " + Quote(s.scratch.Path("ours.bin")) + " " + Quote(s.scratch.Path("curl.bin")), &status);
    state.counters["same_file"] = status == 0 ? 1 : 0;
    state.counters["ours_median_s"] = ours[ours.size() / 2];
    state.counters["curl_median_s"] = theirs[theirs.size() / 2];
    state.counters["ratio"] = ours[ours.size() / 2] / theirs[theirs.size() / 2];
    std::sort(rates.begin(), rates.end());
    std::sort(shares.begin(), shares.end());
    state.counters["heartbeats_per_s_min"] = rates.front();
    state.counters["heartbeats_per_s_median"] = rates[rates.size() / 2];
    state.counters["due_heartbeats_run_min"] = shares.front();
    state.counters["due_heartbeats_run_median"] = shares[shares.size() / 2];
    state.counters["largest_allocation"] = double(g_largest);
    state.counters["hook_live_bytes_peak"] = double(g_peakLive);
    state.counters["longest_heartbeat_gap_ms"] = g_longestGap;
}
BENCHMARK(BM_DownloadFromNginx)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The server's callback for opening a resource. It knows one path, without a leading slash, and
// returns 0 with an open stream, or 9 when the name is another or the file cannot be opened. On
// success the stream passes to the caller and no pointer is kept here; on failure the file is
// deleted here.
u32 OpenBig(vCString* path, void* context, CHTTPSession*, vCStream** stream, u32*, u32*, vCString*)
{
    if (!(*path == "big.bin"))
        return 9;
    vCString text;
    text.SetFromUtf8((static_cast<Served*>(context)->nginx.Root() + "/big.bin").c_str());
    vCFPath filePath(text, ePathKindFile, kNoOSType, kNoOSType);
    vCFile* file = new vCFile;
    if (file->Open(&filePath, 1) != 0) {
        delete file;
        return 9;
    }
    *stream = file;
    return 0;
}

void BM_CurlFromOurServer(benchmark::State& state)
{
    Served& s = Nginx();
    if (!s.ok) {
        state.SkipWithError("nginx missing");
        return;
    }
    CHTTPListener server;
    server.listener.callbacks.openResourceCallback = &OpenBig;
    server.listener.callbacks.openResourceContext = &s;
    server.Listen(0);
    // The server works when it is polled, so a 10 ms timeout on the main loop does that while the
    // benchmark waits for curl.
    guint tick = g_timeout_add(10, reinterpret_cast<GSourceFunc>(+[](void* l) -> int {
        static_cast<CHTTPListener*>(l)->Poll();
        return G_SOURCE_CONTINUE;
    }),
        &server);
    std::string ours = "http://127.0.0.1:" + std::to_string(server.Port()) + "/big.bin";
    std::string theirs = "http://127.0.0.1:" + std::to_string(s.nginx.Port()) + "/big.bin";
    std::vector<double> a, b;
    for (auto _ : state) {
        std::string done = s.scratch.Path("done");
        unlink(done.c_str());
        auto start = std::chrono::steady_clock::now();
        // Curl runs in a child process because this thread also serves the file: waiting for it in
        // a blocking call would stop the server and the transfer with it.
        pid_t child = fork();
        if (child == 0) {
            execlp("curl", "curl", "-s", "-o", s.scratch.Path("from_ours.bin").c_str(), ours.c_str(), static_cast<char*>(nullptr));
            // Reached only when curl could not be started. _exit leaves without running the
            // parent's exit handlers and static destructors in the child, among them the one for
            // the shared nginx.
            _exit(127);
        }
        int status = 0;
        // waitpid returns 0 while curl runs. The timeout ends each blocking iteration within about
        // 10 ms, so curl's exit is noticed at most about one tick late, and that delay counts in
        // our time.
        while (waitpid(child, &status, WNOHANG) == 0)
            g_main_context_iteration(nullptr, TRUE);
        a.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        b.push_back(CurlDownload(theirs, s.scratch.Path("from_nginx.bin")));
        state.SetIterationTime(a.back());
    }
    // The timeout holds a pointer to `server`, so it must be gone before the listener is destroyed
    // at the end of the function.
    g_source_remove(tick);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    int status = -1;
    RunCommand("cmp -s " + Quote(s.scratch.Path("from_ours.bin")) + " " + Quote(s.nginx.Root() + "/big.bin"), &status);
    state.counters["same_file"] = status == 0 ? 1 : 0;
    state.counters["ours_median_s"] = a[a.size() / 2];
    state.counters["nginx_median_s"] = b[b.size() / 2];
    state.counters["ratio"] = a[a.size() / 2] / b[b.size() / 2];
}
BENCHMARK(BM_CurlFromOurServer)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}
