#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Vorlik/Widgets/CCoWidget.h"
#include "support/AppWindowTest.h"
#include "support/Oracles.h"

namespace {

const char* const kTitle = "Tracking Loop Window";

// A window of one tile whose button press holds a loop that calls Yield
// until the button is up, as a control's drag does.
class LoopApp final : public CApp {
public:
    eResult InitInstance(const vCString&) override
    {
        auto* root = new CBackdrop;
        root->name.Set(kTitle);
        tile = new CCoWidget;
        tile->colour = CPixel(0xFF3080C0);
        tile->SetPosition(0, 0, 0);
        tile->SetSize(400, 300, 0);
        tile->SetVisible(1, 0);
        tile->SetOpaqueThreshold(1);
        tile->SetLButtonDownProc(Down, this);
        tile->SetLButtonUpProc(Up, this);
        tile->SetMouseMoveProc(Move, this);
        root->AddChild(tile, 0);
        eResult result = CreateMainWindow(root, 0xFFFFFFFF, 6, CFloatPoint(640.0f, 480.0f),
            CFloatPoint(-1.0f, -1.0f), nullptr, 1);
        Enable();
        return result;
    }

    static eResult Down(void* self, CWidget*, vHandled* handled, CIntPoint*)
    {
        auto* app = static_cast<LoopApp*>(self);
        *handled = 1;
        app->events.push_back("down");
        if (!app->loop)
            return eSuccess;
        // A program still busy with the press's work takes no input meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(app->busyMs));
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (app->IsLButtonDown() && std::chrono::steady_clock::now() < end) {
            app->Yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        app->endedAt = app->GetMousePosition();
        app->events.push_back("loop ended");
        return eSuccess;
    }
    static eResult Up(void* self, CWidget*, vHandled* handled, CIntPoint*)
    {
        *handled = 1;
        static_cast<LoopApp*>(self)->events.push_back("up");
        return eSuccess;
    }
    static eResult Move(void* self, CWidget*, vHandled*, CIntPoint*)
    {
        auto* app = static_cast<LoopApp*>(self);
        if (!app->events.empty() && app->events.back() != "move")
            app->events.push_back("move");
        return eSuccess;
    }

    CCoWidget* tile { nullptr };
    bool loop { true };
    int busyMs { 0 };
    // Where the pointer was, on the screen, when the loop ended.
    CIntPoint endedAt;
    std::vector<std::string> events;
};

class RealWindow : public AppWindowTest {
protected:
    void SetUp() override { Open(app = new LoopApp, kTitle, 200); }
    void TearDown() override
    {
        RunCommand("xdotool mouseup 1 keyup F8 >/dev/null 2>&1");
        AppWindowTest::TearDown();
    }

    bool ReleaseArrived() const
    {
        return std::find(app->events.begin(), app->events.end(), "up") != app->events.end();
    }

    LoopApp* app { nullptr };
};

}

// The loop ends when the button goes up; the release and the motion that
// came while it ran are routed only after it, in order.
TEST_F(RealWindow, YieldLoopEndsAtTheReleaseAndItsEventsFollow)
{
    RunCommand("xdotool mousemove 420 350 >/dev/null 2>&1");
    PumpFor(200);
    app->events.clear();
    RunCommand("(xdotool mousedown 1 sleep 0.4 mousemove 440 360 sleep 0.1 mouseup 1) >/dev/null 2>&1 &");
    ASSERT_TRUE(PumpUntil([&] { return ReleaseArrived(); }, 8000)) << "the release never reached the tile";
    std::vector<std::string> expected { "down", "loop ended", "move", "up" };
    EXPECT_EQ(app->events, expected);
    EXPECT_EQ(app->IsLButtonDown(), 0u);
}

// When the press's work keeps the program busy, the whole drag waits for
// the loop: it still ends where the button went up, and the move after
// the release comes afterwards, as an event of its own.
TEST_F(RealWindow, ABusyProgramsLoopEndsWhereTheButtonWentUp)
{
    RunCommand("xdotool mousemove 420 350 >/dev/null 2>&1");
    PumpFor(200);
    app->events.clear();
    app->busyMs = 1500;
    RunCommand("(xdotool mousedown 1 sleep 0.3 mousemove 440 360 mouseup 1 mousemove 500 420) >/dev/null 2>&1 &");
    ASSERT_TRUE(PumpUntil([&] { return ReleaseArrived(); }, 8000)) << "the release never reached the tile";
    EXPECT_EQ(app->endedAt, CIntPoint(440, 360));
    EXPECT_TRUE(PumpUntil([&] { return app->GetMousePosition() == CIntPoint(500, 420); }, 3000))
        << "the move after the release was lost";
}

// An F8 that no widget takes sets the content to 80 % of the 1280 × 1024
// screen, centred.
TEST_F(RealWindow, UnhandledF8TakesEightyPercentOfTheScreen)
{
    RunCommand("xdotool windowfocus --sync " + id + " >/dev/null 2>&1");
    PumpFor(100);
    // The window is as much taller than its content as its menu bar is
    // high, and stands as much higher.
    int bar = XwininfoField(RunCommand("xwininfo -id " + id), "Height") - Root()->GetHeight();
    RunCommand("xdotool key F8 >/dev/null 2>&1");
    std::string info;
    EXPECT_TRUE(PumpUntil([&] {
        info = RunCommand("xwininfo -id " + id);
        return XwininfoField(info, "Width") == 1024 && XwininfoField(info, "Height") == 819 + bar;
    }, 5000)) << info;
    EXPECT_EQ(XwininfoField(info, "Absolute upper-left X"), 128) << info;
    EXPECT_EQ(XwininfoField(info, "Absolute upper-left Y"), 102 - bar) << info;
    CBackdrop* root = Root();
    EXPECT_EQ(root->GetWidth(), 1024);
    EXPECT_EQ(root->GetHeight(), 819);
}

// Text goes to the desktop's clipboard and comes back from it, as xclip
// sees it.
TEST_F(RealWindow, ClipboardRoundTripWithXclip)
{
    SKIP_IF_MISSING((!HaveTool("xclip")) ? std::string("xclip is missing") : std::string());
    vCString text;
    text.SetFromUtf8("Malen \xC3\xBC" "ber \xE2\x82\xAC 5");
    ASSERT_EQ(app->CopyTextToClipboard(text), eSuccess);
    std::string seen = std::string(VELMORA_BINARY_DIR) + "/clipboard_seen.txt";
    remove(seen.c_str());
    RunCommand("(xclip -o -selection clipboard > " + Quote(seen) + ".part && mv " + Quote(seen) + ".part " + Quote(seen)
        + ") >/dev/null 2>&1 &");
    std::string got;
    EXPECT_TRUE(PumpUntil([&] {
        got = RunCommand("cat " + Quote(seen) + " 2>/dev/null");
        return !got.empty();
    }, 5000));
    EXPECT_EQ(got, "Malen \xC3\xBC" "ber \xE2\x82\xAC 5");
    remove(seen.c_str());

    RunCommand("printf 'from xclip \\303\\251' | xclip -i -selection clipboard -loops 1 >/dev/null 2>&1 &");
    PumpFor(300);
    vCString back;
    ASSERT_EQ(app->GetTextFromClipboard(back), eSuccess);
    vCString expected;
    expected.SetFromUtf8("from xclip \xC3\xA9");
    EXPECT_TRUE(back == expected) << back.GetCString();
}
