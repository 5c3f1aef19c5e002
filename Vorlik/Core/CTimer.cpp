/*
 * Stores one clock reading in three units; elapsed time uses only the milliseconds and is 0 if the
 * clock has not moved past them.
 */
#include "Vorlik/Core/CTimer.h"

#include "Vorlik/Core/vCClock.h"

CTimer::CTimer()
{
    Start();
}

void CTimer::Start()
{
    u64 now = GetClock()->GetMicroseconds();
    startSeconds = u32(now / 1000000u);
    startMs = now / 1000u;
    startMicroseconds = i64(now);
}

u32 CTimer::GetElapsedMilliseconds() const
{
    u64 nowMs = GetClock()->GetMicroseconds() / 1000u;
    if (nowMs <= startMs)
        return 0;
    u64 elapsed = nowMs - startMs;
    return elapsed > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(elapsed);
}
