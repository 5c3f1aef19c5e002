/*
 * Drives a progress reporter with a hand-moved clock and a fake application that records its
 * broadcasts, then checks which messages go out, when, and with what parameter. A reporter's life
 * is bracketed by a begin and an end message; between them Advance and SetProgress decide from the
 * elapsed time whether to show the display and send an update. The end message leaves when the
 * reporter is destroyed, so tests that look for it put the reporter in an inner scope. The fake
 * and the clock are declared first so that they outlive the reporter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "Vorlik/Core/vCProgress.h"
#include "support/FakeAppServices.h"
#include "support/ManualClock.h"

namespace {

// (message, milliseconds since the reporter was made)
using Timeline = std::vector<std::pair<u32, u64>>;

constexpr u32 kBegin = 0xF1000300;
constexpr u32 kShow = 0xF1000301;
constexpr u32 kUpdate = 0xF1000302;
constexpr u32 kEnd = 0xF1000303;

}

TEST(vCProgress, ShortOperationsShowNothing)
{
    FakeAppServices app;
    ManualClock clock;
    {
        vCProgress progress(10, vCString("Saving"), 0);
        // Ten steps of 19 ms end at 190 ms, just short of the 200 ms at which the display would be
        // shown.
        for (int i = 0; i < 10; ++i) {
            clock.AdvanceMs(19);
            ASSERT_EQ(progress.Advance(1), eSuccess);
        }
    }
    ASSERT_EQ(app.broadcasts.size(), 2u);
    EXPECT_EQ(app.broadcasts[0].messageID, kBegin);
    EXPECT_EQ(app.broadcasts[1].messageID, kEnd);
}

TEST(vCProgress, ShowsAfter200msThenUpdatesAtMostEvery50ms)
{
    FakeAppServices app;
    ManualClock clock;
    Timeline seen;
    // The test's own copy of the time, kept in step with the clock by hand; the callback reads it
    // by reference to stamp each broadcast.
    u64 now = 0;
    app.answer = [&](const FakeAppServices::Broadcast& b) {
        seen.emplace_back(b.messageID, now);
        return 0u;
    };
    std::vector<i64> params;
    {
        vCProgress progress(100, vCString("Loading"), 1);
        for (now = 0; now <= 400; now += 10) {
            if (now)
                clock.AdvanceMs(10);
            ASSERT_EQ(progress.SetProgress(f32(now) / 1000.0f), eSuccess);
        }
        // The recorded sender is a bare pointer to the reporter, so it is followed here, while the
        // reporter still lives.
        for (const auto& b : app.broadcasts) {
            EXPECT_EQ(b.sender, &progress);
            if (b.messageID == kUpdate)
                params.push_back(b.param);
        }
        auto* sender = static_cast<vCProgress*>(app.broadcasts[0].sender);
        EXPECT_TRUE(sender->title == "Loading");
        EXPECT_EQ(sender->style, 1u);
        // The loop leaves now at 410 although the clock stands at 400, so it is set back before
        // the destructor's end message is stamped.
        now = 400;
    }
    // The show and the first update come from the same call at 200 ms. At 250 ms exactly 50 ms
    // have passed, which is not yet enough; the call at 260 ms sends the next update, and so on
    // every 60 ms.
    const Timeline expected = {
        { kBegin, 0 }, { kShow, 200 }, { kUpdate, 200 }, { kUpdate, 260 }, { kUpdate, 320 }, { kUpdate, 380 }, { kEnd, 400 },
    };
    EXPECT_EQ(seen, expected);
    const std::vector<i64> fixed = { vCProgress::ToFixedPoint(0.2f), vCProgress::ToFixedPoint(0.26f),
        vCProgress::ToFixedPoint(0.32f), vCProgress::ToFixedPoint(0.38f) };
    EXPECT_EQ(params, fixed);
}

TEST(vCProgress, FixedPointParameter)
{
    struct Case {
        f32 fraction;
        i64 param;
    };
    // The scale is 2 to the 24th, so 0.5 gives 8388608. Values outside 0 to 1 are clamped and NaN
    // counts as 0. The last case shows rounding to nearest: 1e-7 times 16777216 is about 1.68,
    // which becomes 2 and not 1.
    const Case cases[] = {
        { 0.5f, 8388608 }, { 0.25f, 4194304 }, { 1.0f, 16777216 }, { 0.0f, 0 },
        { 1.5f, 16777216 }, { -0.3f, 0 }, { NAN, 0 }, { 1e-7f, 2 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(vCProgress::ToFixedPoint(c.fraction), c.param) << c.fraction;
}

TEST(vCProgress, UpdateParameterOfOneHalf)
{
    FakeAppServices app;
    ManualClock clock;
    vCProgress progress(2, vCString(), 0);
    clock.AdvanceMs(250);
    ASSERT_EQ(progress.Advance(1), eSuccess);
    ASSERT_EQ(app.broadcasts.size(), 3u);
    EXPECT_EQ(app.broadcasts[1].messageID, kShow);
    EXPECT_EQ(app.broadcasts[2].messageID, kUpdate);
    EXPECT_EQ(app.broadcasts[2].param, 8388608);
}

TEST(vCProgress, CancellingFromTheDisplay)
{
    struct Case {
        u32 refused;          // the broadcast answered with 4
        eResult firstCall;    // the first call at 250 ms
        eResult secondCall;   // a later call at 400 ms
        size_t broadcastsAfter; // before the end broadcast
    };
    const Case cases[] = {
        { kBegin, eUserCancelled, eUserCancelled, 1 },
        { kShow, eUserCancelled, eUserCancelled, 2 },
        // An update answered 4 fails that call only; the next goes on (and
        // updates again, since the timer was not restarted).
        { kUpdate, eUserCancelled, eSuccess, 4 },
    };
    for (const Case& c : cases) {
        FakeAppServices app;
        ManualClock clock;
        int updates = 0;
        app.answer = [&](const FakeAppServices::Broadcast& b) -> u32 {
            // Only the first update can be refused; later ones are answered 0, which lets the
            // second call of the last case succeed.
            if (b.messageID == kUpdate && ++updates > 1)
                return 0;
            return b.messageID == c.refused ? 4 : 0;
        };
        {
            vCProgress progress(10, vCString("Exporting"), 0);
            clock.AdvanceMs(250);
            EXPECT_EQ(progress.SetProgress(0.3f), c.firstCall);
            clock.AdvanceMs(150);
            EXPECT_EQ(progress.SetProgress(0.6f), c.secondCall);
            // Counted inside the scope, because the destructor adds the end broadcast.
            EXPECT_EQ(app.broadcasts.size(), c.broadcastsAfter) << std::hex << c.refused;
        }
        EXPECT_EQ(app.broadcasts.back().messageID, kEnd) << "the end goes out in every state";
    }
}

TEST(vCProgress, CompleteReportersIgnoreLaterValues)
{
    FakeAppServices app;
    ManualClock clock;
    vCProgress progress(10, vCString("Saving"), 0);
    clock.AdvanceMs(300);
    ASSERT_EQ(progress.SetProgress(1.0f), eSuccess);
    size_t sent = app.broadcasts.size();
    // Another 300 ms would be ample for an update, so the unchanged count comes from the reporter
    // being complete and not from the timer.
    clock.AdvanceMs(300);
    EXPECT_EQ(progress.SetProgress(0.5f), eSuccess);
    EXPECT_EQ(progress.fraction, 1.0f);
    EXPECT_EQ(app.broadcasts.size(), sent);
}

TEST(vCProgress, OutOfRangeInputIsClamped)
{
    FakeAppServices app;
    ManualClock clock;
    vCProgress empty(0, vCString("Nothing to do"), 0);
    EXPECT_EQ(empty.Advance(5), eSuccess);
    EXPECT_EQ(empty.fraction, 0.0f) << "a total of 0 reports 0";

    vCProgress progress(10, vCString("Saving"), 0);
    EXPECT_EQ(progress.SetProgress(-1.0f), eSuccess);
    EXPECT_EQ(progress.fraction, 0.0f) << "-1 from a caller is not the cancelled mark";
    EXPECT_EQ(progress.SetProgress(0.2f), eSuccess);
    // NaN is taken as 0, so the fraction falls back from 0.2: below completion, progress may go
    // backwards.
    EXPECT_EQ(progress.SetProgress(NAN), eSuccess);
    EXPECT_EQ(progress.fraction, 0.0f);
    EXPECT_EQ(progress.Advance(0x7FFFFFFF), eSuccess);
    // The second step would overflow a signed 32-bit count; done stays at the maximum instead of
    // turning negative. It is not held to the total of 10, only the fraction is held to 1.
    EXPECT_EQ(progress.Advance(0x7FFFFFFF), eSuccess);
    EXPECT_EQ(progress.done, 0x7FFFFFFF);
    EXPECT_EQ(progress.fraction, 1.0f);
}

TEST(vCProgress, WithoutAnApplicationNothingIsSent)
{
    ManualClock clock;
    // No fake application exists here, yet the step must still succeed and be counted: 2 of 4
    // gives 0.5.
    vCProgress progress(4, vCString("Quiet"), 0);
    clock.AdvanceMs(500);
    EXPECT_EQ(progress.Advance(2), eSuccess);
    EXPECT_FLOAT_EQ(progress.fraction, 0.5f);
}
