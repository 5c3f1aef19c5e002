/*
 * Drives a small widget tree in a real GTK window with xdotool and checks the inspector panel that
 * opens over it. InspectorWindow builds the tree and the window; input comes back through
 * InspectingSink, which routes it into the root, runs a heartbeat and presents a fresh picture.
 * The test reads the outcome from the same tree, through Panel and Field, and pumps the event loop
 * until the effect of an xdotool command has arrived.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Platform/Backends/vWindowGtk.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Kinds/CDebugInfoWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/FakeSystemHost.h"
#include "support/GuiDriving.h"
#include "support/Oracles.h"
#include "support/RealWindowTest.h"
#include "support/ShellCommands.h"

// The widget inspector in a real window: xdotool holds Ctrl+Shift+Alt and
// clicks a widget, types its ID into the find field and presses "By ID",
// then Escape closes the panel, which is freed at the next heartbeat.

namespace {

constexpr i32 kWidth = 640;
constexpr i32 kHeight = 480;
const CIntPoint kOrigin(100, 100);

// Keys, buttons and the pointer as the window's input recorded them.
class WindowApp final : public FontPoolApp {
public:
    u32 IsShiftDown() const override { return Held(kModShift); }
    u32 IsCommandDown() const override { return Held(kModCommand); }
    u32 IsOptionDown() const override { return Held(kModOption); }
    u32 IsLButtonDown() const override { return vInputRouter::Get().State().IsLButtonDown(); }
    // The modifiers of the last event routed: the release that ends the
    // flash is only queued while the flash pumps the loop.
    u32 routedModifiers { 0 };

private:
    // Joins the router's current modifiers with those of the last event, so a key the router
    // already counts as released still holds while that event is handled. The result is 0 or 1,
    // not the bit itself.
    u32 Held(u32 bit) const
    {
        return ((vInputRouter::Get().State().GetModifiers() | routedModifiers) & bit) != 0 ? 1 : 0;
    }
};

// Routes the window's presses and keys into the root as the application's
// root does, the inspecting click included, runs a heartbeat after each, and
// shows the tree.
class InspectingSink final : public vInputSink {
public:
    InspectingSink(WindowApp& app, CBackdrop& root, vWindowGtk& window)
        : m_app(app)
        , m_root(root)
        , m_window(window)
    {
    }

    void OnInput(const vInputEvent& event) override
    {
        vHandled handled = 0;
        const CIntPoint at(i32(event.pointer.localX), i32(event.pointer.localY));
        // Stored before the early return below, so key releases and other events that are not
        // routed also bring the modifiers up to date.
        m_app.routedModifiers = event.modifiers;
        if (event.kind == eInputKind::kButtonDown && event.button == kButtonLeft) {
            const u32 inspecting = (event.modifiers & (kModCommand | kModShift)) == (kModCommand | kModShift);
            // With a modal widget already up, the same click goes to the tree as an ordinary
            // press, so no second panel is opened.
            if (inspecting && !m_root.GetModalTop()) {
                // CreateDebugInfoWidget takes no target, so the widget under the pointer has to be
                // made the rollover first; the test expects the panel to show that widget.
                m_root.rollover = m_root.GetWidgetAt(at);
                m_root.CreateDebugInfoWidget();
            } else {
                m_root.RouteLButtonDown(&handled, at);
            }
        } else if (event.kind == eInputKind::kKeyDown && event.keyCode != 0) {
            m_root.RouteKeyDown(&handled, event.keyCode);
        } else {
            return;
        }
        m_root.DoHeartbeat();
        Show();
    }

    void Show()
    {
        CImage image(kWidth, kHeight);
        m_root.RenderTree(CIntRect(0, 0, kWidth, kHeight), &image, 255);
        std::vector<u32> pixels(size_t(kWidth) * kHeight);
        for (i32 y = 0; y < kHeight; ++y) {
            for (i32 x = 0; x < kWidth; ++x)
                pixels[size_t(y * kWidth + x)] = 0xFF000000u | image.PixelRow(y)[x];
        }
        m_window.Present(pixels.data(), kWidth, kWidth, kHeight, CIntRect(0, 0, kWidth, kHeight));
    }

private:
    WindowApp& m_app;
    CBackdrop& m_root;
    vWindowGtk& m_window;
};

std::string Utf8(const vCString& s)
{
    // NewUtf8 hands over a buffer the caller must free, so the text is copied out first. A null
    // result becomes an empty string.
    char* utf8 = s.NewUtf8();
    std::string out = utf8 ? utf8 : "";
    MemHookFree(utf8);
    return out;
}

class InspectorWindow : public RealWindowTest {
protected:
    void SetUp() override
    {
        SKIP_IF_MISSING(std::filesystem::exists(kDejaVuFile) ? "" : "fonts-dejavu-core");
        SKIP_IF_MISSING(MissingTool("xdotool"));
        ASSERT_NO_FATAL_FAILURE(InstallApp(m_app, "Helvetica"));

        m_root.visible = 1;
        m_root.eventMask = 0x1FF;
        ASSERT_EQ(m_root.SetSize(kWidth, kHeight, 0), eSuccess);
        m_root.SetWidgetRollover(1);
        // Covers x 40 to 159 and y 40 to 119, so the test's click at (70, 70) lands inside it. The
        // fixture does not delete it after AddChild and keeps m_pane for comparison.
        m_pane = new CCoWidget;
        m_pane->name = vCString("ToolPane");
        m_pane->resourceID = 108201;
        m_pane->visible = 1;
        m_pane->colour = 0xFF4060A0;
        m_pane->axisX.position = 40;
        m_pane->axisY.position = 40;
        m_pane->axisX.size = 120;
        m_pane->axisY.size = 80;
        ASSERT_EQ(m_root.AddChild(m_pane, 0), eSuccess);

        ShowWindow(m_window, m_sink, CIntRect(kOrigin.x, kOrigin.y, kOrigin.x + kWidth, kOrigin.y + kHeight),
            [&] { m_sink.Show(); });
    }

    void TearDown() override
    {
        // A held key is state of the display server and would outlast a test that stopped early,
        // so the modifiers are released here again whatever the outcome.
        RunTool({ "xdotool", "keyup", "ctrl", "shift", "alt" });
        TakeDown(m_window, m_root, m_app);
    }

    void Click(CIntPoint at)
    {
        ASSERT_TRUE(RunTool({ "xdotool", "mousemove", "--sync", std::to_string(kOrigin.x + at.x),
            std::to_string(kOrigin.y + at.y), "click", "1" }));
    }

    // Looks the panel up afresh each time, as a kept pointer would dangle once the panel is closed
    // and freed. Gives null when no panel is in the tree.
    CDebugInfoWidget* Panel()
    {
        return static_cast<CDebugInfoWidget*>(m_root.FindByID(kDebugInspectorID));
    }

    std::string Field(u32 id)
    {
        CWidget* field = Panel() ? Panel()->FindByID(id) : nullptr;
        return field ? Utf8(static_cast<CTxWidget*>(field)->GetText()) : "";
    }

    FakeSystemHost m_alerts;
    WindowApp m_app;
    CBackdrop m_root;
    CCoWidget* m_pane { nullptr };
    vWindowGtk m_window;
    // Declared last because it binds references to m_app, m_root and m_window, which must be built
    // before it and outlive it.
    InspectingSink m_sink { m_app, m_root, m_window };
};

}

TEST_F(InspectorWindow, ControlShiftAltClickOpensItAndEscapeClosesIt)
{
    ASSERT_TRUE(RunTool({ "xdotool", "mousemove", "--sync", std::to_string(kOrigin.x + 70),
        std::to_string(kOrigin.y + 70), "keydown", "ctrl+shift+alt", "click", "1", "sleep", "0.5", "keyup", "ctrl+shift+alt" }));
    ASSERT_TRUE(PumpUntil([&] { return m_root.GetModalTop() != nullptr; }, 5000))
        << "no panel: " << (m_alerts.alerts.empty() ? "" : m_alerts.alerts[0].informativeText);
    CDebugInfoWidget* panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(m_root.GetModalTop(), panel);
    EXPECT_EQ(panel->currentWidget, m_pane);
    EXPECT_EQ(Field(MakeOSType('r', 's', 'i', 'd')), " 108201,  (0x01A6A9)");
    EXPECT_EQ(Field(MakeOSType('n', 'a', 'm', 'e')), " ToolPane");

    // The panel is centred: its find field at (120, 45), "By ID" at
    // (420, 45) in the window. Show something else first, then find the
    // pane by its ID.
    ASSERT_EQ(panel->ShowWidgetInfo(&m_root), eSuccess);
    Click(CIntPoint(150, 52));
    PumpFor(100);
    ASSERT_TRUE(RunTool({ "xdotool", "type", "--delay", "30", "108201" }));
    PumpFor(200);
    Click(CIntPoint(445, 52));
    // Holds only after the lookup has switched the panel from the root back to the pane; had the
    // root not been shown first, this would pass at once.
    ASSERT_TRUE(PumpUntil([&] { return Panel() && Panel()->currentWidget == m_pane; }, 5000));
    EXPECT_EQ(Field(MakeOSType('r', 's', 'i', 'd')), " 108201,  (0x01A6A9)");

    ASSERT_TRUE(RunTool({ "xdotool", "key", "Escape" }));
    ASSERT_TRUE(PumpUntil([&] { return m_root.GetModalTop() == nullptr; }, 5000)) << "still open";
    EXPECT_EQ(Panel(), nullptr);
    // The sink runs a heartbeat right after routing Escape, so by now the closed panel has been
    // freed as well as taken out of the tree.
    EXPECT_EQ(CWidget::DeferredWidgetCount(), 0);
}
