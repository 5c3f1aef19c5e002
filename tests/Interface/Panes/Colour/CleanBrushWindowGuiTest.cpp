// The clean brush in a real window under the X server, with the real
// controller's oil paint, which holds dirty paint once it no longer
// reloads on a colour change: the brush rises at the window's lower edge,
// and a click on it cleans the tool and tints the brush with the paint
// colour. The window shows exactly the root's picture before and after.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Interface/Panes/Colour/CCleanBrush.h"
#include "support/Oracles.h"
#include "support/PaneWindowRig.h"

namespace {

constexpr vMessageID kReloadOnColour = 0xFF000012;
constexpr vMessageID kSetColour = 0xF1000002;
constexpr vMessageID kGetColour = 0xFF000014;

class CleanBrushWindow : public PaneWindowRig {
protected:
    // The oil paint stops reloading on a colour change: the brush rises at
    // the window's lower edge, with the pointer over the window away from
    // it (the brush moves only then). Then the pointer goes outside the
    // window, where the canvas draws no brush ring whose slant follows the
    // pointer's last move; the brush stays where it is.
    // False when it did not rise.
    bool RaiseBrush(CCleanBrush& brush)
    {
        const i32 height = Root().GetHeight();
        MoveTo(CIntPoint(Root().GetWidth() / 2, height / 3));
        u32 reloads = 0;
        backbone.HandleMessage(kReloadOnColour, nullptr, i64(reinterpret_cast<intptr_t>(&reloads)), 1);
        if (!PumpUntil([&] { return height - brush.root->rect.bottom == 5; }, 30000))
            return false;
        MoveTo(Outside());
        return true;
    }
    CIntPoint Outside() { return CIntPoint(Root().GetWidth() + 100, Root().GetHeight() + 100); }
};

}

TEST_F(CleanBrushWindow, AClickOnTheRisenBrushCleansAndTintsIt)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    CCleanBrush* brush = Root().cleanBrush;
    ASSERT_NE(brush, nullptr);
    ASSERT_TRUE(RaiseBrush(*brush)) << "the brush rises";
    const i32 height = Root().GetHeight();
    const CIntPoint outside = Outside();
    Pump(300);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    const std::string before = Shot("before");

    backbone.HandleMessage(kSetColour, nullptr, i64(0xFFD02020u), 1);
    const CPixel tint = brush->lastTint;
    ClickAt(Middle(brush->root));
    ASSERT_TRUE(PumpUntil([&] { return brush->lastTint != tint; }, 30000)) << "the click reached the brush";
    CPixel colour = 0;
    backbone.HandleMessage(kGetColour, nullptr, i64(reinterpret_cast<intptr_t>(&colour)), 0);
    EXPECT_EQ(colour, 0xFFD02020u);
    EXPECT_GT(PixelRed(brush->lastTint), PixelRed(tint)) << "a step towards red";
    MoveTo(outside);
    Pump(300);
    EXPECT_EQ(height - brush->root->rect.bottom, 5);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_GT(ShotsDiffer(before, Shot("after")), 50) << "the brush shows its new tint";
}

// Round its bristles the risen brush shows what lies behind it: wherever
// the brush picture (the build's cleanbrush_base.png) is clear, the window
// shows the same pixel as with the brush gone. It stood on a black box.
TEST_F(CleanBrushWindow, TheRisenBrushShowsTheWindowRoundItsBristles)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    CCleanBrush* brush = Root().cleanBrush;
    ASSERT_NE(brush, nullptr);
    ASSERT_TRUE(RaiseBrush(*brush)) << "the brush rises";
    const CIntRect area = InRoot(brush->root);
    const std::string risen = SettledShot("risen");
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    brush->root->SetVisible(0, 1);
    const std::string gone = SettledShot("gone");
    const std::string picture = VELMORA_BINARY_DIR "/resources/panes/cleanbrush_base.png";
    std::string answer = RunPythonCode(R"(
import sys
from PIL import Image
picture = Image.open(sys.argv[3]).convert("RGBA")
box = tuple(int(v) for v in sys.argv[4:8])
risen = Image.open(sys.argv[1]).convert("RGB").crop(box)
gone = Image.open(sys.argv[2]).convert("RGB").crop(box)
clear = differing = 0
for y in range(picture.height):
    for x in range(picture.width):
        if picture.getpixel((x, y))[3] == 0:
            clear += 1
            differing += risen.getpixel((x, y)) != gone.getpixel((x, y))
print(clear, differing)
)",
        { risen, gone, picture, std::to_string(area.left), std::to_string(area.top), std::to_string(area.right),
            std::to_string(area.bottom) });
    int clear = -1;
    int differing = -1;
    ASSERT_EQ(sscanf(answer.c_str(), "%d %d", &clear, &differing), 2) << answer;
    EXPECT_GT(clear, 200) << "the picture has clear corners";
    EXPECT_EQ(differing, 0) << "of the " << clear << " clear pixels round the bristles";
}
