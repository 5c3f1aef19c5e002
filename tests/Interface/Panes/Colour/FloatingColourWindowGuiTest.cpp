// The floating colour palette in a real window under the X server, opened
// by a colour button's press as the new painting and paper panes open it.
// One press-drag-release picks: the colour the owner is told last is the
// pixel the screen showed at the release point. A click pins it, and the
// window then shows exactly the root's picture, palette and strip.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Interface/Panes/Colour/CVL2FloatingColour.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "support/Oracles.h"
#include "support/PaneWindowRig.h"

namespace {

constexpr u32 kStart = 0xFF336699u;

class ColourOwner : public vCCmdTarget {
public:
    u32 HandleMessage(vMessageID messageID, vCCmdTarget*, i64 param, u32) override
    {
        if (messageID == CVL2FloatingColour::kColourMessage)
            colours.push_back(u32(param));
        return 0;
    }
    std::vector<u32> colours;
};

class FloatingColourWindow : public PaneWindowRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneWindowRig::SetUp());
        button = new CCoWidget;
        button->SetColour(CPixel(kStart), 0);
        button->SetSize(40, 24, 0);
        button->SetPosition(300, 300, 0);
        button->SetVisible(1, 0);
        ASSERT_EQ(Root().AddChild(button, 0), eSuccess);
        button->BringToFront(1);
        button->SetLButtonDownProc(OnButtonPress, this);
        Pump(200);
    }
    static eResult OnButtonPress(void* context, CWidget* widget, vHandled* handled, CIntPoint*)
    {
        auto* test = static_cast<FloatingColourWindow*>(context);
        if (handled)
            *handled = reinterpret_cast<vHandled>(widget);
        u32 colour = kStart;
        test->Root().ShowFloatingColour(widget, &colour, &test->owner);
        ++test->presses;
        return eSuccess;
    }
    // The screen's pixel as ImageMagick read it off the whole screen into
    // the file: 0xFFRRGGBB, or 0 when it cannot be read.
    u32 ScreenPixelFile(const std::string& path)
    {
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // After the header line: "0,0: (r,g,b)  #RRGGBB  srgb(...)".
        size_t pixel = text.find("0,0:");
        size_t hash = pixel == std::string::npos ? pixel : text.find('#', pixel);
        if (hash == std::string::npos || hash + 7 > text.size())
            return 0;
        const std::string digits = text.substr(hash + 1, 6);
        if (digits.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
            return 0;
        return 0xFF000000u | u32(std::stoul(digits, nullptr, 16));
    }

    CCoWidget* button { nullptr };
    ColourOwner owner;
    int presses { 0 };
};

}

TEST_F(FloatingColourWindow, OnePressDragReleasePicksTheScreensPixel)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    const CIntPoint at = Middle(button);
    // Made once by a first click, so the palette's place is known; Return
    // closes it again.
    ClickAt(at);
    ASSERT_TRUE(PumpUntil([&] { return presses == 1 && Root().floatingColour && Root().floatingColour->pinned; },
        30000));
    CVL2FloatingColour& pane = *Root().floatingColour;
    ASSERT_TRUE(PumpUntil([&] { return Root().GetModalTop() == pane.root; }, 30000));
    Pump(300);
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the pinned palette shows as drawn";
    RunCommand("xdotool windowfocus --sync " + windowID + " key Return >/dev/null 2>&1");
    ASSERT_TRUE(PumpUntil([&] { return !pane.IsVisible(); }, 30000));
    Pump(500);
    owner.colours.clear();

    CWidget* palette = pane.root->FindByID(CVL2FloatingColour::kFirstPaletteID);
    CIntRect r = InRoot(palette);
    const CIntPoint pick(r.left + r.Width() * 2 / 3, r.top + r.Height() / 3);
    CIntPoint screen = pick;
    Root().RootToScreen(screen);
    std::string pixelFile = shots.Path("pixel.txt");
    // The pixel is read off the screen while the button is still held: the
    // release closes the palette.
    RunCommand("(xdotool mousemove " + ScreenWords(at) + " sleep 0.2 mousedown 1 sleep 0.2 mousemove_relative 0 20"
        + " sleep 0.2 mousemove " + ScreenWords(pick + CIntPoint(5, 5)) + " sleep 1.5 mousemove "
        + ScreenWords(pick) + " sleep 1.0; import -window root -crop 1x1+" + std::to_string(screen.x) + "+"
        + std::to_string(screen.y) + " -depth 8 txt:- > " + Quote(pixelFile) + " 2>/dev/null; xdotool mouseup 1)"
        + " >/dev/null 2>&1 &");
    ASSERT_TRUE(PumpUntil([&] { return presses == 2 && !pane.IsVisible(); }, 60000));
    ASSERT_FALSE(owner.colours.empty());
    const u32 onScreen = ScreenPixelFile(pixelFile);
    ASSERT_NE(onScreen, 0u) << "the screen's pixel could not be read";
    EXPECT_EQ(owner.colours.back(), onScreen);
    EXPECT_NE(owner.colours.back(), kStart);
    EXPECT_EQ(pane.pinned, 0u);
}

// The pinned palette's strip: its captions read against the dark frame they
// stand on, at least 4.5 : 1, at rest and with the half under the pointer
// lit. They were dark on dark.
TEST_F(FloatingColourWindow, TheStripsCaptionsReadAtRestAndLit)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    ClickAt(Middle(button));
    ASSERT_TRUE(PumpUntil([&] { return Root().floatingColour && Root().floatingColour->pinned; }, 30000));
    CVL2FloatingColour& pane = *Root().floatingColour;
    ASSERT_TRUE(PumpUntil([&] { return Root().GetModalTop() == pane.root; }, 30000));
    CWidget* strip = pane.root->FindByID(CVL2FloatingColour::kStripID);
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(strip->IsVisible());
    struct Caption {
        u32 id;
        const char* name;
    };
    const CIntRect stripArea = InRoot(strip);
    MoveTo(CIntPoint(stripArea.left + stripArea.Width() / 2, stripArea.bottom + 60));
    std::string rest = SettledShot("rest");
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    for (const Caption& caption : { Caption { 100631, "cancel" }, Caption { 100632, "keep" } }) {
        SCOPED_TRACE(caption.name);
        CWidget* text = strip->FindByID(caption.id);
        ASSERT_NE(text, nullptr);
        EXPECT_GE(TextContrast(rest, InRoot(text)), 450) << "at rest";
        MoveTo(Middle(text));
        std::string lit = SettledShot(std::string("lit-") + caption.name);
        EXPECT_EQ(ScreenMatchesRoot(), 0);
        EXPECT_GT(RegionsDiffer(rest, lit, stripArea), 100) << "the half under the pointer is lit";
        EXPECT_GE(TextContrast(lit, InRoot(text)), 450) << "lit";
    }
    RunCommand("xdotool windowfocus --sync " + windowID + " key Escape >/dev/null 2>&1");
    ASSERT_TRUE(PumpUntil([&] { return !pane.IsVisible(); }, 30000));
}
