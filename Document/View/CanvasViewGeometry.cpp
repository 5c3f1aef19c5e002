#include <algorithm>
#include <cmath>

#include "Document/Canvas/CCanvas.h"
#include "Document/Layers/CLayer.h"
#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Core/CFloatRect.h"
#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Core/CStrokePoint.h"
#include "Vorlik/Core/MathUtils.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CWindowBase.h"

namespace {

constexpr f32 kTwoPi = 6.2831855f;

CFloatPoint RectCentreOffset(const CIntRect& r)
{
    return { f32(((r.left + r.right) >> 1) - r.left), f32(((r.top + r.bottom) >> 1) - r.top) };
}

CFloatPoint RectCentre(const CIntRect& r)
{
    return { f32((r.left + r.right) >> 1), f32((r.top + r.bottom) >> 1) };
}

// The parent's size, or the widget's own at the top of a tree.
CIntPoint ParentSize(const CWidget* widget)
{
    const CWidget* p = widget->GetParent() ? widget->GetParent() : widget;
    return { p->GetWidth(), p->GetHeight() };
}

// The Gaussian falloff of one shadow table: n entries rise from each end
// to full, the middle is full.
void FillFalloff(u32* table, i32 count, f32 spread, f32 step, f64 full)
{
    i32 n = std::min(RoundFloatToInt(spread), (count >> 1) + (count & 1));
    for (i32 i = 0; i < count; ++i)
        table[i] = u32(full);
    for (i32 i = 0; i < n; ++i) {
        f64 d = f64(i) * f64(step);
        f64 v = std::exp(-(d * d) / 2.0) * full;
        u32 w = u32(std::floor(v + 0.5));
        table[n - 1 - i] = w;
        table[count - n + i] = w;
    }
}

}

void CCanvas::ViewToCanvas(CFloatPoint& p) const
{
    // Callers hand in display-widget coordinates; only the painting's
    // place inside the widget is taken off here.
    p = p - CFloatPoint(f32(viewRect.left), f32(viewRect.top));
    p.RotateAbout(-kTwoPi * rotation, RectCentreOffset(viewRect));
    p.x /= zoom;
    p.y /= zoom;
    if (flipHorizontal)
        p.x = f32(width) - p.x;
    if (flipVertical)
        p.y = f32(height) - p.y;
}

void CCanvas::ViewToCanvas(CStrokePoint& sample) const
{
    ViewToCanvas(sample.position);
}

void CCanvas::CanvasToView(CFloatPoint& p) const
{
    if (flipHorizontal)
        p.x = f32(width) - p.x;
    if (flipVertical)
        p.y = f32(height) - p.y;
    p.x *= zoom;
    p.y *= zoom;
    p.RotateAbout(kTwoPi * rotation, RectCentreOffset(viewRect));
    p += CFloatPoint(f32(viewRect.left), f32(viewRect.top));
}

void CCanvas::BlitView()
{
    CWidget* root = viewWidget ? viewWidget->GetRoot() : nullptr;
    if (!root) {
        CWindowBase* window = CAppBase::GetMainWindow();
        root = window ? window->GetRootWidget() : nullptr;
    }
    if (root)
        root->Blit();
}

void CCanvas::SetZoom(f32 newZoom, bool blit)
{
    zoom = newZoom;
    if (viewWidget) {
        i32 w = RoundFloatToInt(f32(width) * newZoom);
        i32 h = RoundFloatToInt(f32(height) * newZoom);
        UpdateViewArea(false);
        CIntPoint size = ParentSize(viewWidget);
        CIntRect parent(0, 0, size.x, size.y);
        CIntPoint pc((parent.left + parent.right) >> 1, (parent.top + parent.bottom) >> 1);
        if (viewRect.Contains(pc) && viewRect.Width() > 0 && viewRect.Height() > 0) {
            f32 fx = f32(pc.x - viewRect.left) / f32(viewRect.Width());
            f32 fy = f32(pc.y - viewRect.top) / f32(viewRect.Height());
            i32 left = pc.x - RoundFloatToInt(f32(w) * fx);
            i32 top = pc.y - RoundFloatToInt(f32(h) * fy);
            viewRect = CIntRect(left, top, left + w, top + h);
        } else {
            CIntPoint c((viewRect.left + viewRect.right) >> 1, (viewRect.top + viewRect.bottom) >> 1);
            viewRect = CIntRect(c.x - w / 2, c.y - h / 2, c.x - w / 2 + w, c.y - h / 2 + h);
        }
        shadowTablesDirty = 1;
        ClampViewPosition(false);
    }
    if (blit)
        BlitView();
}

void CCanvas::SetRotation(f32 turns, bool blit)
{
    CWidget* root = viewWidget ? viewWidget->GetRoot() : nullptr;
    if (rotateAboutWindow && root) {
        CIntRect r(0, 0, root->GetWidth(), root->GetHeight());
        if (r.Width() < viewRect.Width() * 10 / 9 || r.Height() < viewRect.Height() * 10 / 9) {
            CIntPoint rc((r.left + r.right) >> 1, (r.top + r.bottom) >> 1);
            CIntPoint vc((viewRect.left + viewRect.right) >> 1, (viewRect.top + viewRect.bottom) >> 1);
            CFloatPoint d(f32(rc.x - vc.x), f32(rc.y - vc.y));
            d.Rotate((turns - rotation) * kTwoPi);
            CIntPoint dr(RoundFloatToInt(d.x), RoundFloatToInt(d.y));
            viewRect.CentreOn(CIntPoint(rc.x - dr.x, rc.y - dr.y));
        }
    }
    rotation = turns;
    if (viewWidget)
        UpdateViewArea(false);
    if (blit)
        BlitView();
}

void CCanvas::SetViewPosition(i32 x, i32 y, bool blit)
{
    viewRect.MoveTo(x, y);
    if (viewWidget)
        UpdateViewArea(false);
    if (blit)
        BlitView();
}

void CCanvas::ClampViewRect()
{
    CIntPoint size = ParentSize(viewWidget);
    i32 w = viewRect.Width();
    i32 h = viewRect.Height();
    i32 maxLeft = std::max(size.x / 2, size.x - w);
    i32 minRight = std::min(size.x / 2, w);
    i32 maxTop = std::max(size.y / 2, size.y - h);
    i32 minBottom = std::min(size.y / 2, h);
    if (viewRect.left > maxLeft)
        viewRect.MoveTo(maxLeft, viewRect.top);
    else if (viewRect.right < minRight)
        viewRect.MoveTo(minRight - w, viewRect.top);
    if (viewRect.top > maxTop)
        viewRect.MoveTo(viewRect.left, maxTop);
    else if (viewRect.bottom < minBottom)
        viewRect.MoveTo(viewRect.left, minBottom - h);
}

void CCanvas::ClampViewPosition(bool blit)
{
    if (viewWidget) {
        ClampViewRect();
        UpdateViewArea(false);
    }
    if (blit)
        BlitView();
}

void CCanvas::PlaceShadowRect()
{
    CFloatPoint off(f32(shadowOffset.x), f32(shadowOffset.y));
    off.Rotate(-kTwoPi * rotation);
    shadowRect = viewRect + CIntPoint(RoundFloatToInt(off.x), RoundFloatToInt(off.y));
    i32 m = i32(2.4f * shadowRadius);
    shadowRect = CIntRect(shadowRect.left - m, shadowRect.top - m, shadowRect.right + m, shadowRect.bottom + m);
}

bool CCanvas::RebuildShadowTables()
{
    i32 w = shadowRect.Width();
    i32 h = shadowRect.Height();
    if (w < 1 || h < 1)
        return false;
    if (!shadowColumnFalloff.SetSize(w, false) || !shadowRowFalloff.SetSize(h, false)) {
        shadowRect = viewRect;
        return false;
    }
    f32 spread = 3.5f * shadowRadius;
    f32 step = spread > 0.5f ? 3.5f / spread : 7.0f;
    FillFalloff(shadowColumnFalloff.data, w, spread, step, 65536.0);
    FillFalloff(shadowRowFalloff.data, h, spread, step, f64((shadowColour >> 24) * 257u));
    shadowTablesDirty = 0;
    return true;
}

void CCanvas::UpdateViewArea(bool blit)
{
    if (viewRect.IsEmpty())
        return;
    PlaceShadowRect();
    if (shadowTablesDirty && !RebuildShadowTables() && shadowRect != viewRect)
        return;
    viewArea = viewRect | shadowRect;
    RedrawViewRect(viewArea, false);
    if (blit)
        BlitView();
}

eResult CCanvas::GetViewRegion(const CIntRect& rect, CRegion& out, bool cover) const
{
    out.Clear();
    if (!viewWidget)
        return eSuccess;
    f32 angle = kTwoPi * rotation;
    if (angle == 0.0f)
        return out.AddRect(rect);
    CFloatPoint centre = RectCentre(viewRect);
    // A turned view is drawn from samples at each pixel's corner that read
    // their neighbours a painting pixel on: what it draws reaches past the
    // rectangle by as much, which a region that must cover it takes in.
    f32 reach = cover ? 2.0f + std::ceil(zoom) : 0.0f;
    CFloatPoint q[4] = { { f32(rect.left) - reach, f32(rect.top) - reach },
        { f32(rect.right) + reach, f32(rect.top) - reach }, { f32(rect.right) + reach, f32(rect.bottom) + reach },
        { f32(rect.left) - reach, f32(rect.bottom) + reach } };
    f32 lowest = 1e30f, highest = -1e30f;
    for (CFloatPoint& c : q) {
        c.RotateAbout(angle, centre);
        lowest = std::min(lowest, c.y);
        highest = std::max(highest, c.y);
    }
    // The bands end at the widget's height, past its last row.
    f32 end = f32(viewWidget->GetHeight());
    f32 minY = std::max(0.0f, std::min(std::floor(lowest) - 1.0f, end));
    f32 maxY = std::max(0.0f, std::min(std::ceil(highest) + 2.0f, end));
    for (i32 k = 0; k < 10; ++k) {
        i32 y0 = i32(minY + (maxY - minY) * f32(k) / 10.0f);
        i32 y1 = i32(minY + (maxY - minY) * f32(k + 1) / 10.0f);
        f32 lo = 1e30f, hi = -1e30f;
        f32 left[2] = { -1e30f, -1e30f };
        f32 right[2] = { 1e30f, 1e30f };
        f32 lineLo[2] = { 1e30f, 1e30f }, lineHi[2] = { -1e30f, -1e30f };
        for (i32 line = 0; line < 2; ++line) {
            f32 y = f32(line ? y1 : y0);
            for (i32 e = 0; e < 4; ++e) {
                f32 x = GetSegmentXAtY(q[e], q[(e + 1) & 3], y);
                if (x == kNoAnswer)
                    continue;
                lineLo[line] = std::min(lineLo[line], x);
                lineHi[line] = std::max(lineHi[line], x);
            }
            lo = std::min(lo, lineLo[line]);
            hi = std::max(hi, lineHi[line]);
            left[line] = lineLo[line];
            right[line] = lineHi[line];
        }
        CIntRect band;
        if (cover) {
            for (const CFloatPoint& c : q) {
                if (c.y >= f32(y0) && c.y <= f32(y1)) {
                    lo = std::min(lo, c.x);
                    hi = std::max(hi, c.x);
                }
            }
            if (lo > hi)
                continue;
            band = CIntRect(i32(std::floor(lo)) - 1, y0, i32(std::ceil(hi)) + 2, y1);
        } else {
            if (lineLo[0] > lineHi[0] || lineLo[1] > lineHi[1])
                continue;
            // The right end stops before the column the edge passes through,
            // so that no pixel of the strip lies outside.
            band = CIntRect(i32(std::max(left[0], left[1]) + 1.0f), y0, i32(std::min(right[0], right[1])), y1);
        }
        if (band.IsEmpty())
            continue;
        eResult result = out.AddRect(band);
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

void CCanvas::RedrawViewRect(const CIntRect& rect, bool blit)
{
    if (viewWidget) {
        CRegion region;
        if (GetViewRegion(rect, region, true) == eSuccess) {
            for (const CIntRect& r : region.rects)
                viewWidget->RedrawRect(r, false);
        }
    }
    if (blit)
        BlitView();
}

void CCanvas::InvalidateCanvasRect(const CIntRect& zoomedRect, bool blit)
{
    if (viewRect.IsEmpty())
        return;
    if (viewWidget) {
        CIntRect r = zoomedRect;
        i32 w = viewRect.Width();
        i32 h = viewRect.Height();
        if (flipHorizontal)
            r = CIntRect(w - zoomedRect.right, r.top, w - zoomedRect.left, r.bottom);
        if (flipVertical)
            r = CIntRect(r.left, h - zoomedRect.bottom, r.right, h - zoomedRect.top);
        r += CIntPoint(viewRect.left, viewRect.top);
        if (r.Intersect(viewRect)) {
            f32 angle = kTwoPi * rotation;
            if (angle != 0.0f) {
                CFloatPoint centre = RectCentre(viewRect);
                f32 x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
                const CFloatPoint corners[4] = { { f32(r.left), f32(r.top) }, { f32(r.right), f32(r.top) },
                    { f32(r.right), f32(r.bottom) }, { f32(r.left), f32(r.bottom) } };
                for (CFloatPoint c : corners) {
                    c.RotateAbout(angle, centre);
                    x0 = std::min(x0, c.x);
                    y0 = std::min(y0, c.y);
                    x1 = std::max(x1, c.x);
                    y1 = std::max(y1, c.y);
                }
                // The right and bottom edges lie past the last column and row.
                f32 maxX = f32(viewWidget->GetWidth());
                f32 maxY = f32(viewWidget->GetHeight());
                CFloatRect box(std::clamp(x0 - 0.5f, 0.0f, maxX), std::clamp(y0 - 0.5f, 0.0f, maxY),
                    std::clamp(x1 + 1.0f, 0.0f, maxX), std::clamp(y1 + 1.0f, 0.0f, maxY));
                r.RoundFrom(box);
            }
            viewWidget->RedrawRect(r, false);
        }
    }
    if (blit)
        BlitView();
}

// Only the unturned view at zoom 1 shows each cell as one pixel. Elsewhere
// a pixel reads more than the cells under it: zoomed out, it averages a
// block of cells from its own place onwards; zoomed in or turned, it mixes
// a cell with the next; and mirrored and zoomed in, it is placed from the
// painting's far cell, up to a cell away from where the view's far pixel
// puts it. So the cells are widened by one each way before scaling and the
// scaled edges rounded outwards. Rounded to the nearest pixel instead, a
// step's first column of view pixels keeps the step before's paint, a light
// seam across the stroke. The further pixel each way is a margin for the
// renderers' fixed-point steps, and costs next to nothing.
CIntRect CCanvas::ViewPixelsReading(const CIntRect& cells) const
{
    if (zoom == 1.0f && rotation == 0.0f)
        return cells;
    f64 z = f64(zoom);
    auto before = [z](i32 c) { return i32(std::floor(f64(c - 1) * z)) - 1; };
    auto after = [z](i32 c) { return i32(std::ceil(f64(c + 1) * z)) + 1; };
    return CIntRect(before(cells.left), before(cells.top), after(cells.right), after(cells.bottom));
}

eResult CCanvas::RenderRect(CIntRect cellRect, bool blit)
{
    ++renderedRects;
    CVL3Renderer* renderer = GetRenderer();
    if (renderer && displayImage) {
        eResult result = Render(displayImage, false, -1);
        if (result != eSuccess)
            return result;
    }
    cellRect.right += 1;
    cellRect.bottom += 1;
    InvalidateCanvasRect(ViewPixelsReading(cellRect), blit);
    if (CLayer* layer = GetLayer(activeLayer))
        layer->GrowDirtyRect(cellRect);
    return eSuccess;
}

// The painting's inside moves by a copy; the rest of its old place and of
// its new one is drawn. Both regions are clipped to the widget, so the new
// one is worked out at the new place: what comes in from beyond the
// widget's edges was never drawn where the old region could name it.
void CCanvas::ScrollViewTo(const CIntPoint& topLeft)
{
    if (!viewWidget)
        return;
    PlaceShadowRect();
    viewArea = viewRect | shadowRect;
    CRegion outer, inner;
    if (GetViewRegion(viewArea, outer, true) == eSuccess && GetViewRegion(viewRect, inner, false) == eSuccess) {
        CIntPoint old(viewRect.left, viewRect.top);
        viewRect.MoveTo(topLeft.x, topLeft.y);
        ClampViewRect();
        CIntPoint delta(viewRect.left - old.x, viewRect.top - old.y);
        viewArea += delta;
        shadowRect += delta;
        viewWidget->InvalidateRegion(inner, delta);
        if (outer.SubtractRegion(inner) == eSuccess) {
            for (const CIntRect& r : outer.rects)
                viewWidget->RedrawRect(r, false);
        }
        CRegion arrived;
        inner.Offset(delta);
        if (GetViewRegion(viewArea, arrived, true) == eSuccess && arrived.SubtractRegion(inner) == eSuccess) {
            for (const CIntRect& r : arrived.rects)
                viewWidget->RedrawRect(r, false);
        }
    }
    viewWidget->Blit();
}
