/*
 * Drives the paper pane without a display and compares its results with what the document holds.
 * The fixture starts a controller with a painting, registers it as the tool backbone and takes the
 * pane from the root. One test compares the swatch's pixels with the active layer's paper image;
 * the other edits the pane's paper, applies it and asks the controller for the layer's values.
 */
#include <gtest/gtest.h>

#include "Document/Canvas/CCanvas.h"
#include "Document/Layers/CLayer.h"
#include "Document/Presets/CCanvasInfo.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/Paper/CVL2PaperControls.h"
#include "Tools/Base/ToolHooks.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "support/RealControllerRig.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"
#include "support/TestText.h"

// The paper controls with the real document controller: a paper naming no
// grain shows the layer's own 8-bit paper in the grain swatch, and an
// applied paper is the active layer's.

namespace {

class PaperControlsReal : public RealControllerRig<vPlatformHeadless> {
protected:
    void SetUp() override
    {
        // Set before the controller starts, so that anything it looks up under this variable while
        // starting lands in the temporary folder.
        data.Set(folder.Path("data"));
        ASSERT_NO_FATAL_FAILURE(StartWithPainting());
        SetToolBackbone(&backbone);
        pane = static_cast<CVL2PaperControls*>(Root().paperControls);
        ASSERT_NE(pane, nullptr);
    }
    void TearDown() override
    {
        // Cleared while the backbone still exists, so the global hook doesn't outlive the rig's
        // teardown.
        SetToolBackbone(nullptr);
        RealControllerRig<vPlatformHeadless>::TearDown();
    }
    CLayer* ActiveLayer() { return backbone.canvas->GetLayer(backbone.canvas->activeLayer); }

    // Declared before the variable that points into it: members are destroyed in reverse order, so
    // the folder goes last.
    TempFolder folder;
    ScopedEnvironmentVariable data { "XDG_DATA_HOME" };
    CVL2PaperControls* pane { nullptr };
};

}

TEST_F(PaperControlsReal, ANamelessGrainShowsTheLayersOwnPaperInGrey)
{
    ASSERT_EQ(pane->Show(1, 1, -1), eSuccess);
    CImage8* grey = ActiveLayer()->GetPaperImage();
    ASSERT_NE(grey, nullptr);
    // The loop below reads pixels directly, which needs them uncompressed.
    if (grey->IsCompressed()) {
        ASSERT_EQ(grey->Decompress(), eSuccess);
    }
    const vCString none;
    ASSERT_EQ(pane->SetPaperImageName(&none, 0), eSuccess);
    auto* swatch = static_cast<CImWidget*>(pane->root->FindByID(CVL2PaperControls::kGrainButtonID)->GetChild(0));
    CImage* shown = swatch->GetImage();
    ASSERT_NE(shown, nullptr);
    if (shown->IsCompressed()) {
        ASSERT_EQ(shown->Decompress(), eSuccess);
    }
    for (i32 y = 0; y < shown->height; ++y) {
        for (i32 x = 0; x < shown->width; ++x) {
            // The layer's paper repeats across the swatch: with a paper 4 wide, x = 5 reads column
            // 1. Rows step by rowBytes, which may exceed the width.
            const u32 level = grey->pixels[(y % grey->height) * grey->rowBytes + x % grey->width];
            // The mask drops the top byte; a level of 0x80 must show as 0x808080.
            ASSERT_EQ(shown->PixelRow(y)[x] & 0xFFFFFFu, level * 0x010101u) << x << "," << y;
        }
    }
}

TEST_F(PaperControlsReal, AnAppliedPaperIsTheActiveLayers)
{
    u32 modified = 0;
    // Passes the zero in with a last argument of 1; the call at the end passes 0 and reads the
    // flag back, so the 1 expected there comes from the steps between.
    backbone.HandleMessage(kModifiedFlagMessage, nullptr, i64(reinterpret_cast<intptr_t>(&modified)), 1);
    ASSERT_EQ(pane->Show(1, 1, -1), eSuccess);
    pane->paper->paperOpacity = 77;
    pane->paper->grainScale = 0.625f;
    ASSERT_EQ(pane->ApplyAndClose(), eSuccess);
    EXPECT_FALSE(pane->IsVisible());
    CCanvasInfo info;
    // Asks the controller, not the pane's own copy, so the values must have reached the document.
    ASSERT_EQ(backbone.HandleMessage(kLayerPaperInfoMessage, SenderFromCanvasInfo(&info), -1, 0), 0u);
    EXPECT_EQ(info.paperOpacity, 77);
    EXPECT_FLOAT_EQ(info.grainScale, 0.625f);
    backbone.HandleMessage(kModifiedFlagMessage, nullptr, i64(reinterpret_cast<intptr_t>(&modified)), 0);
    EXPECT_EQ(modified, 1u);
}
