/*
 * Keeps pictures of up to two widgets and lets an effect callback compose the widget's own image
 * from them. SetSnapshot captures the pictures, SetProgress prepares the image and runs the effect
 * for a given value, and Render paints the image through CImWidget. Nothing is painted while there
 * is no image, and SetProgress makes it on demand.
 */
#include "Vorlik/Widgets/Transitions/CTransitionWidget.h"

#include <algorithm>

#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage16.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"

namespace {

// Cuts a captured widget off from its parent for the capture and gives it
// back its parent and visibility however the capture ends.
class DetachedCapture {
public:
    explicit DetachedCapture(CWidget* source)
        : m_source(source)
        , m_parent(source->GetParent())
        , m_wasVisible(source->IsVisible())
    {
        source->SetParent(nullptr);
    }
    ~DetachedCapture()
    {
        // SetSnapshot makes the source visible for the capture; a hidden one is hidden again while
        // still detached, before its parent returns.
        if (!m_wasVisible)
            m_source->SetVisible(0, 0);
        m_source->SetParent(m_parent);
    }
    // A copy would restore the parent a second time when it ended.
    DetachedCapture(const DetachedCapture&) = delete;
    DetachedCapture& operator=(const DetachedCapture&) = delete;

private:
    CWidget* m_source;
    CWidget* m_parent;
    u32 m_wasVisible;
};

// Puts the image's drawing offset back on every path.
class ImageOffsetScope {
public:
    ImageOffsetScope(CImage* image, i32 x, i32 y)
        : m_image(image)
    {
        image->offsetX = x;
        image->offsetY = y;
    }
    // Sets the offset to 0, 0 rather than to a saved value, so this suits only images that
    // normally have no offset.
    ~ImageOffsetScope()
    {
        m_image->offsetX = 0;
        m_image->offsetY = 0;
    }
    ImageOffsetScope(const ImageOffsetScope&) = delete;
    ImageOffsetScope& operator=(const ImageOffsetScope&) = delete;

private:
    CImage* m_image;
};

}

CTransitionWidget::CTransitionWidget()
{
    type = kTransitionWidgetType;
}

CTransitionWidget::~CTransitionWidget()
{
    delete fromSnapshot;
    delete toSnapshot;
    delete noise;
}

eResult CTransitionWidget::Render(const CIntRect& clip, CImage* target, u32 incoming)
{
    if (!image)
        return eSuccess;
    return CImWidget::Render(clip, target, incoming);
}

eResult CTransitionWidget::OnSizeChanged()
{
    if (!image || (image->width == GetWidth() && image->height == GetHeight()))
        return eSuccess;
    return image->SetSize(GetWidth(), GetHeight());
}

eResult CTransitionWidget::SetSnapshot(CWidget* source, u32 which)
{
    CImage*& slot = which ? toSnapshot : fromSnapshot;
    if (!source) {
        delete slot;
        slot = nullptr;
        return eSuccess;
    }
    // Both root positions are taken before the source is detached, since its place in the root
    // depends on its parents.
    CIntPoint sourceRoot(0, 0);
    source->LocalToRoot(sourceRoot);
    CIntPoint ownRoot(0, 0);
    LocalToRoot(ownRoot);
    DetachedCapture detached(source);
    const CIntRect clip = source->rect;
    delete slot;
    slot = new CImage(clip.Width(), clip.Height());
    if (!slot || !slot->hasPixels)
        return eOutOfMemory;
    CIntPoint& offset = which ? toOffset : fromOffset;
    // With the source at 140, 60 in the root and this widget at 100, 50, the offset is 40, 10. The
    // clip is the source's own rect, so the bracketed terms add 0.
    offset = CIntPoint(sourceRoot.x - ownRoot.x + (clip.left - source->rect.left),
        sourceRoot.y - ownRoot.y + (clip.top - source->rect.top));
    source->SetVisible(1, 1);
    eResult result = eSuccess;
    {
        // Moves the source's top left corner to the snapshot's pixel 0, 0.
        ImageOffsetScope shifted(slot, -clip.left, -clip.top);
        CWidgetBlendAlphaScope destinationAlpha;
        result = source->PreRenderTree(clip, slot, 255);
        if (result == eSuccess)
            RenderSnapshotRect(clip, source, slot);
    }
    if (result != eSuccess)
        return result;
    progress = -1.0f;
    return eSuccess;
}

// Draws opaque content first, then calls itself for the up to four pieces around it, so covered
// parts are not drawn twice. A rect with nothing opaque goes to RenderTree whole.
eResult CTransitionWidget::RenderSnapshotRect(const CIntRect& rect, CWidget* source, CImage* target)
{
    CIntRect covered;
    eResult result = source->RenderOpaque(rect, target, 255, covered);
    if (result != eSuccess)
        return result;
    if (covered.left != covered.right && covered.top != covered.bottom) {
        // The covered area is shifted by the source's position to compare it with rect: from 0 to
        // 50 in a source at 40 becomes 40 to 90.
        covered += CIntPoint(source->rect.left, source->rect.top);
        CIntRect pieces[4];
        i32 count = RectDifference(rect, covered, pieces);
        for (i32 i = 0; i < count; ++i) {
            result = RenderSnapshotRect(pieces[i], source, target);
            if (result != eSuccess)
                return result;
        }
        return eSuccess;
    }
    return source->RenderTree(rect, target, 255);
}

eResult CTransitionWidget::SetProgress(f32 value, u32 redraw)
{
    if (!image) {
        image = new CImage(GetWidth(), GetHeight());
        if (!image)
            return eOutOfMemory;
        // Missing pixels are an error only for a widget that has an area.
        if (GetWidth() > 0 && GetHeight() > 0 && !image->hasPixels) {
            delete image;
            image = nullptr;
            return eOutOfMemory;
        }
    }
    if (image->width != GetWidth() || image->height != GetHeight()) {
        eResult result = image->SetSize(GetWidth(), GetHeight());
        if (result != eSuccess)
            return result;
    }
    // One snapshot is enough to run the effect, so it must cope with the other being null.
    if ((fromSnapshot || toSnapshot) && effect) {
        eResult result = effect(effectContext, this, value);
        if (result != eSuccess)
            return result;
    }
    if (redraw)
        Blit();
    // Stored last: the effect still sees the previous progress, and a failure leaves that value in
    // place.
    progress = value;
    return eSuccess;
}

// Redraws the previous and the new rect as one: 10 to 20 and then 15 to 30 redraws 10 to 30. Only
// the new rect is remembered, so the area does not grow from call to call.
void CTransitionWidget::AddDirtyRect(const CIntRect& rect)
{
    if (lastDirty.left < lastDirty.right && lastDirty.top < lastDirty.bottom) {
        CIntRect both(std::min(lastDirty.left, rect.left), std::min(lastDirty.top, rect.top),
            std::max(lastDirty.right, rect.right), std::max(lastDirty.bottom, rect.bottom));
        RedrawRect(both, 0);
    } else {
        RedrawRect(rect, 0);
    }
    lastDirty = rect;
}
