#include <gtest/gtest.h>

#include <glib.h>

#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Platform/vInputRouter.h"

// A tracking loop pumps until the button is up; a source that is always
// ready must not hold it inside one pump.
TEST(EventLoop, APumpReturnsDespiteAnAlwaysReadySource)
{
    vPlatformHeadless platform;
    int runs = 0;
    guint idle = g_idle_add(
        [](gpointer count) -> gboolean {
            ++*static_cast<int*>(count);
            return G_SOURCE_CONTINUE;
        },
        &runs);
    platform.RunEventLoopOnce();
    g_source_remove(idle);
    EXPECT_GT(runs, 0);
    EXPECT_LE(runs, vPlatform::kMaxDispatchesPerPump);
    EXPECT_FALSE(vInputRouter::Get().IsPumping());
}

// Dispatching inside the pump happens with the router pumping, so input
// that a source delivers is queued.
TEST(EventLoop, SourcesRunInsideThePumpSeeItPumping)
{
    vPlatformHeadless platform;
    bool pumpingSeen = false;
    g_idle_add(
        [](gpointer seen) -> gboolean {
            *static_cast<bool*>(seen) = vInputRouter::Get().IsPumping();
            return G_SOURCE_REMOVE;
        },
        &pumpingSeen);
    platform.RunEventLoopOnce();
    EXPECT_TRUE(pumpingSeen);
    EXPECT_FALSE(vInputRouter::Get().IsPumping());
}

// One tick every 10 ms: never more than the clock allows, and not far fewer
// on a machine busy with other work.
TEST(EventLoop, HeartbeatTicksEveryTenMilliseconds)
{
    vPlatformHeadless platform;
    int ticks = 0;
    platform.StartHeartbeat([](void* count) { ++*static_cast<int*>(count); }, &ticks);
    gint64 start = g_get_monotonic_time();
    gint64 until = start + 2000000;
    while (g_get_monotonic_time() < until)
        g_main_context_iteration(nullptr, TRUE);
    gint64 elapsed = g_get_monotonic_time() - start;
    platform.StopHeartbeat();
    EXPECT_LE(ticks, int(elapsed / 10000) + 1);
    EXPECT_GE(ticks, 120);
}
