// A layer's thumbnail brought into an image widget of a real window: the
// window under the X server shows exactly the thumbnail's pixels.
#include <gtest/gtest.h>

#include <string>

#include "../../Vorlik/Widgets/WindowShots.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Vorlik/Widgets/CWindowBase.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "support/AppWindowTest.h"

namespace {

const char* const kThumbnailWindowTitle = "Layer Thumbnail Window";

// An image widget off the root's origin, sized to the thumbnail of a
// 480 × 360 layer painted with bands of half-covered colour.
class ThumbnailApp final : public CApp {
public:
    eResult InitInstance(const vCString&) override
    {
        auto* root = new CBackdrop;
        root->name.Set(kThumbnailWindowTitle);
        thumb = new CImWidget;
        root->AddChild(thumb, 0);
        thumb->SetPosition(30, 20, 0);
        thumb->SetSize(120, 90, 0);
        thumb->SetVisible(1, 0);
        // The layer has 480 by 360 cells but its image is 120 by 90, a quarter on each side, which
        // is the size given to the widget, so one thumbnail pixel falls on one widget pixel.
        eResult result = layer.ResizeCells(480, 360);
        if (result == eSuccess)
            result = layer.ResizeImage(120, 90);
        if (result != eSuccess)
            return result;
        CPaintCellNav nav(layer.GetCellMap());
        for (i32 y = 0; y < 360; ++y) {
            nav.MoveTo(0, y);
            for (i32 x = 0; x < 480; ++x) {
                // Bands are 40 cells wide: x = 39 gives band 0 and alpha 0x80, x = 40 gives band 1
                // and alpha 0xFF.
                u32 alpha = (x / 40) % 2 ? 0xFF : 0x80;
                // Halving keeps each channel within a byte (479 / 2 = 239, 359 / 2 = 179), so no
                // colour spills into the one above it.
                CPaintCell cell { (alpha << 24) | (u32(x / 2) << 16) | (u32(y / 2) << 8) | 0x40u, 0, 0, 0, 0 };
                nav.SetCell(&cell);
            }
        }
        result = CreateMainWindow(root, 0xFFFFFFFF, 6, CFloatPoint(320.0f, 240.0f), CFloatPoint(-1.0f, -1.0f), nullptr, 1);
        Enable();
        return result;
    }

    CImWidget* thumb { nullptr };
    CLayer layer;
};

class LayerThumbnailWindow : public AppWindowTest {
protected:
    void SetUp() override
    {
        // This counter is static and outlives a test, so it is cleared before the application
        // builds its layer.
        CLayer::layersChanged = 0;
        Open(app = new ThumbnailApp, kThumbnailWindowTitle);
    }

    ThumbnailApp* app { nullptr };
};

}

TEST_F(LayerThumbnailWindow, TheWindowShowsTheThumbnail)
{
    CLayerImageTarget target { app->thumb, 0, 0, {} };
    ASSERT_EQ(app->layer.UpdateImage(target), eSuccess);
    EXPECT_EQ(target.drawnRect, CIntRect(0, 0, 120, 90));
    PumpFor(300);
    CBackdrop* root = Root();
    const CImage& shown = *app->layer.GetDisplayImage();
    i32 differing = 0;
    for (i32 y = 0; y < 90; ++y)
        for (i32 x = 0; x < 120; ++x)
            differing += root->offscreen.PixelRow(y + 20)[x + 30] != shown.PixelRow(y)[x];
    EXPECT_EQ(differing, 0) << "the root drew the thumbnail as it is";
    // The loop tied the offscreen to the thumbnail; this ties the window to the offscreen, and
    // together they prove the claim.
    EXPECT_EQ(DifferingPixelsOnceDrawn(id, root->offscreen, [] { PumpFor(100); }), 0);
}
