// Shortcut keys in a real window under the X server, typed with xdotool:
// Tab slides the docked panes open and closed, and holding h shows the
// painting mirrored until the key comes up. Each time the window shows
// exactly the root's offscreen image.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/Oracles.h"
#include "support/PaneWindowRig.h"

namespace {

class ShortcutWindow : public PaneWindowRig {
protected:
    void SetUp() override
    {
        PaneWindowRig::SetUp();
        RunCommand("xdotool windowactivate --sync " + windowID + " >/dev/null 2>&1");
        Pump(200);
    }
    void TearDown() override
    {
        // A key still held by a background xdotool must not reach the next
        // test's window.
        RunCommand("xdotool keyup h >/dev/null 2>&1");
        PaneWindowRig::TearDown();
    }
    void Type(const std::string& key) { Gesture("key --window " + windowID + " " + key); }

    // The red of the root's pixel at a point: the painting's picture grows
    // redder to the right.
    u32 RedAt(CIntPoint at) { return PixelRed(Root().offscreen.PixelRow(at.y)[at.x]); }
};

}

TEST_F(ShortcutWindow, TabSlidesTheDockedPanesOpenThenClosed)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    CTestDockedPane* bottom = AddDocked({ 20.0f, 700.0f }, { 20.0f, 400.0f });
    CTestDockedPane* top = AddDocked({ 600.0f, -200.0f }, { 600.0f, 60.0f });
    Pump(300);
    std::string closed = SettledShot("closed");
    EXPECT_EQ(ScreenMatchesRoot(), 0);

    // Each pane has landed once already, at its closed place.
    int landed = bottom->Count("OnSlideFinished");
    ASSERT_EQ(top->Count("OnSlideFinished"), landed);
    auto bothLanded = [&](int times) {
        return bottom->Count("OnSlideFinished") == times && top->Count("OnSlideFinished") == times;
    };
    Type("Tab");
    ASSERT_TRUE(PumpUntil([&] { return bottom->open && top->open && bothLanded(landed + 1); }, 10000))
        << "the panes never arrived";
    EXPECT_EQ(bottom->open, 1u);
    EXPECT_EQ(top->open, 1u);
    std::string open = SettledShot("open");
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_GT(ShotsDiffer(closed, open), 1000);

    Type("Tab");
    ASSERT_TRUE(PumpUntil([&] { return !bottom->open && !top->open && bothLanded(landed + 2); }, 10000))
        << "the panes never went back";
    EXPECT_EQ(bottom->open, 0u);
    EXPECT_EQ(top->open, 0u);
    std::string again = SettledShot("closed-again");
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_EQ(ShotsDiffer(closed, again), 0);
}

// The hold runs its own event loop until the key is up; the checks during
// it run from a GLib timeout inside that loop.
TEST_F(ShortcutWindow, HoldingHShowsThePaintingMirroredUntilTheKeyComesUp)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    // A picture that is not its own mirror image, as the painting.
    CImage picture;
    ASSERT_EQ(picture.Create(320, 240), eSuccess);
    for (i32 y = 0; y < 240; ++y) {
        CPixel* row = picture.PixelRow(y);
        for (i32 x = 0; x < 320; ++x)
            row[x] = MakePixel(255, u32(x * 255 / 319), 90, 60);
    }
    ASSERT_EQ(backbone.HandleMessage(kPutImageMessage, app, i64(reinterpret_cast<intptr_t>(&picture)), 1), 0u);
    ASSERT_EQ(backbone.HandleMessage(kLayersChangedFlagMessage, app, 0, 1), 0u);
    Pump(300);
    CIntPoint middle(Root().GetWidth() / 2, Root().GetHeight() / 2);
    CIntPoint left(middle.x - 100, middle.y);
    CIntPoint right(middle.x + 100, middle.y);
    ASSERT_LT(RedAt(left) + 100, RedAt(right)) << "the picture shows, red to the right";
    std::string before = SettledShot("before");
    EXPECT_EQ(ScreenMatchesRoot(), 0);

    u32 held = 0;
    u32 leftRed = 0;
    u32 rightRed = 0;
    int screenDiffers = -1;
    std::string heldShot;
    std::function<void()> look = [&] {
        held = Root().keyHoldActive;
        leftRed = RedAt(left);
        rightRed = RedAt(right);
        screenDiffers = ScreenMatchesRoot();
        heldShot = Shot("held");
    };
    // Half a second into the one-second hold.
    g_timeout_add(
        500,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        &look);
    Gesture("keydown --window " + windowID + " h sleep 1 keyup --window " + windowID + " h");
    // The key press starts the hold inside this pump, which ends once the
    // key is up and the hold is over.
    ASSERT_TRUE(PumpUntil([&] { return !heldShot.empty() && !Root().keyHoldActive; }, 10000));
    ASSERT_EQ(held, 1u) << "the screenshot came outside the hold";
    EXPECT_GT(leftRed, rightRed + 100) << "mirrored: red to the left";
    EXPECT_EQ(screenDiffers, 0) << "the window shows the mirrored root";
    EXPECT_GT(ShotsDiffer(before, heldShot), 1000);

    Pump(300);
    EXPECT_LT(RedAt(left) + 100, RedAt(right)) << "back the right way round";
    std::string after = SettledShot("after");
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_EQ(ShotsDiffer(before, after), 0);
}

// Return hides every pane, and the hint that says how to bring them back
// reads on white paper: a light text on a dark plate of its own, at least
// 4.5 : 1 against what lies behind it. It was white text with no backing.
TEST_F(ShortcutWindow, ReturnHidesThePanesAndItsHintReadsOnWhitePaper)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    // A painting of the window's proportions: its white paper fills the view.
    CProjectInfo painting(1600, 1200, Utf8String("White"), vCString(), nullptr);
    ASSERT_EQ(backbone.HandleMessage(kNewPaintingMessage, app, i64(reinterpret_cast<intptr_t>(&painting)), 1), 0u);
    CWidget* hint = Root().hintWidget;
    ASSERT_NE(hint, nullptr);
    CWidget* text = hint->GetWidgetType() == kTxWidgetType ? hint : hint->FindByID(4);
    ASSERT_NE(text, nullptr);
    MoveTo(CIntPoint(Root().GetWidth() + 100, Root().GetHeight() + 100));
    Pump(300);
    const CIntRect area = InRoot(text);
    const std::string paper = SettledShot("paper");
    EXPECT_EQ(DarkPixels(paper, area, 150), 0) << "light paper lies where the hint will show";

    // The hint holds at full strength for two seconds after the panes go;
    // a shot that came later is taken again.
    std::string shot;
    for (int tries = 0; tries < 3 && shot.empty(); ++tries) {
        Type("Return");
        ASSERT_TRUE(PumpUntil([&] { return Root().panesHidden && hint->IsVisible(); }, 10000));
        Pump(100);
        std::string taken = Shot("hint" + std::to_string(tries));
        if (hint->IsVisible() && hint->GetOpacity() == 255 && Root().panesHidden)
            shot = taken;
        Type("Return");
        ASSERT_TRUE(PumpUntil([&] { return !Root().panesHidden; }, 10000));
    }
    ASSERT_FALSE(shot.empty()) << "the hint faded before every shot";
    EXPECT_GT(ShotsDiffer(paper, shot), 200) << "the hint shows";
    EXPECT_GE(TextContrast(shot, area), 450);
}
