// The in-window menu bar in a real window under the X server, with the
// real document controller: a click on zoom in steps the painting's zoom
// and the percentage follows; a click on the percentage opens the field,
// 250 typed and Return set the zoom to 250 %. Each time the window shows
// exactly the root's image.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Interface/Panes/Menus/CVL2MenuBar.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/Oracles.h"
#include "support/PaneWindowRig.h"
#include "support/TestText.h"

namespace {

class MenuBarWindow : public PaneWindowRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneWindowRig::SetUp());
        // The pointer rests away from the bar.
        MoveTo(CIntPoint(1000, 600));
        Pump(100);
    }
    CVL2MenuBar* Bar() { return Root().menuBar; }
    f32 Zoom()
    {
        f32 factor = 0.0f;
        Root().QueryApp(CVL2MenuBar::kZoomMessage, &Root(), i64(intptr_t(&factor)));
        return factor;
    }
    std::string Percent() { return Utf8Of(Bar()->zoomText->GetText()); }
};

}

TEST_F(MenuBarWindow, ZoomInAndATypedPercentSetTheZoom)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    ASSERT_NE(Bar(), nullptr);
    ASSERT_EQ(Zoom(), 1.0f);
    EXPECT_EQ(Percent(), "100%");
    Pump(200);
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the bar as the root drew it";

    ClickAt(Middle(Bar()->root->FindByID(CVL2MenuBar::kZoomInID)));
    ASSERT_TRUE(PumpUntil([&] { return Zoom() > 1.0f; }, 10000)) << "zoom in never arrived";
    const f32 stepped = Zoom();
    EXPECT_EQ(Percent(), std::to_string(int(std::lround(stepped * 100.0f))) + "%");

    ClickAt(Middle(Bar()->root->FindByID(CVL2MenuBar::kZoomTextButtonID)));
    ASSERT_TRUE(PumpUntil([&] { return Bar()->IsEnteringZoom() && Bar()->zoomField->HasFocus(); }, 10000))
        << "the field never opened";
    RunCommand("xdotool windowfocus --sync " + windowID + " >/dev/null 2>&1");
    Pump(100);
    Gesture("type --delay 80 250; sleep 0.2; xdotool key Return");
    ASSERT_TRUE(PumpUntil([&] { return !Bar()->IsEnteringZoom(); }, 10000))
        << "the entry never ended; the field holds " << Utf8Of(Bar()->zoomField->GetText());
    EXPECT_FLOAT_EQ(Zoom(), 2.5f);
    EXPECT_EQ(Percent(), "250%");
    EXPECT_FALSE(Bar()->zoomField->IsVisible());
    Pump(300);
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the window shows the root's image, 250% and all";
}
