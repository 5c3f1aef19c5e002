#pragma once

#include "Vorlik/Core/CTimer.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCCmdTarget.h"
#include "Vorlik/Core/vCString.h"

// The application broadcasts of a progress reporter; the sender is the
// reporter, from which a display reads the title and style.
constexpr vMessageID kProgressBeginMessage = 0xF1000300;
constexpr vMessageID kProgressShowMessage = 0xF1000301;
// The parameter is the fraction as 24-bit fixed point (1.0 is 16777216).
constexpr vMessageID kProgressUpdateMessage = 0xF1000302;
constexpr vMessageID kProgressEndMessage = 0xF1000303;

// Made on the stack by a long operation and fed its progress. It draws
// nothing: whatever display answers its broadcasts shows it, and cancels the
// operation by answering non-zero. Nothing is shown for operations shorter
// than 200 ms, and updates go out at most once per 50 ms, so a loop may
// report on every step.
class vCProgress : public vCCmdTarget {
public:
    vCString title;
    // 0 for a progress bar with a percentage, 1 for a busy indicator.
    u32 style;
    i32 total;
    i32 done { 0 };
    // The last progress value, within 0..1; -1.0 marks a cancelled reporter.
    f32 fraction { 0.0f };
    // Restarted after each update that was answered with 0.
    CTimer timer;
    u32 updateInterval { 50 };
    u32 showDelay { 200 };
    u32 showPending { 1 };

    vCProgress(i32 totalWork, const vCString& text, u32 displayStyle);
    ~vCProgress() override;

    // Records the progress (clamped to 0..1) and broadcasts when due: 4
    // once cancelled, the code of a broadcast answered non-zero, else 0.
    eResult SetProgress(f32 value);
    // Counts n more units of work against the total (a total of 0 reports
    // 0) and reports the new fraction.
    eResult Advance(i32 n);

    // The update broadcast's parameter for a fraction.
    static i64 ToFixedPoint(f32 value);

private:
    static f32 Clamp(f32 value);
    u32 Broadcast(vMessageID messageID, i64 param);
};
