#include "Interface/CStartupTrace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double ClockMs(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1.0e6;
}

double gFirstMark = -1.0;

}

bool CStartupTrace::IsOn()
{
    const char* value = getenv("VELMORA_STARTUP_TRACE");
    return value && *value && strcmp(value, "0") != 0;
}

void CStartupTrace::Mark(const char* phase)
{
    if (!IsOn())
        return;
    double now = ClockMs(CLOCK_MONOTONIC);
    if (gFirstMark < 0.0)
        gFirstMark = now;
    fprintf(stderr, "velmora-startup %s mono_ms=%.3f since_main_ms=%.3f cpu_ms=%.3f\n", phase, now, now - gFirstMark,
        ClockMs(CLOCK_PROCESS_CPUTIME_ID));
    fflush(stderr);
}
