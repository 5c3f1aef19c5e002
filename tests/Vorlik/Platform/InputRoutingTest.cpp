#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include <gdk/gdk.h>

#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Platform/Backends/vWindowHeadless.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/TabletIO/CTabletState.h"
#include "Vorlik/TabletIO/PressureCurve.h"
#include "support/RecordingSink.h"

namespace {

class Routing : public ::testing::Test {
protected:
    void SetUp() override
    {
        vInputRouter::Get().Reset();
        ASSERT_TRUE(window.Create(300, 200, true));
        window.SetContentRect(CIntRect(128, 64, 428, 264));
        window.SetSink(&sink);
        sink.events.clear();
    }
    void TearDown() override
    {
        vInputRouter::Get().Reset();
        SetEraserInProximity(0);
    }

    vInputRouter& Router() { return vInputRouter::Get(); }

    vWindowHeadless window;
    RecordingSink sink;
};

}

TEST_F(Routing, ButtonsFollowTheModifierRules)
{
    struct Case {
        i32 hostButton;
        u32 modifiers;
        i32 button;
        u32 left, right, middle;
    };
    const Case cases[] = {
        { 1, 0, kButtonLeft, 1, 0, 0 },
        { 1, kModControl, kButtonRight, 0, 1, 0 },
        { 1, kModCommand, kButtonLeft, 1, 0, 0 },
        { 3, 0, kButtonRight, 0, 1, 0 },
        { 2, 0, kButtonMiddle, 0, 0, 1 },
        { 8, 0, kButtonMiddle, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.hostButton << " modifiers " << c.modifiers);
        sink.events.clear();
        window.InjectButton(c.hostButton, true, 20.5, 30.25, c.modifiers);
        ASSERT_EQ(sink.events.size(), 1u);
        EXPECT_EQ(sink.events[0].button, c.button);
        EXPECT_EQ(Router().State().IsLButtonDown(), c.left);
        EXPECT_EQ(Router().State().IsRButtonDown(), c.right);
        EXPECT_EQ(Router().State().IsMButtonDown(), c.middle);
        window.InjectButton(c.hostButton, false, 20.5, 30.25, c.modifiers);
        EXPECT_EQ(sink.events.back().kind, eInputKind::kButtonUp);
        EXPECT_EQ(sink.events.back().button, c.button);
        EXPECT_EQ(Router().State().GetButtonState(), 0u);
    }
}

// A release whose host reported fewer modifiers than its press (the keys
// let go first, or a host that leaves them off the release) still carries
// the press's, and ends as the button the press began.
TEST_F(Routing, AReleaseKeepsTheModifiersAndButtonOfItsPress)
{
    const u32 all = kModCommand | kModShift | kModOption;
    struct Case {
        i32 hostButton;
        u32 pressed;
        u32 released;
        u32 expected;
        i32 button;
    };
    const Case cases[] = {
        { 1, all, 0, all, kButtonLeft },
        { 1, all, kModShift, all, kButtonLeft },
        { 1, kModControl | kModShift, 0, kModControl | kModShift, kButtonRight },
        { 3, kModOption, kModCommand, kModOption | kModCommand, kButtonRight },
        { 2, all, 0, all, kButtonMiddle },
        { 1, kModCapsLock, 0, 0, kButtonLeft },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.hostButton << " pressed " << c.pressed);
        sink.events.clear();
        window.InjectButton(c.hostButton, true, 20.0, 30.0, c.pressed);
        window.InjectButton(c.hostButton, false, 21.0, 31.0, c.released);
        ASSERT_EQ(sink.events.size(), 2u);
        EXPECT_EQ(sink.events[1].kind, eInputKind::kButtonUp);
        EXPECT_EQ(sink.events[1].modifiers, c.expected);
        EXPECT_EQ(sink.events[1].button, c.button);
        EXPECT_EQ(Router().State().GetModifiers(), c.expected);
        EXPECT_EQ(Router().State().GetButtonState(), 0u);
    }

    // A release with no press seen (the press went to another window, or
    // the focus went between them) is left as the host gave it.
    sink.events.clear();
    window.InjectButton(1, true, 5.0, 5.0, all);
    window.InjectFocusOut();
    window.InjectButton(1, false, 5.0, 5.0, 0);
    ASSERT_FALSE(sink.events.empty());
    EXPECT_EQ(sink.events.back().kind, eInputKind::kButtonUp);
    EXPECT_EQ(sink.events.back().modifiers, 0u);

    // While a stroke pumps, the queued release is completed too.
    sink.events.clear();
    window.InjectButton(1, true, 5.0, 5.0, kModControl);
    {
        vPumpScope pumping;
        window.InjectButton(1, false, 6.0, 6.0, 0);
    }
    Router().DeliverQueued();
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[1].button, kButtonRight);
    EXPECT_EQ(sink.events[1].modifiers, u32(kModControl));
}

TEST_F(Routing, MouseSamplesCarryScreenAndContentPositions)
{
    window.InjectMotion(10.0, 20.0);
    const vPointerSample& p = Router().State().GetPointer();
    EXPECT_FALSE(p.hasPen);
    EXPECT_EQ(p.localX, 10.0);
    EXPECT_EQ(p.localY, 20.0);
    EXPECT_EQ(p.screenX, 138.0);
    EXPECT_EQ(p.screenY, 84.0);
    i32 x = 0, y = 0;
    Router().State().GetPointerOnScreen(x, y);
    EXPECT_EQ(CIntPoint(x, y), CIntPoint(138, 84));
}

TEST_F(Routing, WheelUpIsPositive)
{
    window.InjectWheel(0, 1, 5, 5);
    window.InjectWheel(-1, 0, 5, 5);
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_GT(sink.events[0].wheelY, 0);
    EXPECT_LT(sink.events[1].wheelX, 0);
}

// Pen samples through the tablet state: the stored sample as the window's
// handler stores it, then the pressure curve.
TEST_F(Routing, PenSamplesKeepPressureAndTilt)
{
    // Unlike tilts of both signs: an axis taken for the other shows.
    window.InjectPen(eInputKind::kButtonDown, 40.0, 50.0, 0.3, 0.6, -0.25);
    const vPointerSample& p = Router().State().GetPointer();
    ASSERT_TRUE(p.hasPen);
    EXPECT_DOUBLE_EQ(p.tiltX, 0.6 * 32767.0);
    EXPECT_DOUBLE_EQ(p.tiltY, -0.25 * 32767.0);
    CTabletState state;
    StoreTabletSample(&state, MakePenSample(p.localX, p.localY, p.pressure, p.tiltX, p.tiltY));
    CStrokePoint out;
    EXPECT_EQ(GetPointerFilteredSample(&state, out), 0u);
    EXPECT_NEAR(out.pressure, 0.3f, 1e-6);
    EXPECT_NEAR(out.tilt, 0.675005f, 1e-5);
    EXPECT_NEAR(out.tiltDirection, 1.312833f, 1e-5);
    EXPECT_EQ(out.position, CFloatPoint(40.0f, 50.0f));

    // Out-of-range and non-finite axes are held within range.
    window.InjectPen(eInputKind::kMotion, 1, 1, NAN, 3.0, -INFINITY);
    EXPECT_EQ(Router().State().GetPointer().pressure, 0.0);
    EXPECT_EQ(Router().State().GetPointer().tiltX, 32767.0);
    EXPECT_EQ(Router().State().GetPointer().tiltY, -32767.0);
}

TEST_F(Routing, ProximityTellsWhichEndIsNear)
{
    window.InjectProximity(true);
    window.InjectProximity(false);
    auto near = sink.OfKind(eInputKind::kProximity);
    ASSERT_EQ(near.size(), 2u);
    EXPECT_TRUE(near[0].eraserNear);
    EXPECT_FALSE(near[1].eraserNear);
}

TEST_F(Routing, CloseAndResizeReachTheWindow)
{
    window.InjectClose();
    window.InjectResize(640, 480);
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[0].kind, eInputKind::kClose);
    EXPECT_EQ(sink.events[1].kind, eInputKind::kResize);
    EXPECT_EQ(sink.events[1].width, 640);
    EXPECT_EQ(sink.events[1].height, 480);
    EXPECT_EQ(window.GetContentWidth(), 640);
    EXPECT_EQ(window.GetPixels().size(), size_t(640 * 480));
}

// While the loop is pumped from inside the program, input is recorded at
// once but reaches the window only when control is back in the main loop.
TEST_F(Routing, InputDuringAPumpIsRecordedAndQueued)
{
    window.InjectButton(1, true, 5, 5);
    ASSERT_EQ(sink.events.size(), 1u);
    {
        vPumpScope pump;
        window.InjectMotion(6, 6);
        window.InjectKey(GDK_KEY_k, true);
        window.InjectButton(1, false, 7, 7);
        EXPECT_EQ(sink.events.size(), 1u);
        EXPECT_EQ(Router().State().IsLButtonDown(), 0u);
        EXPECT_EQ(Router().State().IsKeyDown('k'), 1u);
        Router().DeliverQueued();
        EXPECT_EQ(sink.events.size(), 1u);
    }
    Router().DeliverQueued();
    ASSERT_EQ(sink.events.size(), 4u);
    EXPECT_EQ(sink.events[1].kind, eInputKind::kMotion);
    EXPECT_EQ(sink.events[2].kind, eInputKind::kKeyDown);
    EXPECT_EQ(sink.events[3].kind, eInputKind::kButtonUp);
}

TEST_F(Routing, FlushingDropsQueuedPointerEventsOnly)
{
    {
        vPumpScope pump;
        window.InjectButton(1, true, 5, 5);
        window.InjectMotion(6, 6);
        window.InjectKey(GDK_KEY_k, true);
        window.InjectButton(1, false, 7, 7);
        window.InjectWheel(0, 1, 7, 7);
        Router().FlushPointerEvents();
    }
    Router().DeliverQueued();
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[0].kind, eInputKind::kKeyDown);
    EXPECT_EQ(sink.events[1].kind, eInputKind::kWheel);
}

// A stroke takes the queued pointer events itself, oldest first, each with
// its own position; the key and the wheel stay queued in their order.
TEST_F(Routing, QueuedPointerEventsAreTakenInOrder)
{
    vInputEvent taken;
    EXPECT_FALSE(Router().TakeQueuedPointer(taken));
    {
        vPumpScope pump;
        window.InjectMotion(6, 6);
        window.InjectKey(GDK_KEY_k, true);
        window.InjectMotion(8, 9);
        window.InjectWheel(0, 1, 8, 9);
        window.InjectButton(1, false, 10, 12);
    }
    const struct {
        eInputKind kind;
        f64 x, y;
    } expected[] = { { eInputKind::kMotion, 6, 6 }, { eInputKind::kMotion, 8, 9 }, { eInputKind::kButtonUp, 10, 12 } };
    for (const auto& e : expected) {
        EXPECT_TRUE(Router().HasQueuedPointer());
        ASSERT_TRUE(Router().TakeQueuedPointer(taken));
        EXPECT_EQ(taken.kind, e.kind);
        EXPECT_DOUBLE_EQ(taken.pointer.localX, e.x);
        EXPECT_DOUBLE_EQ(taken.pointer.localY, e.y);
    }
    EXPECT_FALSE(Router().HasQueuedPointer());
    EXPECT_FALSE(Router().TakeQueuedPointer(taken));
    Router().DeliverQueued();
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[0].kind, eInputKind::kKeyDown);
    EXPECT_EQ(sink.events[1].kind, eInputKind::kWheel);
}

TEST_F(Routing, ADestroyedWindowTakesItsQueuedInputAlong)
{
    {
        vPumpScope pump;
        window.InjectMotion(6, 6);
        window.Destroy();
    }
    Router().DeliverQueued();
    EXPECT_TRUE(sink.events.empty());
    EXPECT_FALSE(Router().HasQueued());
}

// The heartbeat skips its ticks while the program pumps, and delivers the
// queued input before the first tick after.
TEST_F(Routing, HeartbeatWaitsForThePumpAndDeliversFirst)
{
    vPlatformHeadless platform;
    struct Ticks {
        RecordingSink* sink;
        std::vector<size_t> eventsSeenAtTick;
    } ticks { &sink, {} };
    platform.StartHeartbeat(
        [](void* context) {
            auto* t = static_cast<Ticks*>(context);
            t->eventsSeenAtTick.push_back(t->sink->events.size());
        },
        &ticks);
    {
        vPumpScope pump;
        window.InjectMotion(6, 6);
        gint64 until = g_get_monotonic_time() + 60000;
        while (g_get_monotonic_time() < until)
            platform.RunEventLoopOnce();
        EXPECT_TRUE(ticks.eventsSeenAtTick.empty());
    }
    gint64 until = g_get_monotonic_time() + 2000000;
    while (ticks.eventsSeenAtTick.empty() && g_get_monotonic_time() < until)
        g_main_context_iteration(nullptr, TRUE);
    ASSERT_FALSE(ticks.eventsSeenAtTick.empty());
    EXPECT_EQ(ticks.eventsSeenAtTick[0], 1u);
    platform.StopHeartbeat();
}

namespace {

// Input that piled up while the program was busy: one event a dispatch,
// as the host's event source hands them over.
struct CPiledInput {
    vWindowHeadless* window;
    std::vector<std::pair<i32, CIntPoint>> events;
    size_t next { 0 };

    // 1 presses, -1 releases, 0 moves.
    static gboolean Dispatch(gpointer self)
    {
        auto* piled = static_cast<CPiledInput*>(self);
        const auto& [kind, at] = piled->events[piled->next++];
        if (kind == 0)
            piled->window->InjectMotion(at.x, at.y);
        else
            piled->window->InjectButton(1, kind > 0, at.x, at.y);
        return piled->next < piled->events.size() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }
};

}

// A loop that holds a press reads the held state after each pass of the
// event loop. A burst of a drag's moves, its release and the next press
// ends the pass at the release: the loop ends with the pointer where the
// button went up, and what came after is still to come.
TEST_F(Routing, APumpEndsAtTheInputThatMovesAButton)
{
    vPlatformHeadless platform;
    window.InjectButton(1, true, 5, 5);
    CPiledInput piled { &window, { { 0, { 20, 20 } }, { 0, { 30, 25 } }, { -1, { 31, 26 } }, { 0, { 90, 90 } },
                                     { 1, { 91, 91 } }, { 0, { 95, 95 } }, { -1, { 96, 96 } } } };
    g_idle_add(CPiledInput::Dispatch, &piled);
    std::vector<CIntPoint> seen;
    for (int passes = 0; Router().State().IsLButtonDown() && passes < 100; ++passes) {
        platform.RunEventLoopOnce();
        const vPointerSample& pointer = Router().State().GetPointer();
        seen.emplace_back(i32(pointer.localX), i32(pointer.localY));
    }
    EXPECT_EQ(Router().State().IsLButtonDown(), 0u);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), CIntPoint(31, 26)) << "the drag ended where its button went up";
    EXPECT_EQ(piled.next, 3u);
    // The next press starts a press of its own, and so does its release.
    platform.RunEventLoopOnce();
    EXPECT_EQ(Router().State().IsLButtonDown(), 1u);
    EXPECT_EQ(piled.next, 5u);
    platform.RunEventLoopOnce();
    EXPECT_EQ(Router().State().IsLButtonDown(), 0u);
    EXPECT_EQ(piled.next, 7u);
    Router().DeliverQueued();
    EXPECT_EQ(sink.events.size(), 8u);
}
