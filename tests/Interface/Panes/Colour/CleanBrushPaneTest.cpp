#include <gtest/gtest.h>

#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/Colour/CCleanBrush.h"
#include "Tools/Base/CToolBase.h"
#include "Vorlik/App/CSoundPlayer.h"
#include "Vorlik/App/CSoundVoice.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "support/PaneRig.h"

// The clean brush at the window's lower edge: the first pane the root
// makes. It rises into view while the tool holds dirty paint that it does
// not clean by itself, sinks out of sight otherwise or while the docked
// panes are tucked away, moves only while the pointer is over the window,
// and a click on it cleans the tool, plays the clean sound and tints the
// brush with the paint colour.

namespace {

constexpr vMessageID kReloadOnColour = 0xFF000012;
constexpr vMessageID kCleanTool = 0xFF000013;
constexpr vMessageID kGetColour = 0xFF000014;
constexpr vMessageID kCleanable = 0xFF001043;
constexpr vMessageID kSelectTool = 0xFF000036;
constexpr vMessageID kPropertyValue = 0xFF001041;

class CleanBrushPane : public PaneRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneRig::SetUp());
        ASSERT_NE(Backdrop().cleanBrush, nullptr);
        controller.answer = [this](const RecordingController::Call& call) -> i64 {
            if (call.isSet)
                return -1;
            if (call.id == kReloadOnColour) {
                *reinterpret_cast<u32*>(call.param) = reloads;
                return 0;
            }
            if (call.id == kCleanable) {
                *reinterpret_cast<u32*>(call.param) = cleanable;
                return 0;
            }
            if (call.id == kGetColour) {
                *reinterpret_cast<CPixel*>(call.param) = paint;
                return 0;
            }
            return -1;
        };
        MoveTo(CIntPoint(500, 300));
        Tick();
    }
    CCleanBrush& Pane() { return *Backdrop().cleanBrush; }
    // The root's height above the window's lower edge.
    i32 Y() { return Backdrop().GetHeight() - Pane().root->rect.bottom; }
    void SelectTool(u32 canClean, u32 reloadsOnColour)
    {
        cleanable = canClean;
        reloads = reloadsOnColour;
        Send(kSelectTool, 4900);
    }
    void Run(int ms)
    {
        for (int t = 0; t < ms; t += 10)
            Tick(10);
    }

    u32 cleanable { 0 };
    u32 reloads { 0 };
    CPixel paint { 0xFF3060C0u };
};

}

// Made first, listening first, docked, at the lower edge with its brush
// tinted in its first colour.
TEST_F(CleanBrushPane, IsTheFirstPane)
{
    ASSERT_GT(Backdrop().panes.count, 0);
    EXPECT_EQ(Backdrop().panes[0], &Pane());
    EXPECT_EQ(Backdrop().dockedPanes[0], &Pane());
    EXPECT_EQ(Backdrop().listeners[kListenerCleanBrush], &Pane());
    EXPECT_EQ(Pane().lastTint, CCleanBrush::kFirstTint);
    EXPECT_EQ(Pane().modal, 0u);
}

// A cleanable tool that keeps its dirty paint: up 1 pixel a millisecond
// to 5 above the edge (eased, so some 105 ms from -100); otherwise, or
// with the property turned to 1.0, or tucked away, down to -100.
TEST_F(CleanBrushPane, RisesWhileOfUseAndSinksOtherwise)
{
    SelectTool(0, 0);
    Run(200);
    EXPECT_EQ(Y(), -100) << "not cleanable";
    SelectTool(1, 0);
    Run(50);
    EXPECT_GT(Y(), -100);
    EXPECT_LT(Y(), 5) << "not there after 50 ms";
    Run(100);
    EXPECT_EQ(Y(), 5);

    CToolPropertyValue reloadsNow { CCleanBrush::kReloadOnColourProperty, 1.0f };
    Send(kPropertyValue, i64(reinterpret_cast<intptr_t>(&reloadsNow)));
    Run(200);
    EXPECT_EQ(Y(), -100) << "the tool cleans itself";
    CToolPropertyValue keepsDirt { CCleanBrush::kReloadOnColourProperty, 0.5f };
    Send(kPropertyValue, i64(reinterpret_cast<intptr_t>(&keepsDirt)));
    Run(200);
    EXPECT_EQ(Y(), 5) << "only exactly 1.0 reloads";

    u32 flag = 1;
    Send(kReloadOnColour, i64(reinterpret_cast<intptr_t>(&flag)));
    Run(200);
    EXPECT_EQ(Y(), -100) << "the tool's reload flag set";
    flag = 0;
    Send(kReloadOnColour, i64(reinterpret_cast<intptr_t>(&flag)));
    Run(200);
    EXPECT_EQ(Y(), 5);

    EXPECT_EQ(Pane().SetOpen(1, 1), eSuccess);
    EXPECT_EQ(Pane().tucked, 1u);
    Run(200);
    EXPECT_EQ(Y(), -100) << "tucked away";
    EXPECT_EQ(Pane().SetOpen(0, 1), eSuccess);
    Run(200);
    EXPECT_EQ(Y(), 5);
}

// With the pointer outside the window nothing moves.
TEST_F(CleanBrushPane, StaysPutWhileThePointerIsAway)
{
    SelectTool(1, 0);
    Run(200);
    ASSERT_EQ(Y(), 5);
    MoveTo(CIntPoint(-40, -40));
    SelectTool(0, 0);
    Run(200);
    EXPECT_EQ(Y(), 5);
    MoveTo(CIntPoint(500, 300));
    Run(200);
    EXPECT_EQ(Y(), -100);
}

// A click cleans the tool (0xFF000013), plays sound 4 and tints the brush:
// the tint moves 0x50 of 256 from the last tint towards the paint colour.
// Released off the brush, nothing happens.
TEST_F(CleanBrushPane, AClickCleansSoundsAndTints)
{
    SelectTool(1, 0);
    Run(200);
    ASSERT_EQ(Y(), 5);
    const CIntPoint at = PaneRig::Middle(Pane().root);
    Click(at, {}, CIntPoint(500, 300));
    EXPECT_EQ(controller.Count(kCleanTool), 0) << "released elsewhere";

    Pane().lastTint = 0xFF000000u;
    paint = 0xFFFF0000u;
    size_t voices = app->soundPlayer.voices.count;
    Click(at);
    ASSERT_EQ(controller.Count(kCleanTool), 1);
    EXPECT_EQ(controller.CallsOf(kCleanTool)[0].param, 0);
    ASSERT_EQ(app->soundPlayer.voices.count, voices + 1);
    EXPECT_EQ(app->soundPlayer.voices[i32(voices)]->sound, Backdrop().sounds.sounds[kSoundCleanBrush]);
    EXPECT_EQ(Pane().lastTint, 0xFF500000u) << "red over black";
}

// The first tint takes the colour as it is; the brush's bristles are the
// base picture multiplied by it (channel × (colour + 1) / 256) where the
// tint picture covers them, the rest the base picture.
TEST_F(CleanBrushPane, TheBrushIsTheBaseTintedByTheColour)
{
    Pane().lastTint = 0;
    CPixel colour = 0xFF40C080u;
    ASSERT_EQ(Pane().Tint(colour, 0), eSuccess);
    EXPECT_EQ(colour, 0xFF40C080u) << "the first tint unblended";
    EXPECT_EQ(Pane().lastTint, 0xFF40C080u);
    CImage* shown = Pane().brushWidget->GetImage();
    ASSERT_NE(shown, nullptr);
    CImNav picture(shown);
    CImNav base(Pane().baseImage);
    CImNav tint(Pane().tintImage);
    ASSERT_TRUE(picture.locked && base.locked && tint.locked);
    int tinted = 0;
    for (i32 y = 0; y < shown->height; ++y) {
        for (i32 x = 0; x < shown->width; ++x) {
            CPixel b = base.Row32(y)[x];
            CPixel t = tint.Row32(y)[x];
            CPixel p = picture.Row32(y)[x];
            EXPECT_EQ(t & 0x00FFFFFFu, 0x0040C080u) << "the tint picture takes the colour";
            if (PixelAlpha(t) == 255) {
                ++tinted;
                EXPECT_EQ(PixelRed(p), (PixelRed(b) * 0x41) >> 8);
                EXPECT_EQ(PixelGreen(p), (PixelGreen(b) * 0xC1) >> 8);
                EXPECT_EQ(PixelBlue(p), (PixelBlue(b) * 0x81) >> 8);
            } else if (PixelAlpha(t) == 0) {
                EXPECT_EQ(p, b);
            }
            EXPECT_EQ(PixelAlpha(p), PixelAlpha(b));
        }
    }
    EXPECT_GT(tinted, 200) << "the bristles";
}
