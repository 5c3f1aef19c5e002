#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

#include "Vorlik/Core/Types.h"

// Loopback only: every test talks to 127.0.0.1 and nothing else.
constexpr u32 kLoopback = 0x7F000001;

// A port on 127.0.0.1 that nothing listens on right now (the kernel's pick,
// released again).
u16 FreeLoopbackPort();

// A 10 ms GLib tick standing in for the application's heartbeat, and a pump
// that runs the main loop (ticks and socket watches) until a condition holds
// or a time limit passes.
class TestHeartbeat {
public:
    explicit TestHeartbeat(std::function<void()> tick);
    ~TestHeartbeat();
    TestHeartbeat(const TestHeartbeat&) = delete;
    TestHeartbeat& operator=(const TestHeartbeat&) = delete;

    u32 ticks { 0 };

private:
    static int OnTick(void* self);
    std::function<void()> m_tick;
    unsigned m_source { 0 };
};

// Runs the default main context until done() or timeoutMs; answers done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);
// Runs it for about ms milliseconds.
void PumpFor(int ms);

// A peer program in the background (through /bin/sh), its standard output
// read line by line; ended (by its own process id) when the object goes.
class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool Start(const std::string& command);
    // The next line of output without its line end; empty after timeoutMs
    // or at the end of the output.
    std::string ReadLine(int timeoutMs);
    // Waits at most timeoutMs for the peer to end; its exit status, or -1.
    int Wait(int timeoutMs);

private:
    pid_t m_pid { -1 };
    int m_out { -1 };
    std::string m_buffered;
};

// Debian's socat, which the tests use as an independent peer.
bool HaveSocat();
// Waits until something listens on 127.0.0.1:port (as `ss` reports).
bool WaitForListener(u16 port, int timeoutMs);
// The local addresses `ss -ltnH` reports listening on port.
std::string ListeningAddresses(u16 port);
