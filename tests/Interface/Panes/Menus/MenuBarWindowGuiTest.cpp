// The in-window menu bar in a real window under the X server, with the
// real document controller: a click on zoom in steps the painting's zoom
// and the percentage follows; a click on the percentage opens the field,
// 250 typed and Return set the zoom to 250 %. The window-size button fills
// the screen with the window and brings it back centred. Each time
// the window shows exactly the root's image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>

#include "Interface/Panes/Colour/CColPick.h"
#include "Interface/Panes/Menus/CVL2MenuBar.h"
#include "Vorlik/Platform/Backends/vWindowGtk.h"
#include "Vorlik/Widgets/CMacWindow.h"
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

    // Where the X server has the window (its menu bar included), or the
    // screen with "-root".
    CIntRect WindowBox(const std::string& which)
    {
        std::string info = RunCommand("xwininfo " + which + " 2>&1");
        i32 v[4] = { -1, -1, -1, -1 };
        const char* names[4] = { "Absolute upper-left X", "Absolute upper-left Y", "Width", "Height" };
        for (int i = 0; i < 4; ++i) {
            std::smatch found;
            if (std::regex_search(info, found, std::regex(std::string(names[i]) + ":\\s+(-?\\d+)")))
                v[i] = std::stoi(found[1]);
        }
        return CIntRect(v[0], v[1], v[0] + v[2], v[1] + v[3]);
    }
    CIntPoint WindowPlace()
    {
        CIntRect box = WindowBox("-id " + windowID);
        return CIntPoint(box.left, box.top);
    }
    // No manager frames the window here: the whole window, its menu bar
    // above the content, stands centred on the screen.
    bool IsCentred()
    {
        CIntRect box = WindowBox("-id " + windowID);
        CIntRect screen = WindowBox("-root");
        return std::abs((box.left - screen.left) - (screen.right - box.right)) <= 1
            && std::abs((box.top - screen.top) - (screen.bottom - box.bottom)) <= 1;
    }
    // The window's drawing surface has the root's size: GTK has carried
    // out the last resize.
    bool SurfaceHasRootSize()
    {
        auto* window = static_cast<CMacWindow*>(CAppBase::GetMainWindow());
        vWindowHost* host = window ? window->GetHost() : nullptr;
        return host && host->GetContentWidth() == Root().GetWidth() && host->GetContentHeight() == Root().GetHeight();
    }
    // Clicks the window-size button and waits until the root has a width
    // that `reached` accepts and GTK has grown or shrunk the window to it.
    template <class Test>
    bool ToggleWindowSize(Test reached)
    {
        ClickAt(Middle(Bar()->root->FindByID(CVL2MenuBar::kWindowZoomButtonID)));
        return PumpUntil([&] { return reached(Root().GetWidth()) && SurfaceHasRootSize(); }, 15000);
    }
    // Pixels the window shows otherwise than the root, once the drawing has
    // had time to settle (the button's highlight fades under the pointer).
    int SettledDifference(CIntRect region = CIntRect())
    {
        int differing = -1;
        for (int attempt = 0; attempt < 20 && differing != 0; ++attempt) {
            Pump(300);
            differing = ScreenMatchesRoot(region);
        }
        return differing;
    }
    // How far the colour picker, docked in the bottom-right corner, stands
    // from the root's right and bottom edges.
    CIntPoint ColourPickerInset()
    {
        const CIntRect& docked = Root().colourPicker->root->rect;
        return CIntPoint(Root().GetWidth() - docked.right, Root().GetHeight() - docked.bottom);
    }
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

// The content was given the screen's size before GTK had grown the window:
// the root drew the whole of it, but the window showed only the old
// 1024 × 768 and black beyond, the panes docked at the right and bottom
// edges missing. Brought back, the window is centred on the screen, the bar
// above its content counted once, as it was when it opened.
TEST_F(MenuBarWindow, TheWindowSizeButtonFillsTheScreenAndComesBackCentred)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingTool("xwininfo") + MissingPython({ "PIL" }));
    ASSERT_NE(Bar(), nullptr);
    ASSERT_NE(Root().colourPicker, nullptr);
    const CIntRect old(0, 0, Root().GetWidth(), Root().GetHeight());
    const CIntPoint place = WindowPlace();
    EXPECT_TRUE(IsCentred()) << "the window opened at " << place.x << ", " << place.y;
    const CIntPoint inset = ColourPickerInset();
    ASSERT_EQ(SettledDifference(), 0) << "the window before the button";

    ASSERT_TRUE(ToggleWindowSize([&](i32 width) { return width > old.right; }))
        << "the window never grew; the root is " << Root().GetWidth() << " wide";
    EXPECT_EQ(ColourPickerInset(), inset) << "the colour picker did not follow the corner";
    const CIntRect grown(0, 0, Root().GetWidth(), Root().GetHeight());
    EXPECT_EQ(SettledDifference(), 0) << "the grown window does not show the root's image";
    EXPECT_EQ(ScreenMatchesRoot(CIntRect(old.right, 0, grown.right, grown.bottom)), 0)
        << "right of the old width";
    EXPECT_EQ(ScreenMatchesRoot(CIntRect(0, old.bottom, old.right, grown.bottom)), 0) << "below the old height";

    ASSERT_TRUE(ToggleWindowSize([&](i32 width) { return width == old.right; }))
        << "the window never came back; the root is " << Root().GetWidth() << " wide";
    EXPECT_EQ(Root().GetHeight(), old.bottom);
    EXPECT_EQ(ColourPickerInset(), inset);
    EXPECT_TRUE(PumpUntil([&] { return WindowPlace() == place; }, 5000))
        << "the window came back at " << WindowPlace().x << ", " << WindowPlace().y << ", not at " << place.x << ", "
        << place.y;
    EXPECT_TRUE(IsCentred());
    EXPECT_EQ(SettledDifference(), 0) << "the window back at its size";
}
