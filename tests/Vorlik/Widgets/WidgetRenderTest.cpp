/*
 * Checks what gets drawn, copied and left alone when widget trees change, using a root whose
 * window pixels can be read back. Place builds the trees, each new widget in front of its earlier
 * siblings, and a test then invalidates, moves or masks something. Recorded clips and opacities
 * show which widgets were asked to draw, and the window is compared with expected pixels or a full
 * render. Effects are stood in for by FakeShadow, whose bounds and colour are easy to predict.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "support/widgets/TestRootWidget.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/CWidgetEffectBase.h"

namespace {

// A widget that fills what it is asked to draw and records every call.
class RecordingWidget : public CCoWidget {
public:
    std::vector<CIntRect> clips;
    std::vector<u32> opacities;
    // Drawing is passed on to the base class, so the window's pixels can be checked as well as the
    // calls.
    eResult Render(const CIntRect& clip, CImage* target, u32 incoming) override
    {
        clips.push_back(clip);
        opacities.push_back(incoming);
        return CCoWidget::Render(clip, target, incoming);
    }
};

// Fills in the axes before AddChild, which derives the rectangle from them, and leaves the widget
// to its parent. The colour is used just for CCoWidget and classes derived from it. The redraw
// argument is 0, so drawing is left to a later step.
template<typename Widget = RecordingWidget>
Widget* Place(CWidget* parent, i32 x, i32 y, i32 w, i32 h, CPixel colour = 0xFF808080)
{
    Widget* widget = new Widget;
    widget->visible = 1;
    if constexpr (std::is_base_of_v<CCoWidget, Widget>)
        widget->colour = colour;
    widget->axisX.position = f32(x);
    widget->axisY.position = f32(y);
    widget->axisX.size = f32(w);
    widget->axisY.size = f32(h);
    EXPECT_EQ(parent->AddChild(widget, 0), eSuccess);
    return widget;
}

// Draws a plain colour over its bounds: `grow` pixels beyond the owner's
// rectangle on its right and bottom, like a drop shadow.
class FakeShadow : public CWidgetEffectBase {
public:
    i32 grow;
    CPixel colour;
    std::vector<u32> opacities;
    FakeShadow(i32 grow_, CPixel colour_)
        : grow(grow_)
        , colour(colour_)
    {
    }
    u32 GetEffectType() const override { return MakeOSType('s', 'h', 'f', 'x'); }
    eResult Render(const CIntRect& r, CImage* target, u32 amount) override
    {
        // The amount is recorded but not applied: the fill uses the plain colour, so opacity is
        // checked through this list and not through pixels.
        opacities.push_back(amount);
        CImNav nav(target, &r);
        nav.Fill(colour);
        return eSuccess;
    }
    eResult UpdateBounds() override
    {
        // Bounds are relative to the owner: a 40 by 20 owner with grow 10 gives (10, 10, 50, 30).
        // A grow of 0 gives empty bounds, which add nothing to the effect area.
        bounds = grow ? CIntRect(grow, grow, owner->GetWidth() + grow, owner->GetHeight() + grow) : CIntRect();
        return eSuccess;
    }
    eResult Update(CImage*) override { return UpdateBounds(); }
};

// Puts rectangles in a fixed order, so tests do not depend on the order in which a region yields
// its pieces.
std::vector<CIntRect> Sorted(std::vector<CIntRect> rects)
{
    std::sort(rects.begin(), rects.end(), [](const CIntRect& a, const CIntRect& b) {
        return std::tie(a.top, a.left, a.bottom, a.right) < std::tie(b.top, b.left, b.bottom, b.right);
    });
    return rects;
}

// The window, after any sequence of partial updates, shows what a fresh
// render of the whole tree draws.
void ExpectWindowShowsTheTree(TestRootWidget& root, const std::string& when = "")
{
    // The fresh image is drawn apart from the window, so comparing does not repair what it checks.
    // The first differing pixel ends the helper.
    CImage fresh(root.GetWidth(), root.GetHeight());
    ASSERT_EQ(root.RenderWholeInto(fresh), eSuccess);
    for (i32 y = 0; y < root.GetHeight(); ++y) {
        for (i32 x = 0; x < root.GetWidth(); ++x)
            ASSERT_EQ(root.WindowPixel(x, y), fresh.PixelRow(y)[x]) << when << " at " << x << "," << y;
    }
}

}

// Drawing starts at the cover, since it fills the whole invalidated area, so neither the back
// widget nor a walk of the tree from the root is needed. Clips are in the widget's own
// coordinates, so the front one at (10, 10) gets (0, 0, 5, 5).
TEST(WidgetRender, NothingBehindAnOpaqueWidgetIsDrawn)
{
    TestRootWidget root(100, 80);
    RecordingWidget* back = Place(&root, 0, 0, 100, 80);
    RecordingWidget* cover = Place(&root, 0, 0, 100, 80, 0x00102030);
    cover->opaqueBlit = 1;
    RecordingWidget* front = Place(&root, 10, 10, 5, 5, 0xFFFFFFFF);
    root.treeWalks.clear();
    root.InvalidateRect(CIntRect(0, 0, 100, 80), 1);
    EXPECT_TRUE(back->clips.empty());
    EXPECT_TRUE(root.treeWalks.empty());
    EXPECT_EQ(cover->clips, std::vector<CIntRect>({ CIntRect(0, 0, 100, 80) }));
    EXPECT_EQ(cover->opacities, std::vector<u32>({ 255 }));
    EXPECT_EQ(front->clips, std::vector<CIntRect>({ CIntRect(0, 0, 5, 5) }));
    // An opaque widget covers with its colour, whatever its alpha.
    EXPECT_EQ(root.WindowPixel(50, 50), 0xFF102030u);
    EXPECT_EQ(root.WindowPixel(12, 12), 0xFFFFFFFFu);
}

// Cutting (30, 40, 70, 60) out of the root leaves full width strips above and below, and a piece
// on either side between them. The back widget starts at the origin, so its clips equal the root's
// pieces.
TEST(WidgetRender, AnOpaqueWidgetInTheMiddleLeavesFourPieces)
{
    TestRootWidget root(100, 100);
    RecordingWidget* back = Place(&root, 0, 0, 100, 100);
    RecordingWidget* middle = Place(&root, 30, 40, 40, 20);
    middle->opaqueBlit = 1;
    back->clips.clear();
    root.treeWalks.clear();
    root.InvalidateRect(CIntRect(0, 0, 100, 100), 1);
    std::vector<CIntRect> pieces { CIntRect(0, 0, 100, 40), CIntRect(0, 60, 100, 100), CIntRect(0, 40, 30, 60),
        CIntRect(70, 40, 100, 60) };
    EXPECT_EQ(Sorted(root.treeWalks), Sorted(pieces));
    EXPECT_EQ(Sorted(back->clips), Sorted(pieces));
}

TEST(WidgetRender, PropOpacityHandsTheContainersOpacityToItsChildren)
{
    for (u32 prop : { 1u, 0u }) {
        TestRootWidget root(50, 50);
        CWidget* container = Place<CWidget>(&root, 0, 0, 50, 50);
        container->opacity = 127;
        container->propOpacity = prop;
        RecordingWidget* child = Place(container, 0, 0, 10, 10);
        child->opacities.clear();
        root.InvalidateRect(CIntRect(0, 0, 50, 50), 1);
        ASSERT_EQ(child->opacities.size(), 1u);
        // (127 + 1) × 255 >> 8 with the flag; full opacity without it.
        EXPECT_EQ(child->opacities[0], prop ? 127u : 255u);
    }
}

// A hidden parent hides its children, and the opaque child inside it must not count as a cover
// either. Right and bottom edges are exclusive, so a clip ending at x = 20 misses a widget
// starting there.
TEST(WidgetRender, InvisibleWidgetsAndEdgeTouchingClipsDrawNothing)
{
    TestRootWidget root(50, 50);
    CWidget* hidden = Place<CWidget>(&root, 0, 0, 50, 50);
    hidden->visible = 0;
    RecordingWidget* inside = Place(hidden, 0, 0, 10, 10);
    inside->opaqueBlit = 1;
    RecordingWidget* beside = Place(&root, 20, 20, 10, 10);
    inside->clips.clear();
    beside->clips.clear();
    // Areas still waiting from the setup are dropped, as they could draw the widget beside the
    // clip.
    root.dirty.Clear();
    root.InvalidateRect(CIntRect(0, 0, 20, 50), 1);
    EXPECT_TRUE(inside->clips.empty());
    EXPECT_TRUE(beside->clips.empty());
}

TEST(WidgetRender, ADirectBlitMoveCopiesWhatNothingCovers)
{
    TestRootWidget root(200, 100);
    RecordingWidget* mover = Place(&root, 10, 10, 50, 50, 0xFF0000FF);
    mover->directBlit = 1;
    Place(&root, 40, 0, 40, 100, 0xFF00FF00);
    // The window must hold the current picture before pixels can be copied from it. Rendering is
    // then switched off, so that the queued copy and dirty areas can be inspected.
    root.RenderDirty();
    root.renderOnBlit = 0;
    ASSERT_EQ(mover->MoveBy(10, 0, 0), eSuccess);
    ASSERT_EQ(root.scrollCopies.size(), 1u);
    // The mover goes from 10..60 to 20..70 and the sibling covers 40..80. Of the old pixels,
    // 10..40 show the mover, but those landing past 40 would hit the sibling, so just 10..30 is
    // copied, to 20..40.
    EXPECT_EQ(root.scrollCopies[0].rect, CIntRect(10, 10, 30, 60));
    EXPECT_EQ(root.scrollCopies[0].offset, CIntPoint(10, 0));
    // The strip it left and the part under the sibling are repainted.
    EXPECT_EQ(Sorted(root.DirtyRects()), Sorted({ CIntRect(10, 10, 20, 60), CIntRect(40, 10, 70, 60) }));
    root.renderOnBlit = 1;
    root.Blit();
    EXPECT_EQ(root.WindowPixel(25, 30), 0xFF0000FFu);
    EXPECT_EQ(root.WindowPixel(15, 30), 0xFF000000u);
    ExpectWindowShowsTheTree(root);
}

// The three squares touch and move right by their own width. Copying the leftmost first would
// overwrite the middle one before it was read, so the copy furthest along the move has to go
// first.
TEST(WidgetRender, CopiesAreQueuedSoNoneOverwritesAWaitingSource)
{
    TestRootWidget root(200, 100);
    CWidget* pane = Place<CWidget>(&root, 20, 5, 100, 50);
    CWidget* mover = Place<CWidget>(pane, 0, 0, 10, 10);
    CRegion sources;
    for (i32 x : { 0, 10, 20 })
        sources.AddRect(CIntRect(x, 0, x + 10, 10));
    ASSERT_EQ(mover->QueueScrollCopies(sources, CIntPoint(10, 0)), eSuccess);
    ASSERT_EQ(root.scrollCopies.size(), 3u);
    // In root coordinates (the pane's origin added), rightmost first.
    EXPECT_EQ(root.scrollCopies[0].rect, CIntRect(40, 5, 50, 15));
    EXPECT_EQ(root.scrollCopies[1].rect, CIntRect(30, 5, 40, 15));
    EXPECT_EQ(root.scrollCopies[2].rect, CIntRect(20, 5, 30, 15));
}

// The area is the union of the widget and its effect's bounds: (20, 30, 60, 50) with (30, 40, 70,
// 60) gives (20, 30, 70, 60). The second SetEffect uses the same slot, so it replaces the empty
// effect.
TEST(WidgetEffects, AShadowGrowsTheEffectAreaOnItsSidesOnly)
{
    TestRootWidget root(100, 100);
    CCoWidget* w = Place<CCoWidget>(&root, 20, 30, 40, 20);
    EXPECT_EQ(w->effectArea, w->rect);
    ASSERT_EQ(w->SetEffect(new FakeShadow(0, 0), 1, 0), eSuccess);
    EXPECT_EQ(w->effectArea, w->rect);
    ASSERT_EQ(w->SetEffect(new FakeShadow(10, 0xFF000000), 1, 0), eSuccess);
    EXPECT_EQ(w->effectArea, CIntRect(20, 30, 70, 60));
    // Removing leaves the area until it is worked out again.
    w->RemoveEffect(1);
    EXPECT_EQ(w->effectArea, CIntRect(20, 30, 70, 60));
    w->RecalcEffectArea();
    EXPECT_EQ(w->effectArea, w->rect);
}

// The child has no effect of its own, so the search goes on to its parent; a type found nowhere
// gives null. SetEffect2 puts the effect on layer 2, and GetEffect2 finds it by the slot it was
// set in.
TEST(WidgetEffects, FindEffectLooksUpTheAncestors)
{
    TestRootWidget root(100, 100);
    CCoWidget* parent = Place<CCoWidget>(&root, 0, 0, 50, 50);
    CCoWidget* child = Place<CCoWidget>(parent, 0, 0, 10, 10);
    FakeShadow* shadow = new FakeShadow(2, 0xFF000000);
    ASSERT_EQ(parent->SetEffect2(shadow, 3, 0), eSuccess);
    EXPECT_EQ(child->FindEffect(MakeOSType('s', 'h', 'f', 'x')), shadow);
    EXPECT_EQ(child->FindEffect(MakeOSType('g', 'l', 'f', 'x')), nullptr);
    EXPECT_EQ(shadow->GetLayer(), 2u);
    EXPECT_EQ(parent->GetEffect2(3), shadow);
}

// The widget's colour is fully transparent, so the shadow shows through it as well as beyond it.
// With the owner at (10, 10) the shadow covers 15..55, which puts (52, 52) in its margin. Masking
// uncovers the white background at x = 20 and leaves x = 40 green.
TEST(WidgetEffects, OpacityAndMaskOfAnEffect)
{
    TestRootWidget root(100, 100, 0xFFFFFFFF);
    CWidget* holder = Place<CWidget>(&root, 0, 0, 100, 100);
    CCoWidget* w = Place<CCoWidget>(holder, 10, 10, 40, 40, 0x00000000);
    FakeShadow* shadow = new FakeShadow(5, 0xFF00FF00);
    shadow->opacity = 128;
    ASSERT_EQ(w->SetEffect(shadow, 0, 0), eSuccess);
    root.RenderDirty();
    ASSERT_FALSE(shadow->opacities.empty());
    EXPECT_EQ(shadow->opacities.back(), 128u);
    EXPECT_EQ(root.WindowPixel(52, 52), 0xFF00FF00u);

    // The left half of the owner masked: drawn only on the right.
    ASSERT_EQ(shadow->MaskRect(CIntRect(0, 0, 20, 45), 1), eSuccess);
    EXPECT_EQ(root.WindowPixel(20, 20), 0xFFFFFFFFu);
    EXPECT_EQ(root.WindowPixel(40, 20), 0xFF00FF00u);
    ASSERT_EQ(shadow->UnmaskRect(CIntRect(0, 0, 20, 45), 1), eSuccess);
    EXPECT_EQ(root.WindowPixel(20, 20), 0xFF00FF00u);
    ExpectWindowShowsTheTree(root);
}

// An opaque widget covers its rectangle only: its shadow's margin shows the
// shadow over what lies behind, not the widget's colour.
TEST(WidgetEffects, AnOpaqueWidgetDoesNotPaintOverItsEffectsMargin)
{
    // The panel covers 20..60 and its shadow 30..70. So (30, 30) lies in both and shows the panel,
    // while (65, 65) lies in the shadow alone.
    TestRootWidget root(100, 100, 0xFFFFFFFF);
    RecordingWidget* back = Place(&root, 0, 0, 100, 100, 0xFF0000FF);
    CCoWidget* panel = Place<CCoWidget>(&root, 20, 20, 40, 40, 0xFFFF0000);
    panel->opaqueBlit = 1;
    ASSERT_EQ(panel->SetEffect(new FakeShadow(10, 0xFF00FF00), 0, 0), eSuccess);
    back->clips.clear();
    root.InvalidateRect(CIntRect(0, 0, 100, 100), 1);
    EXPECT_EQ(root.WindowPixel(30, 30), 0xFFFF0000u);
    EXPECT_EQ(root.WindowPixel(65, 65), 0xFF00FF00u);
    EXPECT_EQ(root.WindowPixel(5, 5), 0xFF0000FFu);
    // The back widget is still never drawn under the panel's rectangle.
    for (const CIntRect& clip : back->clips)
        EXPECT_TRUE((clip & CIntRect(20, 20, 60, 60)).IsEmpty());
}

namespace {

// Has empty bounds, so the areas it is told about are the widget's plain rectangle.
class WatchingEffect : public FakeShadow {
public:
    std::vector<std::pair<CWidget*, CIntRect>> changes;
    WatchingEffect()
        : FakeShadow(0, 0)
    {
    }
    eResult OnWidgetChanged(CWidget* changed, const CIntRect& area) override
    {
        changes.push_back({ changed, area });
        return eSuccess;
    }
};

}

// The old rectangle is reported first and then the new one, both in the parent's coordinates, so
// an effect can refresh the place left as well as the place reached.
TEST(WidgetEffects, AMoveTellsTheEffectsOfTheWidgetAboutBothRectangles)
{
    TestRootWidget root(100, 100);
    CCoWidget* w = Place<CCoWidget>(&root, 10, 10, 20, 20);
    WatchingEffect* effect = new WatchingEffect;
    ASSERT_EQ(w->SetEffect1(effect, 0, 0), eSuccess);
    effect->changes.clear();
    ASSERT_EQ(w->MoveBy(5, 0, 0), eSuccess);
    ASSERT_EQ(effect->changes.size(), 2u);
    EXPECT_EQ(effect->changes[0].first, w);
    EXPECT_EQ(effect->changes[0].second, CIntRect(10, 10, 30, 30));
    EXPECT_EQ(effect->changes[1].second, CIntRect(15, 10, 35, 30));
    // Hiding tells them too; a hidden widget's effects hear nothing more.
    effect->changes.clear();
    w->SetVisible(0, 0);
    EXPECT_EQ(effect->changes.size(), 1u);
    ASSERT_EQ(w->MoveBy(5, 0, 0), eSuccess);
    EXPECT_EQ(effect->changes.size(), 1u);
}

// Areas come out relative to the target, which sits at the pane's origin. The group's child at (5,
// 5) becomes (55, 5) by adding the group's origin, and the root sibling at (0, 0) becomes (-20,
// -20) by subtracting the pane's.
TEST(WidgetRender, CoveringAreasAreCollectedLevelByLevel)
{
    TestRootWidget root(200, 200);
    CWidget* pane = Place<CWidget>(&root, 20, 20, 150, 150);
    CCoWidget* target = Place<CCoWidget>(pane, 0, 0, 100, 100);
    // In front of the target inside the pane: a plain container, whose
    // visible children count and whose hidden ones do not.
    CWidget* group = Place<CWidget>(pane, 50, 0, 60, 60);
    Place<CCoWidget>(group, 5, 5, 5, 5);
    CCoWidget* hiddenInner = Place<CCoWidget>(group, 30, 30, 5, 5);
    hiddenInner->visible = 0;
    // In front of the pane at the root.
    Place<CCoWidget>(&root, 0, 0, 30, 30);
    // Behind the pane: never counted.
    CCoWidget* behind = Place<CCoWidget>(&root, 0, 0, 200, 200);
    // Place puts a widget in front, so this one has to be sent back explicitly.
    behind->SendToBack(0);
    CRegion out;
    ASSERT_EQ(target->CollectCoveringAreas(out, CIntPoint(0, 0)), eSuccess);
    std::vector<CIntRect> rects(out.rects.begin(), out.rects.end());
    CRegion expected;
    expected.AddRect(CIntRect(55, 5, 60, 10));
    expected.AddRect(CIntRect(-20, -20, 10, 10));
    EXPECT_EQ(Sorted(rects), Sorted(std::vector<CIntRect>(expected.rects.begin(), expected.rects.end())));
}

// Whatever a Direct Blit move copies and repaints, the window ends as a full
// render would leave it: moves in every direction, with a shadow whose margin
// is repainted, under a sibling and over a patterned background.
TEST(WidgetRender, DirectBlitMovesLeaveTheWindowAsAFullRender)
{
    TestRootWidget root(160, 120, 0xFF101010);
    // Staggered columns in different colours make a misplaced copy visible. The largest product,
    // for i = 7, stays within 24 bits, so the alpha remains 0xFF.
    for (i32 i = 0; i < 8; ++i)
        Place(&root, i * 20, (i % 3) * 30, 20, 50, 0xFF000000u | u32(i * 0x1F2F3F));
    RecordingWidget* mover = Place(&root, 40, 30, 40, 30, 0xFFE0C0A0);
    mover->directBlit = 1;
    ASSERT_EQ(mover->SetEffect(new FakeShadow(6, 0xFF00FF00), 0, 0), eSuccess);
    Place(&root, 70, 0, 15, 120, 0xC0FFFFFF);
    root.RenderDirty();
    // Moves add up from x = 40: 50, 50, 37, 40, 10, 210 and 20. At 210 the mover is wholly outside
    // the 160 wide window, so its return has no old pixels to copy and must be painted.
    const CIntPoint moves[] = { { 10, 0 }, { 0, 7 }, { -13, -5 }, { 3, 12 }, { -30, 0 }, { 200, 0 }, { -190, -3 } };
    size_t copies = 0;
    for (const CIntPoint& move : moves) {
        ASSERT_EQ(mover->MoveBy(move, 1), eSuccess);
        // Checking after each move keeps a later repaint from hiding an earlier error.
        ExpectWindowShowsTheTree(root, "after moving by " + std::to_string(move.x) + "," + std::to_string(move.y));
        copies = root.appliedCopies.size();
    }
    // The moves were copied, not only repainted.
    EXPECT_GE(copies, 4u);
    ExpectWindowShowsTheTree(root);
}
