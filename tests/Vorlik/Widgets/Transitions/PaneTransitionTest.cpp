#include <gtest/gtest.h>

#include <vector>

#include "Transitions/PaneTransitionDriver.h"
#include "Transitions/TransitionFixture.h"
#include "support/FakeAppServices.h"
#include "support/ManualClock.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"

namespace {

std::vector<CPixel> WindowPixels(const TestRootWidget& root)
{
    return Pixels(root.window);
}

struct RunCase {
    bool show;
    u32 effect;
    const char* name;
};

}

// Each of the pane's three transitions, from its first frame to its end,
// against the window as the tree draws it afresh: the frames on the way
// differ from both ends, and the last shows the tree without the widget.
// The test clock moves 4 ms a frame, so every run has its frames on the way
// however busy the machine.
TEST(PaneTransition, ShowsAndHidesThroughEachEffect)
{
    const RunCase cases[] = { { true, 0, "dissolve" }, { true, 1, "spin" }, { false, 0, "fade" } };
    for (const RunCase& c : cases) {
        ManualClock clock;
        TestRootWidget root(140, 110, 0xFF000000);
        CCoWidget* pane = AddPane(&root, 45, 35, 40, 30);
        pane->SetVisible(c.show ? 0 : 1, 0);
        ASSERT_EQ(root.RenderRect(CIntRect(0, 0, 140, 110)), eSuccess);
        root.Blit();
        const std::vector<CPixel> before = WindowPixels(root);

        PaneTransitionDriver driver(root, pane, c.show, c.effect);
        ASSERT_EQ(driver.Start(150.0f), eSuccess);
        ASSERT_NE(driver.widget, nullptr) << c.name;
        EXPECT_EQ(driver.widget->GetParent(), &root);
        EXPECT_EQ(root.GetChild(0), driver.widget);
        EXPECT_EQ(driver.widget->rect, CIntRect(15, 5, 115, 95));
        EXPECT_EQ(pane->IsVisible(), 0u) << c.name;

        std::vector<std::vector<CPixel>> frames;
        for (int i = 0; i < 400 && !driver.finished; ++i) {
            ASSERT_EQ(PaneTransitionDriver::Tick(&driver, driver.widget), eSuccess);
            frames.push_back(WindowPixels(root));
            clock.AdvanceMs(4);
        }
        ASSERT_TRUE(driver.finished) << c.name;
        EXPECT_EQ(driver.notices, 1);
        EXPECT_EQ(root.GetChildCount(), 1) << c.name;
        EXPECT_EQ(pane->IsVisible(), c.show ? 1u : 0u);

        CImage fresh(140, 110);
        ASSERT_EQ(root.RenderWholeInto(fresh), eSuccess);
        const std::vector<CPixel> after = WindowPixels(root);
        EXPECT_EQ(after, Pixels(fresh)) << c.name;
        EXPECT_NE(after, before) << c.name;
        bool between = false;
        for (size_t i = 1; i + 1 < frames.size(); ++i)
            between = between || (frames[i] != before && frames[i] != after);
        EXPECT_TRUE(between) << c.name;
    }
}

TEST(PaneTransition, AShowKeepsKeysFromGoingFurther)
{
    ManualClock clock;
    TestRootWidget root(100, 80);
    CCoWidget* pane = AddPane(&root, 20, 20, 30, 20);
    pane->SetVisible(0, 0);
    PaneTransitionDriver driver(root, pane, true, 7);
    ASSERT_EQ(driver.Start(50.0f), eSuccess);
    vHandled handled = 0;
    const CWidgetProcPair& proc = driver.widget->GetProc(eKeyDownProc);
    ASSERT_TRUE(proc.IsSet());
    ASSERT_EQ(proc.key(proc.context, driver.widget, &handled, 'a'), eSuccess);
    EXPECT_EQ(handled, reinterpret_cast<vHandled>(driver.widget));
    // An unknown show effect draws nothing but still runs to its end.
    for (int i = 0; i < 200 && !driver.finished; ++i) {
        ASSERT_EQ(PaneTransitionDriver::Tick(&driver, driver.widget), eSuccess);
        clock.AdvanceMs(2);
    }
    EXPECT_TRUE(driver.finished);
    EXPECT_EQ(pane->IsVisible(), 1u);
}

// The widget ends inside its own heartbeat: the routing is still inside it,
// so it leaves the tree at once and is freed at the next heartbeat at the
// top (ASan would see any use after it is freed).
TEST(PaneTransition, EndsFromItsOwnHeartbeat)
{
    ManualClock clock;
    FakeAppServices app;
    app.hasMainWindow = true;
    TestRootWidget root(100, 80);
    root.EnableEvents(eHeartbeatEvent, 0);
    CCoWidget* pane = AddPane(&root, 20, 20, 30, 20);
    PaneTransitionDriver driver(root, pane, false);
    ASSERT_EQ(driver.Start(30.0f), eSuccess);
    for (int i = 0; i < 200 && !driver.finished; ++i) {
        ASSERT_EQ(root.RouteHeartbeat(), eSuccess);
        clock.AdvanceMs(2);
    }
    ASSERT_TRUE(driver.finished);
    EXPECT_EQ(root.GetChildCount(), 1);
    EXPECT_EQ(CWidget::DeferredWidgetCount(), 1);
    ASSERT_EQ(root.RouteHeartbeat(), eSuccess);
    EXPECT_EQ(CWidget::DeferredWidgetCount(), 0);
    EXPECT_EQ(pane->IsVisible(), 0u);
}

namespace {

// A widget whose drawing preparation fails, as when memory runs out.
class FailingPreRender : public CCoWidget {
public:
    eResult PreRender(const CIntRect&, CImage*, u32) override { return eOutOfMemory; }
};

}

// A capture whose drawing fails still gives the source its parent and
// visibility back, and the blend hooks theirs.
TEST(PaneTransition, AFailedCaptureRestoresTheSource)
{
    TestRootWidget root(100, 80);
    CCoWidget* pane = AddPane(&root, 20, 20, 30, 20);
    FailingPreRender* broken = new FailingPreRender;
    broken->visible = 1;
    broken->axisX.size = 5.0f;
    broken->axisY.size = 5.0f;
    ASSERT_EQ(pane->AddChild(broken, 0), eSuccess);
    pane->SetVisible(0, 0);
    WidgetBlendAlphaFunc hook = WidgetBlendAlphaHook;
    CTransitionWidget* widget = AddTransition(&root, 0, 0, 100, 80);
    widget->progress = 0.5f;
    EXPECT_EQ(widget->SetSnapshot(pane, 0), eOutOfMemory);
    EXPECT_EQ(pane->GetParent(), &root);
    EXPECT_EQ(pane->IsVisible(), 0u);
    EXPECT_EQ(WidgetBlendAlphaHook, hook);
    EXPECT_EQ(widget->fromSnapshot->offsetX, 0);
    EXPECT_EQ(widget->progress, 0.5f);
}
