#include "Vorlik/Core/CRegion.h"

namespace {

bool HasArea(const CIntRect& r)
{
    return r.left < r.right && r.top < r.bottom;
}

bool Inside(const CIntRect& inner, const CIntRect& outer)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top
        && inner.bottom <= outer.bottom;
}

bool Overlap(const CIntRect& a, const CIntRect& b)
{
    return (a.left > b.left ? a.left : b.left) < (a.right < b.right ? a.right : b.right)
        && (a.top > b.top ? a.top : b.top) < (a.bottom < b.bottom ? a.bottom : b.bottom);
}

// Overlap for two rectangles that both have area, in four comparisons that
// need no branch between them.
bool AreasOverlap(const CIntRect& a, const CIntRect& b)
{
    return (a.left < b.right) & (b.left < a.right) & (a.top < b.bottom) & (b.top < a.bottom);
}

i32 Max(i32 a, i32 b)
{
    return a > b ? a : b;
}

i32 Min(i32 a, i32 b)
{
    return a < b ? a : b;
}

}

i32 RectDifference(const CIntRect& a, const CIntRect& b, CIntRect out[4])
{
    CIntRect i(Max(a.left, b.left), Max(a.top, b.top), Min(a.right, b.right), Min(a.bottom, b.bottom));
    if (i.left >= i.right || i.top >= i.bottom) {
        out[0] = a;
        return 1;
    }
    if (i == a)
        return 0;
    // Measured in 64 bits: the edges may lie far apart.
    i64 topH = i64(b.top) - a.top;
    i64 leftW = i64(b.left) - a.left;
    i64 bottomH = i64(a.bottom) - b.bottom;
    i64 rightW = i64(a.right) - b.right;
    // The side pieces span the rows the bands leave, that is i's rows.
    i32 n = 0;
    if (topH > 0)
        out[n++] = CIntRect(a.left, a.top, a.right, b.top);
    if (bottomH > 0)
        out[n++] = CIntRect(a.left, b.bottom, a.right, a.bottom);
    if (leftW > 0)
        out[n++] = CIntRect(a.left, i.top, b.left, i.bottom);
    if (rightW > 0)
        out[n++] = CIntRect(b.right, i.top, a.right, i.bottom);
    return n;
}

void CRegion::Clear()
{
    bounds = CIntRect();
    rects.RemoveAll();
}

void CRegion::RecalcBounds()
{
    if (rects.count == 0) {
        bounds = CIntRect();
        return;
    }
    bounds = rects[0];
    for (i32 i = 1; i < rects.count; ++i) {
        const CIntRect& r = rects[i];
        bounds.left = Min(bounds.left, r.left);
        bounds.top = Min(bounds.top, r.top);
        bounds.right = Max(bounds.right, r.right);
        bounds.bottom = Max(bounds.bottom, r.bottom);
    }
}

// The pieces of r not yet covered are worked out on the side, against the
// rectangles that r does not swallow, and the region's list is made big
// enough before anything in it changes, so running out of memory leaves the
// region untouched. Only rectangles that overlap r can hold r, lie inside it
// or cut it, so the others are passed over with one test each.
eResult CRegion::AddRect(const CIntRect& added)
{
    const CIntRect r = added; // may be an element of this region's own list
    if (!HasArea(r))
        return eSuccess;
    if (IsEmpty()) {
        eResult result = rects.Add(r);
        if (result == eSuccess)
            bounds = r;
        return result;
    }
    bool overlap = false;
    i32 swallowed = 0;
    // The rectangles that cut r, noted on the way so the cutting pass need
    // not walk the whole list again, unless there are too many to note.
    constexpr i32 kNoted = 64;
    i32 cutters[kNoted];
    i32 cutterCount = 0;
    if (Overlap(bounds, r)) {
        for (i32 i = 0; i < rects.count; ++i) {
            const CIntRect& e = rects[i];
            if (!AreasOverlap(e, r))
                continue;
            if (Inside(r, e))
                return eSuccess;
            if (Inside(e, r)) {
                ++swallowed;
                continue;
            }
            overlap = true;
            if (cutterCount < kNoted)
                cutters[cutterCount] = i;
            ++cutterCount;
        }
    }

    vCArray<CIntRect> pieces;
    eResult result = pieces.Add(r);
    if (result != eSuccess)
        return result;
    if (overlap) {
        CIntRect cut[4];
        bool noted = cutterCount <= kNoted;
        i32 passes = noted ? cutterCount : rects.count;
        for (i32 c = 0; c < passes; ++c) {
            const CIntRect& e = rects[noted ? cutters[c] : c];
            if (!noted && (!AreasOverlap(e, r) || Inside(e, r)))
                continue; // leaves r whole, or is about to be removed
            i32 piecesBefore = pieces.count;
            for (i32 p = 0; p < piecesBefore; ++p) {
                if (Inside(pieces[p], e)) {
                    pieces.RemoveAt(p, 1);
                    --p;
                    --piecesBefore;
                    continue;
                }
                i32 n = RectDifference(pieces[p], e, cut);
                pieces[p] = cut[0];
                for (i32 k = 1; k < n; ++k) {
                    result = pieces.Add(cut[k]);
                    if (result != eSuccess)
                        return result;
                }
            }
        }
    }
    if (pieces.count > swallowed) {
        result = rects.Reserve(pieces.count - swallowed);
        if (result != eSuccess)
            return result;
    }

    bounds.left = Min(bounds.left, r.left);
    bounds.top = Min(bounds.top, r.top);
    bounds.right = Max(bounds.right, r.right);
    bounds.bottom = Max(bounds.bottom, r.bottom);
    if (swallowed > 0)
        RemoveInside(r);
    for (const CIntRect& piece : pieces)
        rects.Add(piece); // room was made above
    return eSuccess;
}

// Drops the rectangles inside r in one pass, keeping the others' order.
void CRegion::RemoveInside(const CIntRect& r)
{
    i32 kept = 0;
    for (i32 i = 0; i < rects.count; ++i) {
        if (!Inside(rects[i], r))
            rects[kept++] = rects[i];
    }
    rects.RemoveAt(kept, rects.count - kept);
}

eResult CRegion::AddRegion(const CRegion& other)
{
    if (&other == this)
        return eSuccess;
    for (const CIntRect& r : other.rects) {
        eResult result = AddRect(r);
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

// Removes s from the list without touching the bounds. The room for the
// extra pieces is made first, so a failure changes nothing. Rectangles that
// do not overlap s stay as they are.
eResult CRegion::SubtractOne(const CIntRect& s)
{
    i32 touched = 0;
    i32 extra = 0;
    CIntRect cut[4];
    for (const CIntRect& e : rects) {
        if (!AreasOverlap(e, s))
            continue;
        ++touched;
        if (!Inside(e, s))
            extra += RectDifference(e, s, cut) - 1;
    }
    if (touched == 0)
        return eSuccess;
    eResult result = rects.Reserve(extra);
    if (result != eSuccess)
        return result;
    // One pass: rectangles inside s go, overlapping ones keep their first
    // piece in place, and their other pieces follow the list in the same
    // order, parked past its end until the pass is over.
    i32 count = rects.count;
    i32 kept = 0;
    i32 parked = 0;
    for (i32 i = 0; i < count; ++i) {
        const CIntRect e = rects[i];
        if (!AreasOverlap(e, s)) {
            rects[kept++] = e;
            continue;
        }
        if (Inside(e, s))
            continue;
        i32 n = RectDifference(e, s, cut);
        rects[kept++] = cut[0];
        for (i32 k = 1; k < n; ++k)
            rects.Add(cut[k]); // room was made above
        parked += n - 1;
    }
    if (kept < count) {
        for (i32 k = 0; k < parked; ++k)
            rects[kept + k] = rects[count + k];
        rects.RemoveAt(kept + parked, count - kept);
    }
    return eSuccess;
}

eResult CRegion::SubtractRect(const CIntRect& subtracted)
{
    const CIntRect s = subtracted;
    if (!HasArea(s) || IsEmpty() || rects.count == 0 || !Overlap(bounds, s))
        return eSuccess;
    eResult result = SubtractOne(s);
    // Only a subtraction that reaches an edge of the bounds can move it.
    if (result == eSuccess && !(s.left > bounds.left && s.right < bounds.right && s.top > bounds.top
                                  && s.bottom < bounds.bottom))
        RecalcBounds();
    return result;
}

eResult CRegion::SubtractRegion(const CRegion& other)
{
    if (&other == this) {
        Clear();
        return eSuccess;
    }
    eResult result = eSuccess;
    for (const CIntRect& s : other.rects) {
        if (!HasArea(s))
            continue;
        result = SubtractOne(s);
        if (result != eSuccess)
            break;
    }
    // Even after a failure the list is a consistent region; keep the bounds
    // true to it.
    RecalcBounds();
    return result;
}

eResult CRegion::SetRectMinusRegion(const CRegion& other, const CIntRect& r)
{
    CRegion result;
    if (HasArea(r)) {
        eResult status = result.rects.Add(r);
        if (status == eSuccess)
            status = result.SubtractRegion(other);
        if (status != eSuccess)
            return status;
    }
    rects.Swap(result.rects);
    bounds = result.bounds;
    return eSuccess;
}

bool CRegion::ClipTo(const CIntRect& clip)
{
    const CIntRect c = clip;
    if (!HasArea(c) || IsEmpty())
        return false;
    if (rects.count == 0) {
        RecalcBounds();
        return false;
    }
    bool remains = false;
    for (i32 i = 0; i < rects.count; ++i) {
        CIntRect& e = rects[i];
        if (Inside(e, c)) {
            remains = true;
            continue;
        }
        e = CIntRect(Max(e.left, c.left), Max(e.top, c.top), Min(e.right, c.right), Min(e.bottom, c.bottom));
        if (HasArea(e)) {
            remains = true;
        } else {
            rects.RemoveAt(i, 1);
            --i;
        }
    }
    RecalcBounds();
    return remains;
}

void CRegion::Offset(const CIntPoint& d)
{
    if (rects.count == 0)
        return;
    bounds.Offset(d);
    for (CIntRect& r : rects)
        r.Offset(d);
}

eResult CRegion::GetRects(vCArray<CIntRect>& out) const
{
    return out.Copy(rects);
}
