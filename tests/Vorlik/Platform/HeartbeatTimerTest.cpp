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
