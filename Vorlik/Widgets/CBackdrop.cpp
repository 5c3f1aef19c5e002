#include "Vorlik/Widgets/CBackdrop.h"

#include <cstring>

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Widgets/CWindowBase.h"

namespace {

constexpr vMessageID kFocusIn = 0xF0000000;
constexpr vMessageID kFocusOut = 0xF0000001;

bool InSubtree(const CWidget* widget, const CWidget* subtree)
{
    return widget && (widget == subtree || widget->HasAncestor(subtree));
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

}

CBackdrop::CBackdrop()
{
    visible = 1;
    eventMask = 0x1FF;
}

CBackdrop::~CBackdrop()
{
    // The children may draw into or name the backdrop's members as they go.
    DeleteChildrenNow();
}

eResult CBackdrop::SetSize(i32 w, i32 h, u32 redraw)
{
    if (w < 0 || h < 0)
        return eBadParameter;
    eResult result = CWidget::SetSize(w, h, 0);
    if (result == eSuccess)
        result = MatchOffscreen();
    if (result != eSuccess)
        return result;
    return InvalidateRect(CIntRect(0, 0, w, h), redraw);
}

// However the root's size changes (SetSize, or its own layout), the
// offscreen image follows it.
eResult CBackdrop::OnSizeChanged()
{
    eResult result = MatchOffscreen();
    return result != eSuccess ? result : CWidget::OnSizeChanged();
}

eResult CBackdrop::MatchOffscreen()
{
    i32 w = GetWidth();
    i32 h = GetHeight();
    if (offscreen.pixels && offscreen.width == w && offscreen.height == h)
        return eSuccess;
    eResult result = offscreen.Create(w, h);
    if (result != eSuccess)
        return result;
    dirty.Clear();
    scrollCopies.SetSize(0);
    return dirty.AddRect(CIntRect(0, 0, w, h));
}

eResult CBackdrop::InvalidateRect(const CIntRect& local, u32 redraw)
{
    CIntRect r = local & CIntRect(0, 0, GetWidth(), GetHeight());
    if (!r.IsEmpty()) {
        eResult result = dirty.AddRect(r);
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

void CBackdrop::Blit()
{
    if (!ready || frozen || !window || offscreen.width <= 0 || offscreen.height <= 0)
        return;
    if (dirty.IsEmpty() && scrollCopies.count == 0)
        return;
    eResult result = RenderDirty();
    if (result != eSuccess)
        ReportError(result, "The window could not be redrawn.");
}

// The copies move the window's pixels; the offscreen image takes them too,
// before anything is rendered over their sources, so it stays what the
// window shows.
eResult CBackdrop::RenderDirty()
{
    vCArray<CIntRect> rects;
    eResult result = dirty.GetRects(rects);
    if (result != eSuccess)
        return result;
    ApplyScrollCopiesTo(offscreen);
    for (i32 i = 0; i < rects.count; ++i) {
        result = PreRenderTree(rects[i], &offscreen, 255);
        if (result == eSuccess)
            result = RenderRect(rects[i]);
        if (result == eSuccess && cursorWidget)
            result = cursorWidget->RenderTree(rects[i], &offscreen, 255);
        if (result != eSuccess)
            break;
    }
    for (i32 i = 0; i < scrollCopies.count; ++i)
        window->CopyWithin(scrollCopies[i].rect, CIntPoint(scrollCopies[i].rect.left, scrollCopies[i].rect.top) + scrollCopies[i].offset);
    scrollCopies.SetSize(0);
    for (i32 i = 0; i < rects.count; ++i)
        window->ShowRect(offscreen, rects[i]);
    dirty.Clear();
    ++blitCount;
    return result;
}

void CBackdrop::ApplyScrollCopiesTo(CImage& image) const
{
    for (i32 i = 0; i < scrollCopies.count; ++i)
        CopyInside(image, scrollCopies[i].rect, scrollCopies[i].offset);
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

eResult CBackdrop::Render(const CIntRect& clip, CImage* target, u32)
{
    CImNav nav(target, &clip);
    nav.Fill(CPixel(0xFF000000));
    return eSuccess;
}

void CBackdrop::ForgetSubtree(CWidget* subtree)
{
    if (InSubtree(focused, subtree))
        focused = nullptr;
    if (InSubtree(rollover, subtree))
        rollover = nullptr;
    if (InSubtree(cursorWidget, subtree))
        cursorWidget = nullptr;
    for (i32 i = modalStack.count - 1; i >= 0; --i) {
        if (InSubtree(modalStack[i], subtree))
            modalStack.RemoveAt(i, 1);
    }
}

void CBackdrop::SetFocus(CWidget* child, CWidget* requester, u32 notify)
{
    if (!visible || !active)
        return;
    focusChild = child;
    if (requester == focused)
        return;
    CWidget* previous = focused;
    focused = requester;
    vCAppServices* app = GetAppServices();
    if (!app)
        return;
    app->SendMessage(kFocusOut, previous, 0);
    if (notify)
        app->SendMessage(kFocusIn, requester, 0);
}

void CBackdrop::RootToScreen(CIntPoint& p)
{
    if (window)
        p += window->GetContentOrigin();
}

void CBackdrop::ScreenToRoot(CIntPoint& p)
{
    if (window)
        p = p - window->GetContentOrigin();
}

void CBackdrop::UpdateRollover()
{
    if (!rolloverTracking)
        return;
    rollover = nullptr;
    vCAppServices* app = GetAppServices();
    if (!app)
        return;
    CIntPoint at = app->GetMousePosition();
    ScreenToRoot(at);
    CWidget* top = modalStack.count > 0 ? modalStack[modalStack.count - 1] : this;
    if (top != this && top->GetParent())
        top->GetParent()->RootToLocal(at);
    else if (top == this)
        at += CIntPoint(rect.left, rect.top);
    top->FindWidgetAt(rollover, at);
}

void CBackdrop::UpdateCursorPosition()
{
    vCAppServices* app = GetAppServices();
    if (!cursorWidget || !app || !cursorWidget->IsVisible())
        return;
    CIntPoint at = app->GetMousePosition();
    ScreenToRoot(at);
    cursorWidget->SetPosition(at.x - cursorHotSpot.x, at.y - cursorHotSpot.y, 0);
}

void CBackdrop::HideCursor()
{
    if (cursorWidget) {
        cursorWidget->SetVisible(0, 0);
    } else if (vCAppServices* app = GetAppServices()) {
        app->HideSystemCursor();
    }
}

void CBackdrop::ShowCursor()
{
    if (cursorWidget) {
        cursorWidget->SetVisible(1, 0);
    } else if (vCAppServices* app = GetAppServices()) {
        app->UseSystemCursor();
    }
}

u32 CBackdrop::IsCursorVisible()
{
    if (cursorWidget)
        return cursorWidget->IsVisible();
    vCAppServices* app = GetAppServices();
    return app ? app->GetSystemCursorVisible() : 1;
}
