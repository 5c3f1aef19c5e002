/*
 * Works out where the tracing image falls in a small preview of the painting and draws it there.
 * PlaceTracingPreview turns the canvas's scale and offset into a zoom and a corner, which both
 * drawing functions take. The placed drawing cuts the image at the preview's edges first and
 * resamples only what is left; the tiled one walks the preview's pixels and maps each back into
 * the image. FitTracingPreview needs no scale or offset and yields just a rectangle. No state is
 * kept between calls.
 */
#include "Interface/Panes/Canvas/TracingPreview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Document/Canvas/ScaleZoom.h"
#include "Vorlik/Imaging/Filters/ImageResample.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelSampling.h"

namespace {

constexpr f64 kFixedOne = 65536.0;

i32 RoundAway(f64 value) { return i32(std::lround(value)); }

// A coordinate in 16.16, within what the sampler's 32 bits hold; the
// tiling wraps, so only the place within a tile matters beyond that.
i32 Fixed(f64 value, i64 period)
{
    // The period is the image's size in 16.16. For 100 pixels, a coordinate of 40010 is too large
    // for 32 bits and becomes 10 pixels, or 655360. The remainder keeps the sign of the value, so
    // negative coordinates stay negative and are left to the sampler's wrapping.
    i64 fixed = std::llround(value * kFixedOne);
    if (fixed > INT32_MAX || fixed < INT32_MIN)
        fixed %= period;
    return i32(fixed);
}

}

bool PlaceTracingPreview(f32 scale, const CIntPoint& offset, i32 paintingWidth, i32 w, i32 h, i32 imageWidth,
    i32 imageHeight, CTracingPreviewPlace& place)
{
    if (paintingWidth <= 0 || w <= 0 || h <= 0 || imageWidth <= 0 || imageHeight <= 0)
        return false;
    // Painting pixels per preview pixel, taken from the widths and used for both axes. A painting
    // 2000 wide in a preview 200 wide gives 10, so an offset of 50 moves the image by 5 preview
    // pixels.
    const f32 ratio = f32(paintingWidth) / f32(w);
    place.zoom = ZoomOfScale(scale) / ratio;
    const f32 shownWidth = f32(imageWidth) * place.zoom;
    const f32 shownHeight = f32(imageHeight) * place.zoom;
    place.position.x = (f32(w) - shownWidth) / 2.0f + f32(offset.x) / ratio;
    place.position.y = (f32(h) - shownHeight) / 2.0f + f32(offset.y) / ratio;
    return true;
}

CIntRect FitTracingPreview(u32 mode, i32 w, i32 h, i32 imageWidth, i32 imageHeight)
{
    if (w <= 0 || h <= 0 || imageWidth <= 0 || imageHeight <= 0)
        return CIntRect();
    const f64 fx = f64(w) / f64(imageWidth);
    const f64 fy = f64(h) / f64(imageHeight);
    // Any mode other than 1 covers the preview. A 400 × 400 image in a 200 × 100 preview has
    // factors 0.5 and 0.25: mode 1 gives 100 × 100 at (50, 0), the other 200 × 200 at (0, -50),
    // which reaches past the preview.
    const f64 f = mode == 1 ? std::min(fx, fy) : std::max(fx, fy);
    const i32 width = RoundAway(f64(imageWidth) * f);
    const i32 height = RoundAway(f64(imageHeight) * f);
    const i32 left = w / 2 - width / 2;
    const i32 top = h / 2 - height / 2;
    return CIntRect(left, top, left + width, top + height);
}

bool CutTracingPreview(const CTracingPreviewPlace& place, i32 w, i32 h, i32 imageWidth, i32 imageHeight,
    CTracingCut& cut)
{
    // Written as a negation so that a NaN zoom is refused along with zero and negative ones; the
    // cuts below divide by it.
    if (!(place.zoom > 0.0f))
        return false;
    CFloatRect& d = cut.destination;
    CFloatRect& s = cut.source;
    d = CFloatRect(place.position.x, place.position.y, place.position.x + f32(imageWidth) * place.zoom,
        place.position.y + f32(imageHeight) * place.zoom);
    s = CFloatRect(0.0f, 0.0f, f32(imageWidth), f32(imageHeight));
    if (d.left < 0.0f) {
        // d.left is negative here, so subtracting moves the source edge inwards: -20 at a zoom of
        // 0.5 skips the first 40 image pixels.
        s.left -= d.left / place.zoom;
        d.left = 0.0f;
    }
    if (d.top < 0.0f) {
        s.top -= d.top / place.zoom;
        d.top = 0.0f;
    }
    if (d.right > f32(w)) {
        s.right -= (d.right - f32(w)) / place.zoom;
        d.right = f32(w);
    }
    if (d.bottom > f32(h)) {
        s.bottom -= (d.bottom - f32(h)) / place.zoom;
        d.bottom = f32(h);
    }
    // An image wholly outside ends up with crossed edges: one starting at 250 in a preview 200
    // wide has its right edge cut to 200, left of its start.
    return d.right > d.left && d.bottom > d.top && s.right > s.left && s.bottom > s.top;
}

eResult DrawPlacedTracing(CImage* preview, CImage* image, const CTracingPreviewPlace& place)
{
    if (!preview || !image || !image->pixels)
        return eBadParameter;
    CImNav whole(preview);
    if (!whole.locked)
        return eBadParameter;
    // Clearing comes before the cut, so an image moved out of view leaves an empty preview and
    // still counts as success.
    whole.Fill(CPixel(0));
    whole.Release();
    CTracingCut cut;
    if (!CutTracingPreview(place, preview->width, preview->height, image->width, image->height, cut))
        return eSuccess;
    auto pixels = [](const CFloatRect& r) {
        return CIntRect(RoundAway(r.left), RoundAway(r.top), RoundAway(r.right), RoundAway(r.bottom));
    };
    const CIntRect to = pixels(cut.destination);
    const CIntRect from = pixels(cut.source);
    // Rounding can close a thin strip: edges at 10.1 and 10.4 both become 10, which leaves nothing
    // to resample.
    if (to.right <= to.left || to.bottom <= to.top || from.right <= from.left || from.bottom <= from.top)
        return eSuccess;
    CImNav dst(preview, &to);
    CImNav src(image, &from);
    return ResampleNavBilinear(&dst, &src, 1);
}

eResult DrawTiledTracing(CImage* preview, CImage* image, const CTracingPreviewPlace& place)
{
    if (!preview || !image || !image->pixels || !(place.zoom > 0.0f))
        return eBadParameter;
    CImNav src(image);
    CImNav dst(preview);
    if (!src.locked || !dst.locked)
        return eBadParameter;
    const f64 step = 1.0 / f64(place.zoom);
    // Widened before the shift, since a size of 32768 or more would overflow 32 bits.
    const i64 periodX = i64(image->width) << 16;
    const i64 periodY = i64(image->height) << 16;
    for (i32 y = 0; y < dst.height; ++y) {
        // The row's source coordinate is the same for all its pixels, so it is computed once. At a
        // zoom of 0.5 with the top at 10, row 0 maps to -20 image pixels. Every preview pixel gets
        // written, so no clearing is needed first.
        const i32 sy = Fixed((f64(y) - f64(place.position.y)) * step, periodY);
        CPixel* out = dst.Row32(y);
        for (i32 x = 0; x < dst.width; ++x) {
            const i32 sx = Fixed((f64(x) - f64(place.position.x)) * step, periodX);
            SampleNavBilinearTiled(out + x, &src, sx, sy);
        }
    }
    return eSuccess;
}
