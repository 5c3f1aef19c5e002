/*
 * Checks how a widget tree is kept: child order, searches, deletion and detaching, user data, the
 * focus chain and the areas marked for redrawing. The tests hang small named widgets under a root
 * that records its blits, dirty rectangles and focus messages, change the tree and then read those
 * records. Adding widgets may itself mark areas, so a test about marking clears the dirty region
 * after the tree is built. A child belongs to its parent once added; one taken out with
 * RemoveChild belongs to the test again.
 */
#include <gtest/gtest.h>

#include "support/widgets/TestRootWidget.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/CWidget.h"

namespace {

// Makes a visible 10 by 10 widget. The opaqueThreshold keeps its initial value, so a test that
// expects the widget's own area to be marked sets it to 1.
CWidget* Named(const char* text, u32 id = 0)
{
    CWidget* widget = new CWidget;
    widget->name.Set(text);
    widget->resourceID = id;
    widget->visible = 1;
    widget->axisX.size = 10;
    widget->axisY.size = 10;
    return widget;
}

vCString WidgetName(const char* text)
{
    vCString s;
    s.Set(text);
    return s;
}

}

TEST(WidgetTree, ChildrenGoInAtTheFront)
{
    TestRootWidget root(100, 100);
    CWidget* a = Named("A");
    CWidget* b = Named("B");
    ASSERT_EQ(root.AddChild(a, 0), eSuccess);
    ASSERT_EQ(root.AddChild(b, 0), eSuccess);
    EXPECT_EQ(root.GetChildIndex(b), 0);
    EXPECT_EQ(root.GetChildIndex(a), 1);
    CWidget stranger;
    // A widget that is not a child gives -1, which cannot be confused with index 0, the front.
    EXPECT_EQ(root.GetChildIndex(&stranger), -1);
    EXPECT_EQ(a->GetParent(), &root);
    EXPECT_EQ(a->GetRoot(), &root);
    // The count includes the root itself: 1 + 2 children.
    EXPECT_EQ(root.CountWidgets(), 3);
}

TEST(WidgetTree, SearchesFindTheWidgetItselfFirst)
{
    TestRootWidget root(100, 100);
    CWidget* outer = Named("Same", 5);
    CWidget* inner = Named("Same", 5);
    ASSERT_EQ(root.AddChild(outer, 0), eSuccess);
    ASSERT_EQ(outer->AddChild(inner, 0), eSuccess);
    // Both widgets carry the same name and ID, so the result shows the order: a widget is compared
    // before its children. The upward search further down starts at the parent instead, so the
    // inner widget finds the outer one and not itself.
    EXPECT_EQ(root.FindByName(WidgetName("Same")), outer);
    EXPECT_EQ(inner->FindByName(WidgetName("Same")), inner);
    EXPECT_EQ(root.FindByID(5), outer);
    // Names are compared with regard to case.
    EXPECT_EQ(root.FindByName(WidgetName("same")), nullptr);
    // A name that was never set matches nothing, not even an empty text.
    EXPECT_EQ(root.FindByName(vCString()), nullptr);
    EXPECT_EQ(inner->FindAncestorByName(WidgetName("Same")), outer);
    EXPECT_EQ(inner->HasAncestor(inner), 0u);
    EXPECT_EQ(inner->HasAncestor(&root), 1u);
}

TEST(WidgetTree, DeletingAVisibleChildMarksItsAreaAndAHiddenOneOnlyRedraws)
{
    TestRootWidget root(100, 100);
    root.renderOnBlit = 0;
    CWidget* shown = Named("Shown");
    shown->opaqueThreshold = 1;
    shown->axisX.position = 20;
    CWidget* hidden = Named("Hidden");
    hidden->visible = 0;
    ASSERT_EQ(root.AddChild(shown, 0), eSuccess);
    ASSERT_EQ(root.AddChild(hidden, 0), eSuccess);
    root.dirty.Clear();

    int blits = root.blitCount;
    // The hidden child showed nothing, so no rectangle is marked, but the 1 as second argument
    // still asks for a blit.
    ASSERT_EQ(root.DeleteChild(hidden, 1), eSuccess);
    EXPECT_EQ(root.blitCount, blits + 1);
    EXPECT_TRUE(root.dirty.IsEmpty());

    // No widget has this ID; the call still succeeds and still blits.
    ASSERT_EQ(root.DeleteChildByID(12345, 1), eSuccess);
    EXPECT_EQ(root.blitCount, blits + 2);

    ASSERT_EQ(root.DeleteChildByName(WidgetName("Shown"), 0), eSuccess);
    EXPECT_EQ(root.GetChildCount(), 0);
    // The area comes from the child's position 20 and size 10, so x runs from 20 to 30 and y from
    // 0 to 10.
    EXPECT_EQ(root.DirtyRects(), std::vector<CIntRect>({ CIntRect(20, 0, 30, 10) }));
}

TEST(WidgetTree, DeleteChildrenNowInvalidatesNothing)
{
    TestRootWidget root(100, 100);
    root.renderOnBlit = 0;
    for (const char* n : { "a", "b", "c" }) {
        CWidget* w = Named(n);
        // Visible and opaque, each child would mark its area if deleted by DeleteChild; this makes
        // the empty dirty region at the end meaningful.
        w->opaqueThreshold = 1;
        ASSERT_EQ(root.AddChild(w, 0), eSuccess);
    }
    root.dirty.Clear();
    root.DeleteChildrenNow();
    EXPECT_EQ(root.GetChildCount(), 0);
    // The child array itself is released too, not just emptied.
    EXPECT_EQ(root.children.capacity, 0);
    EXPECT_TRUE(root.dirty.IsEmpty());
}

TEST(WidgetTree, SiblingOrderOperations)
{
    TestRootWidget root(100, 100);
    CWidget* a = Named("a");
    CWidget* b = Named("b");
    CWidget* c = Named("c");
    for (CWidget* w : { a, b, c })
        ASSERT_EQ(root.AddChild(w, 0), eSuccess);
    // Front to back: c b a.
    a->BringToFront(0);
    EXPECT_EQ(root.GetChild(0), a);
    a->SendToBack(0);
    EXPECT_EQ(root.GetChild(2), a);
    // The order runs c b a at the start, a c b after BringToFront, c b a after SendToBack, a c b
    // after this move and c b a after MoveBehind.
    a->MoveInFrontOf(c, 0);
    EXPECT_EQ(root.GetChild(0), a);
    EXPECT_EQ(root.GetChild(1), c);
    a->MoveBehind(b, 0);
    EXPECT_EQ(root.GetChild(2), a);
    // A move relative to itself must leave the order alone.
    a->MoveInFrontOf(a, 0);
    EXPECT_EQ(root.GetChild(2), a);
    CWidget lonely;
    // Without a parent there is no order to change, and the call must simply return.
    lonely.BringToFront(0);
}

TEST(WidgetTree, UserWordsAndObjects)
{
    CWidget widget;
    // The valid indexes end at 7: writing to 8 is refused with 0, and reading 9 gives 0.
    EXPECT_EQ(widget.SetUserData(8, 1), 0u);
    EXPECT_EQ(widget.GetUserData(9), 0u);
    // A word holds a whole pointer.
    uintptr_t address = reinterpret_cast<uintptr_t>(&widget);
    EXPECT_EQ(widget.SetUserData(7, address), 1u);
    EXPECT_EQ(widget.GetUserData(7), address);
    EXPECT_EQ(widget.SetUserObject(0, new CWidget), 1u);
    EXPECT_EQ(widget.GetEffect(4), nullptr);
    // The object goes with the widget (the leak check would see it).
}

TEST(WidgetFocus, RequestWritesTheChainAndTheRootSendsFocusMessages)
{
    TestRootWidget root(100, 100);
    CWidget* pane = Named("pane");
    CWidget* field = Named("field");
    CWidget* other = Named("other");
    ASSERT_EQ(root.AddChild(pane, 0), eSuccess);
    ASSERT_EQ(pane->AddChild(field, 0), eSuccess);
    ASSERT_EQ(pane->AddChild(other, 0), eSuccess);

    field->RequestFocus(1);
    EXPECT_EQ(field->GetFocusChild(), field);
    // Each parent points to the child that leads to the focus, root to pane to field, and the
    // field points to itself.
    EXPECT_EQ(pane->GetFocusChild(), field);
    EXPECT_EQ(root.GetFocusChild(), pane);
    EXPECT_EQ(root.focused, field);
    ASSERT_EQ(root.focusMessages.size(), 2u);
    EXPECT_EQ(root.focusMessages[0].message, 0xF0000001u);
    EXPECT_EQ(root.focusMessages[1].message, 0xF0000000u);
    EXPECT_EQ(root.focusMessages[1].widget, field);
    EXPECT_EQ(pane->IsInFocusChain(), 1u);
    EXPECT_EQ(field->IsInFocusChain(), 1u);
    EXPECT_EQ(other->IsInFocusChain(), 0u);

    other->visible = 0;
    other->RequestFocus(1);
    // A hidden widget cannot take focus, so its request leaves the chain as it was.
    EXPECT_EQ(pane->GetFocusChild(), field);
}

// Detaching or deleting a widget on the focus chain must not leave the
// parent or the root pointing at it.
TEST(WidgetFocus, DeletingTheFocusedWidgetClearsTheChain)
{
    // The first round deletes the pane, an ancestor of the focused field; the second only detaches
    // the field. The root must drop its pointer in both cases.
    for (bool deleteIt : { true, false }) {
        TestRootWidget root(100, 100);
        CWidget* pane = Named("pane");
        CWidget* field = Named("field");
        ASSERT_EQ(root.AddChild(pane, 0), eSuccess);
        ASSERT_EQ(pane->AddChild(field, 0), eSuccess);
        field->RequestFocus(1);
        if (deleteIt) {
            ASSERT_EQ(root.DeleteChild(pane, 0), eSuccess);
            EXPECT_EQ(root.GetFocusChild(), nullptr);
        } else {
            ASSERT_EQ(pane->RemoveChild(field, 0), eSuccess);
            EXPECT_EQ(pane->GetFocusChild(), nullptr);
            // Detaching gave the field back to the test, so nobody else would free it.
            delete field;
        }
        EXPECT_EQ(root.focused, nullptr);
        ASSERT_FALSE(root.forgotten.empty());
    }
}

TEST(WidgetTree, ADetachedChildCanJoinAnotherParent)
{
    TestRootWidget root(100, 100);
    CWidget* left = Named("left");
    CWidget* right = Named("right");
    right->axisX.position = 50;
    CWidget* item = Named("item");
    for (CWidget* w : { left, right })
        ASSERT_EQ(root.AddChild(w, 0), eSuccess);
    ASSERT_EQ(left->AddChild(item, 0), eSuccess);
    ASSERT_EQ(left->RemoveChild(item, 0), eSuccess);
    EXPECT_EQ(left->GetChildCount(), 0);
    // RemoveChild leaves the old parent pointer in place, so GetParent alone does not tell whether
    // a widget is still attached.
    EXPECT_EQ(item->GetParent(), left);
    ASSERT_EQ(right->AddChild(item, 0), eSuccess);
    EXPECT_EQ(item->GetParent(), right);
    CIntPoint p(1, 1);
    item->LocalToRoot(p);
    // The point gains the offset of the new parent: 1 + 50 = 51 across, while y stays 1.
    EXPECT_EQ(p, CIntPoint(51, 1));
    item->RootToLocal(p);
    EXPECT_EQ(p, CIntPoint(1, 1));
    // Index 5 is out of range with two children; the call reports it and removes nothing.
    EXPECT_EQ(root.DeleteChildAt(5, 0), eBadParameter);
    EXPECT_EQ(root.GetChildCount(), 2);
}

// A plain container draws nothing itself: only its children's areas are
// marked, level by level.
TEST(WidgetTree, APlainContainerInvalidatesOnlyWhatItsChildrenShow)
{
    TestRootWidget root(100, 100);
    root.renderOnBlit = 0;
    CWidget* pane = Named("pane");
    pane->axisX.size = 80;
    pane->axisY.size = 80;
    pane->axisX.position = 10;
    // A drawing widget inside; a plain one inside it would show nothing.
    CCoWidget* inner = new CCoWidget;
    inner->visible = 1;
    inner->axisX.size = 10;
    inner->axisY.size = 10;
    inner->axisX.position = 5;
    inner->axisY.position = 5;
    inner->opaqueThreshold = 1;
    ASSERT_EQ(root.AddChild(pane, 0), eSuccess);
    ASSERT_EQ(pane->AddChild(inner, 0), eSuccess);
    root.dirty.Clear();
    ASSERT_EQ(pane->Invalidate(0), eSuccess);
    // The offsets of pane and inner add up: x from 10 + 5 = 15 to 25, y from 5 to 15.
    EXPECT_EQ(root.DirtyRects(), std::vector<CIntRect>({ CIntRect(15, 5, 25, 15) }));
    root.dirty.Clear();
    // A rectangle outside every child is no error; it just marks nothing.
    ASSERT_EQ(pane->RedrawRect(CIntRect(200, 200, 210, 210), 1), eSuccess);
    EXPECT_TRUE(root.dirty.IsEmpty());
    ASSERT_EQ(pane->RedrawRect(CIntRect(0, 0, 8, 8), 0), eSuccess);
    // The rectangle is relative to the pane. Cut to the inner widget, which starts at 5, it leaves
    // 5 to 8 on both axes, and the pane's offset of 10 moves x to 15 to 18.
    EXPECT_EQ(root.DirtyRects(), std::vector<CIntRect>({ CIntRect(15, 5, 18, 8) }));
}
