// The paper controls in a real window under the X server, with the real
// document controller: the window shows exactly the pane's picture, a drag
// on the opacity dial changes the paper being edited, and Return gives it
// to the active layer; the grain picker opens at the grain button, inside
// the window.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Document/Layers/CLayer.h"
#include "Document/Presets/CCanvasInfo.h"
#include "Interface/Controls/CVL2PieWidget.h"
#include "Interface/Controls/CVL2RadialControl.h"
#include "Interface/Panes/Paper/CVL2GrainPicker.h"
#include "Interface/Panes/Paper/CVL2PaperControls.h"
#include "Tools/Base/ToolHooks.h"
#include "support/Oracles.h"
#include "support/PaneWindowRig.h"
#include "support/ScopedEnvironmentVariable.h"

namespace {

class PaperControlsWindow : public PaneWindowRig {
protected:
    void SetUp() override
    {
        data.Set(folder.Path("data"));
        ASSERT_NO_FATAL_FAILURE(PaneWindowRig::SetUp());
        // As the program's application does, for the paper previews.
        SetToolBackbone(&backbone);
        pane = static_cast<CVL2PaperControls*>(Root().paperControls);
        ASSERT_NE(pane, nullptr);
        MoveTo(outside());
        Pump(200);
    }
    void TearDown() override
    {
        SetToolBackbone(nullptr);
        PaneWindowRig::TearDown();
    }
    CIntPoint outside() { return CIntPoint(Root().GetWidth() + 100, Root().GetHeight() + 100); }
    // The active layer's paper as the document holds it.
    i32 LayerOpacity()
    {
        CCanvasInfo info;
        EXPECT_EQ(backbone.HandleMessage(kLayerPaperInfoMessage, SenderFromCanvasInfo(&info), -1, 0), 0u);
        return info.paperOpacity;
    }

    TempFolder folder;
    ScopedEnvironmentVariable data { "XDG_DATA_HOME" };
    CVL2PaperControls* pane { nullptr };
};

}

TEST_F(PaperControlsWindow, ADragOnTheOpacityDialAndReturnChangeTheLayer)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    const i32 before = LayerOpacity();
    ASSERT_EQ(pane->Show(1, 1, -1), eSuccess);
    Pump(300);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    ASSERT_EQ(pane->paper->paperOpacity, before);

    // From the top of the disc round to its right: a quarter of the way.
    auto* dial = static_cast<CVL2RadialControl*>(pane->FindControl(CVL2PaperControls::kOpacityDialID));
    ASSERT_NE(dial, nullptr);
    const std::string untouched = Shot("untouched");
    CIntRect disc = InRoot(dial->pie);
    const CIntPoint centre((disc.left + disc.right) / 2, (disc.top + disc.bottom) / 2);
    Gesture("mousemove " + ScreenWords(CIntPoint(centre.x + 2, centre.y - 18)) + " sleep 0.2 mousedown 1 sleep 0.2"
        + " mousemove " + ScreenWords(CIntPoint(centre.x + 18, centre.y)) + " sleep 0.2 mouseup 1");
    ASSERT_TRUE(PumpUntil([&] { return std::abs(pane->paper->paperOpacity - 64) <= 26; }, 10000))
        << "the opacity stayed at " << pane->paper->paperOpacity;
    MoveTo(outside());
    Pump(300);
    const i32 chosen = pane->paper->paperOpacity;
    EXPECT_EQ(chosen, i32(std::lround(dial->pie->value * 255.0f)));
    EXPECT_EQ(LayerOpacity(), before) << "nothing reaches the layer before Return";
    std::string turned = SettledShot("turned");
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_GT(ShotsDiffer(untouched, turned), 50) << "the dial and the preview changed";

    RunCommand("xdotool windowfocus --sync " + windowID + " key Return >/dev/null 2>&1");
    ASSERT_TRUE(PumpUntil([&] { return !pane->IsVisible(); }, 30000));
    EXPECT_EQ(LayerOpacity(), chosen);
    Pump(300);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_TRUE(app->errors.empty());
}

// The preset list's panel shows the pane frame at every show, also when
// the window leaves room for as many rows as the panel was made with (the
// 1024 × 768 window: its height stays 369). It showed the black of a
// picture made for it but never drawn into.
TEST_F(PaperControlsWindow, ThePresetPanelShowsItsFrameAtEveryShow)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    for (int show = 1; show <= 2; ++show) {
        SCOPED_TRACE("show " + std::to_string(show));
        ASSERT_EQ(pane->Show(1, 1, -1), eSuccess);
        ASSERT_TRUE(PumpUntil([&] { return pane->IsVisible(); }, 10000));
        std::string shot = SettledShot("shown" + std::to_string(show));
        EXPECT_EQ(ScreenMatchesRoot(), 0);
        const CIntRect panel = InRoot(pane->listPanel);
        EXPECT_EQ(pane->listPanel->GetHeight(), 369);
        EXPECT_EQ(DarkPixels(shot, panel), 0) << "black in the preset panel";
        // The frame's light rim is the panel's top row.
        const CIntRect rim(panel.left + 20, panel.top, panel.right - 20, panel.top + 1);
        EXPECT_EQ(DarkPixels(shot, rim, 100), 0) << "the frame's rim along the top";
        RunCommand("xdotool windowfocus --sync " + windowID + " key Escape >/dev/null 2>&1");
        ASSERT_TRUE(PumpUntil([&] { return !pane->IsVisible(); }, 30000));
        Pump(200);
    }
    EXPECT_TRUE(app->errors.empty());
}

// The grain button stands near the pane's right side: the picker opened at
// it ran off the window, its last grain and its close button cut off.
TEST_F(PaperControlsWindow, TheGrainPickerOpensInsideTheWindow)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    ASSERT_EQ(pane->Show(1, 1, -1), eSuccess);
    Pump(300);
    CVL2GrainPicker* picker = Root().grainPicker;
    ASSERT_NE(picker, nullptr);
    ClickAt(Middle(pane->root->FindByID(CVL2PaperControls::kGrainButtonID)));
    ASSERT_TRUE(PumpUntil([&] { return picker->IsVisible(); }, 30000));
    MoveTo(outside());
    Pump(600);
    const CIntRect shown = InRoot(picker->root);
    EXPECT_TRUE(InsideRoot(picker->root))
        << "the picker stands at " << shown.left << ", " << shown.top << " to " << shown.right << ", " << shown.bottom;
    EXPECT_EQ(ScreenMatchesRoot(shown), 0) << "the window shows the picker as the root draws it";
    RunCommand("xdotool windowfocus --sync " + windowID + " key Escape >/dev/null 2>&1");
    ASSERT_TRUE(PumpUntil([&] { return !picker->IsVisible(); }, 30000));
}
