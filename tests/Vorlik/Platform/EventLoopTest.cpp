#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <chrono>
#include <thread>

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
// than a thread of its own that sleeps 10 ms at a time beside it wakes (on a
// machine busy with other work both fall short of 200).
TEST(EventLoop, HeartbeatTicksEveryTenMilliseconds)
{
    vPlatformHeadless platform;
    int ticks = 0;
    std::atomic<bool> stop { false };
    std::atomic<int> paced { 0 };
    platform.StartHeartbeat([](void* count) { ++*static_cast<int*>(count); }, &ticks);
    gint64 start = g_get_monotonic_time();
    gint64 until = start + 2000000;
    std::thread reference([&] {
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ++paced;
        }
    });
    while (g_get_monotonic_time() < until)
        g_main_context_iteration(nullptr, TRUE);
    gint64 elapsed = g_get_monotonic_time() - start;
    stop = true;
    reference.join();
    platform.StopHeartbeat();
    EXPECT_LE(ticks, int(elapsed / 10000) + 1);
    EXPECT_GE(ticks, paced * 85 / 100) << "the reference woke " << paced << " times";
}
