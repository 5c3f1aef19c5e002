/*
 * Keeps a widget tree's pixels in two images, so that tests can look at drawing and showing
 * separately. InvalidateRect gathers clipped rectangles in the dirty region, and Blit hands them
 * to RenderDirty, which draws them into offscreen and only then changes window. Scroll copies wait
 * in a queue between blits and move window pixels alone. The vectors filled along the way let a
 * test check which route the drawing took.
 */
#include "support/widgets/TestRootWidget.h"

#include <cstring>

#include "Vorlik/Imaging/Images/CImNav.h"

namespace {

void FillImage(CImage& image, CPixel value)
{
    CImNav nav(&image);
    nav.Fill(value);
}

// Copies a rectangle of image onto itself by offset, through a copy of the
// source, clipped to the image.
void CopyWithin(CImage& image, const CIntRect& source, const CIntPoint& offset)
{
    // Both ends are clipped, then the source is cut back to match the destination. In an image 100
    // wide, columns 80 to 100 moved by 10 give a destination of 90 to 100 and so a source of 80 to
    // 90.
    CIntRect bounds(0, 0, image.width, image.height);
    CIntRect from = source & bounds;
    CIntRect to = (from + offset) & bounds;
    if (to.IsEmpty())
        return;
    from = to - offset;
    // Source and destination may overlap, so all rows are read before one is written; copying
    // directly could overwrite rows still to be read.
    std::vector<CPixel> rows(size_t(to.Width()) * size_t(to.Height()));
    for (i32 y = 0; y < to.Height(); ++y)
        memcpy(&rows[size_t(y) * to.Width()], image.PixelRow(from.top + y) + from.left, size_t(to.Width()) * 4);
    for (i32 y = 0; y < to.Height(); ++y)
        memcpy(image.PixelRow(to.top + y) + to.left, &rows[size_t(y) * to.Width()], size_t(to.Width()) * 4);
}

// Clips to the destination only, so the source image must cover that area too; offscreen and
// window are created with the same size.
void CopyBetween(CImage& to, const CImage& from, const CIntRect& rect)
{
    CIntRect r = rect & CIntRect(0, 0, to.width, to.height);
    for (i32 y = r.top; y < r.bottom; ++y)
        memcpy(to.PixelRow(y) + r.left, from.PixelRow(y) + r.left, size_t(r.Width()) * 4);
}

}

TestRootWidget::TestRootWidget(i32 width, i32 height, CPixel background_)
    : background(background_)
{
    visible = 1;
    eventMask = 0x1FF;
    offscreen.Create(width, height);
    window.Create(width, height);
    FillImage(offscreen, background);
    FillImage(window, background);
    SetSize(width, height, 0);
}

TestRootWidget::~TestRootWidget()
{
    // The children go before the images they might be drawing into.
    DeleteChildrenNow();
}

eResult TestRootWidget::Render(const CIntRect& clip, CImage* target, u32)
{
    CImNav nav(target, &clip);
    nav.Fill(background);
    return eSuccess;
}

// A rectangle wholly outside the root adds nothing, yet a redraw request still blits what was
// gathered before.
eResult TestRootWidget::InvalidateRect(const CIntRect& local, u32 redraw)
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

// The result of RenderDirty is dropped here, so a test that needs the failing code calls
// RenderDirty itself.
void TestRootWidget::Blit()
{
    ++blitCount;
    if (renderOnBlit)
        RenderDirty();
}

eResult TestRootWidget::AddScrollRect(const CIntRect& rootRect, const CIntPoint& offset)
{
    scrollCopies.push_back({ rootRect, offset });
    return eSuccess;
}

void TestRootWidget::ForgetSubtree(CWidget* subtree)
{
    forgotten.push_back(subtree);
    // Clears the focus when it lies anywhere in the subtree, so no pointer to a forgotten widget
    // stays in focused.
    if (focused && (focused == subtree || focused->HasAncestor(subtree)))
        focused = nullptr;
}

void TestRootWidget::SetFocus(CWidget* child, CWidget* requester, u32 notify)
{
    if (!visible || !active)
        return;
    // The focus child is updated even when the requester already has the focus; only the messages
    // are skipped then.
    focusChild = child;
    if (requester == focused)
        return;
    CWidget* previous = focused;
    focused = requester;
    // This entry carries the widget that had the focus, null if there was none, and is recorded
    // whatever notify says.
    focusMessages.push_back({ 0xF0000001, previous });
    if (notify)
        focusMessages.push_back({ 0xF0000000, requester });
}

std::vector<CIntRect> TestRootWidget::DirtyRects() const
{
    return std::vector<CIntRect>(dirty.rects.begin(), dirty.rects.end());
}

// Whatever the opaque search did not cover is split into at most four pieces, and each goes
// through the same search again. With 100 by 100 asked for and 40 by 40 covered inside it, the
// pieces share the other 8400 pixels. The recursion ends at pieces where nothing opaque is found,
// which take the tree walk.
eResult TestRootWidget::RenderRect(const CIntRect& rect)
{
    CIntRect covered;
    opaqueSearches.push_back(rect);
    eResult result = RenderOpaque(rect, &offscreen, 255, covered);
    if (result != eSuccess)
        return result;
    if (covered.IsEmpty()) {
        treeWalks.push_back(rect);
        return RenderTree(rect, &offscreen, 255);
    }
    CIntRect pieces[4];
    i32 n = RectDifference(rect, covered, pieces);
    for (i32 i = 0; i < n; ++i) {
        result = RenderRect(pieces[i]);
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

eResult TestRootWidget::RenderWholeInto(CImage& image)
{
    CIntRect all(0, 0, GetWidth(), GetHeight());
    eResult result = PreRenderTree(all, &image, 255);
    if (result == eSuccess)
        result = RenderTree(all, &image, 255);
    return result;
}

eResult TestRootWidget::RenderDirty()
{
    // The list is copied and the region cleared before drawing, so anything invalidated while
    // rendering is kept for the next round.
    std::vector<CIntRect> rects = DirtyRects();
    dirty.Clear();
    for (const CIntRect& r : rects) {
        eResult result = PreRenderTree(r, &offscreen, 255);
        if (result == eSuccess)
            result = RenderRect(r);
        if (result != eSuccess)
            return result;
    }
    // Scrolls come before the dirty rectangles, since they move pixels already shown; the other
    // way round they would carry fresh pixels off to the wrong place.
    for (const ScrollCopy& copy : scrollCopies) {
        CopyWithin(window, copy.rect, copy.offset);
        appliedCopies.push_back(copy);
    }
    scrollCopies.clear();
    for (const CIntRect& r : rects)
        CopyBetween(window, offscreen, r);
    return eSuccess;
}
