/*
 * Turns an operation's progress into timed application broadcasts. The constructor announces the
 * operation and the destructor its end, while Advance converts work counts into fractions for
 * SetProgress, which asks one timer whether a message is due. A non-zero answer to the begin or
 * show message sets the cancelled mark, after which SetProgress only answers 4.
 */
#include "Vorlik/Core/vCProgress.h"

#include <cmath>

#include "Vorlik/Core/vCAppServices.h"

namespace {
constexpr f32 kCancelled = -1.0f;
}

vCProgress::vCProgress(i32 totalWork, const vCString& text, u32 displayStyle)
    : title(text)
    , style(displayStyle)
    , total(totalWork)
{
    if (Broadcast(kProgressBeginMessage, 0) != 0)
        fraction = kCancelled;
}

vCProgress::~vCProgress()
{
    Broadcast(kProgressEndMessage, 0);
}

u32 vCProgress::Broadcast(vMessageID messageID, i64 param)
{
    vCAppServices* app = GetAppServices();
    return app ? app->SendMessage(messageID, this, param) : 0;
}

// NaN counts as no progress. Keeping values inside 0..1 also keeps a
// caller's -1.0 from reading as the cancelled mark.
f32 vCProgress::Clamp(f32 value)
{
    if (!(value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

i64 vCProgress::ToFixedPoint(f32 value)
{
    // In single precision 0.5 gives 8388607.5, then 8388608; 1.0 gives 16777215.5, which rounds to
    // 16777216.
    f32 scaled = Clamp(value) * 16777215.0f;
    scaled = scaled > 0.0f ? scaled + 0.5f : scaled - 0.5f;
    return i64(std::trunc(scaled));
}

eResult vCProgress::SetProgress(f32 value)
{
    if (fraction == kCancelled)
        return eUserCancelled;
    u32 elapsed = timer.GetElapsedMilliseconds();
    if (showPending && elapsed >= showDelay) {
        showPending = 0;
        if (u32 answer = Broadcast(kProgressShowMessage, 0)) {
            fraction = kCancelled;
            return eResult(answer);
        }
    }
    if (fraction >= 1.0f) {
        fraction = 1.0f;
        return eSuccess;
    }
    fraction = Clamp(value);
    if (!showPending && elapsed > updateInterval) {
        // A non-zero answer leaves the timer running, so the next report below 1.0 sends an update
        // again at once.
        if (u32 answer = Broadcast(kProgressUpdateMessage, ToFixedPoint(fraction)))
            return eResult(answer);
        timer.Start();
    }
    return eSuccess;
}

eResult vCProgress::Advance(i32 n)
{
    i64 sum = i64(done) + n;
    // Saturates in 64 bits, so the 32-bit count cannot wrap.
    done = sum > 0x7FFFFFFF ? 0x7FFFFFFF : sum < -0x7FFFFFFF ? -0x7FFFFFFF : i32(sum);
    if (total == 0)
        return SetProgress(0.0f);
    return SetProgress(f32(done) / f32(total));
}
