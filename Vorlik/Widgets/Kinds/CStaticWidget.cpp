#include "Vorlik/Widgets/Kinds/CStaticWidget.h"

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"

CStaticWidget::CStaticWidget()
{
    type = kStaticWidgetType;
}

CStaticWidget::~CStaticWidget() = default;

// The picture is written into the widget's image, so the image must be its
// own (never a pooled or listed one that others show), plain, and of the
// widget's size.
eResult CStaticWidget::PrepareCaptureImage()
{
    i32 w = GetWidth();
    i32 h = GetHeight();
    if (image && !image->pooled && image->width == w && image->height == h)
        return DecompressImage();
    if (image && !image->pooled)
        delete image;
    image = new CImage(w, h);
    return image && image->hasPixels ? eSuccess : eOutOfMemory;
}

namespace {

bool HasEffects(CWidgetEffectBase* const* layer)
{
    for (i32 k = 0; k < CWidget::kEffectSlots; ++k) {
        if (layer[k])
            return true;
    }
    return false;
}

}

// Nothing draws after the widget when it is the root's front child, has no
// children and nothing drawn after itself or the root's children.
bool CStaticWidget::IsDrawnLast()
{
    const CWidget* root = GetRoot();
    return parent == root && root->children.count > 0 && root->children[0] == this && children.count == 0
        && !HasEffects(effects[1]) && !HasEffects(effects[2]) && !HasEffects(root->effects[2]);
}

eResult CStaticWidget::Snapshot()
{
    capturing = 1;
    CWidget* root = GetRoot();
    if (!parent || !root || root == this) {
        capturing = 0;
        return eSuccess;
    }
    CIntRect area = rect;
    parent->LocalToRoot(area);
    eResult result = PrepareCaptureImage();
    if (result == eSuccess && IsDrawnLast()) {
        // What the walk draws before it reaches this widget is the
        // picture, so the tree is drawn straight into the widget's image,
        // cleared as a new picture would be.
        image->Clear();
        result = RenderTreeInto(root, area, image);
    } else if (result == eSuccess) {
        // The tree under the rectangle is drawn into a picture of its own,
        // so the window's images are left as they are and what lies in
        // front of the widget stays out; this widget copies what the
        // picture holds when the walk reaches it.
        CImage picture(area.Width(), area.Height());
        result = picture.hasPixels ? RenderTreeInto(root, area, &picture) : eOutOfMemory;
    }
    capturing = 0;
    if (result != eSuccess)
        return result;
    opaqueBlit = 1;
    frozen = 1;
    return eSuccess;
}

eResult CStaticWidget::RenderTreeInto(CWidget* root, const CIntRect& area, CImage* picture)
{
    picture->offsetX = -area.left;
    picture->offsetY = -area.top;
    eResult result = root->PreRenderTree(area, picture, 255);
    if (result == eSuccess)
        root->RenderTree(area, picture, 255);
    picture->offsetX = 0;
    picture->offsetY = 0;
    return result;
}

eResult CStaticWidget::Render(const CIntRect& clip, CImage* target, u32 incoming)
{
    if (frozen)
        return CImWidget::Render(clip, target, incoming);
    // Drawn into the widget's own image, the picture is in place already.
    if (!capturing || target == image)
        return eSuccess;
    if (!image || !target)
        return eOutOfMemory;
    CIntRect area = clip;
    if (!area.Intersect(CIntRect(0, 0, image->width, image->height)))
        return eSuccess;
    CImNav from(target, &area);
    CImNav into(image, &area);
    if (!from.locked || !into.locked)
        return eOutOfMemory;
    // The target's clip starts where the target's offset puts area.left.
    i32 skipX = (from.clip.left - target->offsetX) - area.left;
    i32 skipY = (from.clip.top - target->offsetY) - area.top;
    for (i32 y = 0; y < from.height; ++y) {
        if (y + skipY >= into.height)
            break;
        const CPixel* in = from.Row32(y);
        CPixel* out = into.Row32(y + skipY);
        for (i32 x = 0; x < from.width && x + skipX < into.width; ++x)
            out[x + skipX] = in[x];
    }
    return eSuccess;
}
