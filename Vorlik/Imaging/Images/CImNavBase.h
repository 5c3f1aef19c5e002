#pragma once

#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCBaseObject.h"

class CImageBase;

// A locked, clipped window on an image. Inner loops walk its rows through
// `pixels` and the strides instead of calling into the image per pixel.
// Pixel (x, y) of the clip is at pixels + y × rowBytes + x × bytesPerPixel.
// A navigator that could not lock has width and height 0 and locked 0.
class CImNavBase : public vCBaseObject {
public:
    // A null rect covers the whole image. A rect is in the caller's
    // coordinates and is moved by the image's offset before clipping.
    CImNavBase(CImageBase* image, const CIntRect* rect = nullptr);
    virtual ~CImNavBase();

    CImNavBase(const CImNavBase&) = delete;
    CImNavBase& operator=(const CImNavBase&) = delete;

    void Release();

    // Address of pixel (x, y) of the clip.
    u8* PixelAt(i32 x, i32 y) const
    {
        return pixels + ptrdiff_t(y) * rowBytes + ptrdiff_t(x) * bytesPerPixel;
    }
    u8* Row(i32 y) const { return pixels + ptrdiff_t(y) * rowBytes; }

    CImageBase* image { nullptr };
    u32 locked { 0 };
    i32 width { 0 };
    i32 height { 0 };
    CIntRect clip;
    CIntRect* lockRect { nullptr };
    u8* pixels { nullptr };
    i32 rowPixels { 0 };
    i32 rowBytes { 0 };
    i32 bytesPerPixel { 0 };

protected:
    // Typed navigators lock only images of their own depth, so that their
    // pixel loops never step past a row of a narrower image; 0 takes any.
    CImNavBase(CImageBase* image, const CIntRect* rect, i32 requiredBytesPerPixel);

private:
    void Attach(CImageBase* image, const CIntRect* rect, i32 requiredBytesPerPixel);
};
