#include <gtest/gtest.h>

#include <unistd.h>

#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/CTimeTrack.h"
#include "Vorlik/Core/CTimer.h"
#include "Vorlik/Core/Easing.h"
#include "support/ManualClock.h"

TEST(CTimer, CountsWholeMillisecondsOfAMonotonicClock)
{
    struct Case {
        u64 startUs;
        u64 nowUs;
        u32 elapsed;
    };
    const Case cases[] = {
        { 1234567, 1300000, 66 },
        { 1234999, 1235000, 1 },       // a millisecond edge passed
        { 1234000, 1234999, 0 },
        // Past the 32-bit microsecond wrap (71.6 minutes of uptime) nothing
        // wraps: one millisecond stays one millisecond.
        { (u64(1) << 32) - 500, (u64(1) << 32) + 500, 1 },
        { u64(30) * 24 * 3600 * 1000000, u64(30) * 24 * 3600 * 1000000 + 2500000, 2500 },
        // Beyond what a u32 counts: the largest answer, not a small one.
        { 1000000, 1000000 + (u64(60) * 24 * 3600 * 1000000), 0xFFFFFFFFu },
    };
    for (const Case& c : cases) {
        ManualClock clock(c.startUs);
        CTimer timer;
        EXPECT_EQ(timer.startMicroseconds, i64(c.startUs));
        EXPECT_EQ(timer.startSeconds, u32(c.startUs / 1000000));
        clock.now = c.nowUs;
        int reads = clock.reads;
        EXPECT_EQ(timer.GetElapsedMilliseconds(), c.elapsed) << c.startUs << " -> " << c.nowUs;
        EXPECT_EQ(clock.reads - reads, 1) << "one reading of the clock";
    }
}

TEST(CTimer, SystemClockIsMonotonicAndRunsInRealTime)
{
    u64 a = GetClock()->GetMicroseconds();
    CTimer timer;
    usleep(30000);
    u64 b = GetClock()->GetMicroseconds();
    EXPECT_GE(b - a, 30000u);
    u32 elapsed = timer.GetElapsedMilliseconds();
    EXPECT_GE(elapsed, 29u);
    EXPECT_LT(elapsed, 5000u);
    timer.Start();
    EXPECT_LT(timer.GetElapsedMilliseconds(), 1000u);
}

TEST(CTimeStep, StepsTowardsTheTargetWithEasing)
{
    struct Case {
        f32 start, target;
        u32 easing;
        u64 atMs;
        f32 stored;
        f32 answer;
        u32 active;
    };
    const Case cases[] = {
        { 0, 100, 1, 25, 10, 2.8f, 1 },
        { 0, 100, 0, 25, 10, 10, 1 },
        { 0, 100, 1, 0, 0, 0, 1 },
        { 0, 100, 1, 200, 100, 100, 0 },
        { 0, 100, 1, 5000, 100, 100, 0 },
        { 100, 0, 0, 25, 90, 90, 1 },         // downwards with a positive step
        { 100, 0, 1, 25, 90, 100 - 2.8f, 1 },
        // Time at 0.8: 20 ms, two steps; s(0.125) x 1.075 of the way.
        { 0, 100, 2, 25, 10, 4.6191406f, 1 },
        { 0, 97, 0, 195, 95, 95, 1 },
        { 0, 97, 0, 200, 97, 97, 0 },         // a step past the target stops on it
        { 42, 42, 1, 0, 42, 42, 0 },          // already there
    };
    for (const Case& c : cases) {
        ManualClock clock;
        CTimeStep step(c.start, c.target, 10, 5, 1);
        step.easing = c.easing;
        clock.AdvanceMs(c.atMs);
        f32 answer = step.GetValue();
        EXPECT_FLOAT_EQ(step.value, c.stored) << c.start << "->" << c.target << " at " << c.atMs;
        EXPECT_NEAR(answer, c.answer, 1e-4) << c.start << "->" << c.target << " at " << c.atMs;
        EXPECT_EQ(step.active, c.active) << c.start << "->" << c.target << " at " << c.atMs;
    }
}

TEST(CTimeStep, AZeroIntervalArrivesAtOnce)
{
    ManualClock clock;
    CTimeStep step(0, 10, 0, 1, 1);
    EXPECT_EQ(step.GetValue(), 10.0f);
    EXPECT_EQ(step.active, 0u);
}

TEST(CTimeTrack, RunsOnceLoopsOrSwings)
{
    struct Case {
        u32 mode;
        u32 easing;
        f32 steps;
        u64 atMs;
        f32 answer;
        u32 active;
    };
    const Case cases[] = {
        { 1, 0, 0, 1500, 5, 1 },       // loop: halfway through the second run
        { 1, 0, 0, 1000, 0, 1 },
        { 2, 0, 0, 1000, 10, 1 },      // back and forth: at the far end
        { 2, 0, 0, 1500, 5, 1 },       // halfway back
        { 2, 0, 0, 2000, 0, 1 },       // home again
        { 2, 1, 0, 1250, 8.4375f, 1 }, // the curve is mirrored on the way back
        { 0, 0, 4, 600, 5, 1 },        // quantised: t 0.6 -> 0.5
        { 0, 0, 0, 999, 9.99f, 1 },
        { 0, 0, 0, 1000, 10, 0 },
        { 0, 1, 0, 500, 5, 1 },
        { 0, 2, 0, 1249, 10, 1 },      // time runs at 0.8 with the overshoot
        { 0, 2, 0, 1250, 10, 0 },
        { 7, 0, 0, 500, 0, 1 },        // an unknown mode stands still
    };
    for (const Case& c : cases) {
        ManualClock clock;
        CTimeTrack track(0, 10, 1000, c.steps, c.mode, 1);
        track.easing = c.easing;
        clock.AdvanceMs(c.atMs);
        EXPECT_NEAR(track.GetValue(), c.answer, 1e-3) << "mode " << c.mode << " easing " << c.easing << " at " << c.atMs;
        EXPECT_EQ(track.active, c.active) << "mode " << c.mode << " at " << c.atMs;
    }
}

TEST(CTimeTrack, OvershootRisesPastTheEndAndSettles)
{
    struct Case {
        u64 atMs;
        f32 answer;
    };
    // 0.8 of the elapsed time goes into the curve.
    const Case cases[] = { { 0, 0 }, { 500, 0.5375f }, { 1000, 1.075f }, { 1150, 0.9625f }, { 1250, 1 } };
    ManualClock clock;
    CTimeTrack track(0, 1, 1000, 0, 0, 1);
    track.easing = eEaseOvershoot;
    u64 at = 0;
    for (const Case& c : cases) {
        clock.AdvanceMs(c.atMs - at);
        at = c.atMs;
        EXPECT_NEAR(track.GetValue(), c.answer, 1e-5) << c.atMs;
    }
    EXPECT_EQ(track.active, 0u);
}

TEST(CTimeTrack, EqualEndsAndZeroDuration)
{
    ManualClock clock;
    CTimeTrack flat(3, 3, 1000, 0, 1, 1);
    EXPECT_EQ(flat.GetValue(), 3.0f);
    CTimeTrack instant(0, 10, 0, 0, 0, 1);
    EXPECT_EQ(instant.GetValue(), 10.0f);
    EXPECT_EQ(instant.active, 0u);
    CTimeTrack loop(0, 10, 0, 0, 1, 1);
    EXPECT_EQ(loop.GetValue(), 0.0f);
}

TEST(Easing, CurvesAtTheirLandmarks)
{
    struct Case {
        u32 kind;
        f32 t, param, value;
    };
    const Case cases[] = {
        { eEaseLinear, 0.3f, 0.75f, 0.3f },
        { eEaseSmoothstep, 0.5f, 0.75f, 0.5f },
        { eEaseSmoothstep, 0.1f, 0.75f, 0.028f },
        { eEaseBias, 0.5f, 0.5f, 0.5f },           // k = 0: straight
        { eEaseBias, 0.5f, 0.75f, 0.75f },          // k = -2/3
        { eEaseGain, 0.25f, 0.75f, 0.375f },        // t / (k(1-2t) + 1)
        { eEaseGain, 0.75f, 0.75f, 0.625f },        // (k(1-2t) - t) / (k(1-2t) - 1)
        { eEaseGain, 0.5f, 0.75f, 0.5f },
        { eEaseBias, 0.5f, 0.0f, 0.5f },            // no finite curve: linear
        { eEaseBias, 0.0f, 1.0f, 0.0f },            // 0 / 0 at the ends: linear
        { eEaseGain, 1.0f, 1.0f, 1.0f },
        { eEaseBias, 0.25f, 2.0f, 0.25f },          // would be -2: linear
        { eEaseGain, 0.75f, 1.5f, 0.75f },
        { 9, 0.4f, 0.75f, 0.4f },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ApplyEasing(c.kind, c.t, c.param), c.value, 1e-5) << c.kind << " " << c.t;
}
