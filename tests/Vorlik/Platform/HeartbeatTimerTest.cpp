#include <gtest/gtest.h>

#include <glib.h>

#include "Vorlik/Platform/vHeartbeatTimer.h"

TEST(HeartbeatTimer, DeadlinesKeepTheBeatAndRestartAfterAMissedOne)
{
    struct Case {
        i64 deadline, now, expected;
    } cases[] = {
        { 1000, 1000, 11000 }, // on time
        { 1000, 4000, 11000 }, // late: the beat stays on its grid
        { 1000, 10999, 11000 }, // nearly a period late: one more on the grid
        { 1000, 11000, 21000 }, // a whole period late: restarts from now
        { 1000, 50000, 60000 }, // many missed: no burst
    };
    for (const Case& c : cases)
        EXPECT_EQ(vHeartbeatTimer::NextDeadline(c.deadline, c.now, 10000), c.expected) << c.now;
}

// A loop held for 4 ms at a time delays every tick. A plain GLib timeout
// counts each period from its late dispatch and falls behind; the beat timer
// keeps its grid, never ticking more often than its period allows. The loop
// is held asleep rather than busy: on a busy machine a busy loop also waits
// for a processor, for longer than a period, which drops beats from any
// timer.
TEST(HeartbeatTimer, KeepsItsRateWhereAPlainTimeoutDrifts)
{
    int beats = 0, timeouts = 0;
    vHeartbeatTimer timer;
    timer.Start(10000, [](void* count) { ++*static_cast<int*>(count); }, &beats);
    guint timeout = g_timeout_add(
        10,
        [](gpointer count) -> gboolean {
            ++*static_cast<int*>(count);
            return G_SOURCE_CONTINUE;
        },
        &timeouts);
    guint busy = g_idle_add(
        [](gpointer) -> gboolean {
            g_usleep(4000);
            return G_SOURCE_CONTINUE;
        },
        nullptr);
    gint64 start = g_get_monotonic_time();
    while (g_get_monotonic_time() < start + 1000000)
        g_main_context_iteration(nullptr, TRUE);
    gint64 elapsed = g_get_monotonic_time() - start;
    g_source_remove(busy);
    g_source_remove(timeout);
    timer.Stop();
    EXPECT_LE(beats, int(elapsed / 10000) + 1);
    EXPECT_GT(beats, timeouts + 5) << "plain timeout " << timeouts;
}

TEST(HeartbeatTimer, StopsFromItsOwnTick)
{
    struct State {
        vHeartbeatTimer timer;
        int ticks = 0;
    } state;
    state.timer.Start(
        1000,
        [](void* context) {
            auto* s = static_cast<State*>(context);
            if (++s->ticks == 3)
                s->timer.Stop();
        },
        &state);
    gint64 until = g_get_monotonic_time() + 100000;
    while (g_get_monotonic_time() < until)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(state.ticks, 3);
    EXPECT_FALSE(state.timer.IsRunning());
}

namespace {

// A timer that rests after every third tick since it started or woke, as
// the application's does when nothing is under way.
struct RestingBeat {
    vHeartbeatTimer timer;
    int ticks = 0;
    int sinceWake = 0;
    bool resting = true;
    int ticksWhenWoken = -1;

    void Start()
    {
        timer.Start(
            10000,
            [](void* context) {
                auto* beat = static_cast<RestingBeat*>(context);
                ++beat->ticks;
                if (beat->resting && ++beat->sinceWake == 3) {
                    beat->sinceWake = 0;
                    beat->timer.Rest();
                }
            },
            this);
    }
    // Runs the loop until the timer rests (20 s at most, for a loaded
    // machine).
    bool RunUntilResting()
    {
        gint64 until = g_get_monotonic_time() + 20000000;
        while (!timer.IsResting() && g_get_monotonic_time() < until)
            g_main_context_iteration(nullptr, TRUE);
        return timer.IsResting();
    }
};

// Passes of the loop that do not wait, until `beat` has ticked `ticks`
// times (a pass of the loop wakes a resting beat, so each may tick).
void RunWithoutWaitingUntil(RestingBeat& beat, int ticks)
{
    for (int pass = 0; pass < 10 && beat.ticks < ticks; ++pass)
        g_main_context_iteration(nullptr, FALSE);
}

}

// A resting timer gives no tick, however long the loop waits, until
// something else wakes the loop; the tick is due at once after that, before
// the loop waits again. The wakers note how many ticks had come when they
// ran: a tick during the rest would show there.
TEST(HeartbeatTimer, RestsUntilAnythingWakesTheLoop)
{
    struct Waker {
        const char* name;
        void (*add)(RestingBeat* beat);
    } wakers[] = {
        { "another timer",
            [](RestingBeat* beat) {
                g_timeout_add(
                    60,
                    [](gpointer context) {
                        auto* b = static_cast<RestingBeat*>(context);
                        b->ticksWhenWoken = b->ticks;
                        return G_SOURCE_REMOVE;
                    },
                    beat);
            } },
        { "an idle source added by another thread",
            [](RestingBeat* beat) {
                g_thread_unref(g_thread_new(
                    "waker",
                    [](gpointer context) -> gpointer {
                        g_usleep(60000);
                        g_idle_add_full(
                            G_PRIORITY_DEFAULT,
                            [](gpointer c) {
                                auto* b = static_cast<RestingBeat*>(c);
                                b->ticksWhenWoken = b->ticks;
                                return G_SOURCE_REMOVE;
                            },
                            context, nullptr);
                        return nullptr;
                    },
                    beat));
            } },
    };
    for (const Waker& waker : wakers) {
        SCOPED_TRACE(waker.name);
        RestingBeat beat;
        beat.Start();
        ASSERT_TRUE(beat.RunUntilResting());
        EXPECT_EQ(beat.ticks, 3);
        EXPECT_EQ(beat.timer.RestCount(), 1);
        gint64 rested = g_get_monotonic_time();
        waker.add(&beat);
        gint64 until = rested + 20000000;
        while (beat.ticksWhenWoken < 0 && g_get_monotonic_time() < until)
            g_main_context_iteration(nullptr, TRUE);
        EXPECT_EQ(beat.ticksWhenWoken, 3);
        EXPECT_GE(g_get_monotonic_time() - rested, 50000) << "the rest lasted until the waker";
        RunWithoutWaitingUntil(beat, 4);
        EXPECT_EQ(beat.ticks, 4);
        ASSERT_TRUE(beat.RunUntilResting());
        EXPECT_EQ(beat.ticks, 6);
        EXPECT_EQ(beat.timer.RestCount(), 2);
        beat.timer.Stop();
    }
}

// Once woken, the beat keeps its period from the moment it came back: ten
// ticks take at least nine periods (never a burst to make up for the
// rest) and arrive well within a generous bound.
TEST(HeartbeatTimer, ComesBackAtItsRateAfterARest)
{
    RestingBeat beat;
    beat.Start();
    ASSERT_TRUE(beat.RunUntilResting());
    beat.resting = false;
    g_idle_add([](gpointer) { return G_SOURCE_REMOVE; }, nullptr);
    RunWithoutWaitingUntil(beat, 4);
    ASSERT_EQ(beat.ticks, 4);
    gint64 start = g_get_monotonic_time();
    gint64 until = start + 20000000;
    while (beat.ticks < 14 && g_get_monotonic_time() < until)
        g_main_context_iteration(nullptr, TRUE);
    gint64 elapsed = g_get_monotonic_time() - start;
    beat.timer.Stop();
    EXPECT_EQ(beat.ticks, 14);
    EXPECT_GE(elapsed, 9 * 10000);
    EXPECT_FALSE(beat.timer.IsResting());
}

TEST(HeartbeatTimer, StoppingOrRestartingEndsARest)
{
    RestingBeat beat;
    beat.Start();
    ASSERT_TRUE(beat.RunUntilResting());
    beat.timer.Stop();
    EXPECT_FALSE(beat.timer.IsResting());
    beat.resting = false;
    beat.Start();
    EXPECT_FALSE(beat.timer.IsResting());
    gint64 until = g_get_monotonic_time() + 20000000;
    while (beat.ticks < 6 && g_get_monotonic_time() < until)
        g_main_context_iteration(nullptr, TRUE);
    beat.timer.Stop();
    EXPECT_EQ(beat.ticks, 6);
}
