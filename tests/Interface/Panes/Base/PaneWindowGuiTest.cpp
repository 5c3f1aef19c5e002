// The panes and their buttons in a real window under the X server: a docked
// pane slides on its handle, a modal pane dissolves in and fades out, a
// button under the pointer shows its lit picture, a press released off the
// button is no click while a quick click on its caption is one, and a click
// that deletes its own pane leaves nothing behind. Each time the window
// ends up showing exactly the root's image.
#include <gtest/gtest.h>

#include <set>

#include "Interface/InterfaceMessages.h"
#include "Vorlik/Core/CTimeStep.h"
#include "support/Oracles.h"
#include "support/PaneWindowRig.h"

namespace {

using namespace test_panes;

class PaneWindow : public PaneWindowRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneWindowRig::SetUp());
        // The pointer rests away from the panes.
        MoveTo(CIntPoint(1000, 12));
        Pump(100);
    }
};

// A free button's picture stretched to w × h as the button stretches it
// (ends of a third kept, middle tiled), against the window's pixels within
// rect, away from the caption drawn over it: the largest difference of a
// channel where the picture is opaque, and how many such pixels there were.
std::string CompareThreeSlice(const std::string& shot, const std::string& picture, const CIntRect& rect,
    const CIntRect& caption)
{
    return RunPythonCode(R"(
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert("RGB")
src = Image.open(sys.argv[2]).convert("RGBA")
l, t, r, b = (int(v) for v in sys.argv[3:7])
cl, ct, cr, cb = (int(v) for v in sys.argv[7:11])
w, h = r - l, b - t
sw, sh = src.size
e = min(w // 2, sw // 3)
out = Image.new("RGBA", (w, h))
out.paste(src.crop((0, 0, e, h)), (0, 0))
out.paste(src.crop((sw - e, 0, sw, h)), (w - e, 0))
middle = src.crop((e, 0, sw - e, h))
x = e
while x < w - e:
    piece = middle.crop((0, 0, min(middle.width, w - e - x), h))
    out.paste(piece, (x, 0))
    x += middle.width
worst, counted = 0, 0
for y in range(h):
    for x in range(w):
        pr, pg, pb, pa = out.getpixel((x, y))
        if pa != 255 or (cl <= l + x < cr and ct <= t + y < cb):
            continue
        sr, sg, sb = shot.getpixel((l + x, t + y))
        worst = max(worst, abs(pr - sr), abs(pg - sg), abs(pb - sb))
        counted += 1
print(worst, counted)
)",
        { shot, picture, std::to_string(rect.left), std::to_string(rect.top), std::to_string(rect.right),
            std::to_string(rect.bottom), std::to_string(caption.left), std::to_string(caption.top),
            std::to_string(caption.right), std::to_string(caption.bottom) });
}

}

TEST_F(PaneWindow, AHandleClickSlidesThePane)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    // Up from the bottom edge: 640 units, 960 ms.
    CTestDockedPane* pane = AddDocked({ 20.0f, 700.0f }, { 20.0f, 60.0f });
    Pump(300);
    ASSERT_EQ(pane->root->rect.top, 700);
    std::string closed = Shot("closed");
    pane->hooks.clear();

    CIntRect handle = InRoot(pane->handle);
    ClickAt(CIntPoint((handle.left + handle.right) / 2, 750));
    std::set<i32> places;
    std::string middle;
    // Several frames into the slide, well before its end: no beat runs
    // while the screenshot is taken, so the window holds that frame.
    ASSERT_TRUE(PumpUntil([&] {
        if (pane->open)
            places.insert(pane->root->rect.top);
        if (middle.empty() && pane->open && pane->root->rect.top < 500)
            middle = Shot("sliding");
        return pane->Count("OnSlideFinished") == 1;
    }, 10000)) << "the pane never arrived";
    Pump(200);
    EXPECT_EQ(pane->root->rect.top, 60);
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the window shows the root's image";
    std::string open = Shot("open");
    EXPECT_GT(ShotsDiffer(closed, open), 1000);
    EXPECT_GE(places.size(), 4u) << "it slid through places on the way";
    ASSERT_FALSE(middle.empty());
    EXPECT_GT(ShotsDiffer(middle, closed), 0);
    EXPECT_GT(ShotsDiffer(middle, open), 0);
}

TEST_F(PaneWindow, TheModalPaneDissolvesInAndFadesOut)
{
    SKIP_IF_MISSING(MissingTool("import") + MissingPython({ "PIL" }));
    CTestModalPane* pane = AddModal();
    // Long transitions, so a screenshot surely falls inside them.
    pane->showSeconds = 3.0f;
    pane->hideSeconds = 3.0f;
    // A round brush: the tool picker's sample stroke at the start left the
    // oil brush turned its way, and every move turns it a little further
    // back, so its outline would differ at each move.
    backbone.HandleMessage(kSelectToolMessage, nullptr, i64(kToolChalk), 1);
    MoveTo(CIntPoint(1001, 12));
    Pump(100);
    MoveTo(CIntPoint(1000, 12));
    Pump(600);
    std::string before = SettledShot("before");
    ASSERT_EQ(pane->Show(1, 1, 0), eSuccess);
    // Halfway: early on the picture has hardly begun to show.
    Pump(1400);
    std::string dissolving = Shot("dissolving");
    EXPECT_EQ(pane->Count("OnShown"), 0) << "the screenshot came too late";
    ASSERT_TRUE(PumpUntil([&] { return pane->Count("OnShown") == 1; }, 10000));
    Pump(200);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    std::string shown = Shot("shown");
    EXPECT_GT(ShotsDiffer(dissolving, before), 0);
    EXPECT_GT(ShotsDiffer(dissolving, shown), 0);
    EXPECT_GT(ShotsDiffer(before, shown), 1000);

    ASSERT_EQ(pane->Hide(1, 1, 0), eSuccess);
    Pump(700);
    std::string fading = Shot("fading");
    EXPECT_EQ(pane->Count("OnHidden"), 0) << "the screenshot came too late";
    ASSERT_TRUE(PumpUntil([&] { return pane->Count("OnHidden") == 1; }, 10000));
    Pump(200);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    // The brush outline comes back with the pointer's next move over the
    // canvas, where it was before the pane came: it is drawn only once a
    // sample of the pointer has come since the pane covered it.
    MoveTo(CIntPoint(1001, 12));
    Pump(100);
    MoveTo(CIntPoint(1000, 12));
    Pump(600);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    std::string after = SettledShot("after");
    EXPECT_GT(ShotsDiffer(fading, shown), 0);
    EXPECT_GT(ShotsDiffer(fading, after), 0);
    EXPECT_EQ(ShotsDiffer(before, after), 0) << "nothing of the pane is left";
}

// Hovered, the free button shows its lit picture stretched to its size:
// the window's pixels against Pillow's stretch of the built picture.
TEST_F(PaneWindow, AHoveredButtonShowsItsLitPicture)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    CTestDockedPane* pane = AddDocked({ 20.0f, 60.0f }, { 20.0f, 60.0f });
    Pump(200);
    CWidget* button = pane->root->FindByID(kDrawerButton);
    MoveTo(Middle(button));
    ASSERT_TRUE(PumpUntil([&] { return pane->MessagesOf(kButtonHoverMessage).size() == 1; }, 5000));
    // The fade takes 250 ms; then the window has caught up.
    ASSERT_TRUE(PumpUntil([&] { return button->GetUserData(CVL2Control::kDrawnWord) == 65000u; }, 5000));
    Pump(100);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    std::string shot = Shot("hovered");
    CIntRect caption = InRoot(button->FindByID(CVL2FreeButton::kCaptionID));
    std::string answer = CompareThreeSlice(shot, VELMORA_BINARY_DIR "/resources/panes/freebutton_lit.png",
        InRoot(button), caption);
    int worst = -1, counted = 0;
    ASSERT_EQ(std::sscanf(answer.c_str(), "%d %d", &worst, &counted), 2) << answer;
    EXPECT_LE(worst, 1);
    EXPECT_GT(counted, (button->GetWidth() * button->GetHeight() - caption.Width() * caption.Height()) * 3 / 4);

    // Away again, the plain picture comes back.
    MoveTo(CIntPoint(1000, 12));
    ASSERT_TRUE(PumpUntil([&] { return button->GetUserData(CVL2Control::kDrawnWord) == 0; }, 5000));
    Pump(100);
    answer = CompareThreeSlice(Shot("left"), VELMORA_BINARY_DIR "/resources/panes/freebutton.png", InRoot(button),
        caption);
    ASSERT_EQ(std::sscanf(answer.c_str(), "%d %d", &worst, &counted), 2) << answer;
    EXPECT_LE(worst, 1);
}

// Pressed, dragged off and released: no click. A quick click on the
// caption (press and release in one burst) is the button's, once.
TEST_F(PaneWindow, ClicksCountOnlyOverTheButton)
{
    SKIP_IF_MISSING(MissingTool("xdotool"));
    CTestDockedPane* pane = AddDocked({ 20.0f, 60.0f }, { 20.0f, 60.0f });
    Pump(200);
    CWidget* button = pane->root->FindByID(kDrawerButton);
    CIntPoint over = Middle(button);
    Gesture("mousemove " + ScreenWords(over) + " sleep 0.2 mousedown 1 sleep 0.2 mousemove "
        + ScreenWords(CIntPoint(700, 500)) + " sleep 0.3 mouseup 1");
    ASSERT_TRUE(PumpUntil([&] { return pane->MessagesOf(kButtonPressedMessage).size() == 1; }, 5000));
    ASSERT_TRUE(PumpUntil([&] { return Root().GetModalTop() == nullptr; }, 5000)) << "the press never ended";
    Pump(300);
    EXPECT_EQ(pane->MessagesOf(kButtonClickedMessage).size(), 0u);

    CWidget* caption = button->FindByID(CVL2FreeButton::kCaptionID);
    Gesture("mousemove " + ScreenWords(Middle(caption)) + " sleep 0.3 click 1");
    ASSERT_TRUE(PumpUntil([&] { return pane->MessagesOf(kButtonClickedMessage).size() == 1; }, 5000));
    Pump(500);
    EXPECT_EQ(pane->MessagesOf(kButtonClickedMessage).size(), 1u) << "once";
    EXPECT_EQ(pane->MessagesOf(kButtonPressedMessage).size(), 2u);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
}

// The delete button's click deletes its pane, controls and tree included,
// from inside the click; the program goes on (and the sanitizers find
// nothing touched afterwards).
TEST_F(PaneWindow, AClickThatDeletesItsPane)
{
    SKIP_IF_MISSING(MissingTool("xdotool"));
    Root().transitionsOn = 0;
    auto* pane = new CTestModalPane;
    ASSERT_EQ(pane->Create(nullptr), eSuccess);
    ASSERT_EQ(pane->Show(0, 1, 0), eSuccess);
    bool deleted = false;
    pane->onDelete = [&](CTestModalPane& doomed) {
        CWidget* root = doomed.root;
        root->SetVisible(0, 1);
        Root().PopModalWidget();
        Root().modalPaneCount = 0;
        Root().DeleteChild(root, 1);
        deleted = true;
        // Last: this function belongs to the pane.
        delete &doomed;
    };
    Pump(200);
    ClickAt(Middle(pane->root->FindByID(kDeleteButton)));
    ASSERT_TRUE(PumpUntil([&] { return deleted; }, 5000));
    Pump(300);
    EXPECT_EQ(Root().FindByID(kModalPane), nullptr);
    EXPECT_EQ(CWidget::DeferredWidgetCount(), 0);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
}
