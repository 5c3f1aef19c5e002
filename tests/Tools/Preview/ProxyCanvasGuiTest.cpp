// The preview canvas in a real window under the X server: a screenshot of
// the window shows the pencil's sample stroke where the widget's image is
// opaque and the window's own ground where it is clear.
#include <gtest/gtest.h>

#include <string>

#include "Document/Canvas/CProxyCanvas.h"
#include "Document/Render/CVL3Renderer.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "support/AppWindowTest.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"
#include "support/document/RecordingBackbone.h"

namespace {

const char* const kPreviewWindowTitle = "Preview Canvas Window";
constexpr i32 kX = 40, kY = 30, kW = 90, kH = 130;

// A window with one preview widget whose image is opaque on its left half
// and clear on its right.
class PreviewApp final : public CApp {
public:
    eResult InitInstance(const vCString&) override
    {
        RegisterTools();
        SetToolBackbone(&backbone);
        eResult result = renderer.SetupLights();
        if (result != eSuccess)
            return result;
        backbone.renderer = &renderer;
        auto* root = new CBackdrop;
        root->name.Set(kPreviewWindowTitle);
        widget = new CImWidget;
        CImage* mask = new CImage(kW, kH);
        for (i32 y = 0; y < kH; ++y)
            for (i32 x = 0; x < kW; ++x)
                mask->PixelRow(y)[x] = CPixel(x < kW / 2 ? 0xFFFFFFFFu : 0x00FFFFFFu);
        widget->SetImage(mask, 1, 0);
        widget->SetPosition(kX, kY, 0);
        widget->SetVisible(1, 0);
        root->AddChild(widget, 0);
        canvas.SetBackbone(&backbone);
        result = canvas.Init();
        if (result == eSuccess)
            result = canvas.AttachView(widget);
        if (result != eSuccess)
            return result;
        pencil.reset(static_cast<CToolBase*>(MakeTool(4901)));
        canvas.currentTool = pencil.get();
        result = CreateMainWindow(root, 0xFFFFFFFF, 6, CFloatPoint(200.0f, 200.0f), CFloatPoint(-1.0f, -1.0f), nullptr, 1);
        Enable();
        return result;
    }
    ~PreviewApp() override { SetToolBackbone(nullptr); }

    RecordingBackbone backbone;
    CVL3Renderer renderer;
    CImWidget* widget { nullptr };
    CProxyCanvas canvas;
    std::unique_ptr<CToolBase> pencil;
};

class PreviewWindow : public AppWindowTest {
protected:
    void SetUp() override { Open(app = new PreviewApp, kPreviewWindowTitle); }

    PreviewApp* app { nullptr };
};

}

TEST_F(PreviewWindow, TheStrokeShowsThroughTheWidgetsImageOnly)
{
    SKIP_IF_MISSING(MissingTool("import"));
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    ASSERT_EQ(app->canvas.DrawToolPreview(1), eSuccess);
    PumpFor(400);
    TempFolder folder;
    std::string shot = folder.Path("shot.png");
    std::string raw = folder.Path("display.raw");
    CImage* display = app->canvas.displayImage;
    std::string bytes;
    for (i32 y = 0; y < kH; ++y)
        bytes.append(reinterpret_cast<const char*>(display->PixelRow(y)), size_t(kW) * 4);
    ASSERT_TRUE(WriteFileBytes(raw, bytes.data(), bytes.size()));
    int status = -1;
    RunCommand("import -window " + id + " " + Quote(shot) + " 2>&1", &status);
    ASSERT_EQ(status, 0);
    // Left half: the display image (opaque there, so shown as it is);
    // right half: the window's ground, as it shows beside the widget;
    // counts of pixels that differ, and of the pencil's dark pixels seen on
    // the left.
    std::string report = RunPythonCode(R"(
import sys
from PIL import Image
x0, y0, w, h = 40, 30, 90, 130
shot = Image.open(sys.argv[1]).convert("RGB")
# A window with a menu bar is as much taller as the bar is high: the root's
# part is its lowest rows.
y0 += shot.height - int(sys.argv[3])
ground = shot.getpixel((x0 - 10, y0 - 10))
display = Image.frombytes("RGBA", (w, h), open(sys.argv[2], "rb").read(), "raw", "BGRA")
left = right = dark = 0
for y in range(h):
    for x in range(w):
        s = shot.getpixel((x0 + x, y0 + y))
        if x < w // 2:
            r, g, b, a = display.getpixel((x, y))
            left += max(abs(s[0] - r), abs(s[1] - g), abs(s[2] - b)) > 2
            paper = display.getpixel((w // 2 - 1, 0))
            dark += sum(paper[:3]) - sum(s) > 90
        else:
            right += max(abs(s[0] - ground[0]), abs(s[1] - ground[1]), abs(s[2] - ground[2])) > 0
print(left, right, dark)
)", { shot, raw, std::to_string(Root()->GetHeight()) });
    int left = -1, right = -1, dark = -1;
    ASSERT_EQ(sscanf(report.c_str(), "%d %d %d", &left, &right, &dark), 3) << report;
    EXPECT_EQ(left, 0) << "the opaque half shows the preview exactly";
    EXPECT_EQ(right, 0) << "the clear half shows the ground: " << report;
    EXPECT_GT(dark, 5) << "the pencil's line is on screen";
}
