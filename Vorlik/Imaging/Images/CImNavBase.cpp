/*
 * Turns an image and an optional rectangle into a locked window. The constructors go through
 * Attach, which checks the depth, clips, locks and then copies the strides; Release, also run by
 * the destructor, undoes the lock. Where Attach gives up, width, height and locked stay 0, so
 * loops over the window do nothing.
 */
#include "Vorlik/Imaging/Images/CImNavBase.h"

#include <algorithm>

#include "Vorlik/Imaging/Images/CImageBase.h"

CImNavBase::CImNavBase(CImageBase* image_, const CIntRect* rect)
{
    Attach(image_, rect, 0);
}

CImNavBase::CImNavBase(CImageBase* image_, const CIntRect* rect, i32 requiredBytesPerPixel)
{
    Attach(image_, rect, requiredBytesPerPixel);
}

CImNavBase::~CImNavBase()
{
    Release();
}

void CImNavBase::Attach(CImageBase* target, const CIntRect* rect, i32 requiredBytesPerPixel)
{
    if (!target || !target->hasPixels)
        return;
    if (requiredBytesPerPixel && target->bitsPerPixel / 8 != requiredBytesPerPixel)
        return;
    if (rect) {
        // In 64 bits, so that a far-off rectangle cannot wrap into the image.
        i64 left = std::max<i64>(i64(rect->left) + target->offsetX, 0);
        i64 top = std::max<i64>(i64(rect->top) + target->offsetY, 0);
        i64 right = std::min<i64>(i64(rect->right) + target->offsetX, target->width);
        i64 bottom = std::min<i64>(i64(rect->bottom) + target->offsetY, target->height);
        // A rectangle beside the image gives crossed edges: 120 to 150 in an image 100 wide clips
        // to 120 and 100. The default rectangle replaces it, so no negative width comes out.
        if (left > right || top > bottom)
            clip = CIntRect();
        else
            clip = CIntRect(i32(left), i32(top), i32(right), i32(bottom));
        // This points into the navigator itself, so it stays valid until Release hands the same
        // rectangle to the unlock.
        lockRect = &clip;
    } else {
        // The whole image, whatever the offsets: they map a caller's
        // rectangle, and there is none to map.
        clip = CIntRect(0, 0, target->width, target->height);
        lockRect = nullptr;
    }
    void* first = nullptr;
    if (target->LockRect(&first, lockRect) != 0 || !first) {
        clip = CIntRect();
        lockRect = nullptr;
        return;
    }
    width = clip.right - clip.left;
    height = clip.bottom - clip.top;
    pixels = static_cast<u8*>(first);
    // LockRect works out the image's strides, so they are read only after it has succeeded.
    rowPixels = target->rowPixels;
    rowBytes = target->rowBytes;
    bytesPerPixel = target->bytesPerPixel;
    image = target;
    locked = 1;
}

void CImNavBase::Release()
{
    // Clearing the flag below makes a second Release, such as the destructor's, skip the unlock.
    if (locked && image)
        image->UnlockRect(lockRect);
    image = nullptr;
    pixels = nullptr;
    lockRect = nullptr;
    locked = 0;
    width = 0;
    height = 0;
}
