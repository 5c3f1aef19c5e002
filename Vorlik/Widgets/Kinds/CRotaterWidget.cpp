/*
 * Draws a turned and scaled copy of a source image by walking the widget's own image and looking
 * up, for each pixel, the matching place in the source. A new source goes through RefreshSource,
 * which rebuilds the pyramid and sets needsRedraw. The next Render then redraws through
 * UpdateImage and RenderRotated before the base class shows the image. While the flag is clear,
 * Render reuses the last picture, so a changed angle or zoom has no effect until it is set.
 */
#include "Vorlik/Widgets/Kinds/CRotaterWidget.h"

#include <algorithm>
#include <cmath>

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelSampling.h"

namespace {

// Halves away from zero.
f32 RoundAway(f32 v)
{
    // 2.5 becomes 3 and -2.5 becomes -3.
    return v >= 0.0f ? std::trunc(v + 0.5f) : std::trunc(v - 0.5f);
}

// Fixed point with 16 fraction bits: 1.5 becomes 98304. Values of 32768 and above do not fit.
i32 Fixed16(f32 v)
{
    return i32(RoundAway(v * 65536.0f));
}

}

CRotaterWidget::CRotaterWidget()
{
    type = kRotaterWidgetType;
}

CRotaterWidget::~CRotaterWidget()
{
    // The source can be the same object as image; deleting it here would leave the base destructor
    // with a dangling pointer.
    if (source && !source->pooled && source != image)
        delete source;
    source = nullptr;
    pyramid.Clear();
}

eResult CRotaterWidget::SetSourceImage(CImage* newSource, u32 redraw)
{
    if (!newSource)
        return eBadParameter;
    // Setting the current source again must not delete it; that call just rebuilds the pyramid.
    if (source && source != newSource && !source->pooled)
        delete source;
    source = newSource;
    if (source->IsCompressed()) {
        eResult result = source->Decompress();
        if (result != eSuccess)
            return result;
    }
    return RefreshSource(redraw);
}

eResult CRotaterWidget::RefreshSource(u32 redraw)
{
    if (source && source->hasPixels) {
        eResult result = pyramid.Build(source);
        if (result != eSuccess)
            return result;
        needsRedraw = 1;
        Invalidate(0);
    }
    if (redraw)
        Blit();
    return eSuccess;
}

eResult CRotaterWidget::UpdateImage()
{
    if (!image || !image->hasPixels || !source || !source->hasPixels)
        return eSuccess;
    // The turned picture is drawn into the widget's image, which must be its
    // own: a pooled or listed image is shown by others too.
    eResult owned = MakeImageOwn();
    if (owned != eSuccess)
        return owned;
    eResult result = RenderRotated();
    // Cleared only on success, so a failed drawing is tried again at the next Render.
    if (result == eSuccess)
        needsRedraw = 0;
    return result;
}

eResult CRotaterWidget::Render(const CIntRect& clip, CImage* target, u32 incoming)
{
    if (needsRedraw) {
        eResult result = UpdateImage();
        if (result != eSuccess)
            return result;
    }
    return CImWidget::Render(clip, target, incoming);
}

eResult CRotaterWidget::RenderRotated()
{
    if (!source || !source->hasPixels || !image)
        return eSuccess;
    image->Clear();
    const f32 dw = f32(image->width);
    const f32 dh = f32(image->height);
    const f32 scale = dw / f32(source->width) * zoom;
    CImage* sampled = source;
    // A 400-pixel source in a 100-pixel widget at zoom 1 gives 0.25 and reads a pyramid level;
    // zoom 3 gives 0.75 and reads the source itself. Exactly 0.5 takes the pyramid.
    if (!(scale > 0.5f)) {
        sampled = pyramid.GetLevel(scale);
        if (!sampled)
            return eSuccess;
    }
    const f32 inv = 1.0f / scale;
    // The angle is negated because the loop maps widget pixels back to the source, the reverse of
    // the turn seen on screen.
    const f32 sn = std::sin(-angle);
    const f32 cs = std::cos(-angle);
    const f32 hw = f32(source->width) * 0.5f * scale;
    const f32 hh = f32(source->height) * 0.5f * scale;
    // Half the size of the box around the turned picture. Two corners are enough, as the other two
    // mirror them: 200 by 100 at scale 1, turned a quarter, gives ex 50 and ey 100.
    const f32 ex = std::max(std::fabs(-hh * sn - hw * cs), std::fabs(hw * cs - hh * sn));
    const f32 ey = std::max(std::fabs(-hw * sn + hh * cs), std::fabs(hw * sn + hh * cs));
    const f32 cx = dw * 0.5f;
    const f32 cy = dh * 0.5f;
    const i32 left = i32(RoundAway(std::max(0.0f, cx - ex - 2.0f)));
    const i32 right = i32(RoundAway(std::min(dw, cx + ex + 2.0f)));
    const i32 top = i32(RoundAway(std::max(0.0f, cy - ey - 2.0f)));
    const i32 bottom = i32(RoundAway(std::min(dh, cy + ey + 2.0f)));
    if (right <= left || bottom <= top)
        return eSuccess;
    f32 stepX = inv;
    f32 stepY = inv;
    if (sampled != source) {
        // A level has fewer pixels than the source, so the steps shrink in proportion: at scale
        // 0.25 a 100-pixel level of a 400-pixel source is walked in steps of 0.25 * 4 = 1.
        stepX = f32(sampled->width) / f32(source->width) * inv;
        stepY = f32(sampled->height) / f32(source->height) * inv;
    }
    CIntRect area(left, top, right, bottom);
    {
        CImNav dst(image, &area);
        CImNav from(sampled);
        if (!dst.locked || !from.locked)
            return eOutOfMemory;
        const f32 dx = cx - f32(left);
        const f32 dy = cy - f32(top);
        // The sampling position for the area's top left pixel, found by turning its offset from
        // the widget's centre. The 0.5 taken off makes whole numbers fall on pixel centres, so a
        // width of 100 has its middle at 49.5.
        const i32 x0 = Fixed16((f32(sampled->width) * 0.5f - 0.5f) - (cs * dx - sn * dy) * stepX);
        const i32 y0 = Fixed16((f32(sampled->height) * 0.5f - 0.5f) - (dx * sn + dy * cs) * stepY);
        const i32 rightX = Fixed16(cs * stepX);
        const i32 rightY = Fixed16(sn * stepY);
        // One row down is the step to the right turned by a quarter, so the loop needs only
        // additions.
        const i32 downX = Fixed16(-sn * stepX);
        const i32 downY = Fixed16(cs * stepY);
        i32 rowX = x0;
        i32 rowY = y0;
        for (i32 y = 0; y < dst.height; ++y) {
            CPixel* out = dst.Row32(y);
            i32 sx = rowX;
            i32 sy = rowY;
            for (i32 x = 0; x < dst.width; ++x) {
                SampleNavBilinear(out + x, &from, sx, sy);
                sx += rightX;
                sy += rightY;
            }
            rowX += downX;
            rowY += downY;
        }
    }
    RefreshEffects(0);
    return eSuccess;
}
