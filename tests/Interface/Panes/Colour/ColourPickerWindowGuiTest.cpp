// The colour picker in a real window under the X server, with the real
// document controller: a drag on the disc and one on the slider pick the
// colours the window shows under the pointer where the drags end, the pane
// draws itself again as each colour comes back, and the window shows
// exactly the root's image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "Interface/Panes/Colour/CColPick.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "support/Oracles.h"
#include "support/PaneWindowRig.h"

namespace {

class ColourPickerWindow : public PaneWindowRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneWindowRig::SetUp());
        picker = Root().colourPicker;
        ASSERT_NE(picker, nullptr);
        MoveTo(CIntPoint(400, 12));
        Pump(100);
    }
    CPixel ControllerColour()
    {
        CPixel colour = 0;
        backbone.HandleMessage(CColPick::kCurrentColourMessage, nullptr, i64(reinterpret_cast<intptr_t>(&colour)), 0);
        return colour;
    }
    // The shot's pixel at a root point, as "r g b".
    static std::string ShotPixel(const std::string& shot, CIntPoint at)
    {
        return RunPythonCode(R"(
import sys
from PIL import Image
r, g, b = Image.open(sys.argv[1]).convert("RGB").getpixel((int(sys.argv[2]), int(sys.argv[3])))
print(r, g, b)
)",
            { shot, std::to_string(at.x), std::to_string(at.y) });
    }
    // The largest channel difference between a colour and "r g b".
    static int Distance(CPixel colour, const std::string& rgb)
    {
        std::istringstream words(rgb);
        int r = -1000, g = -1000, b = -1000;
        words >> r >> g >> b;
        return std::max({ std::abs(r - int(PixelRed(colour))), std::abs(g - int(PixelGreen(colour))),
            std::abs(b - int(PixelBlue(colour))) });
    }
    // Presses at from, drags through to `to` and lets go there; pumps until
    // the controller holds a colour other than `before` and the press is over.
    void Drag(CIntPoint from, CIntPoint to, CPixel before)
    {
        CIntPoint middle((from.x + to.x) / 2, (from.y + to.y) / 2);
        Gesture("mousemove " + ScreenWords(from) + " sleep 0.2 mousedown 1 sleep 0.2 mousemove " + ScreenWords(middle)
            + " sleep 0.2 mousemove " + ScreenWords(to) + " sleep 0.3 mouseup 1");
        ASSERT_TRUE(PumpUntil([&] { return ControllerColour() != before; }, 10000)) << "no colour was picked";
        // The release, and the colour's last return.
        Pump(800);
        MoveTo(CIntPoint(400, 12));
        Pump(200);
    }

    CColPick* picker { nullptr };
};

}

TEST_F(ColourPickerWindow, DragsOnTheDiscAndTheSliderPickTheColoursShown)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    // Pure red: lightness 0.5, the lightness the disc of model 1 is drawn at,
    // so the colour picked is the one shown under the pointer.
    ASSERT_EQ(backbone.HandleMessage(CColPick::kColourSetMessage, nullptr, i64(0xFFFF0000u), 1), 0u);
    Pump(200);
    ASSERT_EQ(picker->mode, 1u);
    ASSERT_EQ(picker->colour, 0xFFFF0000u);

    CIntRect disc = InRoot(picker->disc);
    CIntPoint from(disc.left + 60, disc.top + 100);
    CIntPoint to(disc.left + 50, disc.top + 60);
    // The marker comes to lie over the point: the colour shown there is
    // read before the drag.
    std::string before = SettledShot("disc-before");
    ASSERT_NO_FATAL_FAILURE(Drag(from, to, 0xFFFF0000u));
    const CPixel picked = ControllerColour();
    EXPECT_EQ(picker->colour, picked) << "the colour came back to the pane";
    EXPECT_LE(Distance(picked, ShotPixel(before, to)), 3) << "picked " << std::hex << picked;
    std::string after = SettledShot("disc-after");
    EXPECT_GT(ShotsDiffer(before, after), 0) << "the markers and swatch moved on screen";
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the window shows the root's image";

    // The slider shows the colour's lightness ramp: a drag to a third of its
    // height picks the colour drawn there.
    CIntRect bar = InRoot(picker->sliderBar);
    CIntPoint top(bar.left + bar.Width() / 2, bar.top + 10);
    CIntPoint third(bar.left + bar.Width() / 2, bar.top + bar.Height() / 3);
    before = after;
    ASSERT_NO_FATAL_FAILURE(Drag(top, third, picked));
    const CPixel lighter = ControllerColour();
    EXPECT_NEAR(picker->hsl.lightness, 1.0f - f32(bar.Height() / 3) / f32(bar.Height() - 1), 1e-5f);
    EXPECT_LE(Distance(lighter, ShotPixel(before, third)), 3) << "picked " << std::hex << lighter;
    SettledShot("slider-after");
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the window shows the root's image";
}
