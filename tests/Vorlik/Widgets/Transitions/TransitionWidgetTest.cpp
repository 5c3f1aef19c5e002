/*
 * Checks what the transition widget does around its effects: capturing a widget into a slot,
 * sizing its image, deciding whether the effect runs, joining dirty areas and drawing the result.
 * Stub effects stand in where only the call or its result matters, and a fade at progress 0 serves
 * where real pixels are needed, because it copies the from picture unchanged. Slot 0 is the from
 * picture and slot 1 the to picture.
 */
#include <gtest/gtest.h>

#include "Transitions/TransitionFixture.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"
#include "Vorlik/Widgets/Transitions/TransitionEffects.h"

namespace {

// Shared by the whole file, so a test sets it to zero before counting.
int g_effectCalls = 0;

eResult CountingEffect(u32, CTransitionWidget*, f32)
{
    ++g_effectCalls;
    return eSuccess;
}

// Lets a test see that an effect's error comes back through SetProgress.
eResult FailingEffect(u32, CTransitionWidget*, f32)
{
    return eOutOfMemory;
}

}

TEST(TransitionWidget, CapturesASubtreeWithItsTrueTransparency)
{
    TestRootWidget root(80, 60, 0xFF000000);
    CCoWidget* pane = AddPane(&root, 20, 10, 30, 25);
    CTransitionWidget* transition = AddTransition(&root, 10, 5, 60, 40);
    WidgetBlendAlphaFunc hookBefore = WidgetBlendAlphaHook;
    ASSERT_EQ(transition->SetSnapshot(pane, 0), eSuccess);
    EXPECT_EQ(WidgetBlendAlphaHook, hookBefore);
    EXPECT_EQ(pane->GetParent(), &root);
    ASSERT_NE(transition->fromSnapshot, nullptr);
    // The offset is the source's place relative to the transition widget: 20 - 10 = 10 and 10 - 5
    // = 5.
    EXPECT_EQ(transition->fromOffset, CIntPoint(10, 5));
    CImage* shot = transition->fromSnapshot;
    ASSERT_EQ(shot->width, 30);
    ASSERT_EQ(shot->height, 25);
    EXPECT_EQ(shot->offsetX, 0);
    // Backdrop alone: its own translucent colour, not mixed with any black.
    EXPECT_EQ(shot->PixelRow(20)[2], 0x80204060u);
    // The opaque square is opaque; the translucent one over the backdrop
    // is more opaque than either.
    EXPECT_EQ(shot->PixelRow(5)[5], 0xFFFF8000u);
    // Here the square of alpha 0xC0 lies over the backdrop of 0x80 and clear of the opaque square,
    // so the alpha should come to about 192 + 128 × 63 / 255, or 224.
    EXPECT_GT(PixelAlpha(shot->PixelRow(13)[18]), 0xC0u);
    EXPECT_EQ(transition->progress, -1.0f);
}

TEST(TransitionWidget, HiddenSourceIsCapturedAndStaysHidden)
{
    TestRootWidget root(80, 60);
    CCoWidget* pane = AddPane(&root, 0, 0, 30, 25);
    pane->visible = 0;
    CTransitionWidget* transition = AddTransition(&root, 0, 0, 80, 60);
    ASSERT_EQ(transition->SetSnapshot(pane, 1), eSuccess);
    EXPECT_EQ(pane->IsVisible(), 0u);
    EXPECT_EQ(pane->GetParent(), &root);
    EXPECT_EQ(transition->toSnapshot->PixelRow(5)[5], 0xFFFF8000u);
    // Releasing an empty slot, and a full one.
    EXPECT_EQ(transition->SetSnapshot(nullptr, 0), eSuccess);
    // A null source empties the slot and counts as success, whether or not the slot held a
    // picture.
    EXPECT_EQ(transition->SetSnapshot(nullptr, 1), eSuccess);
    EXPECT_EQ(transition->toSnapshot, nullptr);
}

TEST(TransitionWidget, ProgressSizesTheImageAndCallsTheEffectOnlyWithASnapshot)
{
    TestRootWidget root(50, 40);
    // Neither a size nor a layout is given, so the first progress must cope with an empty area and
    // still leave an image, of width 0.
    CTransitionWidget* unsized = new CTransitionWidget;
    ASSERT_EQ(root.AddChild(unsized, 0), eSuccess);
    EXPECT_EQ(unsized->SetProgress(0.5f, 1), eSuccess);
    ASSERT_NE(unsized->GetImage(), nullptr);
    EXPECT_EQ(unsized->GetImage()->width, 0);

    CTransitionWidget* transition = AddTransition(&root, 0, 0, 30, 20);
    transition->effect = CountingEffect;
    g_effectCalls = 0;
    // With no snapshot the effect is skipped, yet the image gets its size and the progress is
    // stored.
    EXPECT_EQ(transition->SetProgress(0.3f, 0), eSuccess);
    EXPECT_EQ(g_effectCalls, 0);
    EXPECT_EQ(transition->GetImage()->width, 30);
    EXPECT_EQ(transition->progress, 0.3f);
    CImage picture(5, 5);
    transition->fromSnapshot = CopyOf(picture);
    EXPECT_EQ(transition->SetProgress(0.4f, 0), eSuccess);
    EXPECT_EQ(g_effectCalls, 1);
    transition->effect = FailingEffect;
    // When the effect fails, the earlier progress of 0.4 stays, so the stored value matches the
    // last frame that succeeded.
    EXPECT_EQ(transition->SetProgress(0.9f, 1), eOutOfMemory);
    EXPECT_EQ(transition->progress, 0.4f);
}

TEST(TransitionWidget, DirtyAreasJoinThePreviousOne)
{
    TestRootWidget root(100, 100);
    root.renderOnBlit = 0;
    CTransitionWidget* transition = AddTransition(&root, 10, 10, 80, 80);
    transition->visible = 1;
    // Drops what building the tree made dirty, so the bounds hold only what AddDirtyRect adds.
    root.dirty.Clear();
    transition->AddDirtyRect(CIntRect(5, 5, 10, 10));
    EXPECT_EQ(root.dirty.bounds, CIntRect(15, 15, 20, 20));
    root.dirty.Clear();
    // Moved by the widget's position this is (40, 50, 45, 55). The widget also adds its previous
    // area, (15, 15, 20, 20), though the root's record was cleared, so the old frame's place is
    // repainted with the new one.
    transition->AddDirtyRect(CIntRect(30, 40, 35, 45));
    EXPECT_EQ(root.dirty.bounds, CIntRect(15, 15, 45, 55));
}

TEST(TransitionWidget, ResizingClearsTheImage)
{
    TestRootWidget root(60, 60);
    CTransitionWidget* transition = AddTransition(&root, 0, 0, 20, 20);
    CImage picture(20, 20);
    FillPattern(picture, 3);
    transition->fromSnapshot = CopyOf(picture);
    transition->effect = TransitionFade;
    ASSERT_EQ(transition->SetProgress(0.0f, 0), eSuccess);
    EXPECT_EQ(transition->GetImage()->PixelRow(3)[3], picture.PixelRow(3)[3]);
    transition->axisX.size = 25.0f;
    // The layout alone replaces the image. No frame is drawn afterwards, so the pixel copied at
    // (3, 3) is gone until the next SetProgress.
    ASSERT_EQ(transition->UpdateLayout(0), eSuccess);
    EXPECT_EQ(transition->GetImage()->width, 25);
    EXPECT_EQ(transition->GetImage()->PixelRow(3)[3], 0u);
}

// An image widget that shows only what its effect drew: before the first
// progress it draws nothing (not its colour), and afterwards its image at
// the opacity it is given.
TEST(TransitionWidget, ShowsOnlyTheImageItsEffectDrew)
{
    TestRootWidget root(40, 30);
    CTransitionWidget* widget = AddTransition(&root, 0, 0, 20, 10);
    widget->colour = 0xFFFF0000;
    CImage target(20, 10);
    for (i32 y = 0; y < 10; ++y)
        std::fill(target.PixelRow(y), target.PixelRow(y) + 20, 0xFF00FF00u);
    // The red set above must not appear: without a drawn image the green target stays as it was.
    ASSERT_EQ(widget->Render(CIntRect(0, 0, 20, 10), &target, 255), eSuccess);
    EXPECT_EQ(target.PixelRow(5)[5], 0xFF00FF00u);
    CImage picture(20, 10);
    FillPattern(picture, 3);
    widget->fromSnapshot = CopyOf(picture);
    widget->effect = TransitionFade;
    ASSERT_EQ(widget->SetProgress(0.0f, 0), eSuccess);
    // Seen through its base class the widget must hand out the same image.
    CImWidget& asImageWidget = *widget;
    ASSERT_EQ(asImageWidget.GetImage(), widget->GetImage());
    ASSERT_EQ(widget->Render(CIntRect(0, 0, 20, 10), &target, 255), eSuccess);
    EXPECT_EQ(Pixels(target), Pixels(picture));
}
