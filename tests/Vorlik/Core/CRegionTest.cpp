/*
 * Tests rectangle subtraction and the region built on it, a list of rectangles that do not overlap
 * plus their bounds. The fixed cases pin the exact list order, while the random ones compare only
 * the covered area with a cairo region that goes through the same operations. ExpectSameArea makes
 * that comparison after each random step. The last test makes allocations fail and expects the
 * region unchanged. The random generators have fixed seeds, so a failing round can be repeated.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <random>
#include <vector>

#include "Vorlik/Core/CRegion.h"
#include "support/CountingHooks.h"

// GoogleTest finds this by argument-dependent lookup on CIntRect, so it has to stay outside the
// unnamed namespace below.
void PrintTo(const CIntRect& r, std::ostream* out)
{
    *out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

using Rects = std::vector<CIntRect>;

Rects ListOf(const CRegion& region)
{
    return Rects(region.rects.begin(), region.rects.end());
}

// Four slots are enough: what is left of a rectangle is at most a strip above, one below, one to
// the left and one to the right. When b covers a, the count is 0 and the list is empty.
Rects Difference(const CIntRect& a, const CIntRect& b)
{
    CIntRect out[4];
    i32 n = RectDifference(a, b, out);
    return Rects(out, out + n);
}

// Cairo wants a size instead of a right and bottom edge. A rectangle without area gives a width or
// height of zero or less, so callers check for that before they pass the result on.
cairo_rectangle_int_t ToCairo(const CIntRect& r)
{
    return { r.left, r.top, r.right - r.left, r.bottom - r.top };
}

// Checks the region's own invariants and that it covers what cairo's
// region covers: the rectangles have area, do not overlap (their areas add
// up to the area of their union), and the bounds are exact.
void ExpectSameArea(const CRegion& region, cairo_region_t* model, const char* step)
{
    cairo_region_t* ours = cairo_region_create();
    i64 area = 0;
    for (const CIntRect& r : region.rects) {
        ASSERT_TRUE(r.left < r.right && r.top < r.bottom) << step;
        area += i64(r.right - r.left) * (r.bottom - r.top);
        cairo_rectangle_int_t c = ToCairo(r);
        cairo_region_union_rectangle(ours, &c);
    }
    // Cairo keeps its rectangles disjoint, so their areas add up to the true union. If the list
    // held { 0, 0, 10, 10 } and { 5, 0, 15, 10 }, area would be 200 but unionArea 150.
    i64 unionArea = 0;
    for (int i = 0; i < cairo_region_num_rectangles(ours); ++i) {
        cairo_rectangle_int_t c;
        cairo_region_get_rectangle(ours, i, &c);
        unionArea += i64(c.width) * c.height;
    }
    EXPECT_EQ(area, unionArea) << step << ": rectangles overlap";
    // Compared by difference both ways: two empty pixman regions can differ
    // in their recorded extents.
    cairo_region_t* missing = cairo_region_copy(model);
    cairo_region_subtract(missing, ours);
    cairo_region_t* extra = cairo_region_copy(ours);
    cairo_region_subtract(extra, model);
    EXPECT_TRUE(cairo_region_is_empty(missing)) << step << ": pixels missing";
    EXPECT_TRUE(cairo_region_is_empty(extra)) << step << ": pixels too many";
    cairo_region_destroy(missing);
    cairo_region_destroy(extra);
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(model, &extents);
    // An empty region must have default bounds, whatever extents cairo has recorded for the empty
    // model.
    if (cairo_region_is_empty(model))
        EXPECT_EQ(region.bounds, CIntRect()) << step;
    else
        EXPECT_EQ(region.bounds, CIntRect(extents.x, extents.y, extents.x + extents.width, extents.y + extents.height))
            << step;
    cairo_region_destroy(ours);
}

CIntRect RandomRegionRect(std::mt19937& random, int extent, int maxSize)
{
    // With an extent of 64 the left edge falls between -8 and 55, so negative coordinates are
    // covered too.
    int left = int(random() % extent) - 8;
    int top = int(random() % extent) - 8;
    // Some rectangles without area, to check that they are ignored.
    int width = random() % 10 == 0 ? 0 : 1 + int(random() % maxSize);
    // Height is drawn apart from width, each being zero one time in ten, so about 19 rectangles in
    // 100 have no area. A zero skips the size draw, which shifts the random sequence that follows.
    int height = random() % 10 == 1 ? 0 : 1 + int(random() % maxSize);
    return CIntRect(left, top, left + width, top + height);
}

}

// The pieces come in the order top, bottom, left, right, and empty ones are left out. Top and
// bottom take the full width of a, while the sides span only the rows of the overlap: cutting { 3,
// 3, 6, 6 } from a 10 by 10 square gives sides that run from row 3 to row 6.
TEST(RectDifference, PiecesAndTheirOrder)
{
    struct Case {
        CIntRect a, b;
        Rects pieces;
    };
    const Case cases[] = {
        { { 0, 0, 10, 10 }, { 3, 3, 6, 6 }, { { 0, 0, 10, 3 }, { 0, 6, 10, 10 }, { 0, 3, 3, 6 }, { 6, 3, 10, 6 } } },
        { { 0, 0, 10, 10 }, { 5, -5, 15, 15 }, { { 0, 0, 5, 10 } } },
        { { 0, 0, 10, 10 }, { 10, 0, 20, 10 }, { { 0, 0, 10, 10 } } }, // touching
        { { 0, 0, 10, 10 }, { 30, 30, 40, 40 }, { { 0, 0, 10, 10 } } },
        { { 2, 2, 4, 4 }, { 0, 0, 10, 10 }, {} },
        { { 0, 0, 10, 10 }, { 0, 0, 10, 10 }, {} },
        { { 0, 0, 10, 10 }, { -5, 4, 15, 6 }, { { 0, 0, 10, 4 }, { 0, 6, 10, 10 } } },
        { { 0, 0, 10, 10 }, { 4, -5, 6, 15 }, { { 0, 0, 4, 10 }, { 6, 0, 10, 10 } } },
        { { 0, 0, 10, 10 }, { 5, 5, 20, 20 }, { { 0, 0, 10, 5 }, { 0, 5, 5, 10 } } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Difference(c.a, c.b), c.pieces);
}

TEST(CRegion, ListOrderFollowsTheOperations)
{
    CRegion region;
    ASSERT_EQ(region.AddRect({ 0, 0, 10, 10 }), eSuccess);
    ASSERT_EQ(region.AddRect({ 5, 0, 15, 10 }), eSuccess);
    // Only the part not yet covered is appended: { 5, 0, 15, 10 } loses columns 5 to 10, and { 10,
    // 0, 15, 10 } remains.
    EXPECT_EQ(ListOf(region), (Rects { { 0, 0, 10, 10 }, { 10, 0, 15, 10 } }));
    EXPECT_EQ(region.bounds, CIntRect(0, 0, 15, 10));

    CRegion square;
    ASSERT_EQ(square.AddRect({ 0, 0, 20, 20 }), eSuccess);
    ASSERT_EQ(square.SubtractRect({ 0, 0, 10, 10 }), eSuccess);
    // The cut corner touches the top and left edges, so only the bottom and right pieces exist, in
    // that order.
    EXPECT_EQ(ListOf(square), (Rects { { 0, 10, 20, 20 }, { 10, 0, 20, 10 } }));
    EXPECT_EQ(square.bounds, CIntRect(0, 0, 20, 20));

    // Inside an existing rectangle: nothing changes.
    ASSERT_EQ(square.AddRect({ 2, 12, 5, 15 }), eSuccess);
    EXPECT_EQ(ListOf(square), (Rects { { 0, 10, 20, 20 }, { 10, 0, 20, 10 } }));
    // Covering existing rectangles: they go first, then it is added whole.
    ASSERT_EQ(square.AddRect({ -1, -1, 21, 21 }), eSuccess);
    EXPECT_EQ(ListOf(square), (Rects { { -1, -1, 21, 21 } }));

    // A rectangle that overlaps nothing changes nothing.
    ASSERT_EQ(square.SubtractRect({ 40, 40, 50, 50 }), eSuccess);
    EXPECT_EQ(ListOf(square), (Rects { { -1, -1, 21, 21 } }));
}

TEST(CRegion, ClipOffsetAndEmptyRectangles)
{
    CRegion region;
    ASSERT_EQ(region.AddRect({ 0, 0, 10, 10 }), eSuccess);
    EXPECT_FALSE(region.ClipTo({ 0, 0, 0, 0 }));
    EXPECT_EQ(ListOf(region), (Rects { { 0, 0, 10, 10 } })) << "left for the caller to empty";
    EXPECT_TRUE(region.ClipTo({ 0, 0, 5, 5 }));
    EXPECT_EQ(ListOf(region), (Rects { { 0, 0, 5, 5 } }));
    EXPECT_EQ(region.bounds, CIntRect(0, 0, 5, 5));
    // A clip with area that hits nothing also answers false, but here the list is already empty.
    // After the clip without area above, the old rectangles were still there, so a caller has to
    // clear the region on false.
    EXPECT_FALSE(region.ClipTo({ 20, 20, 30, 30 }));
    EXPECT_EQ(region.rects.count, 0);

    CRegion empty;
    // Moving an empty region must not move its bounds, or it would no longer compare equal to a
    // default rectangle.
    empty.Offset({ 5, 5 });
    EXPECT_EQ(empty.bounds, CIntRect());
    ASSERT_EQ(empty.AddRect({ 3, 3, 3, 9 }), eSuccess);
    ASSERT_EQ(empty.AddRect({ 9, 3, 3, 9 }), eSuccess) << "inverted: no area";
    EXPECT_EQ(empty.rects.count, 0);

    ASSERT_EQ(empty.AddRect({ 1, 2, 3, 4 }), eSuccess);
    empty.Offset({ 10, -2 });
    EXPECT_EQ(ListOf(empty), (Rects { { 11, 0, 13, 2 } }));
    EXPECT_EQ(empty.bounds, CIntRect(11, 0, 13, 2));

    vCArray<CIntRect> copy;
    ASSERT_EQ(empty.GetRects(copy), eSuccess);
    EXPECT_EQ(copy.count, 1);
    EXPECT_EQ(copy[0], CIntRect(11, 0, 13, 2));
}

TEST(CRegion, RegionOperationsAndAliasing)
{
    CRegion a, b;
    ASSERT_EQ(a.AddRect({ 0, 0, 10, 10 }), eSuccess);
    ASSERT_EQ(b.AddRect({ 5, 5, 15, 15 }), eSuccess);
    ASSERT_EQ(b.AddRect({ 20, 0, 25, 5 }), eSuccess);
    ASSERT_EQ(a.AddRegion(b), eSuccess);
    // { 5, 5, 15, 15 } overlaps the first square in its upper left quarter, which leaves the
    // bottom piece { 5, 10, 15, 15 } and the right piece { 10, 5, 15, 10 }. The rectangle at 20
    // overlaps nothing and is added whole.
    EXPECT_EQ(ListOf(a), (Rects { { 0, 0, 10, 10 }, { 5, 10, 15, 15 }, { 10, 5, 15, 10 }, { 20, 0, 25, 5 } }));

    // The source is the list being changed. Each rectangle already lies inside one of the region's
    // own, so the count stays at 4.
    ASSERT_EQ(a.AddRegion(a), eSuccess);
    EXPECT_EQ(a.rects.count, 4);
    ASSERT_EQ(a.AddRect(a.rects[1]), eSuccess) << "an element of its own list";
    EXPECT_EQ(a.rects.count, 4);

    CRegion c;
    ASSERT_EQ(c.SetRectMinusRegion(b, { 0, 0, 30, 30 }), eSuccess);
    // The holes cut from the square leave some area along each of its four sides, so the bounds
    // stay those of the whole square.
    EXPECT_EQ(c.bounds, CIntRect(0, 0, 30, 30));
    ASSERT_EQ(c.SubtractRect({ 0, 0, 30, 30 }), eSuccess);
    EXPECT_EQ(c.rects.count, 0);
    EXPECT_EQ(c.bounds, CIntRect());

    ASSERT_EQ(a.SubtractRegion(a), eSuccess);
    EXPECT_EQ(a.rects.count, 0);
    EXPECT_EQ(a.bounds, CIntRect());
    // The region is both operand and result, so its old rectangles must still be readable while
    // the new list is built.
    ASSERT_EQ(b.SetRectMinusRegion(b, { 0, 0, 30, 30 }), eSuccess);
    // Cutting { 5, 5, 15, 15 } leaves four pieces, and { 20, 0, 25, 5 } then splits the top strip
    // into { 0, 0, 20, 5 } and { 25, 0, 30, 5 }, which makes five.
    EXPECT_EQ(b.rects.count, 5);
}

TEST(CRegion, RandomOperationsCoverWhatCairoCovers)
{
    std::mt19937 random(2024);
    for (int round = 0; round < 60; ++round) {
        CRegion region;
        CRegion other;
        cairo_region_t* model = cairo_region_create();
        for (int step = 0; step < 60; ++step) {
            // Of ten values, five add, three subtract, one clips and one works with a whole
            // region.
            int op = int(random() % 10);
            CIntRect r = RandomRegionRect(random, 64, 1 + int(random() % 40));
            cairo_rectangle_int_t c = ToCairo(r);
            const bool hasArea = c.width > 0 && c.height > 0;
            const char* name;
            // Taken before the operation so that a failure can print the list it started from.
            const Rects before = ListOf(region);
            if (op < 5) {
                name = "add";
                ASSERT_EQ(region.AddRect(r), eSuccess);
                // The region must ignore a rectangle without area, so the model is simply not
                // given one.
                if (hasArea)
                    cairo_region_union_rectangle(model, &c);
            } else if (op < 8) {
                name = "subtract";
                ASSERT_EQ(region.SubtractRect(r), eSuccess);
                if (hasArea)
                    cairo_region_subtract_rectangle(model, &c);
            } else if (op < 9) {
                name = "clip";
                bool remains = region.ClipTo(r);
                if (!remains)
                    region.Clear(); // what the callers do
                if (hasArea) {
                    cairo_region_intersect_rectangle(model, &c);
                } else {
                    // A clip without area leaves nothing, so the model is replaced by an empty
                    // region.
                    cairo_region_destroy(model);
                    model = cairo_region_create();
                }
                EXPECT_EQ(remains, !cairo_region_is_empty(model)) << "clip answer";
            } else {
                // Add or subtract a whole region of a few rectangles.
                other.Clear();
                // Cairo's counterpart of other, built from the same three rectangles.
                cairo_region_t* piece = cairo_region_create();
                for (int k = 0; k < 3; ++k) {
                    CIntRect o = RandomRegionRect(random, 64, 20);
                    ASSERT_EQ(other.AddRect(o), eSuccess);
                    cairo_rectangle_int_t oc = ToCairo(o);
                    if (oc.width > 0 && oc.height > 0)
                        cairo_region_union_rectangle(piece, &oc);
                }
                if (random() % 2) {
                    name = "add region";
                    ASSERT_EQ(region.AddRegion(other), eSuccess);
                    cairo_region_union(model, piece);
                } else {
                    name = "subtract region";
                    ASSERT_EQ(region.SubtractRegion(other), eSuccess);
                    cairo_region_subtract(model, piece);
                }
                cairo_region_destroy(piece);
            }
            ExpectSameArea(region, model, name);
            // A failed assertion inside ExpectSameArea returns only from that function, so the
            // loop has to check here. It stops at the first bad step and frees the model before
            // FAIL leaves the test.
            if (HasFailure()) {
                cairo_region_destroy(model);
                FAIL() << "round " << round << " step " << step << " " << testing::PrintToString(r) << " on "
                       << testing::PrintToString(before) << " gave " << testing::PrintToString(ListOf(region));
            }
        }
        cairo_region_destroy(model);
    }
}

TEST(CRegion, RunningOutOfMemoryLeavesTheRegionAsItWas)
{
    std::mt19937 random(11);
    int failures = 0;
    for (int round = 0; round < 200; ++round) {
        CRegion region;
        for (int k = 0; k < 12; ++k)
            ASSERT_EQ(region.AddRect(RandomRegionRect(random, 64, 30)), eSuccess);
        ASSERT_EQ(region.SubtractRect(RandomRegionRect(random, 64, 30)), eSuccess);
        const Rects before = ListOf(region);
        const CIntRect boundsBefore = region.bounds;
        CIntRect r = RandomRegionRect(random, 64, 40);
        eResult result;
        {
            // The region and its snapshots are complete before the hooks go in, so only the
            // operation itself can run out of memory.
            CountingHooks hooks;
            // Failing after 0, 1 or 2 allocations reaches different points of an operation. One
            // that needs fewer allocations succeeds, and the round is skipped below.
            hooks.failAfter = int(random() % 3);
            result = round % 2 ? region.AddRect(r) : region.SubtractRect(r);
        }
        if (result == eSuccess)
            continue;
        ++failures;
        EXPECT_EQ(result, eOutOfMemory);
        EXPECT_EQ(ListOf(region), before);
        EXPECT_EQ(region.bounds, boundsBefore);
    }
    // Without a minimum the test could pass with no failure at all; more than 40 of the 200 rounds
    // must run out of memory.
    EXPECT_GT(failures, 40) << "the failures must reach the operations";
}
