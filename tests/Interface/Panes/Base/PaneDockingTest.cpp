#include <gtest/gtest.h>

#include <cmath>

#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "support/BeatsUntilRest.h"
#include "support/PaneRig.h"

// A docked pane slides between its closed and open places when its handle
// is clicked: one unit per 1.5 ms along the axes on which they differ,
// smoothstep-shaped, from wherever the root stands.

namespace {

class PaneDocking : public PaneRig {
protected:
    CTestDockedPane* Docked(CFloatPoint closed, CFloatPoint opened)
    {
        CTestDockedPane* pane = AddDocked(closed, opened);
        // The first heartbeat puts the root where its tracks rest (a slide
        // of its own, which has arrived).
        Tick();
        EXPECT_EQ(pane->Count("OnSlideFinished"), pane->GetTrack(0) || pane->GetTrack(1) ? 1 : 0);
        pane->hooks.clear();
        return pane;
    }
    CWidget* Handle(CTestDockedPane* pane) { return pane->handle; }
};

// The smoothstep of the slide: k of n steps.
f32 Eased(f32 from, f32 to, int k, int n)
{
    f32 t = f32(k) / f32(n);
    return from + (to - from) * (t * t * (3.0f - 2.0f * t));
}

}

TEST_F(PaneDocking, SlidesAlongXOnlyAndFinishesOnTheArrivalTick)
{
    CTestDockedPane* pane = Docked({ -6.0f, 0.0f }, { -29.0f, 0.0f });
    ASSERT_NE(pane->GetTrack(0), nullptr);
    EXPECT_EQ(pane->GetTrack(1), nullptr) << "the y places are the same";
    EXPECT_EQ(pane->root->GetPosition().x, -6.0f);
    const i32 top = pane->root->rect.top;

    // 23 units take 34.5 ms: at 34 ms one unit is left, at 35 it is there.
    ASSERT_EQ(pane->SetOpen(1, 1), eSuccess);
    Tick(10);
    EXPECT_NEAR(pane->root->GetPosition().x, Eased(-6.0f, -29.0f, 6, 23), 1e-4f);
    Tick(24);
    EXPECT_NEAR(pane->root->GetPosition().x, Eased(-6.0f, -29.0f, 22, 23), 1e-4f);
    EXPECT_EQ(pane->Count("OnSlideFinished"), 0);
    Tick(1);
    EXPECT_EQ(pane->root->GetPosition().x, -29.0f);
    EXPECT_EQ(pane->Count("OnSlideFinished"), 1) << "on the tick it lands";
    Tick(10);
    Tick(10);
    EXPECT_EQ(pane->Count("OnSlideFinished"), 1) << "once";
    EXPECT_EQ(pane->root->rect.top, top);
    EXPECT_EQ(pane->root->GetPosition().y, 0.0f);

    // Clicked, it slides back from the pressed place (3 units further in):
    // 26 units, 39 ms.
    Click(Middle(Handle(pane)));
    EXPECT_EQ(pane->open, 0u);
    EXPECT_EQ(pane->root->GetPosition().x, -32.0f) << "the press moved it first";
    Tick(38);
    EXPECT_NE(pane->root->GetPosition().x, -6.0f);
    Tick(1);
    EXPECT_EQ(pane->root->GetPosition().x, -6.0f);
    EXPECT_EQ(pane->Count("OnSlideFinished"), 2);
    EXPECT_EQ(pane->Count("OnOpenChanging"), 2);
    EXPECT_EQ(pane->Count("OnOpenChanged"), 2);
}

// A slide asked for during a slide starts from where the root stands.
TEST_F(PaneDocking, ASecondSlideStartsWhereTheRootIs)
{
    CTestDockedPane* pane = Docked({ -6.0f, 0.0f }, { -206.0f, 0.0f });
    ASSERT_EQ(pane->SetOpen(1, 1), eSuccess);
    Tick(150);
    f32 halfway = pane->root->GetPosition().x;
    ASSERT_LT(halfway, -6.0f);
    ASSERT_GT(halfway, -206.0f);
    ASSERT_EQ(pane->SetOpen(0, 1), eSuccess);
    EXPECT_EQ(pane->GetTrack(0)->start, halfway);
    EXPECT_EQ(pane->GetTrack(0)->target, -6.0f);
    Tick(1000);
    EXPECT_EQ(pane->root->GetPosition().x, -6.0f);
    EXPECT_EQ(pane->Count("OnSlideFinished"), 1) << "the first slide never arrived";

    // Without animation the root is there at once, on both axes.
    ASSERT_EQ(pane->SetOpen(1, 0), eSuccess);
    EXPECT_EQ(pane->root->GetPosition().x, -206.0f);
    EXPECT_EQ(pane->root->GetPosition().y, 0.0f);
}

TEST_F(PaneDocking, EqualPlacesHaveNoTracksAndAClickOnlyFlipsTheFlag)
{
    CTestDockedPane* pane = Docked({ 12.0f, 40.0f }, { 12.0f, 40.0f });
    EXPECT_EQ(pane->GetTrack(0), nullptr);
    EXPECT_EQ(pane->GetTrack(1), nullptr);
    CIntRect before = pane->root->rect;
    Click(Middle(Handle(pane)));
    EXPECT_EQ(pane->open, 1u);
    EXPECT_EQ(pane->Count("OnOpenChanging"), 1);
    EXPECT_EQ(pane->Count("OnOpenChanged"), 0);
    Tick(100);
    EXPECT_EQ(pane->root->rect, before) << "nothing moves";
}

TEST_F(PaneDocking, OnOpenChangingCanStopTheSlide)
{
    CTestDockedPane* pane = Docked({ -6.0f, 0.0f }, { -29.0f, 0.0f });
    pane->openChangingAnswer = eHandled;
    EXPECT_EQ(pane->SetOpen(1, 1), eSuccess);
    EXPECT_EQ(pane->open, 1u) << "the flag keeps the new value";
    pane->openChangingAnswer = eCreateFailed;
    EXPECT_EQ(pane->SetOpen(0, 1), eCreateFailed);
    Tick(100);
    EXPECT_EQ(pane->root->GetPosition().x, -6.0f);
    EXPECT_EQ(pane->Count("OnOpenChanged"), 0);
}

// Released over the handle grown by 4 pixels (its edges included) the pane
// slides; a pixel further it springs back. Pressed, the root stands 3
// pixels out of its rest place.
TEST_F(PaneDocking, ReleaseWithinFourPixelsOfTheHandleToggles)
{
    struct Case {
        i32 dx, dy;
        bool toggles;
    } cases[] = {
        { 4, 0, true },
        { 5, 0, false },
        { 0, 4, true },
        { 0, 5, false },
        { -4, 0, true },
        { -5, 0, false },
    };
    CTestDockedPane* pane = Docked({ -6.0f, 0.0f }, { -29.0f, 0.0f });
    CIntRect rest = InRoot(Handle(pane));
    pane->PressHandle();
    CIntRect pressed = InRoot(Handle(pane));
    EXPECT_EQ(pressed.left - rest.left, 3);
    EXPECT_EQ(pane->root->GetPosition().x, -3.0f);
    pane->ReleaseHandle();
    EXPECT_EQ(InRoot(Handle(pane)), rest);

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        ASSERT_EQ(pane->open, 0u);
        CIntPoint middle = Middle(Handle(pane));
        // The far edges of the half-open rectangle, grown.
        CIntPoint release(c.dx > 0 ? pressed.right + c.dx : c.dx < 0 ? pressed.left + c.dx : middle.x,
            c.dy > 0 ? pressed.bottom + c.dy : middle.y);
        Click(middle, { middle }, release);
        EXPECT_EQ(pane->open, c.toggles ? 1u : 0u);
        if (!c.toggles) {
            EXPECT_EQ(pane->root->GetPosition().x, -6.0f) << "back at rest";
            continue;
        }
        Tick(100);
        ASSERT_EQ(pane->SetOpen(0, 0), eSuccess);
    }
}

// While the handle is held it is the top of the modal stack, and the loop
// runs the heartbeat once a turn.
TEST_F(PaneDocking, TheHeldHandleTakesAllInput)
{
    CTestDockedPane* pane = Docked({ -6.0f, 0.0f }, { -29.0f, 0.0f });
    CIntPoint middle = Middle(Handle(pane));
    std::vector<CWidget*> tops;
    u32 beatsBefore = Backdrop().GetRenderCount();
    during = [&] { tops.push_back(Backdrop().GetModalTop()); };
    int yieldsBefore = app->yields;
    Click(middle, std::vector<CIntPoint>(5, middle), middle);
    EXPECT_EQ(app->yields - yieldsBefore, 6);
    ASSERT_EQ(tops.size(), 6u);
    for (CWidget* top : tops)
        EXPECT_EQ(top, Handle(pane));
    EXPECT_EQ(Backdrop().GetModalTop(), nullptr) << "popped at the release";
    EXPECT_GT(Backdrop().GetRenderCount(), beatsBefore) << "the pressed look was drawn";
}

// A slide keeps the heartbeat from resting until the root has landed, and a
// docked pane at rest keeps nothing.
TEST_F(PaneDocking, TheHeartbeatRestsOnlyOnceTheSlideHasLanded)
{
    CTestDockedPane* pane = Docked({ -6.0f, 0.0f }, { -29.0f, 0.0f });
    for (u32 open : { 1u, 0u }) {
        const f32 to = open ? -29.0f : -6.0f;
        ASSERT_EQ(pane->SetOpen(open, 1), eSuccess);
        const int beats = BeatsUntilRest([&] { Tick(10); }, [&] { return pane->root->GetPosition().x == to; });
        EXPECT_NE(beats, -1);
        EXPECT_EQ(pane->root->GetPosition().x, to);
        EXPECT_EQ(pane->Count("OnSlideFinished"), int(2 - open));
        EXPECT_GE(beats, 4) << "23 units take 34.5 ms";
    }
}
