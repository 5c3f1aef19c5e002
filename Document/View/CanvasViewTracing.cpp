// The tracing image over the canvas view: placed (centred, fitted, filled,
// tiled or at its own size), then blended pale over the view either pixel
// by pixel or, in the unturned view, a row of runs at a time.
#include <algorithm>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/ScaleZoom.h"
#include "Document/View/CanvasViewPixels.h"
#include "Document/View/TracingOverlayRows.h"
#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

// Blends the tracing image over view pixels that are already drawn, so it has to run last, as
// RenderViewRotated does by returning through it. A missing or hidden image counts as success,
// while an image without pixels gives eOutOfMemory even when the clip is empty. Setting reference
// forces the per-pixel form in an unturned view too.
eResult CCanvas::RenderTracingOverlay(const CIntRect& clipIn, CImage* target, bool reference)
{
    const CImage* image = tracingImage;
    if (!image || !tracingVisible)
        return eSuccess;
    if (!image->pixels || image->width < 1 || image->height < 1)
        return eOutOfMemory;
    CIntRect clip = OnTarget(clipIn, target);
    // Full opacity gives 220 of 255, so the view still shows through; 0.5 gives 110.
    u32 strength = u32(std::clamp(RoundFloatToInt(220.0f * tracingOpacity), 0, 255));
    if (clip.IsEmpty() || strength == 0)
        return eSuccess;
    CTracingPlacement place = PlaceTracing(image->width, image->height);
    // Only an unturned view meets each image column in one view column.
    if (reference || rotation != 0.0f)
        RenderTracingPixels(clip, target, place, strength);
    else
        RenderTracingRows(clip, target, place, strength);
    return eSuccess;
}

void CCanvas::RenderTracingPixels(const CIntRect& clip, CImage* target, const CTracingPlacement& place, u32 strength)
{
    const CPixel white = 0xFFFFFFFFu;
    for (i32 y = clip.top; y < clip.bottom; ++y) {
        CPixel* out = TargetPixel(target, clip.left, y);
        for (i32 x = clip.left; x < clip.right; ++x, ++out) {
            CFloatPoint p { f32(x), f32(y) };
            ViewToCanvas(p);
            // Written as a negated test so that a NaN coordinate is skipped as well.
            if (!(p.x >= 0.0f && p.y >= 0.0f && p.x < f32(width) && p.y < f32(height)))
                continue;
            CPixel sample = SampleTracing(place, p, true);
            // An opaque sample keeps 120 of 255 (255 * 121 >> 8), and is then laid over white to
            // make the pale colour.
            u32 a = (PixelAlpha(sample) * 121u) >> 8;
            sample = (sample & 0x00FFFFFFu) | (a << 24);
            CPixel pale = white;
            BlendPixelOverOpaque(&pale, &sample);
            // Where the image is transparent, pale is still plain white; blending it would veil
            // the view.
            if (a)
                BlendPixel(out, strength, &pale);
        }
    }
}

// Unturned, a view column's canvas x does not depend on the row, nor a
// row's y on the column: both are taken through ViewToCanvas as the
// per-pixel form takes them, once each.
void CCanvas::RenderTracingRows(const CIntRect& clip, CImage* target, const CTracingPlacement& place, u32 strength)
{
    const CImage* image = tracingImage;
    std::vector<CTracingAxisStep> columns(size_t(clip.Width()));
    for (i32 x = clip.left; x < clip.right; ++x) {
        CFloatPoint p { f32(x), f32(clip.top) };
        ViewToCanvas(p);
        // Entry 0 belongs to clip.left, the same column at which the target pointer handed to
        // BlendTracingRow starts.
        columns[size_t(x - clip.left)] = PlaceTracingAxis(p.x, f32(width), place.ox, place.sx, image->width, place.wrap);
    }
    std::vector<CTracingRun> runs;
    FindTracingRuns(columns, runs);
    if (runs.empty())
        return;
    for (i32 y = clip.top; y < clip.bottom; ++y) {
        CFloatPoint p { f32(clip.left), f32(y) };
        ViewToCanvas(p);
        CTracingAxisStep row = PlaceTracingAxis(p.y, f32(height), place.oy, place.sy, image->height, place.wrap);
        if (row.kind == eTracingAxisKind::Off)
            continue;
        BlendTracingRow(TargetPixel(target, clip.left, y), columns.data(), runs, image->PixelRow(row.near),
            image->PixelRow(row.far), row, strength);
    }
}

CCanvas::CTracingPlacement CCanvas::PlaceTracing(i32 iw, i32 ih) const
{
    return PlaceImage(tracingMode, tracingScale, tracingOffset, iw, ih, width, height);
}

// Works out the 16.16 image position at the canvas origin (ox, oy) and the step per canvas pixel
// (sx, sy). A larger step draws the image smaller.
CCanvas::CTracingPlacement CCanvas::PlaceImage(u32 mode, f32 scale, const CIntPoint& offset, i32 iw, i32 ih,
    i32 canvasWidth, i32 canvasHeight)
{
    CTracingPlacement p;
    // Keeps the divisions below from dividing by zero on an empty canvas.
    i64 w = std::max(canvasWidth, 1), h = std::max(canvasHeight, 1);
    i64 fw = i64(iw) << 16, fh = i64(ih) << 16;
    i64 k = RoundFloatToInt(65536.0f / ZoomOfScale(scale));
    switch (mode) {
    // Each axis stretches on its own. Only the steps are set, so this relies on the values ox, oy
    // and wrap start with.
    case 0:
        p.sx = fw / w;
        p.sy = fh / h;
        break;
    case 1:
    case 2:
        // Mode 1 takes the larger step and shows the whole image; mode 2 takes the smaller and
        // covers the canvas. A 200x100 image on a 100x100 canvas has ratios 2 and 1: mode 1 starts
        // 50 image rows above the image, leaving margins, and mode 2 starts at image column 50,
        // cropping the sides.
        p.sx = p.sy = mode == 1 ? std::max(fw / w, fh / h) : std::min(fw / w, fh / h);
        p.ox = (fw - p.sx * w) / 2;
        p.oy = (fh - p.sy * h) / 2;
        break;
    default:
        p.sx = p.sy = k;
        // The offset counts canvas pixels, hence the factor k; a positive one moves the image
        // right.
        p.ox = (fw - k * w) / 2 - k * offset.x;
        p.oy = (fh - k * h) / 2 - k * offset.y;
        p.wrap = mode == 4;
        break;
    }
    return p;
}

// The tracing image under a canvas point: bilinear inside; with `fade`,
// the image's outer one-pixel rim fades by the fraction; tiled images wrap.
CPixel CCanvas::SampleTracing(const CTracingPlacement& place, const CFloatPoint& p, bool fade) const
{
    const CImage* image = tracingImage;
    i32 iw = image->width, ih = image->height;
    i64 X = TracingImagePosition(place.ox, place.sx, p.x);
    i64 Y = TracingImagePosition(place.oy, place.sy, p.y);
    // The shift rounds down, so half a pixel before the edge gives column -1 with fraction 128,
    // which the rim fade needs.
    i64 col = X >> 16, row = Y >> 16;
    u32 fx = u32((X >> 8) & 255), fy = u32((Y >> 8) & 255);
    if (place.wrap) {
        col %= iw;
        row %= ih;
        // The remainder keeps the sign: column -1 of 5 stays -1 and becomes 4 here.
        col += col < 0 ? iw : 0;
        row += row < 0 ? ih : 0;
    }
    auto at = [&](i64 c, i64 r) {
        // The right or lower neighbour can step past the last pixel, so it wraps again; untiled,
        // the clamp repeats the edge pixel.
        if (place.wrap) {
            c %= iw;
            r %= ih;
        }
        c = std::clamp<i64>(c, 0, iw - 1);
        r = std::clamp<i64>(r, 0, ih - 1);
        return image->PixelRow(i32(r))[c];
    };
    bool inside = place.wrap || (col >= 0 && col < iw - 1 && row >= 0 && row < ih - 1);
    if (inside)
        return BilinearPixelAlpha(at(col, row), at(col + 1, row), at(col, row + 1), at(col + 1, row + 1), fx, fy);
    if (!fade || col < -1 || row < -1 || col > iw - 1 || row > ih - 1)
        return 0;
    CPixel s = BilinearPixelAlpha(at(col, row), at(col + 1, row), at(col, row + 1), at(col + 1, row + 1), fx, fy);
    // Alpha rises across column -1 and falls across the last column. At column -1 with fx 128 the
    // factor is 129, so alpha 255 becomes 128.
    u32 factorX = col == -1 ? fx + 1 : (col == iw - 1 ? 256 - fx : 256);
    u32 factorY = row == -1 ? fy + 1 : (row == ih - 1 ? 256 - fy : 256);
    u32 a = u32((u64(PixelAlpha(s)) * factorX * factorY) >> 16);
    return (s & 0x00FFFFFFu) | (a << 24);
}
