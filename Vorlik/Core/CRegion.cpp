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
// region untouched.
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
    for (const CIntRect& e : rects) {
        if (Inside(r, e))
            return eSuccess;
        if (Inside(e, r))
            ++swallowed;
        else if (!overlap && Overlap(e, r))
            overlap = true;
    }

    vCArray<CIntRect> pieces;
    eResult result = pieces.Add(r);
    if (result != eSuccess)
        return result;
    if (overlap) {
        CIntRect cut[4];
        for (const CIntRect& e : rects) {
            if (Inside(e, r))
                continue; // about to be removed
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
    for (i32 i = 0; i < rects.count && swallowed > 0; ++i) {
        if (Inside(rects[i], r)) {
            rects.RemoveAt(i, 1);
            --i;
            --swallowed;
        }
    }
    for (const CIntRect& piece : pieces)
        rects.Add(piece); // room was made above
    return eSuccess;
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
// extra pieces is made first, so a failure changes nothing.
eResult CRegion::SubtractOne(const CIntRect& s)
{
    bool overlap = false;
    i32 extra = 0;
    CIntRect cut[4];
    for (const CIntRect& e : rects) {
        if (Inside(e, s) || !Overlap(e, s))
            continue;
        overlap = true;
        extra += RectDifference(e, s, cut) - 1;
    }
    eResult result = rects.Reserve(extra);
    if (result != eSuccess)
        return result;
    for (i32 i = 0; i < rects.count; ++i) {
        if (Inside(rects[i], s)) {
            rects.RemoveAt(i, 1);
            --i;
        }
    }
    if (!overlap)
        return eSuccess;
    i32 existing = rects.count;
    for (i32 i = 0; i < existing; ++i) {
        i32 n = RectDifference(rects[i], s, cut);
        rects[i] = cut[0];
        for (i32 k = 1; k < n; ++k)
            rects.Add(cut[k]); // room was made above
    }
    return eSuccess;
}

eResult CRegion::SubtractRect(const CIntRect& subtracted)
{
    const CIntRect s = subtracted;
    if (!HasArea(s) || IsEmpty() || rects.count == 0)
        return eSuccess;
    eResult result = SubtractOne(s);
    if (result == eSuccess)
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
