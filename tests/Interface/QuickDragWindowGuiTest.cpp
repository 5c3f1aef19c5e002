// Strokes dragged quickly in a real window under the X server: a drag whose
// only motion between press and release is one jump, as a busy host's
// merged motion brings it, paints along its whole path. The eraser dragged
// so across the start of an oil stroke erases the oil where it crosses; it
// used to leave only a pale speck where it began, the white speck on the
// oil, and nothing along the way.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Document/Canvas/CCanvas.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"
#include "support/Oracles.h"
#include "support/PaneWindowRig.h"

namespace {

class QuickDragWindow : public PaneWindowRig {
protected:
    // A cell of the painting as a root point.
    CIntPoint RootOf(f32 x, f32 y)
    {
        CFloatPoint p { x, y };
        backbone.canvas->CanvasToView(p);
        CIntPoint at(i32(p.x + 0.5f), i32(p.y + 0.5f));
        Root().canvasWidget->LocalToRoot(at);
        return at;
    }
    u32 AlphaAt(i32 x, i32 y)
    {
        CPaintCellNav nav(backbone.canvas->GetLayer(0)->GetCellMap());
        nav.MoveTo(x, y);
        const CPaintCell* cell = nav.CurrentCell(true);
        return cell ? PixelAlpha(cell->colour) : 0;
    }
};

}

TEST_F(QuickDragWindow, AnEraserDraggedInOneJumpAcrossOilErasesItsWholePath)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    const CIntPoint away(Root().GetWidth() + 100, Root().GetHeight() + 100);
    // An oil stroke along row 120, dragged in small steps.
    backbone.HandleMessage(kSelectToolMessage, nullptr, 4900, 1);
    std::string oil = "mousemove " + ScreenWords(RootOf(60, 120)) + " sleep 0.2 mousedown 1";
    for (i32 x = 70; x <= 260; x += 10)
        oil += " sleep 0.03 mousemove " + ScreenWords(RootOf(f32(x), 120));
    ASSERT_NO_FATAL_FAILURE(GestureDone(oil + " sleep 0.2 mouseup 1", "oil"));
    Pump(300);
    for (i32 y : { 112, 120, 128 })
        ASSERT_GT(AlphaAt(100, y), 200u) << "the oil at 100," << y;

    // The eraser from above the stroke to below it near its start, in one
    // jump between press and release.
    backbone.HandleMessage(kSelectToolMessage, nullptr, 4906, 1);
    ASSERT_NO_FATAL_FAILURE(GestureDone("mousemove " + ScreenWords(RootOf(100, 70)) + " sleep 0.1 mousedown 1 mousemove "
            + ScreenWords(RootOf(100, 180)) + " sleep 0.02 mouseup 1 sleep 0.1 mousemove " + ScreenWords(away),
        "eraser"));
    Pump(300);
    for (i32 y : { 112, 120, 128 })
        EXPECT_LT(AlphaAt(100, y), 60u) << "the oil left at 100," << y;
    EXPECT_GT(AlphaAt(200, 120), 200u) << "the oil beside the eraser's path";

    // The window shows it: at the crossing the paper, as beside the stroke.
    std::string shot = SettledShot("erased");
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    const CIntPoint crossing = RootOf(100, 120);
    const CIntPoint paper = RootOf(100, 200);
    const CIntPoint painted = RootOf(200, 120);
    std::string answer = RunPythonCode(R"(
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert("RGB")
x, y, px, py, ox, oy = (int(v) for v in sys.argv[2:8])
near = lambda a, b: max(abs(p - q) for p, q in zip(a, b))
print(near(shot.getpixel((x, y)), shot.getpixel((px, py))), near(shot.getpixel((ox, oy)), shot.getpixel((px, py))))
)",
        { shot, std::to_string(crossing.x), std::to_string(crossing.y), std::to_string(paper.x), std::to_string(paper.y),
            std::to_string(painted.x), std::to_string(painted.y) });
    int erased = -1;
    int stroke = -1;
    ASSERT_EQ(sscanf(answer.c_str(), "%d %d", &erased, &stroke), 2) << answer;
    EXPECT_LT(erased, 40) << "the crossing shows the paper";
    EXPECT_GT(stroke, 60) << "the stroke beside it shows its paint";
    EXPECT_TRUE(app->errors.empty());
}
