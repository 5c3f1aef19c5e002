// The tool controls in a real window under the X server: selecting the pen
// shows its controls at the window's right edge, and a dial dragged there
// with the pointer changes the pen's property; each time the window shows
// exactly the root's image. The reset button shows its picture also where
// the column does not widen it; tool changes by key, menu and button in any
// order leave the pane as a fresh build shows it; the sampler's switches
// say what they do, readably.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <unistd.h>

#include "Interface/Controls/CVL2FreeButton.h"
#include "Interface/Controls/CVL2PieWidget.h"
#include "Interface/Controls/CVL2RadialControl.h"
#include "Interface/Controls/CVL2ToggleControl.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/Colour/CVL2SwatchPane.h"
#include "Interface/Panes/Tools/CVL2ToolControls.h"
#include "Interface/Panes/Tools/CVL2ToolPicker.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/Oracles.h"
#include "support/PaneWindowRig.h"
#include "support/TestText.h"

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

namespace {

constexpr u32 kResetProperty = 3000000180u;

class ToolControlsPictures : public ToolControlsWindow {
protected:
    CIntPoint Away() { return CIntPoint(400, 12); }
    CVL2Control* Control(u32 id)
    {
        for (CVL2Control* control : Pane().controls) {
            if (control->controlID == id)
                return control;
        }
        return nullptr;
    }
    u32 CurrentTool()
    {
        vCToolServices* tool = backbone.GetCurrentTool();
        return tool ? tool->GetToolID() : 0;
    }
    // The pane's rectangle with its outer frame's few pixels round it.
    CIntRect PaneArea()
    {
        CIntRect r = InRoot(Pane().root);
        return CIntRect(std::max(r.left - 4, 0), std::max(r.top - 4, 0), std::min(r.right + 4, Root().GetWidth()),
            std::min(r.bottom + 4, Root().GetHeight()));
    }
};

}

// The Reset button shows its picture in the tools whose column does not
// widen it, the pencil, the sampler and the knife: at rest, under the
// pointer (lit) and after its click, which resets the tool and builds the
// column afresh. It showed black, and under the pointer the lit picture
// only over the ten pixels the button was made with.
TEST_F(ToolControlsPictures, TheResetButtonShowsItsPictureAtRestLitAndAfterItsClick)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    if (Root().swatches && Root().swatches->root)
        Root().swatches->root->SetVisible(0, 0);
    for (u32 toolID : { 4909u, 4905u, 4901u }) {
        SCOPED_TRACE("tool " + std::to_string(toolID));
        backbone.HandleMessage(kSelectToolMessage, nullptr, toolID, 1);
        MoveTo(Away());
        CVL2Control* reset = Control(kResetProperty);
        ASSERT_NE(reset, nullptr);
        std::string rest = SettledShot("tool" + std::to_string(toolID));
        EXPECT_EQ(ScreenMatchesRoot(), 0);
        EXPECT_EQ(DarkPixels(rest, InRoot(reset->widget)), 0) << "black at rest";
    }
    // The pencil's, lit and clicked.
    CVL2Control* reset = Control(kResetProperty);
    const CIntRect button = InRoot(reset->widget);
    std::string rest = SettledShot("rest");
    MoveTo(Middle(reset->widget));
    std::string lit = SettledShot("lit");
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_EQ(DarkPixels(lit, button), 0) << "black under the pointer";
    EXPECT_GT(RegionsDiffer(rest, lit, button), button.Width() * button.Height() / 2)
        << "the lit picture covers the whole button";
    ASSERT_NO_FATAL_FAILURE(
        GestureDone("mousedown 1 sleep 0.15 mouseup 1 sleep 0.1 mousemove " + ScreenWords(Away()), "click"));
    reset = Control(kResetProperty);
    ASSERT_NE(reset, nullptr);
    std::string clicked = SettledShot("clicked");
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_EQ(DarkPixels(clicked, InRoot(reset->widget)), 0) << "black after the click";
    EXPECT_EQ(RegionsDiffer(rest, clicked, PaneArea()), 0) << "the reset column looks as before";
    EXPECT_TRUE(app->errors.empty());
}

namespace {

// The label of the menu bar's title whose menu is open, or "" when no menu
// of the bar is open.
std::string OpenMenuTitle()
{
    std::string title;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
        if (!child || !GTK_IS_MENU(child) || !gtk_widget_get_mapped(child))
            continue;
        GtkWidget* owner = gtk_menu_get_attach_widget(GTK_MENU(child));
        if (owner && GTK_IS_MENU_ITEM(owner) && GTK_IS_MENU_BAR(gtk_widget_get_parent(owner))) {
            const gchar* label = gtk_menu_item_get_label(GTK_MENU_ITEM(owner));
            title = label ? label : "";
        }
    }
    g_list_free(windows);
    return title;
}

}

// Tool changes in several orders, by key, from the Tools menu and with the
// tool picker's buttons, the pointer left where the last one put it: the
// window then shows the pane as a fresh build of the same tool's controls
// shows it. A switch shows its value at once while the column is made;
// that drawing put the half-built column on the screen (the switch over
// the pressure dial, no reset button) and kept it there until something
// else was drawn.
TEST_F(ToolControlsPictures, ToolChangesInAnyOrderShowThePaneAsAFreshBuild)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    if (Root().swatches && Root().swatches->root)
        Root().swatches->root->SetVisible(0, 0);
    ASSERT_NE(Root().toolPicker, nullptr);
    struct Tool {
        u32 id;
        const char* key;
        i32 menuDowns;
        u32 button;
    };
    const Tool oil { 4900, "1", 1, 100731 }, pencil { 4901, "2", 2, 100732 }, pen { 4904, "0", 5, 100740 },
        knife { 4905, "3", 6, 100733 };
    enum Way { kKey, kMenu, kButton };
    struct Step {
        Way way;
        Tool tool;
    };
    const std::vector<std::vector<Step>> sequences = {
        { { kKey, pencil }, { kKey, oil }, { kButton, oil } },
        { { kMenu, pencil }, { kMenu, oil }, { kButton, oil } },
        { { kButton, pencil }, { kMenu, oil }, { kKey, oil } },
        { { kKey, knife }, { kMenu, pen }, { kButton, knife } },
        { { kKey, pen }, { kKey, pencil }, { kButton, oil }, { kMenu, oil }, { kKey, oil } },
    };
    // A fresh build of each last tool: a tool without settings hides the
    // pane, the tool builds it, and the whole window is drawn anew.
    std::map<u32, std::pair<std::string, CIntRect>> fresh;
    for (u32 id : { oil.id, knife.id }) {
        backbone.HandleMessage(kSelectToolMessage, nullptr, 4908, 1);
        Pump(100);
        backbone.HandleMessage(kSelectToolMessage, nullptr, id, 1);
        MoveTo(Away());
        Root().InvalidateRect(CIntRect(0, 0, Root().GetWidth(), Root().GetHeight()), 1);
        fresh[id] = { SettledShot("fresh" + std::to_string(id)), PaneArea() };
    }
    RunCommand("xdotool windowactivate --sync " + windowID + " >/dev/null 2>&1");
    int index = 0;
    for (const std::vector<Step>& sequence : sequences) {
        const std::string name = "sequence" + std::to_string(++index);
        SCOPED_TRACE(name);
        MoveTo(Away());
        Pump(200);
        for (const Step& step : sequence) {
            std::string commands;
            switch (step.way) {
            case kKey:
                commands = "key --window " + windowID + " " + step.tool.key;
                break;
            case kMenu: {
                // F10 opens the first menu; Tools is the fifth. Each key
                // waits for the menu it needs: keys sent while a busy
                // machine has not opened it yet would reach the window.
                ASSERT_NO_FATAL_FAILURE(GestureDone("key --window " + windowID + " F10", name));
                ASSERT_TRUE(PumpUntil([&] { return !OpenMenuTitle().empty(); }, 10000)) << "F10 opened no menu";
                ASSERT_NO_FATAL_FAILURE(GestureDone("key Right Right Right Right", name));
                ASSERT_TRUE(PumpUntil([&] { return OpenMenuTitle().find("Tools") != std::string::npos; }, 10000))
                    << "the open menu is " << OpenMenuTitle();
                for (i32 i = 0; i < step.tool.menuDowns; ++i)
                    commands += "key Down ";
                commands += "sleep 0.2 key Return";
                break;
            }
            case kButton: {
                CWidget* button = Root().toolPicker->root->FindByID(step.tool.button);
                ASSERT_NE(button, nullptr);
                commands = "mousemove " + ScreenWords(Middle(button)) + " sleep 0.1 click 1";
                break;
            }
            }
            ASSERT_NO_FATAL_FAILURE(GestureDone(commands, name));
            ASSERT_TRUE(PumpUntil([&] { return CurrentTool() == step.tool.id && OpenMenuTitle().empty(); }, 10000))
                << "the tool is " << CurrentTool() << ", not " << step.tool.id << "; open menu: " << OpenMenuTitle();
        }
        // The pointer stays where the last step left it.
        Pump(500);
        std::string seen = SettledShot(name);
        EXPECT_EQ(ScreenMatchesRoot(), 0);
        const auto& [freshShot, freshArea] = fresh[CurrentTool()];
        ASSERT_TRUE(PaneArea() == freshArea) << "the pane stands where the fresh build stands";
        EXPECT_EQ(RegionsDiffer(seen, freshShot, freshArea), 0) << "the pane as the fresh build shows it";
    }
    EXPECT_TRUE(app->errors.empty());
}

// The colour sampler's switches say what they do, the active layer alone
// and the lit colour, where they said "Option A" and "Option B"; every
// text of its column reads against the pane, at least 4.5 : 1.
TEST_F(ToolControlsPictures, TheSamplersSwitchesSayWhatTheyDoAndRead)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    if (Root().swatches && Root().swatches->root)
        Root().swatches->root->SetVisible(0, 0);
    backbone.HandleMessage(kSelectToolMessage, nullptr, 4909, 1);
    MoveTo(Away());
    std::string shot = SettledShot("sampler");
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    std::vector<std::string> labels;
    for (u32 id : { 3000000183u, 3000000184u }) {
        CVL2Control* toggle = Control(id);
        ASSERT_NE(toggle, nullptr);
        auto* label = static_cast<CTxWidget*>(toggle->widget->FindByID(CVL2ToggleControl::kLabelID));
        ASSERT_NE(label, nullptr);
        labels.push_back(Utf8Of(label->GetText()));
    }
    EXPECT_EQ(labels, (std::vector<std::string> { "Active Layer Only", "Lit Colour" }));
    for (CVL2Control* control : Pane().controls) {
        for (u32 id : { CVL2ToggleControl::kLabelID, CVL2FreeButton::kCaptionID }) {
            CWidget* text = control->widget->FindByID(id);
            if (!text || !text->IsVisible())
                continue;
            SCOPED_TRACE("control " + std::to_string(control->controlID) + ", text " + std::to_string(id));
            EXPECT_GE(TextContrast(shot, InRoot(text)), 450);
        }
    }
}
