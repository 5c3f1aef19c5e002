#pragma once

#include "Vorlik/Core/CTimer.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCBaseObject.h"

// Moves a value from `start` towards `target` one `step` every `interval`
// milliseconds, with an easing curve over the stepped value. The value is
// computed from the timer whenever it is asked for. To send it somewhere
// new an owner sets start to the current value, sets target, restarts the
// timer and sets active.
class CTimeStep : public vCBaseObject {
public:
    f32 interval;
    // Only the magnitude is used; the direction comes from the target.
    f32 step;
    f32 value;
    f32 target;
    // 1 while moving; cleared when the target is reached.
    u32 active;
    f32 start;
    CTimer timer;
    u32 easing { 1 };
    f32 easingParam { 0.75f };

    CTimeStep(f32 startValue, f32 targetValue, f32 intervalMs, f32 stepSize, u32 isActive);
    virtual ~CTimeStep() = default;

    // The eased value now; stores the stepped value in `value`.
    f32 GetValue();
};
