/*
 * Plays each effect in both directions in a live GTK window under X. The test first records the
 * window with and without the panel, then for each run builds a transition widget by hand, draws a
 * half-way and a last frame, and removes the widget. ShowAndCompare links the two sides: it blits
 * into the root's offscreen image and checks the screenshot against it. The recorded pictures are
 * what the last frames are judged by, so they have to be taken before the first transition.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "support/DemoProcess.h"
#include "support/FakeAppServices.h"
#include "support/GuiDriving.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CMacWindow.h"
#include "Vorlik/Widgets/Shapes/CRoRectWidget.h"
#include "Vorlik/Widgets/Transitions/CTransitionWidget.h"
#include "Vorlik/Widgets/Transitions/TransitionEffects.h"
#include "WindowShots.h"

// A rounded panel shown and hidden in a real window with each of the six
// pane effects, the transition widget 30 pixels larger than the panel on
// every side as a pane places it: the screen (import -window, compared by
// Pillow) shows the offscreen image half-way and at the end; the half-way
// frame differs from both ends, and the last is the window with the panel
// shown or gone.

namespace {

struct Effect {
    TransitionEffectProc proc;
    const char* name;
};

const Effect kEffects[] = {
    { TransitionFade, "fade" },
    { TransitionDissolve, "dissolve" },
    { TransitionSpinSwap, "spin" },
    { TransitionSlide, "slide" },
    { TransitionWipe, "wipe" },
    { TransitionNoiseDissolve, "noise dissolve" },
};

// Returns a copy, because the offscreen image these frames come from is drawn over by later blits.
std::vector<CPixel> Pixels(const CImage& image)
{
    std::vector<CPixel> out;
    for (i32 y = 0; y < image.height; ++y)
        out.insert(out.end(), image.PixelRow(y), image.PixelRow(y) + image.width);
    return out;
}

// Installs the GTK platform for the length of one test. The platform is a member handed over by
// address, so TearDown uninstalls it before the fixture is destroyed.
class TransitionWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_IF_MISSING(MissingPython({ "PIL" }));
        SKIP_IF_MISSING(HaveTool("import") ? std::string() : std::string("ImageMagick's import is missing"));
        SKIP_IF_MISSING(MissingTool("xdotool"));
        ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
        vPlatform::Install(&platform);
        vInputRouter::Get().Reset();
    }
    void TearDown() override
    {
        // The condition never holds, so events are handled for the full 50 ms before the router is
        // reset and the platform removed.
        PumpUntil([] { return false; }, 50);
        vInputRouter::Get().Reset();
        vPlatform::Install(nullptr);
    }
    // Blits what is dirty and lets the window show it; then the screenshot
    // must equal the offscreen image.
    void ShowAndCompare(CBackdrop* root, const std::string& id, const char* what)
    {
        root->Blit();
        // The callback keeps the event loop running for 120 ms, giving the window time to paint
        // before its pixels are compared.
        EXPECT_EQ(DifferingPixelsOnceDrawn(id, root->offscreen, [] { PumpUntil([] { return false; }, 120); }), 0) << what;
    }

    vPlatformGtk platform;
    FakeAppServices app;
};

}

TEST_F(TransitionWindow, APanelShownAndHiddenWithEachEffect)
{
    const i32 w = 240, h = 180;
    auto* window = new CAppWindow;
    // The title is also how xdotool finds the window below, so the two strings must stay the same.
    ASSERT_NE(window->MakeWindowWithHandler(kPlaceCentreHorizontally | kPlaceCentreVertically,
                  CFloatPoint(f32(w), f32(h)), CFloatPoint(-1.0f, -1.0f), vCString("Transitions Under X"), 0),
        0u);
    CBackdrop* root = window->GetRootWidget();
    root->SetBackColour(0xFF203040, 0);
    auto* panel = new CRoRectWidget;
    panel->visible = 1;
    panel->axisX.position = 60;
    panel->axisY.position = 45;
    panel->axisX.size = 120;
    panel->axisY.size = 90;
    ASSERT_EQ(root->AddChild(panel, 0), eSuccess);
    ASSERT_EQ(panel->SetFillColour(0xFFD0A040, 1, 0), eSuccess);
    ASSERT_EQ(panel->SetBorderWidth(2.5f, 1, 0), eSuccess);
    ASSERT_EQ(panel->SetTopBarHeight(14.0f, 1, 0), eSuccess);
    root->EnableBlit();
    window->SetVisible(1);
    std::string id;
    // The window appears some time after SetVisible, so the search is repeated for up to 5
    // seconds; an empty id means that it was not found.
    PumpUntil([&] {
        id = Trimmed(RunCommand("xdotool search --onlyvisible --name 'Transitions Under X' 2>/dev/null | head -n 1"));
        return !id.empty();
    }, 5000);
    ASSERT_FALSE(id.empty());
    root->InvalidateRect(CIntRect(0, 0, w, h), 0);
    ShowAndCompare(root, id, "the rounded panel");
    const std::vector<CPixel> shown = Pixels(root->offscreen);
    panel->SetVisible(0, 0);
    ShowAndCompare(root, id, "the window without the panel");
    const std::vector<CPixel> hidden = Pixels(root->offscreen);
    // If the two pictures were equal, the checks on the last frames could not tell a shown panel
    // from a hidden one.
    ASSERT_NE(shown, hidden);

    for (const Effect& effect : kEffects) {
        for (bool show : { true, false }) {
            const std::string what = std::string(effect.name) + (show ? " showing" : " hiding");
            // Each run starts from the opposite of the state it leads to, whatever the run before
            // left.
            panel->SetVisible(show ? 0 : 1, 0);
            root->Blit();
            const std::vector<CPixel> from = Pixels(root->offscreen);

            auto* transition = new CTransitionWidget;
            ASSERT_EQ(root->AddChild(transition, 0), eSuccess);
            // The panel is a direct child of the root, so its rectangle needs no conversion. (60,
            // 45, 180, 135) grows to (30, 15, 210, 165), which still fits the 240 × 180 window.
            CIntRect area = panel->rect;
            area.left -= 30;
            area.top -= 30;
            area.right += 30;
            area.bottom += 30;
            transition->SetSize(area.Width(), area.Height(), 0);
            transition->SetPosition(area.left, area.top, 0);
            transition->effect = effect.proc;
            transition->effectContext = 0;
            transition->progress = -1.0f;
            // Size and position come before the capture, because the snapshot's offset is measured
            // from the transition widget; here it should be 30 each way.
            ASSERT_EQ(transition->SetSnapshot(panel, 0), eSuccess) << what;
            // The panel's picture is in the from slot, which belongs to progress 0, so showing
            // runs from 1 down to 0 and hiding from 0 up to 1.
            ASSERT_EQ(transition->SetProgress(show ? 1.0f : 0.0f, 0), eSuccess) << what;
            transition->SetVisible(1, 0);
            // When hiding, the live panel has to go, or it would show beneath its own fading
            // picture.
            if (!show)
                panel->SetVisible(0, 0);

            ASSERT_EQ(transition->SetProgress(0.5f, 1), eSuccess) << what;
            ShowAndCompare(root, id, (what + ", half-way").c_str());
            const std::vector<CPixel> middle = Pixels(root->offscreen);

            ASSERT_EQ(transition->SetProgress(show ? 0.0f : 1.0f, 1), eSuccess) << what;
            // The widget is removed before the panel takes its final state, so the last frame is
            // drawn by the tree alone.
            transition->effect = nullptr;
            transition->progress = -1.0f;
            ASSERT_EQ(root->DeleteChild(transition, 0), eSuccess);
            panel->SetVisible(show ? 1 : 0, 1);
            ShowAndCompare(root, id, (what + ", at the end").c_str());
            const std::vector<CPixel> last = Pixels(root->offscreen);

            EXPECT_NE(middle, from) << what;
            EXPECT_NE(middle, last) << what;
            // Comparing the whole window also catches anything the effect left in the 30 pixel
            // margin.
            EXPECT_EQ(last, show ? shown : hidden) << what;
        }
    }
    window->Dispose();
}
