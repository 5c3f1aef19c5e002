// The tracing controls in a real window under the X server, with the real
// controller holding a tiled tracing image: the pane comes up over the
// painting with its preview drawn, and the window shows exactly the root's
// picture; a press on the done bar takes it away again.
#include <gtest/gtest.h>

#include "Interface/Panes/Canvas/CVL2TraceControls.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "support/Oracles.h"
#include "support/PaneWindowRig.h"

namespace {

using TraceControlsWindow = PaneWindowRig;

i64 Address(const void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

}

TEST_F(TraceControlsWindow, ThePaneShowsItsPreviewAsDrawn)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    auto* pane = static_cast<CVL2TraceControls*>(Root().tracingControls);
    ASSERT_NE(pane, nullptr);
    CIntPoint thumbnail(80, 60);
    ASSERT_EQ(backbone.HandleMessage(0xFF001023, nullptr, Address(&thumbnail), 1), 0u);
    auto* image = new CImage(24, 18);
    for (i32 y = 0; y < 18; ++y) {
        for (i32 x = 0; x < 24; ++x)
            image->PixelRow(y)[x] = (x / 6 + y / 6) % 2 ? 0xFF2050C0u : 0xFFF0D040u;
    }
    ASSERT_EQ(backbone.HandleMessage(0xFF00002C, nullptr, Address(image), 1), 0u);
    u32 mode = 4;
    ASSERT_EQ(backbone.HandleMessage(0xFF000031, nullptr, Address(&mode), 1), 0u);
    // Away from the window: no brush outline follows the pointer.
    MoveTo(CIntPoint(Root().GetWidth() + 100, Root().GetHeight() + 100));
    ASSERT_EQ(pane->Show(1, 1, 0, nullptr), eSuccess);
    ASSERT_TRUE(PumpUntil([&] { return pane->root->IsVisible() && Root().modalPaneCount > 0; }, 30000));
    Pump(800);
    auto* preview = static_cast<CImWidget*>(pane->root->FindByID(CVL2TraceControls::kPreviewImageID));
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->IsVisible());
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    const std::string up = Shot("up");

    CWidget* bar = pane->root->FindByID(CVL2TraceControls::kDoneBarID);
    ASSERT_NE(bar, nullptr);
    ClickAt(Middle(bar));
    ASSERT_TRUE(PumpUntil([&] { return !pane->root->IsVisible(); }, 30000)) << "the done bar closes the pane";
    MoveTo(CIntPoint(Root().GetWidth() + 100, Root().GetHeight() + 100));
    Pump(500);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_GT(ShotsDiffer(up, Shot("down")), 500) << "the pane is gone from the window";
}
