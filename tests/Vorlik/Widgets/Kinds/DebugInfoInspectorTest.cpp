#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "support/FakeSystemHost.h"
#include "support/QuietAppServices.h"
#include "support/widgets/TestRootWidget.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Kinds/CDebugInfoInspector.h"
#include "Vorlik/Widgets/Kinds/CDebugInfoWidget.h"

namespace {

// Key and button state as a test sets it; the button goes up after a number
// of queries.
class KeyedApp final : public QuietAppServices {
public:
    KeyedApp()
        : m_previous(GetAppServices())
    {
        SetAppServices(this);
    }
    ~KeyedApp() override { SetAppServices(m_previous); }
    KeyedApp(const KeyedApp&) = delete;
    KeyedApp& operator=(const KeyedApp&) = delete;

    u32 command { 1 };
    u32 shift { 1 };
    u32 option { 0 };
    u32 heartbeat { 1 };
    // How many more button queries answer "down".
    mutable int downQueries { 0 };

    u32 GetHeartbeatEnabled() const override { return heartbeat; }
    u32 IsCommandDown() const override { return command; }
    u32 IsShiftDown() const override { return shift; }
    u32 IsOptionDown() const override { return option; }
    u32 IsLButtonDown() const override
    {
        if (downQueries <= 0)
            return 0;
        --downQueries;
        return 1;
    }

private:
    vCAppServices* m_previous;
};

// A root that notes the colour of every subtree it lets go of: the flash
// shows its last colour there.
class FlashRoot : public TestRootWidget {
public:
    FlashRoot()
        : TestRootWidget(800, 600)
    {
    }
    std::vector<CPixel> released;
    void ForgetSubtree(CWidget* subtree) override
    {
        if (subtree->GetWidgetType() == kCoWidgetType)
            released.push_back(static_cast<CCoWidget*>(subtree)->GetColour());
        TestRootWidget::ForgetSubtree(subtree);
    }
};

class Host : public CDebugInfoHost {
public:
    explicit Host(FlashRoot& root)
        : m_root(root)
    {
    }
    u32 rollover { 1 };
    CWidget* under { nullptr };
    std::vector<CWidget*> modal;
    // Flash colours seen at each pump, and a pause per pump.
    std::vector<CPixel> seen;
    std::vector<CIntRect> places;
    int pauseMs { 0 };

    CWidget* GetInspectedRoot() override { return &m_root; }
    u32 IsRolloverEnabled() const override { return rollover; }
    CWidget* GetRolloverWidget() const override { return under; }
    eResult PushInspectorModal(CWidget* panel) override
    {
        modal.push_back(panel);
        return eSuccess;
    }
    void PumpInput() override
    {
        if (m_root.GetChildCount() > 0 && m_root.GetChild(0)->GetWidgetType() == kCoWidgetType)
        {
            seen.push_back(static_cast<CCoWidget*>(m_root.GetChild(0))->GetColour());
            places.push_back(m_root.GetChild(0)->rect);
        }
        if (pauseMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }

private:
    FlashRoot& m_root;
};

// The opening alone is under test here: a plain colour panel stands in for
// the inspector, whose texts need fonts.
struct PlainPanel {
    PlainPanel()
    {
        SetDebugInfoPanelKind({ []() -> CCoWidget* { return new CCoWidget; },
            [](CCoWidget*, CWidget*) -> eResult { return eSuccess; } });
    }
    ~PlainPanel() { SetDebugInfoPanelKind({ CDebugInfoWidget::CreatePanel, CDebugInfoWidget::BuildPanelFor }); }
};

CCoWidget* Box(CWidget* parent, i32 x, i32 y, i32 w, i32 h)
{
    CCoWidget* widget = new CCoWidget;
    widget->visible = 1;
    widget->axisX.position = f32(x);
    widget->axisY.position = f32(y);
    widget->axisX.size = f32(w);
    widget->axisY.size = f32(h);
    EXPECT_EQ(parent->AddChild(widget, 0), eSuccess);
    return widget;
}

}

TEST(DebugInfoInspector, NeedsItsKeysRolloverAndHeartbeat)
{
    KeyedApp app;
    FakeSystemHost alerts;
    FlashRoot root;
    Host host(root);
    host.under = Box(&root, 10, 10, 50, 40);
    app.shift = 0;
    EXPECT_EQ(CreateDebugInfoWidget(host), eSuccess);
    EXPECT_TRUE(alerts.alerts.empty());
    app.shift = 1;
    for (int which = 0; which < 2; ++which) {
        host.rollover = which == 0 ? 0 : 1;
        app.heartbeat = which == 0 ? 1 : 0;
        alerts.alerts.clear();
        EXPECT_EQ(CreateDebugInfoWidget(host), eHandled);
        ASSERT_EQ(alerts.alerts.size(), 1u);
        EXPECT_EQ(alerts.alerts[0].mainText, "Message");
        EXPECT_NE(alerts.alerts[0].informativeText.find("WidgetRollover MUST be enabled"), std::string::npos);
        EXPECT_EQ(root.GetChildCount(), 1);
    }
    app.heartbeat = 1;
    host.under = nullptr;
    EXPECT_EQ(CreateDebugInfoWidget(host), eHandled);
    EXPECT_TRUE(root.released.empty());
}

// Released before the first quarter second: the flash, over the inspected
// widget in root coordinates, switches colour exactly once and goes.
TEST(DebugInfoInspector, AShortPressFlashesOnceWithoutThePanel)
{
    KeyedApp app;
    FakeSystemHost alerts;
    FlashRoot root;
    Host host(root);
    CWidget* outer = Box(&root, 100, 50, 300, 200);
    host.under = Box(outer, 20, 30, 40, 10);
    app.downQueries = 3;
    EXPECT_EQ(CreateDebugInfoWidget(host), eHandled);
    ASSERT_EQ(host.seen.size(), 3u);
    for (CPixel colour : host.seen)
        EXPECT_EQ(colour, 0xFF404030u);
    EXPECT_EQ(host.places[0], CIntRect(120, 80, 160, 90));
    ASSERT_EQ(root.released.size(), 1u);
    EXPECT_EQ(root.released[0], 0xFFA0A0B8u);
    EXPECT_EQ(root.GetChildCount(), 1);
    EXPECT_TRUE(host.modal.empty());
    EXPECT_TRUE(alerts.alerts.empty());
}

TEST(DebugInfoInspector, AHeldButtonFlashesAndOptionOpensThePanelOnce)
{
    PlainPanel plain;
    KeyedApp app;
    FakeSystemHost alerts;
    FlashRoot root;
    Host host(root);
    host.under = Box(&root, 100, 50, 300, 200);
    // About 600 ms held: the colour switches at least twice while held.
    app.downQueries = 60;
    host.pauseMs = 10;
    app.option = 1;
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(CreateDebugInfoWidget(host), eHandled);
    auto held = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    int switches = 0;
    for (size_t i = 1; i < host.seen.size(); ++i)
        switches += host.seen[i] != host.seen[i - 1] ? 1 : 0;
    // One switch per quarter second held, give or take the last one.
    EXPECT_GE(switches, int(held.count() / 250) - 1) << held.count() << " ms";
    EXPECT_LE(switches, int(held.count() / 250) + 1) << held.count() << " ms";
    EXPECT_GE(switches, 1);
    ASSERT_EQ(host.modal.size(), 1u);
    CWidget* panel = host.modal[0];
    EXPECT_EQ(root.GetChild(0), panel);
    EXPECT_EQ(panel->resourceID, kDebugInspectorID);
    EXPECT_EQ(panel->GetWidth(), 600);
    EXPECT_EQ(panel->GetHeight(), 450);
    EXPECT_EQ(panel->rect.left, (800 - 600) / 2);
    EXPECT_EQ(panel->rect.top, (600 - 450) / 2);
    EXPECT_EQ(static_cast<CCoWidget*>(panel)->GetColour(), 0xFFA0A0B8u);
    EXPECT_EQ(panel->GetOpaqueBlit(), 1u);
    // A second call finds it open and changes nothing.
    app.downQueries = 5;
    EXPECT_EQ(CreateDebugInfoWidget(host), eSuccess);
    EXPECT_EQ(host.modal.size(), 1u);
    EXPECT_EQ(root.GetChildCount(), 2);
}
