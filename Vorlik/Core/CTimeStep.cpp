/*
 * Turns elapsed time into a stepped value and eases the result on the way out. The member value
 * keeps the uneased steps, so the tests for direction and arrival do not depend on the curve.
 */
#include "Vorlik/Core/CTimeStep.h"

#include <cmath>

#include "Vorlik/Core/Easing.h"

CTimeStep::CTimeStep(f32 startValue, f32 targetValue, f32 intervalMs, f32 stepSize, u32 isActive)
    : interval(intervalMs)
    , step(stepSize)
    , value(startValue)
    , target(targetValue)
    , active(isActive)
    , start(startValue)
{
    if (active)
        timer.Start();
}

f32 CTimeStep::GetValue()
{
    if (value == target) {
        active = 0;
        return value;
    }
    f32 elapsed = f32(timer.GetElapsedMilliseconds());
    if (easing == eEaseOvershoot)
        elapsed *= 0.8f;
    const bool rising = target > value;
    const f32 signedStep = rising ? std::fabs(step) : -std::fabs(step);
    // A zero or negative interval would divide into infinity: such a move
    // takes no time at all.
    if (interval > 0.0f)
        value = std::trunc(elapsed / interval) * signedStep + start;
    else
        value = target;
    if (rising ? value >= target : target >= value) {
        value = target;
        active = 0;
        return target;
    }
    // From 0 to 10 in steps of 3 every 100 ms, 250 ms give two whole steps, so value is 6;
    // smoothstep at 0.6 then answers 6.48.
    if (easing >= eEaseSmoothstep && easing <= eEaseGain) {
        f32 range = target - start;
        f32 t = (value - start) / range;
        return ApplyEasing(easing, t, easingParam) * range + start;
    }
    return value;
}
