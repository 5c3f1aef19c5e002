// The canvas picker in a real window under the X server, with the real
// controller and tools: laid out for the painting, the window shows exactly
// the root's image, the picker centred, its frame whole below the in-window
// menu bar; a stroke painted on the canvas with xdotool reaches the
// thumbnail on the screen.
#include <gtest/gtest.h>

#include "Interface/Panes/Canvas/CVL2CanvasPicker.h"
#include "Interface/Panes/Colour/CColPick.h"
#include "Interface/Panes/Menus/CVL2MenuBar.h"
#include "Interface/Panes/Tools/CVL2ToolPicker.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "support/Oracles.h"
#include "support/PaneWindowRig.h"

namespace {

class CanvasPickerWindow : public PaneWindowRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneWindowRig::SetUp());
        picker = Root().canvasPicker;
        ASSERT_NE(picker, nullptr);
        ASSERT_NE(picker->preview, nullptr);
        Rest();
    }
    // The pointer away from the panes and the painting, the fades over.
    void Rest()
    {
        MoveTo(CIntPoint(1000, 740));
        Pump(600);
    }
    // A part of a screenshot, as Pillow reads it: a checksum.
    std::string Pixels(const std::string& shot, const CIntRect& r)
    {
        return RunPythonCode(R"(
import hashlib, sys
from PIL import Image
box = tuple(int(v) for v in sys.argv[2:6])
print(hashlib.sha1(Image.open(sys.argv[1]).convert("RGB").crop(box).tobytes()).hexdigest())
)",
            { shot, std::to_string(r.left), std::to_string(r.top), std::to_string(r.right), std::to_string(r.bottom) });
    }
    // The thumbnail's own pixels, summed.
    u64 ThumbnailSum()
    {
        CImage* image = static_cast<CImWidget*>(picker->preview)->GetImage();
        u64 sum = 0;
        for (i32 y = 0; image && y < image->height; ++y)
            for (i32 x = 0; x < image->width; ++x)
                sum += image->PixelRow(y)[x] & 0xFFFFFFu;
        return sum;
    }

    CVL2CanvasPicker* picker { nullptr };
};

}

TEST_F(CanvasPickerWindow, TheWindowShowsThePaneAsTheRootDrawsIt)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    // The start painting (320 x 240) gives an 80-wide thumbnail.
    EXPECT_EQ(picker->thumbnailSize, CIntPoint(80, 60));
    SettledShot("rest");
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the window shows the root's image";
}

TEST_F(CanvasPickerWindow, AStrokeOnTheCanvasReachesTheThumbnailOnTheScreen)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    const CIntRect thumbnail = InRoot(picker->preview);
    const std::string before = SettledShot("before");
    const u64 sumBefore = ThumbnailSum();

    // Across the middle of the painting, well away from the panes.
    const CIntPoint middle = Middle(Root().canvasWidget);
    std::string path = "mousemove " + ScreenWords(CIntPoint(middle.x - 100, middle.y - 40)) + " sleep 0.2 mousedown 1";
    for (int i = 1; i <= 10; ++i)
        path += " sleep 0.03 mousemove " + ScreenWords(CIntPoint(middle.x - 100 + 20 * i, middle.y - 40 + 8 * i));
    Gesture(path + " sleep 0.2 mouseup 1");
    ASSERT_TRUE(PumpUntil([&] { return ThumbnailSum() != sumBefore; }, 15000)) << "the thumbnail never changed";
    ASSERT_TRUE(PumpUntil([&] { return Root().GetModalTop() == nullptr; }, 5000)) << "the stroke never ended";
    Rest();
    const std::string after = SettledShot("after");
    EXPECT_NE(Pixels(before, thumbnail), Pixels(after, thumbnail)) << "the thumbnail on the screen shows the stroke";
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the window shows the root's image";
}

// Both centred at the top of the window, the menu bar covered the upper
// part of the picker's frame. Laid out for a painting in landscape, one in
// portrait and a wide one, the picker stands centred, its frame whole below
// the bar, between the tool picker and the colour picker, and the window
// shows it as the root draws it.
TEST_F(CanvasPickerWindow, ThePickersFrameStandsWholeBelowTheMenuBar)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    ASSERT_NE(Root().menuBar, nullptr);
    const CIntRect window(0, 0, Root().GetWidth(), Root().GetHeight());
    const CIntRect bar = InRoot(Root().menuBar->root) & window;
    const i32 left = Root().toolPicker->root->GetWidth();
    const i32 right = window.right - Root().colourPicker->root->GetWidth();
    for (CIntPoint size : { CIntPoint(320, 240), CIntPoint(300, 900), CIntPoint(2400, 360) }) {
        SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
        CProjectInfo painting(size.x, size.y, Utf8String("Untitled"), vCString(), nullptr);
        ASSERT_EQ(backbone.HandleMessage(kNewPaintingMessage, app, i64(reinterpret_cast<intptr_t>(&painting)), 1), 0u);
        Rest();
        const CIntRect frame = InRoot(picker->root->FindByID(CVL2CanvasPicker::kFrameID)) & window;
        const CIntRect pane = InRoot(picker->root);
        EXPECT_EQ(pane.left, window.right / 2 - pane.Width() / 2) << "centred";
        EXPECT_GE(frame.top, bar.bottom) << "the frame " << frame.top << " to " << frame.bottom << " meets the bar "
                                         << bar.top << " to " << bar.bottom;
        EXPECT_GE(pane.left, left) << "over the tool picker";
        EXPECT_LE(pane.right, right) << "over the colour picker";
        SettledShot("picker");
        EXPECT_EQ(ScreenMatchesRoot(frame), 0) << "the window shows the frame as the root draws it";
        EXPECT_EQ(ScreenMatchesRoot(bar), 0) << "the window shows the bar as the root draws it";
    }
}
