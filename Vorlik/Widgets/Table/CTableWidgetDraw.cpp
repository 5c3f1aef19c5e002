// The table's drawing: cell contents into the cached cell image, and the
// cached image over the row backgrounds at paint time.
#include <algorithm>
#include <cstdlib>

#include "Vorlik/Imaging/Filters/ImageBlur.h"
#include "Vorlik/Imaging/Filters/ImageResample.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/ImageCopy.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"
#include "Vorlik/Widgets/Table/CTableWidget.h"

namespace {

// The top byte of (colour >> 8) × k: the alpha scaled by k / 256, the
// colour kept.
CPixel ScaleAlpha(CPixel colour, u32 k)
{
    // The product fits 32 bits only while k is at most 256, and k = 256 returns the alpha
    // unchanged. That is why callers pass an opacity of 0 to 255 plus one.
    return PixelWithAlpha(colour, ((colour >> 8) * k) >> 24);
}

// b moved toward q by a, channel by channel, rounding toward minus
// infinity: the imaging layer's default pixel blend, with an opaque result.
CPixel MoveToward(CPixel b, CPixel q, i32 a)
{
    CPixel out = 0xFF000000;
    for (u32 shift = 0; shift < 24; shift += 8) {
        i32 bc = i32((b >> shift) & 0xFF);
        i32 qc = i32((q >> shift) & 0xFF);
        // Adding 1 to the difference makes an upward move reach its goal: from 0 to 255 with a =
        // 255 gives 256 * 255 >> 8 = 255. A downward move stops short, 255 to 0 giving 1, so
        // Render and ShadowOver take the content pixel directly at full alpha.
        out |= u32((bc + (((qc - bc + 1) * a) >> 8)) & 0xFF) << shift;
    }
    return out;
}

// Straight-alpha "over" of the content t on the shadow s in 16-bit alphas;
// the weighted sums need 64 bits.
CPixel ShadowOver(CPixel s, CPixel t)
{
    const u64 at = u64(PixelAlpha(t)) * 257;
    const u64 as = u64(PixelAlpha(s)) * 257;
    // The early returns must come first: past them neither alpha is 0, so ao cannot be 0 in the
    // division below.
    if (at == 0)
        return s;
    if (at == 65535 || as == 0)
        return t;
    if (as == 65535)
        return MoveToward(s, t, i32(PixelAlpha(t)));
    // ao is the combined coverage, and ws is what remains of the shadow under the content. Two
    // alphas of 128 give at = as = 32896, ws = 16383 and ao = 49280, so the result alpha is 192.
    const u64 ao = 65535 - (((65535 - as) * (65535 - at)) >> 16);
    const u64 ws = ((65535 - at) * as) >> 16;
    // 16843009 * 255 is 2^32 - 1, and at + ws never exceeds ao, so a channel ends at 255 at most
    // after the shift by 24. With both alphas 128, scale is 341, and white content over a black
    // shadow gives 170.
    const u64 scale = 16843009 / ao;
    CPixel out = PixelWithAlpha(0, u32(ao >> 8));
    for (u32 shift = 0; shift < 24; shift += 8) {
        const u64 tc = (t >> shift) & 0xFF;
        const u64 sc = (s >> shift) & 0xFF;
        out |= u32((((tc * at + sc * ws) * scale) >> 24) & 0xFF) << shift;
    }
    return out;
}

i32 Clamp32(i64 v)
{
    // Row and column positions are computed in 64 bits and saturate here, so a far-away row stays
    // off screen instead of wrapping back into view.
    return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : i32(v));
}

}

// ---- painting ----

eResult CTableWidget::Render(const CIntRect& clip, CImage* target, u32 incoming)
{
    if (incoming == 0)
        return eSuccess;
    if (!target || !target->hasPixels || !m_cellImage.hasPixels)
        return eOutOfMemory;
    CIntRect area = clip;
    if (!area.Intersect(CIntRect(0, 0, m_cellImage.width, m_cellImage.height)))
        return eSuccess;
    // The target's extent in the coordinates of clip: with offsetX 30 and width 100, x runs from
    // -30 to 70.
    if (!area.Intersect(CIntRect(-target->offsetX, -target->offsetY, target->width - target->offsetX,
            target->height - target->offsetY)))
        return eSuccess;
    // Opacity 1 to 255 becomes a factor of 2 to 256, so full opacity leaves the alphas as they
    // are.
    const u32 k = incoming + 1;
    CPixel odd = ScaleAlpha(colour, k);
    CPixel even = ScaleAlpha(m_evenColour, k);
    CPixel selected = ScaleAlpha(m_selectedColour, k);
    CPixel hover = ScaleAlpha(m_hoverColour, k);
    const CPixel grid = ScaleAlpha(m_gridColour, k);
    // With alpha 255 the row colours take the direct branch of the pixel loop and replace what the
    // target held.
    if (opaqueBlit) {
        odd = PixelWithAlpha(odd, 255);
        even = PixelWithAlpha(even, 255);
        selected = PixelWithAlpha(selected, 255);
        hover = PixelWithAlpha(hover, 255);
    }
    CImNav out(target, &area);
    CImNav cells(&m_cellImage, &area);
    // Both images are walked with the same line and x, so their clipped sizes must agree.
    if (!out.locked || !cells.locked || out.width != cells.width || out.height != cells.height)
        return eOutOfMemory;
    for (i32 line = 0; line < out.height; ++line) {
        const i32 y = area.top + line;
        const i64 r = (i64(y) + m_scrollY) / m_rowHeight;
        const bool inRows = r < m_rows.count;
        CPixel b;
        if (inRows && m_rows[i32(r)]->selected) {
            b = selected;
        } else {
            b = (r & 1) ? odd : even;
            if (m_hover && inRows && r == m_hoverRow)
                b = hover;
        }
        // True on the last pixel line of a row: at scroll 0 and height 16, row 0 has its line at y
        // = 15. It is tested last, so the grid colour also replaces selection and hover.
        if (m_gridLines && inRows && RowTop64(r + 1) - y == 1)
            b = grid;
        CPixel* dst = out.Row32(line);
        const CPixel* src = cells.Row32(line);
        const bool opaque = PixelAlpha(b) == 255;
        for (i32 x = 0; x < out.width; ++x) {
            CPixel q = incoming == 255 ? src[x] : ScaleAlpha(src[x], k);
            const u32 a = PixelAlpha(q);
            if (opaque) {
                // MoveToward yields an opaque pixel, which is right only over an opaque
                // background. Otherwise background and content are blended onto the target one
                // after the other.
                dst[x] = a == 0 ? b : (a == 255 ? q : MoveToward(b, q, i32(a)));
            } else {
                WidgetBlendAlphaHook(dst + x, &b);
                WidgetBlendAlphaHook(dst + x, &q);
            }
        }
    }
    return eSuccess;
}

// ---- cells into the cell image ----

eResult CTableWidget::RedrawAllCells()
{
    return RenderCells(CIntRect(0, 0, GetWidth(), GetHeight()));
}

eResult CTableWidget::RedrawAll(u32 redraw)
{
    eResult result = RedrawAllCells();
    // The widget is invalidated even when a cell failed to draw; the caller still gets the error.
    Invalidate(redraw);
    return result;
}

eResult CTableWidget::RebuildAndRedrawAll(u32 redraw)
{
    eResult result = RebuildColumnImages();
    if (result == eSuccess)
        result = RedrawAllCells();
    Invalidate(redraw);
    return result;
}

eResult CTableWidget::RenderCells(const CIntRect& requested)
{
    if (requested.top == requested.bottom || requested.right <= requested.left || requested.top > requested.bottom)
        return eSuccess;
    CIntRect area = requested;
    if (!area.Intersect(CIntRect(0, 0, m_cellImage.width, m_cellImage.height)))
        return eSuccess;
    {
        CImNav nav(&m_cellImage, &area);
        if (!nav.locked)
            return eOutOfMemory;
        // Clearing first removes old contents between cells and below the last row, which DrawCell
        // does not touch. The block ends this navigator before DrawCell opens its own on the same
        // image.
        nav.Fill(0);
    }
    i32 first = GetRowAt(area.top);
    if (first < 0)
        first = 0;
    const i32 firstColumn = GetColumnAt(area.left);
    // Right of the last column there is nothing to draw.
    if (firstColumn < 0)
        return eSuccess;
    // Cells that straddle the edge of the area are drawn too, but DrawCell clips them to it. The
    // first failure ends the loop and leaves the remaining cells transparent.
    for (i32 row = first; row < m_rows.count && RowTop64(row) < area.bottom; ++row) {
        for (i32 column = firstColumn; column < m_columns.count && GetColumnX(column) < area.right; ++column) {
            eResult result = DrawCell(row, column, &area);
            if (result != eSuccess)
                return result;
        }
    }
    return eSuccess;
}

i32 CTableWidget::Placement(i32 column) const
{
    // The distance of the contents from the cell's left edge. With a margin of 8, left-justified
    // contents start at 8, right-justified at 0 so that the margin stays on the right, and centred
    // at 4.
    switch (m_columns[column].justification) {
    case 0:
        return m_cellMargin;
    case 1:
        return 0;
    default:
        return m_cellMargin / 2;
    }
}

eResult CTableWidget::DrawTextCell(CTableRow* row, i32 column, CImage* scratch, u32& shadow)
{
    CTextRenderer& renderer = row->selected ? m_selectedRenderer : m_rowRenderer;
    const CTableColumn& c = m_columns[column];
    const CPixel textColour = row->cellColours[column];
    // The renderer is a shared member, so these fields are overwritten before each cell. Whatever
    // justification, colour, light flag or offsets a caller's renderer carried has no effect on
    // cell text.
    renderer.justification = c.justification;
    renderer.colour = textColour;
    renderer.light = (PixelRed(textColour) + PixelGreen(textColour) + PixelBlue(textColour)) / 3 > 126 ? 1 : 0;
    renderer.xOffset = c.textXOffset;
    renderer.yOffset = c.textYOffset;
    vCString text(reinterpret_cast<const u16*>(row->cells[column]));
    shadow = m_textShadow;
    return renderer.RenderToImage(text, scratch, 0);
}

eResult CTableWidget::DrawImageCell(CTableRow* row, i32 column, CImage* scratch, u32& shadow)
{
    scratch->Clear();
    CImage* image = reinterpret_cast<CImage*>(row->cells[column]);
    // A cell without a usable image skips the shadow pass; DrawCell then just copies the cleared
    // scratch.
    shadow = 0;
    if (!image || image->width <= 0 || image->height <= 0)
        return eSuccess;
    shadow = m_imageShadow;
    const i32 sw = scratch->width;
    const i32 sh = scratch->height;
    i32 fw = image->width;
    i32 fh = image->height;
    const bool scaled = fw > sw || fh > sh;
    if (scaled) {
        // Images are only ever shrunk, by the smaller ratio, to keep their proportions. A 200 x 50
        // image in a 100 x 40 scratch has ratios 0.5 and 0.8, so it becomes 100 x 25, placed at
        // top 7.
        const f32 s = std::min(f32(sw) / f32(image->width), f32(sh) / f32(image->height));
        fw = RoundWidgetValue(s * f32(image->width));
        fh = RoundWidgetValue(s * f32(image->height));
        // A very long, thin image can round to no pixels in one direction; the cell then stays
        // empty.
        if (fw <= 0 || fh <= 0)
            return eSuccess;
    }
    const i32 justification = m_columns[column].justification;
    const i32 left = justification == 0 ? 0 : (justification == 1 ? sw - fw : (sw - fw) / 2);
    const i32 top = (sh - fh) / 2;
    CIntRect place(left, top, left + fw, top + fh);
    CImNav dst(scratch, &place);
    CImNav src(image);
    if (!dst.locked || !src.locked)
        return eOutOfMemory;
    return scaled ? ResampleNavBilinear(&dst, &src, 0) : CopyNav(&dst, &src);
}

void CTableWidget::ApplyFades(CImage* image, i32 fadeIn, i32 fadeOut)
{
    if ((fadeIn == 0 && fadeOut == 0) || !image)
        return;
    CImNav nav(image);
    if (!nav.locked)
        return;
    const i32 w = nav.width;
    for (i32 y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row32(y);
        if (fadeIn > 0) {
            for (i32 x = 0; x < std::min(fadeIn, w); ++x)
                row[x] = ScaleAlpha(row[x], u32((255 * i64(x + 1)) / fadeIn) + 1);
        }
        if (fadeOut > 0) {
            // The fade starts at full strength and ends fully transparent: with width 100 and
            // fadeOut 10, x = 89 keeps its alpha, x = 94 gets 128 / 256 and x = 99 gets 0. Where
            // both fades overlap, their factors multiply.
            for (i64 x = std::max<i64>(0, i64(w) - 1 - fadeOut); x < w; ++x)
                row[x] = ScaleAlpha(row[x], u32((255 * (i64(w) - 1 - x)) / fadeOut) + 1);
        }
    }
}

eResult CTableWidget::CopyScratch(CImage* scratch, const CIntRect& area, i32 cellX, i32 cellY, i32 placement)
{
    const CIntPoint at(cellX + placement, cellY);
    CIntRect dest(at.x, at.y, at.x + scratch->width, at.y + scratch->height);
    if (!dest.Intersect(area))
        return eSuccess;
    // The clipped rectangle moved back into scratch coordinates: a cell starting at x = -10 is
    // read from scratch column 10 on.
    CIntRect from = dest - at;
    CImNav dst(&m_cellImage, &dest);
    CImNav src(scratch, &from);
    if (!dst.locked || !src.locked)
        return eOutOfMemory;
    return CopyNav(&dst, &src);
}

eResult CTableWidget::DrawCell(i32 row, i32 column, const CIntRect* clip)
{
    CImage* scratch = GetColumnImage(column);
    if (!ValidCell(row, column) || !scratch || column >= m_shadowBuffers.count)
        return eSuccess;
    // The unclipped cell origin is kept beside the clipped area, because the scratch holds the
    // whole cell and the copy needs to know which part of it is visible.
    const i32 x = GetColumnX(column);
    const i32 y = GetRowTop(row);
    CIntRect area(x, y, Clamp32(i64(x) + m_shadowBuffers[column]->width), Clamp32(i64(y) + m_rowHeight));
    if (!area.Intersect(clip ? *clip : CIntRect(0, 0, GetWidth(), GetHeight())))
        return eSuccess;
    if (!area.Intersect(CIntRect(0, 0, m_cellImage.width, m_cellImage.height)))
        return eSuccess;
    CTableRow* record = m_rows[row];
    u32 shadow = 0;
    eResult result = m_columns[column].kind == 0 ? DrawTextCell(record, column, scratch, shadow)
                                                 : DrawImageCell(record, column, scratch, shadow);
    if (result != eSuccess)
        return result;
    // Fading before the shadow is made lets the shadow fade as well, since it is taken from the
    // scratch's alpha.
    ApplyFades(scratch, m_columns[column].fadeIn, m_columns[column].fadeOut);
    if (shadow)
        return DrawShadowedCell(column, area, x, y);
    return CopyScratch(scratch, area, x, y, Placement(column));
}

eResult CTableWidget::DrawShadowedCell(i32 column, const CIntRect& requested, i32 cellX, i32 cellY)
{
    CImage* scratch = GetColumnImage(column);
    if (!scratch || column >= m_shadowBuffers.count)
        return eSuccess;
    // The buffer first holds the shadow's strength as plain 16-bit values, not colours. They are
    // moved by the offset, blurred, and only then tinted and laid under the contents in the cell
    // image.
    CImage* buffer = m_shadowBuffers[column];
    const i64 dx = m_shadowOffset.x;
    const i64 dy = m_shadowOffset.y;
    const i64 j = Placement(column);
    {
        CImNav content(scratch);
        CImNav shade(buffer);
        if (!content.locked || !shade.locked)
            return eOutOfMemory;
        shade.Fill(0);
        // A negative offset skips the contents that would leave the buffer at the left or top. For
        // width 100, margin 8, dx = 1 and left justification, source columns 0 to 90 land on 9 to
        // 99, just filling the buffer.
        const i64 x0 = std::max<i64>(0, -dx);
        const i64 y0 = std::max<i64>(0, -dy);
        const i64 w = i64(buffer->width) - std::llabs(dx) - m_cellMargin;
        const i64 h = i64(m_rowHeight) - std::llabs(dy);
        if (w >= 1 && h >= 1) {
            const i64 x1 = std::min<i64>(x0 + w, content.width);
            const i64 y1 = std::min<i64>(y0 + h, content.height);
            for (i64 sy = y0; sy < y1; ++sy) {
                const i64 by = sy + dy;
                if (by < 0 || by >= shade.height)
                    continue;
                const CPixel* from = content.Row32(i32(sy));
                CPixel* to = shade.Row32(i32(by));
                for (i64 sx = x0; sx < x1; ++sx) {
                    const i64 bx = sx + dx + j;
                    if (bx >= 0 && bx < shade.width)
                        to[bx] = PixelAlpha(from[sx]) * 257;
                }
            }
        }
    }
    // The whole cell is blurred before clipping, so a partly redrawn cell gets the same shadow as
    // one drawn in full.
    if (!BlurImageHalf(buffer, m_shadowRadius, 0))
        return eOutOfMemory;
    CIntRect area = requested;
    if (!area.Intersect(CIntRect(cellX, cellY, cellX + buffer->width, cellY + buffer->height)))
        return eSuccess;
    const CIntRect local = area - CIntPoint(cellX, cellY);
    CImNav out(&m_cellImage, &area);
    CImNav shade(buffer, &local);
    CImNav content(scratch);
    if (!out.locked || !shade.locked || !content.locked || out.width != shade.width || out.height != shade.height)
        return eOutOfMemory;
    const CPixel c = ScaleAlpha(m_shadowColour, m_shadowOpacity + 1);
    for (i32 line = 0; line < out.height; ++line) {
        const i32 cy = local.top + line;
        CPixel* dst = out.Row32(line);
        const CPixel* blurred = shade.Row32(line);
        const CPixel* text = content.Row32(cy);
        for (i32 i = 0; i < out.width; ++i) {
            const u32 value = blurred[i] & 0xFFFF;
            // The blurred strength scales the shadow colour's alpha: a strength of 32896 gives the
            // factor 129, which turns alpha 128 into 64.
            const CPixel s = PixelWithAlpha(c, (((value >> 8) + 1) * (c >> 8)) >> 24);
            const i64 cx = i64(local.left) + i - j;
            // In the margin beside the scratch there is only shadow. Pixels are assigned, not
            // blended, so the previous contents of the cell vanish.
            dst[i] = cx >= 0 && cx < content.width ? ShadowOver(s, text[cx]) : s;
        }
    }
    return eSuccess;
}

// ---- redrawing parts ----

eResult CTableWidget::RedrawCell(i32 row, i32 column, u32 redraw)
{
    if (ValidCell(row, column)) {
        const i64 top = RowTop64(row);
        const i64 x = GetColumnX(column);
        CIntRect r(Clamp32(std::max<i64>(x, 0)), Clamp32(std::max<i64>(top, 0)),
            Clamp32(std::min<i64>(GetWidth(), x + GetColumnWidth(column))),
            Clamp32(std::min<i64>(GetHeight(), top + m_rowHeight)));
        if (!r.IsEmpty()) {
            CIntRect onImage = r;
            if (onImage.Intersect(CIntRect(0, 0, m_cellImage.width, m_cellImage.height))) {
                CImNav nav(&m_cellImage, &onImage);
                if (!nav.locked)
                    return eOutOfMemory;
                // Contents placed beside a margin do not cover the whole cell, so old pixels would
                // otherwise remain there.
                nav.Fill(0);
            }
            eResult result = DrawCell(row, column, &r);
            if (result != eSuccess)
                return result;
            RedrawRect(r, 0);
            if (redraw)
                Blit();
            return eSuccess;
        }
    }
    // A cell that is invalid or out of view needs no drawing, but a requested blit still happens.
    if (redraw)
        Blit();
    return eSuccess;
}

CIntRect CTableWidget::RowBand(i32 row) const
{
    const i64 top = RowTop64(row);
    // For a row out of view the band comes out empty or inverted, so RedrawRow checks visibility
    // first.
    return CIntRect(0, Clamp32(std::max<i64>(top, 0)), GetWidth(), Clamp32(std::min<i64>(GetHeight(), top + m_rowHeight)));
}

eResult CTableWidget::RedrawRow(i32 row, u32 redraw)
{
    if (!IsRowVisible(row)) {
        if (redraw)
            Blit();
        return eSuccess;
    }
    CIntRect band = RowBand(row);
    eResult result = RenderCells(band);
    if (result != eSuccess)
        return result;
    RedrawRect(band, redraw);
    return eSuccess;
}

// ---- layout ----

void CTableWidget::ClampScroll()
{
    const i64 limit = ContentHeight() - GetHeight();
    i64 y = std::min<i64>(limit, m_scrollY);
    // The lower bound is applied last because the limit is negative when the rows do not fill the
    // widget: five rows of 16 in a height of 100 give -20, which becomes 0.
    m_scrollY = Clamp32(std::max<i64>(y, 0));
}

eResult CTableWidget::SetRowHeight(i32 height, u32 redraw)
{
    // Every row position divides by the height.
    if (height < 1)
        height = 1;
    // Taken with the old height, so that the same row stays on top: scroll 40 at height 16 is row
    // 2, and height 24 then wants scroll 48. A partly scrolled row snaps to its top.
    const i64 firstVisible = m_scrollY / m_rowHeight;
    m_rowHeight = height;
    const i64 wanted = std::min<i64>(ContentHeight() - GetHeight(), firstVisible * height);
    m_scrollY = Clamp32(std::max<i64>(wanted, 0));
    eResult result = RebuildColumnImages();
    // Drawing goes ahead even if the rebuild failed; the first error is returned, and the listener
    // hears of the change only when both succeeded.
    eResult drawn = RedrawAll(redraw);
    if (result == eSuccess)
        result = drawn;
    if (result != eSuccess)
        return result;
    return SendTableMessage(eTableRowsChanged, redraw);
}

eResult CTableWidget::OnSizeChanged()
{
    // Snaps to the top of a row, 40 becoming 32 with rows of 16. The clamp that follows may still
    // end between two rows to keep the last one at the bottom edge.
    m_scrollY = Clamp32(i64(m_rowHeight) * (m_scrollY / m_rowHeight));
    ClampScroll();
    const i32 w = GetWidth();
    const i32 h = GetHeight();
    eResult result = eSuccess;
    if (w > 0 && h > 0)
        result = m_cellImage.SetSize(w, h);
    else
        m_cellImage.Free();
    if (result != eSuccess)
        return result;
    // A lone column is rebuilt on every size change; several columns keep their images as long as
    // there is one for each.
    if (m_columns.count == 1 || m_columnImages.count != m_columns.count) {
        result = RebuildColumnImages();
        if (result != eSuccess)
            return result;
    }
    result = RedrawAllCells();
    if (result != eSuccess)
        return result;
    // The listener is told only after the cells are redrawn, so it finds the new scroll position
    // and image in place.
    result = SendTableMessage(eTableRowsChanged, 0);
    if (result != eSuccess)
        return result;
    return SendTableMessage(eTableColumnsChanged, 0);
}
