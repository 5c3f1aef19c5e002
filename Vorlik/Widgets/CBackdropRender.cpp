#include "Vorlik/Widgets/CBackdrop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"
#include "Vorlik/Imaging/Resources/CGradient.h"
#include "Vorlik/Widgets/CWindowBase.h"

namespace {

// R(v) in double precision: halves away from zero.
i64 RoundAway(f64 v)
{
    return v > 0.0 ? i64(v + 0.5) : i64(v - 0.5);
}

// The index arithmetic can step just past either end of the table at the
// backdrop's edges; such pixels take the nearest end entry.
CPixel TableEntry(const CGradient& gradient, i64 index)
{
    return gradient.table[std::clamp<i64>(index, 0, CGradient::kTableEntries - 1)];
}

// Moves the base pixel toward the gradient entry by the entry's alpha
// scaled by (opacity + 1) / 256, keeping the base's alpha.
CPixel MixGradient(CPixel p, CPixel t, u32 opacity)
{
    u32 a = ((u32(t) >> 8) * (opacity + 1)) >> 24;
    if (a == 0)
        return p;
    if (a == 255)
        return CPixel((u32(t) & 0x00FFFFFF) | 0xFF000000);
    u32 pv = u32(p);
    u32 tv = u32(t);
    u32 rb = ((pv & 0x00FF00FF) + ((a * ((tv & 0x00FF00FF) - (pv & 0x00FF00FF) + 0x00010001)) >> 8)) & 0x00FF00FF;
    u32 tg = (tv >> 8) & 0xFF;
    u32 pg = (pv >> 8) & 0xFF;
    u32 ga = ((pv & 0xFF00FF00) + (tg - pg + 1) * a) & 0xFF00FF00;
    return CPixel(rb | ga);
}

// Moves a rectangle of the image by offset, through a copy of what it
// covered, clipped to the image.
void CopyInside(CImage& image, const CIntRect& source, const CIntPoint& offset)
{
    CIntRect bounds(0, 0, image.width, image.height);
    CIntRect to = ((source & bounds) + offset) & bounds;
    if (to.IsEmpty())
        return;
    CIntRect from = to - offset;
    size_t rowBytes = size_t(to.Width()) * 4;
    vCArray<CPixel> rows;
    if (rows.SetSize(to.Width() * to.Height()) != eSuccess)
        return;
    for (i32 y = 0; y < to.Height(); ++y)
        memcpy(&rows[y * to.Width()], image.PixelRow(from.top + y) + from.left, rowBytes);
    for (i32 y = 0; y < to.Height(); ++y)
        memcpy(image.PixelRow(to.top + y) + to.left, &rows[y * to.Width()], rowBytes);
}

// Straight alpha to premultiplied, rounded.
void PremultiplyRect(CImage& image, const CIntRect& r)
{
    CImNav nav(&image, &r);
    for (i32 y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row32(y);
        for (i32 x = 0; x < nav.width; ++x) {
            u32 v = u32(row[x]);
            u32 a = v >> 24;
            if (a == 255)
                continue;
            u32 out = a << 24;
            for (u32 shift = 0; shift < 24; shift += 8)
                out |= ((((v >> shift) & 0xFF) * a + 127) / 255) << shift;
            row[x] = CPixel(out);
        }
    }
}

}

// The background replaces the target's pixels whatever the opacity.
eResult CBackdrop::Render(const CIntRect& clip, CImage* target, u32)
{
    return RenderBackground(clip, target);
}

eResult CBackdrop::RenderBackground(const CIntRect& clip, CImage* target)
{
    CImNav nav(target, &clip);
    if (!nav.locked)
        return nav.width == 0 && target && target->pixels ? eSuccess : eOutOfMemory;
    const i32 x0 = nav.clip.left - target->offsetX;
    const i32 y0 = nav.clip.top - target->offsetY;
    const i32 w = GetWidth();
    const i32 h = GetHeight();
    const CPixel base((u32(backColour) & 0x00FFFFFF) | 0xFF000000);
    CGradient* g = gradient && gradientOpacity != 0 ? gradient : nullptr;
    if (g && g->dirty)
        g->BuildTable();
    CImage* tile = backImage && backImage->hasPixels ? backImage : nullptr;
    if (tile && (tile->width <= 0 || tile->height <= 0))
        return eSuccess;
    CImNav tileNav(tile);
    if (tile && !tileNav.locked)
        return eOutOfMemory;

    // The linear gradient at an angle walks a 16.16 accumulator.
    i32 stepX = 0, stepY = 0, start = 0;
    f64 radialScale = 0.0;
    i32 centreX = 0, centreY = 0;
    const bool angled = g && !gradientRadial && gradientAngle != 0.0f;
    if (angled) {
        f32 theta = gradientAngle * 6.2831855f;
        f32 s = std::sin(theta);
        f32 c = std::cos(theta);
        f32 length = std::fabs(f32(h) * c) + std::fabs(f32(w) * s);
        if (length > 0.0f) {
            stepX = RoundWidgetValue(-s / length * 65535.0f * 4095.0f);
            stepY = RoundWidgetValue(c / length * 65535.0f * 4095.0f);
        }
        start = -(stepY * h) / 2 - (stepX * w) / 2 + 0x7FF7001;
    } else if (g && gradientRadial) {
        centreX = RoundWidgetValue(f32(w) * gradientCentreX);
        centreY = RoundWidgetValue(f32(h) * gradientCentreY);
        f32 fx = gradientCentreX > 0.5f ? gradientCentreX : 1.0f - gradientCentreX;
        f32 fy = gradientCentreY > 0.5f ? gradientCentreY : 1.0f - gradientCentreY;
        f32 across = f32(w) * fx;
        f32 down = f32(h) * fy;
        f32 reach = std::sqrt(across * across + down * down);
        radialScale = reach > 0.0f ? f64(4095.0f / reach) : 0.0;
    }

    for (i32 j = 0; j < nav.height; ++j) {
        const i32 y = y0 + j;
        CPixel* row = nav.Row32(j);
        const CPixel* tileRow = nullptr;
        i32 tx = 0;
        if (tile) {
            tileRow = reinterpret_cast<const CPixel*>(tileNav.Row(((y % tile->height) + tile->height) % tile->height));
            tx = ((x0 % tile->width) + tile->width) % tile->width;
        }
        CPixel rowEntry(0);
        if (g && !gradientRadial && !angled)
            rowEntry = g->GetColour(y, h);
        i32 acc = stepY * y + stepX * x0 + start;
        for (i32 i = 0; i < nav.width; ++i) {
            CPixel p = base;
            if (tileRow) {
                p = tileRow[tx];
                if (++tx == tile->width)
                    tx = 0;
            }
            if (g) {
                CPixel t;
                if (gradientRadial) {
                    f64 dx = f64(x0 + i - centreX);
                    f64 dy = f64(y - centreY);
                    t = TableEntry(*g, RoundAway(std::sqrt(dx * dx + dy * dy) * radialScale));
                } else if (angled) {
                    t = TableEntry(*g, acc >> 16);
                    acc += stepX;
                } else {
                    t = rowEntry;
                }
                p = MixGradient(p, t, u32(gradientOpacity));
            }
            row[i] = p;
        }
    }
    return eSuccess;
}

eResult CBackdrop::InvalidateRect(const CIntRect& local, u32 redraw)
{
    CIntRect r = local & CIntRect(0, 0, GetWidth(), GetHeight());
    if (!r.IsEmpty()) {
        eResult result = dirty.AddRect(r);
        // Short of memory for one more rectangle, the whole window is drawn
        // again: the region gives its rectangles back for one, so no area
        // goes undrawn for want of memory.
        if (result != eSuccess) {
            dirty.Clear();
            result = dirty.AddRect(CIntRect(0, 0, GetWidth(), GetHeight()));
        }
        if (result != eSuccess)
            return result;
    }
    if (redraw)
        Blit();
    return eSuccess;
}

eResult CBackdrop::AddScrollRect(const CIntRect& rootRect, const CIntPoint& offset)
{
    return scrollCopies.Add({ rootRect, offset });
}

// Render every dirty rectangle (cursor on top), apply the queued copies to
// the window, then show the rendered rectangles over whatever the copies
// brought in; a root without a window keeps only its offscreen image. The copies are mirrored in the offscreen image first, so it
// always holds what the window shows.
void CBackdrop::Blit()
{
    if (!ready || frozen)
        return;
    DirtyCursorUnderCopies();
    vCArray<CIntRect> rects;
    eResult result = dirty.GetRects(rects);
    if (result != eSuccess) {
        EndFailedPass(result, false);
        return;
    }
    ApplyScrollCopiesTo(offscreen);
    result = RenderPass(rects);
    if (result == eSuccess && cursorWidget) {
        for (i32 i = 0; i < rects.count; ++i)
            cursorWidget->RenderTree(rects[i], &offscreen, 255);
    }
    if (result != eSuccess) {
        EndFailedPass(result, true);
        return;
    }
    if (window) {
        for (i32 i = 0; i < scrollCopies.count; ++i) {
            const CScrollCopy& copy = scrollCopies[i];
            window->CopyWithin(copy.rect, CIntPoint(copy.rect.left, copy.rect.top) + copy.offset);
        }
        ShowPass(rects);
    }
    scrollCopies.SetSize(0);
    dirty.Clear();
    ++blitCount;
}

// A pass short of memory leaves what it did not show dirty, and says
// nothing: the next pass shows it, so the window comes to show what the
// widgets hold as soon as there is memory again, and the command that
// asked for the pass has answered for itself. The copies it made in the
// offscreen image alone are shown whole then. A pass that failed
// otherwise is told, and what it did not show is dropped, so a widget that
// cannot be drawn is not tried again at every pass.
void CBackdrop::EndFailedPass(eResult result, bool copiesApplied)
{
    if (result != eOutOfMemory) {
        ReportError(i32(result), nullptr);
        scrollCopies.SetSize(0);
        dirty.Clear();
    } else if (copiesApplied) {
        for (i32 i = 0; i < scrollCopies.count; ++i) {
            const CScrollCopy& copy = scrollCopies[i];
            dirty.AddRect(copy.rect);
            dirty.AddRect(copy.rect + copy.offset);
        }
        scrollCopies.SetSize(0);
    }
    ++blitCount;
}

void CBackdrop::ShowPass(const vCArray<CIntRect>& rects)
{
    for (i32 i = 0; i < rects.count; ++i)
        window->ShowRect(offscreen, rects[i]);
}

// A copy must not carry the cursor's pixels away, nor leave moved pixels
// over it: the cursor's area counts as covering. Where a copy's source
// meets the area the cursor was last drawn in (followed through the
// earlier copies), its destination is drawn again; where a destination
// meets the cursor, the cursor is drawn again.
void CBackdrop::DirtyCursorUnderCopies()
{
    if (scrollCopies.count == 0)
        return;
    vCArray<CIntRect> tainted;
    if (!cursorDrawn.IsEmpty() && tainted.Add(cursorDrawn) != eSuccess)
        return;
    CIntRect current;
    if (cursorWidget && cursorWidget->IsVisible())
        current = cursorWidget->rect;
    for (i32 c = 0; c < scrollCopies.count; ++c) {
        const CScrollCopy& copy = scrollCopies[c];
        CIntRect destination = copy.rect + copy.offset;
        i32 known = tainted.count;
        for (i32 i = 0; i < known; ++i) {
            CIntRect moved = (tainted[i] & copy.rect) + copy.offset;
            if (moved.IsEmpty())
                continue;
            InvalidateRect(moved, 0);
            tainted.Add(moved);
        }
        CIntRect over = current & destination;
        if (!over.IsEmpty())
            InvalidateRect(over, 0);
    }
}

void CBackdrop::ApplyScrollCopiesTo(CImage& image) const
{
    for (i32 i = 0; i < scrollCopies.count; ++i)
        CopyInside(image, scrollCopies[i].rect, scrollCopies[i].offset);
}

// With keep-alpha the tree renders with the alpha-keeping blends and the
// rendered rectangles are premultiplied afterwards.
eResult CBackdrop::RenderPass(const vCArray<CIntRect>& rects)
{
    eResult result = eSuccess;
    {
        std::optional<CWidgetBlendAlphaScope> scope;
        if (keepAlpha)
            scope.emplace();
        for (i32 i = 0; i < rects.count && result == eSuccess; ++i) {
            result = PreRenderTree(rects[i], &offscreen, 255);
            if (result == eSuccess)
                result = RenderRect(rects[i]);
        }
    }
    if (result == eSuccess && keepAlpha) {
        for (i32 i = 0; i < rects.count; ++i)
            PremultiplyRect(offscreen, rects[i]);
    }
    cursorDrawn = CIntRect();
    if (cursorWidget && cursorWidget->IsVisible())
        cursorDrawn = cursorWidget->rect & CIntRect(0, 0, GetWidth(), GetHeight());
    return result;
}

eResult CBackdrop::RenderDirty()
{
    vCArray<CIntRect> rects;
    eResult result = dirty.GetRects(rects);
    if (result == eSuccess)
        result = RenderPass(rects);
    if (result != eSuccess) {
        if (result != eOutOfMemory)
            ReportError(i32(result), nullptr);
        return result;
    }
    ++blitCount;
    return eSuccess;
}

eResult CBackdrop::RenderRect(const CIntRect& rect)
{
    CIntRect covered;
    eResult result = RenderOpaque(rect, &offscreen, 255, covered);
    if (result != eSuccess)
        return result;
    if (covered.IsEmpty())
        return RenderTree(rect, &offscreen, 255);
    CIntRect pieces[4];
    i32 n = RectDifference(rect, covered, pieces);
    for (i32 i = 0; i < n && result == eSuccess; ++i)
        result = RenderRect(pieces[i]);
    return result;
}

CPixel CBackdrop::GetPixel(const CIntPoint& at) const
{
    if (!offscreen.pixels || at.x < 0 || at.y < 0 || at.x >= offscreen.width || at.y >= offscreen.height)
        return CPixel(0);
    return offscreen.PixelRow(at.y)[at.x];
}
