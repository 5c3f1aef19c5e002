/*
 * Paints a rounded panel in three passes over one image: the fill, then the straight border and
 * top bar, then the corners. The order matters, since the side edges mix with the row already
 * there and the corners rework what the earlier passes left. Weight turns the covered part of a
 * pixel into 0 to 255, and ShapeCanvas clips row and column writes in 64-bit coordinates.
 * DrawRoundedRect adds the run-length coding when corners are cut.
 */
#include "Vorlik/Widgets/Shapes/RoundedRectDrawing.h"

#include <algorithm>
#include <cmath>

#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/LerpPixelPremultiplied.h"

namespace {

i32 Trunc(f32 v)
{
    if (!(v == v))
        return 0;
    // As a float this constant is 2^31, the first value that no longer fits. Casting it would be
    // undefined, so the result saturates.
    if (v >= 2147483647.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return i32(v);
}

u32 Weight(f32 v)
{
    return u32(std::clamp(RoundFloatToInt(v * 255.0f), 0, 255));
}

class ShapeCanvas {
public:
    ShapeCanvas(const CImNav& nav)
        : m_nav(nav)
    {
    }

    bool Inside(i64 x, i64 y) const { return x >= 0 && y >= 0 && x < m_nav.width && y < m_nav.height; }
    // Checks nothing itself: callers test Inside first, or clip as SetRow and SetColumns do.
    CPixel* At(i64 x, i64 y) const { return m_nav.Row32(i32(y)) + x; }
    void Set(i64 x, i64 y, CPixel p) const
    {
        if (Inside(x, y))
            *At(x, y) = p;
    }
    void SetRow(i64 y, CPixel p) const
    {
        if (y < 0 || y >= m_nav.height)
            return;
        std::fill(At(0, y), At(0, y) + m_nav.width, p);
    }
    void SetColumns(i64 y, i64 from, i64 to, CPixel p) const
    {
        // Both ends are included, so 0 to −1, as asked for with a border thinner than one pixel,
        // paints nothing.
        from = std::max<i64>(from, 0);
        to = std::min<i64>(to, m_nav.width - 1);
        if (y < 0 || y >= m_nav.height || from > to)
            return;
        std::fill(At(from, y), At(to + 1, y), p);
    }

private:
    const CImNav& m_nav;
};

void DrawBands(const ShapeCanvas& canvas, i32 w, i32 h, const CRoundedRectShape& s)
{
    const CPixel F = s.fill;
    const CPixel C = s.border;
    const f32 B = s.borderWidth;
    // With h = 100, B = 2.5 and no bar, T is 2.5: rows 0 and 1 are solid and row 2 gets half
    // weight. The upper limit keeps a tall bar off the bottom border.
    const f32 T = std::min(std::max(s.topBarHeight, B), f32(h - 1) - B - 1.0f);
    if (T > 0.0f) {
        const i32 whole = Trunc(T);
        for (i64 y = 0; y < whole && y < h; ++y)
            canvas.SetRow(y, C);
        if (whole <= h - 1)
            canvas.SetRow(whole, LerpPixelPremultiplied(F, C, Weight(T - f32(whole))));
    }
    if (!(B > 0.0f))
        return;
    // Mirrors the top: with the same numbers Bb is 97.5, so rows 98 and 99 are solid and row 97
    // gets the weight of 98 − 97.5.
    const f32 Bb = std::max(T, f32(h - 1) - B + 1.0f);
    const i32 kb = Trunc(Bb);
    const i64 n = std::min<i64>(Trunc(B), i64(w) - 2);
    // A huge border puts kb far above the image: start at its first row
    // rather than walk two billion rows that are not there.
    for (i64 y = std::max<i64>(i64(kb) + 1, 0); y <= h - 1; ++y)
        canvas.SetRow(y, C);
    canvas.SetRow(kb, LerpPixelPremultiplied(F, C, Weight(f32(kb) + 1.0f - Bb)));
    const bool innerEdge = f32(w - 1) - B > B;
    const u32 edgeWeight = Weight(B - f32(n));
    for (i64 y = std::max(Trunc(T), 0); y <= kb && y < h; ++y) {
        canvas.SetColumns(y, 0, n - 1, C);
        canvas.SetColumns(y, i64(w) - n, i64(w) - 1, C);
        if (innerEdge && canvas.Inside(n, y)) {
            // Read after the rows are painted, so the partial column mixes with the fill or bar
            // colour found there; the same result serves the mirrored column.
            CPixel q = LerpPixelPremultiplied(*canvas.At(n, y), C, edgeWeight);
            canvas.Set(i64(w) - 1 - n, y, q);
            canvas.Set(n, y, q);
        }
    }
}

CPixel InnerColour(i64 y, const CRoundedRectShape& s)
{
    // A bar no taller than the border is hidden within it.
    if (!(s.topBarHeight > s.borderWidth))
        return s.fill;
    const i32 bar = Trunc(s.topBarHeight);
    if (y < bar)
        return s.border;
    if (y == bar)
        return LerpPixelPremultiplied(s.fill, s.border, Weight(s.topBarHeight - f32(bar)));
    return s.fill;
}

// Keeps the colour bytes and takes the top byte of (pixel >> 8) × k as the
// alpha, k in 1..256.
CPixel ScaleAlpha(CPixel p, u32 k)
{
    return PixelWithAlpha(p, ((p >> 8) * k) >> 24);
}

void DrawCorners(const ShapeCanvas& canvas, i32 w, i32 h, const CRoundedRectShape& s)
{
    const f32 R = s.radius;
    const f32 B = s.borderWidth;
    const f32 inner = R - B;
    const bool ring = B > 0.0f && R > B;
    const i64 N = std::min<i64>(std::min(w, h) / 2, i64(Trunc(R)) + 2);
    for (i64 j = 0; j <= N; ++j) {
        const CPixel topInner = InnerColour(j, s);
        const CPixel bottomInner = InnerColour(i64(h) - 1 - j, s);
        for (i64 i = 0; i <= N; ++i) {
            // Distance from the circle's centre. Past R an axis adds nothing, so the ring runs
            // straight on into the bands.
            const f32 dx = std::max(R - f32(i), 0.0f);
            const f32 dy = std::max(R - f32(j), 0.0f);
            const f32 d2 = dx * dx + dy * dy;
            struct Corner {
                u32 flag;
                i64 x;
                i64 y;
                bool top;
            };
            const Corner corners[4] = {
                { eRoRectTopLeft, i, j, true },
                { eRoRectTopRight, i64(w) - 1 - i, j, true },
                { eRoRectBottomLeft, i, i64(h) - 1 - j, false },
                { eRoRectBottomRight, i64(w) - 1 - i, i64(h) - 1 - j, false },
            };
            for (const Corner& c : corners) {
                if (!(s.corners & c.flag) || !canvas.Inside(c.x, c.y))
                    continue;
                CPixel* p = canvas.At(c.x, c.y);
                if (d2 > (R + 1.0f) * (R + 1.0f)) {
                    *p = 0;
                    continue;
                }
                const CPixel innerColour = c.top ? topInner : bottomInner;
                // The bands meet in a square inner corner, so the ring is drawn again here, with a
                // mix one pixel wide at its inner edge.
                if (ring) {
                    if (d2 < inner * inner)
                        *p = innerColour;
                    else if (d2 > (inner + 1.0f) * (inner + 1.0f))
                        *p = s.border;
                    else
                        *p = LerpPixelPremultiplied(s.border, innerColour, 255 - Weight(std::sqrt(d2) - inner));
                }
                // Comes last because it fades the colour just drawn. With R = 20, i = 4 and j = 7,
                // d2 is 425 and the distance about 20.62, so the weight is 98 and an alpha of 255
                // becomes 98.
                if (d2 > R * R)
                    *p = ScaleAlpha(*p, Weight((R + 1.0f) - std::sqrt(d2)) + 1);
            }
        }
    }
}

}

eResult PaintRoundedRect(CImage* image, const CRoundedRectShape& shape)
{
    CImNav nav(image);
    if (!nav.locked || !image->hasPixels)
        return eOutOfMemory;
    ShapeCanvas canvas(nav);
    const i32 w = nav.width;
    const i32 h = nav.height;
    for (i32 y = 0; y < h; ++y)
        canvas.SetRow(y, shape.fill);
    DrawBands(canvas, w, h, shape);
    if (shape.radius > 0.0f && shape.corners != 0)
        DrawCorners(canvas, w, h, shape);
    return eSuccess;
}

eResult DrawRoundedRect(CImage* image, const CRoundedRectShape& shape)
{
    if (!image)
        return eSuccess;
    // The CImNav is local to that call and gone when it returns, before Compress recodes the
    // image.
    eResult result = PaintRoundedRect(image, shape);
    if (result != eSuccess)
        return result;
    // Only a panel with cut corners has runs worth coding.
    return shape.radius > 0.0f && shape.corners != 0 ? image->Compress() : eSuccess;
}
