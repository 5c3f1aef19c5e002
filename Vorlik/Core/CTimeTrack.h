#pragma once

#include "Vorlik/Core/CTimer.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCBaseObject.h"

// Runs a value from `from` to `to` over `duration` milliseconds: once, in a
// loop, or back and forth (a whole cycle then takes twice the duration),
// optionally quantised into `steps` and eased. Computed from the timer
// whenever it is asked for.
class CTimeTrack : public vCBaseObject {
public:
    enum Mode : u32 {
        eOnce = 0,
        eLoop = 1,
        eBackAndForth = 2,
    };

    f32 from;
    f32 to;
    f32 duration;
    // Steps per run; 0 or less for none.
    f32 steps;
    u32 mode;
    // 1 while running; a single run clears it at its end.
    u32 active;
    CTimer timer;
    u32 easing { 1 };
    f32 easingParam { 0.75f };

    CTimeTrack(f32 fromValue, f32 toValue, f32 durationMs, f32 stepCount, u32 runMode, u32 isActive);
    virtual ~CTimeTrack() = default;

    f32 GetValue();
};
