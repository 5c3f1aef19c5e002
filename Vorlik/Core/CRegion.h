#pragma once

#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCBaseObject.h"

// The pieces of a not covered by b, at most four, in the order top band,
// bottom band, left piece, right piece (the bands take a's full width, the
// side pieces only the rows between the bands). Rectangles that only touch
// leave a whole (one piece); a inside b leaves nothing.
i32 RectDifference(const CIntRect& a, const CIntRect& b, CIntRect out[4]);

// An area in integer coordinates: pairwise disjoint rectangles and their
// bounding rectangle. Neighbouring rectangles are never merged, so the list
// depends on the order of the operations that built it, and that order is
// part of the behaviour (the widgets repaint in list order).
//
// Rectangles without area (zero or negative width or height) are ignored by
// AddRect, SubtractRect and ClipTo. An operation that runs out of memory
// answers 5 and leaves the region as it was before that rectangle (the
// region operations may have applied earlier rectangles of the other
// region).
class CRegion : public vCBaseObject {
public:
    CIntRect bounds;
    vCArray<CIntRect> rects;

    CRegion() = default;
    virtual ~CRegion() = default;
    CRegion(const CRegion&) = delete;
    CRegion& operator=(const CRegion&) = delete;

    bool IsEmpty() const { return bounds.left == bounds.right || bounds.top == bounds.bottom; }

    void Clear();
    void RecalcBounds();

    eResult AddRect(const CIntRect& r);
    eResult AddRegion(const CRegion& other);
    eResult SubtractRect(const CIntRect& s);
    eResult SubtractRegion(const CRegion& other);
    // This region becomes r minus other.
    eResult SetRectMinusRegion(const CRegion& other, const CIntRect& r);

    // Restricts the region to c; answers whether any rectangle remains. A
    // c without area, or an empty region, answers 0 and leaves the region
    // unchanged: the caller empties it.
    bool ClipTo(const CIntRect& c);

    void Offset(const CIntPoint& d);

    // out becomes a copy of the list, in order.
    eResult GetRects(vCArray<CIntRect>& out) const;

private:
    eResult SubtractOne(const CIntRect& s);
    void RemoveInside(const CIntRect& r);
};
