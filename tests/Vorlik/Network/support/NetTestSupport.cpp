/*
 * Supplies what the network tests share: a free port, a timer tick, a main loop pump, child
 * processes and a look at the listening sockets. TestHeartbeat only ticks while something runs the
 * default main context, which is the job of PumpUntil. PeerProcess starts a shell command with its
 * output on a pipe and ends it on destruction. WaitForListener bridges the gap between starting a
 * peer and connecting to it.
 */
#include "support/NetTestSupport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <glib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/ShellCommands.h"

// Binding to port 0 makes the kernel choose, and getsockname tells which port it was. The socket
// is closed again, so the port is free but not reserved. Returns 0 on failure.
u16 FreeLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(kLoopback);
    socklen_t length = sizeof a;
    u16 port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

TestHeartbeat::TestHeartbeat(std::function<void()> tick)
    : m_tick(std::move(tick))
{
    // The source keeps this object's address, so the object cannot be copied and the destructor
    // must remove the source.
    m_source = g_timeout_add(10, reinterpret_cast<GSourceFunc>(&TestHeartbeat::OnTick), this);
}

TestHeartbeat::~TestHeartbeat()
{
    g_source_remove(m_source);
}

int TestHeartbeat::OnTick(void* self)
{
    TestHeartbeat* beat = static_cast<TestHeartbeat*>(self);
    ++beat->ticks;
    beat->m_tick();
    return G_SOURCE_CONTINUE;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    gint64 end = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
    // The condition is tested before the time, so one that came true in the last iteration still
    // counts, even past the limit.
    while (!done()) {
        if (g_get_monotonic_time() >= end)
            return false;
        // Blocks at most until the next 10 ms tick or socket wake.
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(500);
    }
    return true;
}

void PumpFor(int ms)
{
    PumpUntil([] { return false; }, ms);
}

PeerProcess::~PeerProcess()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        // Its children (socat's, python's) go with the process group.
        kill(-m_pid, SIGTERM);
        // Collects the ended child, which would otherwise stay behind as a zombie.
        waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0)
        close(m_out);
}

bool PeerProcess::Start(const std::string& command)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    m_pid = fork();
    if (m_pid == 0) {
        // Puts the child in a process group of its own, so the destructor can signal its children
        // without reaching the test program.
        setpgid(0, 0);
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit skips the exit handlers copied from the parent.
        _exit(127);
    }
    // While the parent held this write end open, reads would never see the end of the peer's
    // output.
    close(fds[1]);
    m_out = fds[0];
    return m_pid > 0;
}

std::string PeerProcess::ReadLine(int timeoutMs)
{
    gint64 end = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
    for (;;) {
        // Looks in the buffer first, since one read can bring several lines. An unfinished line
        // stays there for the next call.
        size_t newline = m_buffered.find('\n');
        if (newline != std::string::npos) {
            std::string line = m_buffered.substr(0, newline);
            m_buffered.erase(0, newline + 1);
            return line;
        }
        gint64 left = (end - g_get_monotonic_time()) / 1000;
        if (left <= 0 || m_out < 0)
            return "";
        pollfd p { m_out, POLLIN, 0 };
        if (poll(&p, 1, int(left)) <= 0)
            return "";
        char chunk[4096];
        ssize_t got = read(m_out, chunk, sizeof chunk);
        if (got <= 0)
            return "";
        m_buffered.append(chunk, size_t(got));
    }
}

int PeerProcess::Wait(int timeoutMs)
{
    gint64 end = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
    while (m_pid > 0) {
        int status = 0;
        pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            // Once collected, the process id may be reused, so it is forgotten and the destructor
            // sends no signal. A peer ended by a signal gives -1, as a timeout does.
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (g_get_monotonic_time() >= end)
            return -1;
        g_usleep(2000);
    }
    return -1;
}

bool HaveSocat()
{
    return HaveTool("socat");
}

std::string ListeningAddresses(u16 port)
{
    std::string lines = RunCommand("ss -ltnH 2>/dev/null");
    std::string found;
    // The colon keeps port 80 from matching an address that ends in ":8080".
    std::string suffix = ":" + std::to_string(port);
    size_t at = 0;
    while (at < lines.size()) {
        size_t end = lines.find('\n', at);
        std::string line = lines.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? lines.size() : end + 1;
        // Columns: state, receive queue, send queue, local address, peer.
        char state[32], local[128], peer[128];
        unsigned rq, sq;
        if (sscanf(line.c_str(), "%31s %u %u %127s %127s", state, &rq, &sq, local, peer) != 5)
            continue;
        std::string address = local;
        if (address.size() > suffix.size() && address.compare(address.size() - suffix.size(), suffix.size(), suffix) == 0)
            found += address + "\n";
    }
    return found;
}

// Asks ss instead of trying to connect, because a trial connection would use up the single call
// that a socat listener without fork accepts.
bool WaitForListener(u16 port, int timeoutMs)
{
    gint64 end = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
    while (ListeningAddresses(port).empty()) {
        if (g_get_monotonic_time() >= end)
            return false;
        g_usleep(20000);
    }
    return true;
}
