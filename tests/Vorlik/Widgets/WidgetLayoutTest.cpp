/*
 * Checks how a widget's rectangle follows from its two axes, its parent's size and the
 * stay-in-parent flag. The table tests describe one axis and run it along x and y through LayOut,
 * which attaches a child to a parent and reads back the rectangle. The remaining tests call the
 * setters and UpdateLayout directly, to see when children are laid out again and when relative
 * values become fixed ones.
 */
#include <gtest/gtest.h>

#include "Vorlik/Widgets/CWidget.h"

namespace {

// One axis and the two edges expected from it. Along y, left and right stand for top and bottom,
// and parentWidth for the parent's height.
struct Placement {
    const char* what;
    i32 parentWidth;
    CWidgetAxis axis;
    u32 stayInParent;
    i32 left;
    i32 right;
};

CWidgetAxis Axis(f32 position, f32 size)
{
    CWidgetAxis axis;
    axis.position = position;
    axis.size = size;
    return axis;
}

// Takes the axis by value and returns the changed copy, so a case can set flags within its table
// entry.
template<typename Change>
CWidgetAxis With(CWidgetAxis axis, Change change)
{
    change(axis);
    return axis;
}

// Lays a child out along x in a parent of the given width (and height 200),
// the same rule along y with the axes swapped.
CIntRect LayOut(i32 parentWidth, const CWidgetAxis& axis, u32 stayInParent, bool alongY)
{
    CWidget parent;
    parent.SetSize(alongY ? 300 : parentWidth, alongY ? parentWidth : 200, 0);
    // The axis and flag are set before AddChild, since adding the child is what works out its
    // rectangle. The child is left to the parent, so the rectangle is returned by value.
    CWidget* child = new CWidget;
    (alongY ? child->axisY : child->axisX) = axis;
    child->stayInParent = stayInParent;
    EXPECT_EQ(parent.AddChild(child, 0), eSuccess);
    return child->rect;
}

}

// Every case worked out by hand from the layout rule: nearest integer with
// halves away from zero, in single precision.
TEST(WidgetLayout, PlacesEachAxisByItsFlags)
{
    // Some cases traced: far edge and anchor put the right edge at 300 - 10 = 290 and the left at
    // 290 - 50 = 240. Centring ignores the position 7 and gives (101 - 20) / 2 = 40.5, rounded to
    // 41. Staying in the parent shifts 90..130 back to 60..100 with its size kept, while a child
    // wider than the parent is aligned to the near side.
    const Placement cases[] = {
        { "relative position", 300, With(Axis(0.5f, 10), [](auto& a) { a.positionRelative = 1; }), 0, 150, 160 },
        { "inset size", 300, With(Axis(0, 20), [](auto& a) { a.sizeInset = 1; }), 0, 0, 280 },
        { "far edge and anchor", 300,
            With(Axis(10, 50), [](auto& a) { a.positionFromFarEdge = a.farEdge = 1; }), 0, 240, 290 },
        { "relative size", 200, With(Axis(0, 0.25f), [](auto& a) { a.sizeRelative = 1; }), 0, 0, 50 },
        { "centred in an odd width", 101, With(Axis(7, 20), [](auto& a) { a.centre = 1; }), 0, 41, 61 },
        { "negative size", 300, Axis(12, -10), 0, 12, 12 },
        { "stay in parent, past the far side", 100, Axis(90, 40), 1, 60, 100 },
        { "stay in parent, past the near side", 100, Axis(-5, 25), 1, 0, 25 },
        { "stay in parent, wider than the parent", 100, Axis(-10, 140), 1, 0, 140 },
        { "stay in parent never moves a centred axis", 100,
            With(Axis(0, 140), [](auto& a) { a.centre = 1; }), 1, -20, 120 },
        { "half a pixel rounds away from zero", 300, Axis(-2.5f, 2.5f), 0, -3, 0 },
        { "relative position rounds the product", 101, With(Axis(0.5f, 0), [](auto& a) { a.positionRelative = 1; }),
            0, 51, 51 },
    };
    for (const Placement& c : cases) {
        for (bool alongY : { false, true }) {
            CIntRect r = LayOut(c.parentWidth, c.axis, c.stayInParent, alongY);
            i32 low = alongY ? r.top : r.left;
            i32 high = alongY ? r.bottom : r.right;
            EXPECT_EQ(low, c.left) << c.what << (alongY ? " (y)" : " (x)");
            EXPECT_EQ(high, c.right) << c.what << (alongY ? " (y)" : " (x)");
        }
    }
}

// Placements far outside any screen, as a damaged or hostile block can ask
// for: the layout works them out exactly and only then pulls each edge
// back within kWidgetEdgeLimit, so every rectangle keeps a width that an
// i32 holds.
TEST(WidgetLayout, SaturatesHugePlacements)
{
    // 3e9 does not fit an i32. Centring uses the size before it is raised to zero: (300 + 3e9) / 2
    // lies past the limit, where a size of zero would give 150. Staying in the parent is applied
    // before the limit, since two edges already pulled to L would have lost their width of 10.
    const i32 L = kWidgetEdgeLimit;
    const Placement cases[] = {
        { "far edge anchor at a huge negative position", 300,
            With(Axis(-3e9f, 3e9f), [](auto& a) { a.farEdge = 1; }), 0, -L, -L },
        { "huge negative distance from the far edge", 300,
            With(Axis(-3e9f, 10), [](auto& a) { a.positionFromFarEdge = 1; }), 0, L, L },
        { "inset by a huge negative amount", 300, With(Axis(0, -3e9f), [](auto& a) { a.sizeInset = 1; }), 0, 0, L },
        { "centred with a huge negative size", 300, With(Axis(0, -3e9f), [](auto& a) { a.centre = 1; }), 0, L, L },
        { "huge position and size", 300, Axis(2e9f, 2e9f), 0, L, L },
        { "huge relative position", 300, With(Axis(1e30f, 10), [](auto& a) { a.positionRelative = 1; }), 0, L, L },
        { "stay in parent brings a huge negative position back", 300, Axis(-3e9f, 10), 1, 0, 10 },
        { "stay in parent brings a far edge anchor back", 300,
            With(Axis(-3e9f, 10), [](auto& a) { a.positionFromFarEdge = a.farEdge = 1; }), 1, 290, 300 },
    };
    for (const Placement& c : cases) {
        for (bool alongY : { false, true }) {
            CIntRect r = LayOut(c.parentWidth, c.axis, c.stayInParent, alongY);
            i32 low = alongY ? r.top : r.left;
            i32 high = alongY ? r.bottom : r.right;
            EXPECT_EQ(low, c.left) << c.what << (alongY ? " (y)" : " (x)");
            EXPECT_EQ(high, c.right) << c.what << (alongY ? " (y)" : " (x)");
            // Subtracting as i64 keeps the check itself from overflowing.
            EXPECT_GE(i64(r.right) - i64(r.left), 0) << c.what;
            EXPECT_GE(i64(r.bottom) - i64(r.top), 0) << c.what;
        }
    }
}

// A size relative to a parent cannot be worked out without one, so the layout reports success and
// leaves the rectangle alone. Once the flag is cleared, 0.5 is an absolute size and rounds to 1.
TEST(WidgetLayout, ParentlessWidgetWithParentFlagsStaysPut)
{
    CWidget widget;
    widget.rect = CIntRect(1, 2, 3, 4);
    widget.axisX.sizeRelative = 1;
    widget.axisX.size = 0.5f;
    EXPECT_EQ(widget.UpdateLayout(0), eSuccess);
    EXPECT_EQ(widget.rect, CIntRect(1, 2, 3, 4));
    widget.axisX.sizeRelative = 0;
    EXPECT_EQ(widget.UpdateLayout(0), eSuccess);
    EXPECT_EQ(widget.rect, CIntRect(0, 0, 1, 0));
}

namespace {

// Counts the layout callbacks. UpdateLayout still calls the base class, so the rectangles stay
// real.
class CountingWidget : public CWidget {
public:
    int sizeChanges { 0 };
    int positionChanges { 0 };
    int layouts { 0 };
    eResult OnSizeChanged() override
    {
        ++sizeChanges;
        return eSuccess;
    }
    eResult OnPositionChanged() override
    {
        ++positionChanges;
        return eSuccess;
    }
    eResult UpdateLayout(u32 redraw) override
    {
        ++layouts;
        return CWidget::UpdateLayout(redraw);
    }
};

}

TEST(WidgetLayout, AMoveLeavesChildrenAloneAndAResizeLaysThemOut)
{
    CWidget root;
    root.SetSize(400, 300, 0);
    CountingWidget* pane = new CountingWidget;
    pane->axisX.size = 100;
    pane->axisY.size = 50;
    ASSERT_EQ(root.AddChild(pane, 0), eSuccess);
    CountingWidget* inner = new CountingWidget;
    inner->axisX.sizeRelative = 1;
    inner->axisX.size = 0.5f;
    inner->axisY.size = 10;
    ASSERT_EQ(pane->AddChild(inner, 0), eSuccess);
    EXPECT_EQ(inner->rect, CIntRect(0, 0, 50, 10));

    // Adding the widgets may already have raised the counters, so the checks compare against these
    // values.
    int sizes = pane->sizeChanges;
    int innerLayouts = inner->layouts;
    // A child's rectangle is relative to its parent, so the pane can move without a new layout of
    // inner. Changing the pane's width to 60 below does need one: 60 * 0.5 = 30.
    ASSERT_EQ(pane->MoveBy(7, 3, 0), eSuccess);
    EXPECT_EQ(pane->rect, CIntRect(7, 3, 107, 53));
    EXPECT_EQ(pane->sizeChanges, sizes);
    EXPECT_EQ(inner->layouts, innerLayouts);
    EXPECT_EQ(pane->effectArea, pane->rect);

    ASSERT_EQ(pane->SetSize(60, 50, 0), eSuccess);
    EXPECT_EQ(pane->sizeChanges, sizes + 1);
    EXPECT_EQ(inner->rect, CIntRect(0, 0, 30, 10));
}

TEST(WidgetLayout, SettersMakeRelativeValuesAbsolute)
{
    CWidget root;
    root.SetSize(200, 100, 0);
    CWidget* child = new CWidget;
    child->axisX.sizeRelative = 1;
    child->axisX.size = 0.5f;
    child->axisX.centre = 1;
    child->axisY.size = 10;
    ASSERT_EQ(root.AddChild(child, 0), eSuccess);
    EXPECT_EQ(child->rect, CIntRect(50, 0, 150, 10));

    // Pinned where it is: a later parent resize no longer moves it.
    ASSERT_EQ(child->MoveBy(0, 0, 0), eSuccess);
    // MoveBy has fixed the position and SetSize now fixes the width at 100. Were the child still
    // centred and half as wide as the root, the resize to 400 would put it at 100..300.
    ASSERT_EQ(child->SetSize(child->GetWidth(), 10, 0), eSuccess);
    ASSERT_EQ(root.SetSize(400, 100, 0), eSuccess);
    EXPECT_EQ(child->rect, CIntRect(50, 0, 150, 10));
}
