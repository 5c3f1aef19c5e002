#pragma once

// The phases of the program's start, written to the standard error stream
// when VELMORA_STARTUP_TRACE is set (to anything but "0"), one line each:
//   velmora-startup <phase> mono_ms=<ms> since_main_ms=<ms> cpu_ms=<ms>
// mono_ms is the system's monotonic clock, so a script that noted the same
// clock before starting the program measures the whole start; since_main_ms
// counts from the first phase marked; cpu_ms is the processor time of all
// the process's threads so far, which a busy machine stretches far less
// than the time on the clock. The test clock plays no part: the
// trace tells real time.
class CStartupTrace {
public:
    static void Mark(const char* phase);
    static bool IsOn();
};
