#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Platform/vInputRouter.h"

namespace {

// An idle source that is always ready and counts its runs in `runs`.
guint AddCountingIdle(int& runs)
{
    return g_idle_add(
        [](gpointer count) -> gboolean {
            ++*static_cast<int*>(count);
            return G_SOURCE_CONTINUE;
        },
        &runs);
}

}

// A tracking loop pumps until the button is up; a source that is always
// ready must not hold it inside one pump.
TEST(EventLoop, APumpReturnsDespiteAnAlwaysReadySource)
{
    vPlatformHeadless platform;
    int runs = 0;
    guint idle = AddCountingIdle(runs);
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

// A tracking loop with nothing to do calls the waiting pump over and over.
// While the beats find work under way, each call sleeps until the next beat,
// and with no heartbeat at all for a period at most: a spell of 300 ms holds
// about 30 calls, not as many as the processor can make. A source that is
// ready ends the sleep at once.
TEST(EventLoop, TheWaitingPumpSleepsUntilTheNextBeat)
{
    vPlatformHeadless platform;
    for (bool heartbeat : { true, false }) {
        if (heartbeat)
            platform.StartHeartbeat([](void*) { }, nullptr);
        int passes = 0;
        gint64 start = g_get_monotonic_time();
        while (g_get_monotonic_time() < start + 300000) {
            vHeartbeatDemand::Keep();
            platform.RunEventLoopWaiting();
            ++passes;
        }
        gint64 elapsed = g_get_monotonic_time() - start;
        platform.StopHeartbeat();
        EXPECT_LE(passes, int(elapsed / 10000) * 3 / 2 + 3) << (heartbeat ? "with" : "without") << " a heartbeat";
        EXPECT_GE(passes, 3) << (heartbeat ? "with" : "without") << " a heartbeat";
    }
    int runs = 0;
    guint idle = AddCountingIdle(runs);
    platform.StartHeartbeat([](void*) { }, nullptr);
    gint64 start = g_get_monotonic_time();
    for (int i = 0; i < 100; ++i)
        platform.RunEventLoopWaiting();
    gint64 elapsed = g_get_monotonic_time() - start;
    platform.StopHeartbeat();
    g_source_remove(idle);
    EXPECT_GE(runs, 100);
    // A hundred sleeps of a beat would take a second.
    EXPECT_LT(elapsed, 800000);
    EXPECT_FALSE(vInputRouter::Get().IsPumping());
}

// Once the beats find nothing under way the heartbeat rests, as it does in
// the main loop, and the waiting pump sleeps until something else is ready:
// the few calls before the rest, then one for the source. Work kept after
// the rest brings the beats back at once.
TEST(EventLoop, TheWaitingPumpSleepsThroughARestedHeartbeat)
{
    vPlatformHeadless platform;
    platform.StartHeartbeat([](void*) { }, nullptr);
    auto setFlag = [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
    };
    bool fired = false;
    g_timeout_add(300, setFlag, &fired);
    int passes = 0;
    gint64 start = g_get_monotonic_time();
    while (!fired) {
        platform.RunEventLoopWaiting();
        ++passes;
    }
    EXPECT_GE(g_get_monotonic_time() - start, 290000);
    EXPECT_LE(passes, int(vHeartbeatDemand::kQuietBeats) + 4);
    for (int i = 0; i < 20 && !platform.GetHeartbeatTimer().IsResting(); ++i)
        platform.RunEventLoopWaiting();
    ASSERT_TRUE(platform.GetHeartbeatTimer().IsResting());
    bool stuck = false;
    guint guard = g_timeout_add(2000, setFlag, &stuck);
    vHeartbeatDemand::Keep();
    start = g_get_monotonic_time();
    platform.RunEventLoopWaiting();
    EXPECT_FALSE(stuck) << "kept work slept through the beats";
    EXPECT_LT(g_get_monotonic_time() - start, 1000000);
    if (!stuck)
        g_source_remove(guard);
    platform.StopHeartbeat();
}

namespace {

struct CountingSink : vInputSink {
    int received { 0 };
    void OnInput(const vInputEvent&) override { ++received; }
};

}

// A key pressed while a loop pumps is queued until the pump ends, and the
// beats deliver it then. Beats that end in the pump finding nothing else
// under way must not rest the heartbeat over it: the main loop would then
// sleep with the key undelivered until some other input came.
TEST(EventLoop, InputQueuedDuringAPumpIsDeliveredAfterIt)
{
    vPlatformHeadless platform;
    vInputRouter::Get().Reset();
    platform.StartHeartbeat([](void*) { }, nullptr);
    CountingSink sink;
    vInputEvent key;
    key.kind = eInputKind::kKeyDown;
    key.keyCode = 'a';
    {
        vPumpScope tracking;
        vInputRouter::Get().Post(&sink, key);
        // Enough beats in the pump for the quiet ones to rest the heartbeat.
        gint64 start = g_get_monotonic_time();
        while (g_get_monotonic_time() < start + 100000 && !platform.GetHeartbeatTimer().IsResting())
            platform.RunEventLoopWaiting();
    }
    ASSERT_EQ(sink.received, 0);
    bool timedOut = false;
    guint guard = g_timeout_add(
        500,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timedOut);
    while (sink.received == 0 && !timedOut)
        g_main_context_iteration(nullptr, TRUE);
    if (!timedOut)
        g_source_remove(guard);
    platform.StopHeartbeat();
    EXPECT_EQ(sink.received, 1) << "the queued key waited for other input";
    vInputRouter::Get().Reset();
}
