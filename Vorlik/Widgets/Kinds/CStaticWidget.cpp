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
    // The tree under the rectangle is drawn into a picture of its own, so
    // the window's images are left as they are; this widget copies what
    // the picture holds when the walk reaches it.
    CImage picture(area.Width(), area.Height());
    if (result == eSuccess && !picture.hasPixels)
        result = eOutOfMemory;
    if (result == eSuccess) {
        picture.offsetX = -area.left;
        picture.offsetY = -area.top;
        result = root->PreRenderTree(area, &picture, 255);
    }
    if (result != eSuccess) {
        capturing = 0;
        return result;
    }
    root->RenderTree(area, &picture, 255);
    opaqueBlit = 1;
    frozen = 1;
    capturing = 0;
    return eSuccess;
}

eResult CStaticWidget::Render(const CIntRect& clip, CImage* target, u32 incoming)
{
    if (frozen)
        return CImWidget::Render(clip, target, incoming);
    if (!capturing)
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
