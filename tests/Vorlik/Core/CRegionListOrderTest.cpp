#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Vorlik/Core/CRegion.h"

namespace {

using Rects = std::vector<CIntRect>;

bool HasArea(const CIntRect& r)
{
    return r.left < r.right && r.top < r.bottom;
}

bool Inside(const CIntRect& inner, const CIntRect& outer)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
        inner.bottom <= outer.bottom;
}

// The plain form of the region's list operations, one full pass over the
// list per step and no shortcut: the list order the fast forms must keep.
struct PlainRegion {
    Rects rects;

    CIntRect Bounds() const
    {
        if (rects.empty())
            return CIntRect();
        CIntRect b = rects[0];
        for (const CIntRect& r : rects)
            b = CIntRect(std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right),
                std::max(b.bottom, r.bottom));
        return b;
    }

    void Add(const CIntRect& r)
    {
        if (!HasArea(r))
            return;
        for (const CIntRect& e : rects) {
            if (Inside(r, e))
                return;
        }
        Rects pieces = { r };
        CIntRect cut[4];
        for (const CIntRect& e : rects) {
            if (Inside(e, r))
                continue;
            Rects next;
            Rects extra;
            for (const CIntRect& p : pieces) {
                if (Inside(p, e))
                    continue;
                i32 n = RectDifference(p, e, cut);
                next.push_back(cut[0]);
                extra.insert(extra.end(), cut + 1, cut + n);
            }
            next.insert(next.end(), extra.begin(), extra.end());
            pieces = next;
        }
        Rects kept;
        for (const CIntRect& e : rects) {
            if (!Inside(e, r))
                kept.push_back(e);
        }
        kept.insert(kept.end(), pieces.begin(), pieces.end());
        rects = kept;
    }

    void Subtract(const CIntRect& s)
    {
        if (!HasArea(s))
            return;
        Rects kept;
        Rects extra;
        CIntRect cut[4];
        for (const CIntRect& e : rects) {
            if (Inside(e, s))
                continue;
            i32 n = RectDifference(e, s, cut);
            kept.push_back(cut[0]);
            extra.insert(extra.end(), cut + 1, cut + n);
        }
        kept.insert(kept.end(), extra.begin(), extra.end());
        rects = kept;
    }
};

CIntRect RandomRect(std::mt19937& random, int extent, int maxSize)
{
    int left = int(random() % extent) - 8;
    int top = int(random() % extent) - 8;
    int width = random() % 12 == 0 ? 0 : 1 + int(random() % maxSize);
    int height = random() % 12 == 1 ? 0 : 1 + int(random() % maxSize);
    return CIntRect(left, top, left + width, top + height);
}

} // namespace

// The region's passes skip rectangles that cannot touch the new one and
// remove in one sweep; the list they give, rectangle for rectangle and in
// order, and the bounds, are those of the plain passes, over long random
// runs of additions and subtractions of every size.
TEST(CRegionListOrder, FastPassesKeepThePlainListOrder)
{
    std::mt19937 random(20261214);
    for (int round = 0; round < 30; ++round) {
        int extent = 40 + int(random() % 400);
        int maxSize = 4 + int(random() % 120);
        CRegion region;
        PlainRegion plain;
        for (int step = 0; step < 300; ++step) {
            CIntRect r = RandomRect(random, extent, maxSize);
            // Additions three times out of four, so the list grows long.
            bool add = random() % 4 != 0;
            if (add) {
                ASSERT_EQ(region.AddRect(r), eSuccess);
                plain.Add(r);
            } else {
                ASSERT_EQ(region.SubtractRect(r), eSuccess);
                plain.Subtract(r);
            }
            ASSERT_EQ(Rects(region.rects.begin(), region.rects.end()), plain.rects)
                << "round " << round << " step " << step << (add ? " add" : " subtract");
            ASSERT_EQ(region.bounds, plain.Bounds()) << "round " << round << " step " << step;
        }
    }
}
