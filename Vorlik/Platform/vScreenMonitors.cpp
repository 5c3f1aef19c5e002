/*
 * Picks a monitor by rules tried in turn: the largest overlap with the shown window, a valid
 * primary index, the pointer's place, then index 0.
 */
#include "Vorlik/Platform/vScreenMonitors.h"

namespace {

i64 AreaOf(const CIntRect& r)
{
    return r.IsEmpty() ? 0 : i64(r.Width()) * i64(r.Height());
}

bool Holds(const CIntRect& r, const CIntPoint& p)
{
    // The right and bottom edges are outside, so adjoining monitors do not both claim a border
    // point.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}

i32 vScreenMonitors::ForWindow(const CIntRect* shown, const CIntPoint* pointer) const
{
    const i32 count = i32(bounds.size());
    if (count == 0)
        return -1;
    if (shown) {
        i32 most = -1;
        i64 mostArea = 0;
        for (i32 i = 0; i < count; ++i) {
            i64 area = AreaOf(*shown & bounds[size_t(i)]);
            // Equal overlaps keep the earlier monitor; no overlap leaves -1 and falls through.
            if (area > mostArea) {
                most = i;
                mostArea = area;
            }
        }
        if (most >= 0)
            return most;
    }
    if (primary >= 0 && primary < count)
        return primary;
    if (pointer) {
        for (i32 i = 0; i < count; ++i) {
            if (Holds(bounds[size_t(i)], *pointer))
                return i;
        }
    }
    return 0;
}
