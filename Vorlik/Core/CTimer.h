#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCBaseObject.h"

// A stopwatch started when it is made. Owners ask it for the time since the
// start whenever they draw or tick; it never runs anything by itself.
class CTimer : public vCBaseObject {
public:
    // Whole seconds of the clock at the start.
    u32 startSeconds { 0 };
    // Whole milliseconds of the clock at the start.
    u64 startMs { 0 };
    // The clock at the start, in microseconds.
    i64 startMicroseconds { 0 };

    CTimer();
    virtual ~CTimer() = default;

    void Start();

    // Milliseconds since the start, counted as whole milliseconds of the
    // clock; one reading of the clock. Intervals beyond 49 days answer the
    // largest u32 rather than wrapping round to a small number.
    u32 GetElapsedMilliseconds() const;
};
