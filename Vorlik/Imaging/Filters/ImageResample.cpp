/*
 * Checks the arguments of each scaling request, works out the fixed-point steps and hands the
 * pixel work to the kernels. The navigator forms read plain pixels, while the run-length forms
 * read a compressed image through its run-length copy, picked by the source depth. The whole-image
 * forms sit on top: they open the destination inside EditDecompressed and then call a navigator or
 * run-length form. The argument checks must come before the geometry, because the steps are found
 * by dividing by the destination size.
 */
#include "Vorlik/Imaging/Filters/ImageResample.h"

#include <algorithm>

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Images/CRLE.h"
#include "Vorlik/Imaging/Images/CRLE8.h"
#include "Vorlik/Imaging/Images/CRLE8Sampler.h"
#include "Vorlik/Imaging/Images/CRLESampler.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Imaging/Filters/ResampleKernels.h"
#include "Vorlik/Imaging/Images/WholeImageEdit.h"

using namespace ResampleKernels;

namespace {

// The checks every navigator form starts with. Answers true with `result`
// set when the caller is done.
bool Rejected(const CImNavBase* dst, const CImNavBase* src, eResult* result)
{
    if (!dst || !dst->locked || !src || !src->locked) {
        *result = eBadParameter;
        return true;
    }
    // An empty destination ends here with success, whatever the depths or the source size, and so
    // never reaches the division by its width and height in MakeGeometry.
    if (dst->width == 0 || dst->height == 0) {
        *result = eSuccess;
        return true;
    }
    if (!DepthSupported(dst->bytesPerPixel) || !DepthSupported(src->bytesPerPixel)
        || src->width == 0 || src->height == 0) {
        *result = eBadParameter;
        return true;
    }
    return false;
}

bool RejectedImage(const CImNavBase* dst, const CImageBase* src, eResult* result)
{
    if (!dst || !dst->locked || !src || !src->hasPixels) {
        *result = eBadParameter;
        return true;
    }
    if (dst->width == 0 || dst->height == 0) {
        *result = eSuccess;
        return true;
    }
    // The source must be compressed because the callers go straight to its rle pointer. Its depth
    // is held in bits, so it is divided by 8 to suit DepthSupported.
    if (!DepthSupported(dst->bytesPerPixel) || !DepthSupported(src->bitsPerPixel / 8)
        || src->width == 0 || src->height == 0 || !src->IsCompressed()) {
        *result = eBadParameter;
        return true;
    }
    return false;
}

Geometry NavGeometry(const CImNavBase* dst, const CImNavBase* src)
{
    return MakeGeometry(src->width, src->height, dst->width, dst->height);
}

Geometry ImageGeometry(const CImNavBase* dst, const CImageBase* src)
{
    return MakeGeometry(src->width, src->height, dst->width, dst->height);
}

Plane PlaneOf(const CImNavBase* nav)
{
    return { nav->pixels, nav->rowBytes, nav->bytesPerPixel };
}

// The cast holds only for a 32-bit image, so callers test bitsPerPixel before choosing between
// this and RLE8.
CRLE* RLE32(CImageBase* image)
{
    return static_cast<CImage*>(image)->rle;
}

CRLE8* RLE8(CImageBase* image)
{
    return static_cast<CImage8*>(image)->rle;
}

eResult WholeImages(CImage* dst, CImage* src, eResult (*resample)(CImNav*, const CImNav*))
{
    // The resample callback reads its source through a navigator, so a compressed source is
    // refused here rather than expanded.
    if (!dst || !src || src->IsCompressed())
        return eBadParameter;
    return EditDecompressed(dst, [&] { return WithWholeNavs<CImNav>(dst, src, resample); });
}

eResult WholeImagesAnyDepth(CImageBase* dst, CImageBase* src, u32 allowBox, bool nearest)
{
    if (!dst || !src)
        return eBadParameter;
    return EditDecompressed(dst, [&] {
        // The navigator lives only inside the callback, so it is gone again before
        // EditDecompressed carries on with the destination.
        CImNavBase dstNav(dst);
        if (!dstNav.locked)
            return eOutOfMemory;
        if (src->IsCompressed())
            return nearest ? ResampleRLENearest(&dstNav, src) : ResampleRLEBilinear(&dstNav, src, allowBox);
        CImNavBase srcNav(src);
        if (!srcNav.locked)
            return eOutOfMemory;
        return nearest ? ResampleNavNearest(&dstNav, &srcNav) : ResampleNavBilinear(&dstNav, &srcNav, allowBox);
    });
}

}

eResult ResampleNavBox(CImNavBase* dst, const CImNavBase* src)
{
    eResult result;
    if (Rejected(dst, src, &result))
        return result;
    Geometry g = NavGeometry(dst, src);
    // A step below 0x10000 is less than one source pixel per destination pixel and would leave
    // boxes with nothing to average. Scaling 3 pixels to 4 gives a step of 49152, and the first
    // box would run from 0 to 0.
    if (g.stepX < 0x10000 || g.stepY < 0x10000)
        return eBadParameter;
    BoxPlane(PlaneOf(dst), PlaneOf(src), g);
    return eSuccess;
}

eResult ResampleNavNearest(CImNavBase* dst, const CImNavBase* src)
{
    eResult result;
    if (Rejected(dst, src, &result))
        return result;
    NearestPlane(PlaneOf(dst), PlaneOf(src), NavGeometry(dst, src));
    return eSuccess;
}

eResult ResampleNavBilinear(CImNavBase* dst, const CImNavBase* src, u32 allowBox)
{
    eResult result;
    if (Rejected(dst, src, &result))
        return result;
    Geometry g = NavGeometry(dst, src);
    // 0x20000 is a reduction by exactly 2. From 400 to 200 pixels the step is 131072 and the box
    // is used; from 399 to 200 it is 130744 and the bilinear form stays.
    if (allowBox && g.stepX >= 0x20000 && g.stepY >= 0x20000)
        return ResampleNavBox(dst, src);
    BilinearPlane(PlaneOf(dst), PlaneOf(src), g);
    return eSuccess;
}

eResult ResampleNavOver(CImNav* dst, const CImNav* src)
{
    eResult result;
    if (Rejected(dst, src, &result))
        return result;
    Geometry g = NavGeometry(dst, src);
    // Both steps must reach 2, because the compositing box does not widen empty boxes and would
    // skip their pixels.
    if (g.stepX >= 0x20000 && g.stepY >= 0x20000)
        AlphaBoxPlane(PlaneOf(dst), PlaneOf(src), g, true);
    else
        AlphaBilinearPlane(PlaneOf(dst), PlaneOf(src), g, true);
    return eSuccess;
}

eResult ResampleNavBilinearAlpha(CImNav* dst, const CImNav* src)
{
    eResult result;
    if (Rejected(dst, src, &result))
        return result;
    Geometry g = NavGeometry(dst, src);
    // One step of 2 or more is enough here, as the box kernel widens an empty box to one pixel.
    // Scaling 100 x 100 to 50 x 200 therefore takes the box, with steps of 131072 and 32768.
    if (g.stepX >= 0x20000 || g.stepY >= 0x20000)
        AlphaBoxPlane(PlaneOf(dst), PlaneOf(src), g, false);
    else
        AlphaBilinearPlane(PlaneOf(dst), PlaneOf(src), g, false);
    return eSuccess;
}

eResult ResampleImageOver(CImage* dst, CImage* src)
{
    return WholeImages(dst, src, ResampleNavOver);
}

eResult ResampleImageBilinearAlpha(CImage* dst, CImage* src)
{
    return WholeImages(dst, src, ResampleNavBilinearAlpha);
}

eResult ResampleRLENearest(CImNavBase* dst, CImageBase* src)
{
    eResult result;
    if (RejectedImage(dst, src, &result))
        return result;
    Geometry g = ImageGeometry(dst, src);
    if (src->bitsPerPixel == 32)
        NearestRLE(PlaneOf(dst), *RLE32(src), g);
    else
        NearestRLE(PlaneOf(dst), *RLE8(src), g);
    return eSuccess;
}

eResult ResampleRLEBox(CImNavBase* dst, CImageBase* src)
{
    eResult result;
    if (RejectedImage(dst, src, &result))
        return result;
    Geometry g = ImageGeometry(dst, src);
    if (g.stepX < 0x10000 || g.stepY < 0x10000)
        return eBadParameter;
    if (src->bitsPerPixel == 32)
        BoxRLE(PlaneOf(dst), *RLE32(src), g);
    else
        BoxRLE(PlaneOf(dst), *RLE8(src), g);
    return eSuccess;
}

eResult ResampleRLEBilinear(CImNavBase* dst, CImageBase* src, u32 allowBox)
{
    eResult result;
    if (RejectedImage(dst, src, &result))
        return result;
    Geometry g = ImageGeometry(dst, src);
    if (allowBox && g.stepX >= 0x20000 && g.stepY >= 0x20000)
        return ResampleRLEBox(dst, src);
    if (src->bitsPerPixel == 32) {
        CRLESampler sampler;
        // BilinearRLE starts the sampler afresh on each row but does not give it a source, so rle
        // has to be set before the call.
        sampler.rle = RLE32(src);
        BilinearRLE(PlaneOf(dst), sampler, g);
    } else {
        CRLE8Sampler sampler;
        sampler.rle = RLE8(src);
        BilinearRLE(PlaneOf(dst), sampler, g);
    }
    return eSuccess;
}

eResult ScaleImage(CImageBase* dst, CImageBase* src, u32 allowBox)
{
    return WholeImagesAnyDepth(dst, src, allowBox, false);
}

eResult ScaleImageNearest(CImageBase* dst, CImageBase* src)
{
    // The 0 for allowBox has no effect, since the nearest path does not read it.
    return WholeImagesAnyDepth(dst, src, 0, true);
}
