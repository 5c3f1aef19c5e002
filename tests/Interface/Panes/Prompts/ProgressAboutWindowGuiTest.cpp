// The progress, busy and about panes in a real window under the X server.
// A long operation holds the main thread: between its steps only the
// pane's passes of the event loop let the window draw, and the window then
// shows exactly the root's picture, bar, percentage or turning picture
// included. The about pane covers the window, lights its close card under
// the pointer and closes on a click of it or on Escape, leaving the window
// as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "Interface/Panes/Prompts/CVL2About.h"
#include "Interface/Panes/Prompts/CVL2Busy.h"
#include "Interface/Panes/Prompts/CVL2Progress.h"
#include "Vorlik/Core/vCProgress.h"
#include "Vorlik/Widgets/CWidgetEffectBase.h"
#include "Vorlik/Widgets/Kinds/CRotaterWidget.h"
#include "support/Oracles.h"
#include "support/PaneWindowRig.h"
#include "support/TestText.h"

namespace {

class ReporterWindow : public PaneWindowRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneWindowRig::SetUp());
        MoveTo(CIntPoint(1000, 12));
        Pump(200);
    }
    // A step of the operation: the main thread works (sleeps) and reports.
    static void Work(vCProgress& reporter, f32 fraction)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        reporter.SetProgress(fraction);
    }
    // How many pixels of the window's screenshot within rect are the bar's
    // blue (blue well above red).
    int BluePixels(const std::string& shot, const CIntRect& rect)
    {
        std::string answer = RunPythonCode(R"(
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert("RGB")
l, t, r, b = (int(v) for v in sys.argv[2:6])
print(sum(1 for (pr, pg, pb) in shot.crop((l, t, r, b)).getdata() if pb > 180 and pb - pr > 90))
)",
            { shot, std::to_string(rect.left), std::to_string(rect.top), std::to_string(rect.right),
                std::to_string(rect.bottom) });
        return answer.empty() ? -1 : std::stoi(answer);
    }
};

}

TEST_F(ReporterWindow, TheBarShowsWhileTheOperationHoldsTheProgram)
{
    SKIP_IF_MISSING(MissingTool("import") + MissingPython({ "PIL" }));
    CVL2Progress* pane = Root().progress;
    ASSERT_NE(pane, nullptr);
    std::string before = Shot("before");
    bool matched = false;
    std::string during;
    {
        vCProgress reporter(100, Utf8String("Saving"), 0);
        ASSERT_TRUE(pane->IsVisible());
        // Steps of the work; the window catches up within a step or two.
        for (int step = 1; step <= 40 && !matched; ++step) {
            Work(reporter, 0.3f + 0.01f * f32(step));
            if (pane->bar->GetWidth() > 0 && ScreenMatchesRoot() == 0) {
                matched = true;
                during = Shot("during");
            }
        }
        EXPECT_TRUE(matched) << "the window never showed the pane as drawn";
    }
    ASSERT_FALSE(during.empty());
    CIntRect bar = InRoot(pane->bar);
    EXPECT_GE(BluePixels(during, bar), bar.Width() * bar.Height() * 3 / 4) << "the bar shows";
    EXPECT_EQ(BluePixels(before, bar), 0);
    ASSERT_TRUE(PumpUntil([&] { return ScreenMatchesRoot() == 0; }, 30000));
    EXPECT_EQ(ShotsDiffer(before, Shot("after")), 0) << "nothing of the pane is left";
}

TEST_F(ReporterWindow, TheBusyPictureTurnsWhileTheOperationHoldsTheProgram)
{
    SKIP_IF_MISSING(MissingTool("import") + MissingPython({ "PIL" }));
    CVL2Busy* pane = Root().busy;
    ASSERT_NE(pane, nullptr);
    std::vector<std::string> shots;
    std::vector<f32> angles;
    {
        vCProgress reporter(100, Utf8String("Thinking"), 1);
        ASSERT_TRUE(pane->IsVisible());
        for (int step = 1; step <= 60 && shots.size() < 2; ++step) {
            Work(reporter, 0.01f * f32(step));
            if (ScreenMatchesRoot() != 0)
                continue;
            // Two pictures of the turning spinner at different angles.
            if (angles.empty() || std::abs(angles.back() - pane->spinner->angle) > 0.5f) {
                angles.push_back(pane->spinner->angle);
                shots.push_back(Shot("busy" + std::to_string(shots.size())));
            }
        }
    }
    ASSERT_EQ(shots.size(), 2u) << "the window never showed the turned picture as drawn";
    EXPECT_GT(ShotsDiffer(shots[0], shots[1]), 50) << "the picture turned on the screen";
}

TEST_F(ReporterWindow, TheAboutPaneCoversTheWindowUntilClosed)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    ASSERT_EQ(Root().AddPane(AboutPaneRow()), eSuccess);
    CVL2About* about = Root().about;
    ASSERT_NE(about, nullptr);
    // The pointer outside the window, where the canvas draws no brush ring
    // whose slant follows the pointer's last move.
    const CIntPoint outside(Root().GetWidth() + 100, Root().GetHeight() + 100);
    MoveTo(outside);
    Pump(300);
    std::string before = Shot("before");
    ASSERT_EQ(about->Show(1, 1, 0), eSuccess);
    Pump(300);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    std::string shown = Shot("shown");
    EXPECT_GT(ShotsDiffer(before, shown), 100000) << "it covers the window";

    CWidget* close = about->root->FindByID(CVL2About::kCloseCardID);
    CWidgetEffectBase* light = close->GetEffect2(CVL2About::kHighlightSlot);
    MoveTo(Middle(close));
    ASSERT_TRUE(PumpUntil([&] { return light->GetOpacity() == 80u; }, 30000));
    Pump(200);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_GT(ShotsDiffer(shown, Shot("lit")), 0) << "the card lit up";

    ClickAt(Middle(close));
    ASSERT_TRUE(PumpUntil([&] { return !about->IsVisible(); }, 30000));
    MoveTo(outside);
    Pump(300);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_EQ(ShotsDiffer(before, Shot("closed")), 0) << "the window as it was";

    ASSERT_EQ(about->Show(1, 1, 0), eSuccess);
    Pump(200);
    RunCommand("xdotool windowfocus --sync " + windowID + " key Escape >/dev/null 2>&1");
    ASSERT_TRUE(PumpUntil([&] { return !about->IsVisible(); }, 30000)) << "Escape closes it";
    Pump(300);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
}
