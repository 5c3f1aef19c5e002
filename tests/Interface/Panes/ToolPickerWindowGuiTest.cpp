// The tool picker in a real window under the X server, with the real
// controller and tools: a tool button clicked with xdotool makes its tool
// current and lights up, and a sideways drag on the sample stroke sizes the
// brush; each time the window ends up showing exactly the root's image, and
// the sample stroke and the label on the screen change with the tool.
#include <gtest/gtest.h>

#include "Interface/Controls/CVL2Control.h"
#include "Interface/Panes/CVL2ToolPicker.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/Oracles.h"
#include "support/PaneWindowRig.h"
#include "support/TestText.h"

namespace {

class ToolPickerWindow : public PaneWindowRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneWindowRig::SetUp());
        picker = Root().toolPicker;
        ASSERT_NE(picker, nullptr);
        // The pointer rests away from the panes.
        MoveTo(CIntPoint(1000, 700));
        Pump(100);
    }
    i32 CurrentTool()
    {
        vCToolServices* tool = backbone.GetCurrentTool();
        return tool ? i32(tool->GetToolID()) : -1;
    }
    std::string Label() { return Utf8Of(picker->sizeLabel->GetText()); }
    // The window once the fades are over and the loop has painted.
    void Rest()
    {
        MoveTo(CIntPoint(1000, 700));
        PumpUntil([&] { return false; }, 600);
    }
    // The preview's part of a screenshot, as Pillow reads it: a checksum.
    std::string PreviewPixels(const std::string& shot)
    {
        CIntRect r = InRoot(picker->previewWidget);
        return RunPythonCode(R"(
import hashlib, sys
from PIL import Image
box = tuple(int(v) for v in sys.argv[2:6])
print(hashlib.sha1(Image.open(sys.argv[1]).convert("RGB").crop(box).tobytes()).hexdigest())
)",
            { shot, std::to_string(r.left), std::to_string(r.top), std::to_string(r.right), std::to_string(r.bottom) });
    }

    CVL2ToolPicker* picker { nullptr };
};

}

TEST_F(ToolPickerWindow, AClickedToolIsCurrentAndLitAndADragSizesIt)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    SetToolSize(0.2f);
    Rest();
    const std::string before = Shot("before");

    // The pencil's button, the second.
    CWidget* pencil = picker->root->FindByID(100732);
    ASSERT_NE(pencil, nullptr);
    ClickAt(Middle(pencil));
    ASSERT_TRUE(PumpUntil([&] { return CurrentTool() == kToolPencil; }, 10000)) << "the click never chose the pencil";
    EXPECT_EQ(picker->toolButtons[1]->highlightMode, CVL2Control::kHeldHighlighted);
    ASSERT_TRUE(PumpUntil([&] { return Root().GetModalTop() == nullptr; }, 5000)) << "the press never ended";
    Rest();
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the window shows the root's image";
    const std::string chosen = Shot("pencil");
    EXPECT_NE(PreviewPixels(before), PreviewPixels(chosen)) << "the pencil paints its own sample";

    // Pressed on the sample, 10 pixels right (the drag begins), 30 more:
    // 15 steps of 0.04 on 0.2.
    SetToolSize(0.2f);
    const CIntPoint at = Middle(picker->previewWidget);
    Gesture("mousemove " + ScreenWords(at) + " sleep 0.2 mousedown 1 sleep 0.3 mousemove "
        + ScreenWords(CIntPoint(at.x + 10, at.y)) + " sleep 0.4 mousemove " + ScreenWords(CIntPoint(at.x + 40, at.y))
        + " sleep 0.4 mouseup 1");
    ASSERT_TRUE(PumpUntil([&] { return Label() == "80%" && Root().GetModalTop() == nullptr; }, 10000))
        << "the label shows " << Label();
    f32 size = 0.0f;
    backbone.HandleMessage(kToolSizeMessage, nullptr, i64(reinterpret_cast<intptr_t>(&size)), 0);
    EXPECT_NEAR(size, 0.8f, 1e-5f);
    Rest();
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the window shows the root's image";
    const std::string dragged = Shot("dragged");
    EXPECT_NE(PreviewPixels(chosen), PreviewPixels(dragged)) << "a broader pencil";
}
