// The tool controls in a real window under the X server: selecting the pen
// shows its controls at the window's right edge, and a dial dragged there
// with the pointer changes the pen's property; each time the window shows
// exactly the root's image.
#include <gtest/gtest.h>

#include <cmath>

#include <unistd.h>

#include "Interface/Controls/CVL2PieWidget.h"
#include "Interface/Controls/CVL2RadialControl.h"
#include "Interface/Controls/CVL2ToggleControl.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/Colour/CVL2SwatchPane.h"
#include "Interface/Panes/Tools/CVL2ToolControls.h"
#include "support/Oracles.h"
#include "support/PaneWindowRig.h"

namespace {

class ToolControlsWindow : public PaneWindowRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneWindowRig::SetUp());
        MoveTo(CIntPoint(400, 12));
        Pump(100);
    }
    CVL2ToolControls& Pane() { return *Root().toolControls; }
    CVL2RadialControl* Dial(u32 id)
    {
        for (CVL2Control* control : Pane().controls) {
            if (control->controlID == id)
                return static_cast<CVL2RadialControl*>(control);
        }
        return nullptr;
    }
};

}

TEST_F(ToolControlsWindow, ThePensDialChangesItsInkFlow)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    ASSERT_NE(Root().toolControls, nullptr);
    backbone.HandleMessage(kSelectToolMessage, nullptr, 4908, 1);
    Pump(100);
    ASSERT_FALSE(Pane().root->IsVisible()) << "the tube has no settings";
    std::string without = SettledShot("tube");

    backbone.HandleMessage(kSelectToolMessage, nullptr, 4904, 1);
    ASSERT_TRUE(Pane().root->IsVisible());
    std::string pen = SettledShot("pen");
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the window shows the root's image";
    EXPECT_GT(ShotsDiffer(without, pen), 3000) << "the pane came";
    const CIntRect paneRect = InRoot(Pane().root);
    EXPECT_EQ(paneRect.right, Root().GetWidth() + 6) << "at the window's right edge";

    // The ink-flow dial, dragged from the top of its disc round to its
    // right, and on to its bottom unless the ink flow is half way already
    // (a quarter of the way round is then the new value).
    CVL2RadialControl* dial = Dial(3000000170);
    ASSERT_NE(dial, nullptr);
    vCToolServices* tool = backbone.GetCurrentTool();
    ASSERT_NE(tool, nullptr);
    const f32 before = tool->GetProperty(3000000170);
    const bool toBottom = std::fabs(before - 0.5f) > 0.1f;
    const f32 wanted = toBottom ? 0.5f : 0.25f;
    CIntRect disc = InRoot(dial->pie);
    const CIntPoint centre((disc.left + disc.right) / 2, (disc.top + disc.bottom) / 2);
    std::string gesture = "mousemove " + ScreenWords(CIntPoint(centre.x + 2, centre.y - 18))
        + " sleep 0.2 mousedown 1 sleep 0.2 mousemove " + ScreenWords(CIntPoint(centre.x + 18, centre.y)) + " sleep 0.2";
    if (toBottom)
        gesture += " mousemove " + ScreenWords(CIntPoint(centre.x + 1, centre.y + 18)) + " sleep 0.2";
    Gesture(gesture + " mouseup 1");
    ASSERT_TRUE(PumpUntil([&] { return std::fabs(tool->GetProperty(3000000170) - wanted) < 0.05f; }, 10000))
        << "the ink flow stayed at " << tool->GetProperty(3000000170);
    Pump(300);
    const f32 after = tool->GetProperty(3000000170);
    EXPECT_NE(after, before);
    EXPECT_NEAR(after, wanted, 0.1f) << "the dial's place is its value";
    EXPECT_FLOAT_EQ(dial->pie->value, after);
    std::string turned = SettledShot("turned");
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_GT(ShotsDiffer(pen, turned), 50) << "the dial's arc and its percentage changed";
    EXPECT_TRUE(app->errors.empty());
}

TEST_F(ToolControlsWindow, AClickOnTheCoveringInkSwitchFlipsItsCaptionAndThePen)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    ASSERT_NE(Root().toolControls, nullptr);
    if (Root().swatches && Root().swatches->root)
        Root().swatches->root->SetVisible(0, 0);
    backbone.HandleMessage(kSelectToolMessage, nullptr, 4904, 1);
    ASSERT_TRUE(Pane().root->IsVisible());
    CVL2ToggleControl* toggle = nullptr;
    for (CVL2Control* control : Pane().controls) {
        if (control->controlID == 3000000182u)
            toggle = static_cast<CVL2ToggleControl*>(control);
    }
    ASSERT_NE(toggle, nullptr) << "the pen has a covering ink switch";
    vCToolServices* tool = backbone.GetCurrentTool();
    ASSERT_NE(tool, nullptr);
    const f32 before = tool->GetProperty(3000000182u);
    std::string first = SettledShot("before");

    // Pressed and released over the inner button: one flip; the caption
    // shows the other text of its list.
    ClickAt(Middle(toggle->widget->FindByID(CVL2ToggleControl::kButtonID)));
    ASSERT_TRUE(PumpUntil([&] { return tool->GetProperty(3000000182u) != before; }, 10000))
        << "the switch did not reach the pen";
    EXPECT_FLOAT_EQ(tool->GetProperty(3000000182u), before > 0.5f ? 0.0f : 1.0f);
    MoveTo(CIntPoint(400, 12));
    std::string flipped = SettledShot("flipped");
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_GT(ShotsDiffer(first, flipped), 20) << "the caption changed";

    // A press that leaves the button before its release changes nothing.
    // The gesture leaves a mark once xdotool is done with it.
    CIntPoint middle = Middle(toggle->widget->FindByID(CVL2ToggleControl::kButtonID));
    std::string done = shots.Path("gesture-done");
    RunCommand("(xdotool mousemove " + ScreenWords(middle) + " sleep 0.1 mousedown 1 sleep 0.1 mousemove "
        + ScreenWords(CIntPoint(400, 12)) + " sleep 0.1 mouseup 1; touch " + Quote(done) + ") >/dev/null 2>&1 &");
    ASSERT_TRUE(PumpUntil([&] { return access(done.c_str(), F_OK) == 0; }, 10000));
    Pump(300);
    EXPECT_FLOAT_EQ(tool->GetProperty(3000000182u), before > 0.5f ? 0.0f : 1.0f);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_TRUE(app->errors.empty());
}
