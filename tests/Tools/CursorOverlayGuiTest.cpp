// The brush outline in a real window under the X server: hovering over the
// canvas view draws the lit ring centred on the pointer, hides the system
// pointer, and the window shows exactly the root's offscreen image.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cmath>
#include <string>
#include <vector>

#include "../Vorlik/Widgets/WindowShots.h"
#include "Document/Canvas/CCanvas.h"
#include "Document/Render/CVL3Renderer.h"
#include "Document/View/vCCursorOverlay.h"
#include "Tools/Overlay/CVL2CursorManager.h"
#include "Vorlik/Platform/Backends/vWindowGtk.h"
#include "Vorlik/TabletIO/PressureCurve.h"
#include "Vorlik/Widgets/CMacWindow.h"
#include "support/AppWindowTest.h"
#include "support/ProbeTool.h"
#include "support/document/RecordingBackbone.h"

namespace {

const char* const kOverlayWindowTitle = "Cursor Overlay Window";

// A canvas view off the root's origin with a crayon-like tool 40 cells
// wide at zoom 1: a ring of radius 18 pixels.
class OverlayApp final : public CApp {
public:
    eResult InitInstance(const vCString&) override
    {
        auto* root = new CBackdrop;
        root->name.Set(kOverlayWindowTitle);
        CWidget* parent = PlaceWidget(root, 60, 40, 500, 400);
        view = PlaceWidget(parent, 0, 0, 500, 400);
        eResult result = renderer.SetupLights();
        backbone.renderer = &renderer;
        canvas.SetBackbone(&backbone);
        if (result == eSuccess)
            result = canvas.Init();
        if (result == eSuccess)
            result = canvas.SetSize(300, 200);
        if (result == eSuccess)
            result = canvas.InsertLayer(0);
        if (result == eSuccess)
            result = canvas.AttachView(view);
        if (result != eSuccess)
            return result;
        canvas.viewRect = CIntRect(50, 50, 350, 250);
        tool.minSize = tool.maxSize = 40.0f;
        canvas.currentTool = &tool;
        overlay.HandleMessage(kCanvasCreatedMessage, nullptr, i64(intptr_t(&canvas)), 1);
        CVL2CursorManager::Install(&overlay);
        result = CreateMainWindow(root, 0xFFFFFFFF, 6, CFloatPoint(640.0f, 480.0f), CFloatPoint(-1.0f, -1.0f), nullptr, 1);
        Enable();
        return result;
    }
    ~OverlayApp() override { CVL2CursorManager::Install(nullptr); }

    CWidget* view { nullptr };
    RecordingBackbone backbone;
    CVL3Renderer renderer;
    ProbeTool tool { kToolCrayon };
    CVL2CursorManager overlay;
    CCanvas canvas;
};

class CursorOverlayWindow : public AppWindowTest {
protected:
    void SetUp() override
    {
        SetPressureBias(0.5f);
        Open(app = new OverlayApp, kOverlayWindowTitle);
    }

    OverlayApp* app { nullptr };
};

}

TEST_F(CursorOverlayWindow, HoveringDrawsTheRingAtThePointer)
{
    for (CIntPoint pointer : { CIntPoint(260, 190), CIntPoint(330, 230) }) {
        MoveTo(pointer);
        const CIntPoint inView(pointer.x - 60, pointer.y - 40);
        ASSERT_TRUE(PumpUntil([&] {
            return app->overlay.lastID == kPointerOutline && app->overlay.drawn
                && std::fabs(app->overlay.state.point.position.x - f32(inView.x)) < 0.01f
                && std::fabs(app->overlay.state.point.position.y - f32(inView.y)) < 0.01f;
        }, 5000)) << "the outline never reached " << pointer.x << "," << pointer.y;
        PumpFor(200);
        CBackdrop* root = Root();
        ASSERT_FLOAT_EQ(app->overlay.state.radius, 20.0f);

        // The window shows the root's image, outline and all.
        EXPECT_EQ(DifferingPixelsOnceDrawn(id, root->offscreen, [] { PumpFor(100); }), 0);

        // The same area drawn without the overlay: what differs is the ring.
        const CIntRect area(pointer.x - 40, pointer.y - 40, pointer.x + 40, pointer.y + 40);
        std::vector<CPixel> with;
        for (i32 y = area.top; y < area.bottom; ++y)
            for (i32 x = area.left; x < area.right; ++x)
                with.push_back(root->offscreen.PixelRow(y)[x]);
        SetCursorOverlay(nullptr);
        ASSERT_EQ(root->RenderRect(area), eSuccess);
        SetCursorOverlay(&app->overlay);
        double sx = 0, sy = 0, n = 0;
        size_t i = 0;
        for (i32 y = area.top; y < area.bottom; ++y)
            for (i32 x = area.left; x < area.right; ++x, ++i) {
                if (with[i] == root->offscreen.PixelRow(y)[x])
                    continue;
                f64 d = std::hypot(x + 0.5 - pointer.x, y + 0.5 - pointer.y);
                EXPECT_LE(std::fabs(d - 18.0), 2.75 + 0.8) << x << "," << y;
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
        ASSERT_GT(n, 150) << "a ring of radius 18 is drawn";
        EXPECT_NEAR(sx / n, pointer.x, 1.0);
        EXPECT_NEAR(sy / n, pointer.y, 1.0);
        // Put the outline back as it was for the next position.
        root->InvalidateRect(area, 1);
    }

    // The system pointer is GDK's blank one over the canvas.
    auto* window = static_cast<CMacWindow*>(CAppBase::GetMainWindow());
    GtkWidget* content = static_cast<vWindowGtk*>(window->GetHost())->GetContentWidget();
    GdkWindow* top = gtk_widget_get_window(gtk_widget_get_toplevel(content));
    ASSERT_NE(top, nullptr);
    GdkCursor* cursor = gdk_window_get_cursor(top);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(gdk_cursor_get_cursor_type(cursor), GDK_BLANK_CURSOR);
}
