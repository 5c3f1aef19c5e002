/*
 * Works out a position from the timer on each call: mode turns elapsed time into t, steps quantise
 * it, easing bends it, and the range scales it onto from and to. Only a single run clears active,
 * and GetValue computes the same answer whatever active holds.
 */
#include "Vorlik/Core/CTimeTrack.h"

#include <cmath>

#include "Vorlik/Core/Easing.h"

CTimeTrack::CTimeTrack(f32 fromValue, f32 toValue, f32 durationMs, f32 stepCount, u32 runMode, u32 isActive)
    : from(fromValue)
    , to(toValue)
    , duration(durationMs)
    , steps(stepCount)
    , mode(runMode)
    , active(isActive)
{
    if (active)
        timer.Start();
}

f32 CTimeTrack::GetValue()
{
    f32 elapsed = f32(timer.GetElapsedMilliseconds());
    if (easing == eEaseOvershoot && mode == eOnce)
        elapsed *= 0.8f;
    const f32 range = to - from;
    if (range == 0.0f)
        return to;

    f32 t = 0.0f;
    bool backwards = false;
    // A run of no duration is over at once (and a loop stands at its start)
    // rather than dividing by zero.
    const bool timeless = !(duration > 0.0f);
    switch (mode) {
    case eOnce:
        t = timeless ? 1.0f : elapsed / duration;
        if (t >= 0.9999f) {
            active = 0;
            return to;
        }
        break;
    case eLoop:
        if (!timeless) {
            f32 x = elapsed / duration;
            t = x - std::trunc(x);
        }
        break;
    case eBackAndForth:
        if (!timeless) {
            // With a duration of 1000 and 1500 ms elapsed, f is 0.75, so the run is on its way
            // back at t 0.5.
            f32 x = elapsed * 0.5f / duration;
            f32 f = x - std::trunc(x);
            backwards = f > 0.5f;
            t = backwards ? 2.0f - 2.0f * f : 2.0f * f;
        }
        break;
    default:
        break;
    }
    if (steps > 0.0f)
        t = std::trunc(t * steps) / steps;
    if (backwards)
        t = 1.0f - ApplyEasing(easing, 1.0f - t, easingParam);
    else
        t = ApplyEasing(easing, t, easingParam);
    f32 answer = t * range + from;
    // Overshoot is left out because its curve can pass the end value early, which would stop the
    // run before it settles.
    if (mode == eOnce && easing != eEaseOvershoot) {
        if (range > 0.0f ? answer >= to : answer <= to) {
            active = 0;
            return to;
        }
    }
    return answer;
}
