// The edit field's drawing: where the caret and the selection stand, their
// inverted marks over the rendered field, and the text block's placement
// that keeps the caret in view. Editing and selecting are beside it.
#include "Vorlik/Widgets/Text/CTxEdWidget.h"

#include <algorithm>

#include "Vorlik/Core/CText.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"

namespace {

// Halves away from zero, then truncated.
i32 RoundAway(f32 value)
{
    // The cast truncates toward zero, so half a unit is added on the value's own side: 2.5 becomes
    // 3 and -2.5 becomes -3.
    return i32(value < 0.0f ? value - 0.5f : value + 0.5f);
}

}

// Centres a band one text line high in the image's height: an image of 30 and a line of 17 give
// 6.5 and 23.5, rounded to 7 and 24. Without an image both outputs stay untouched.
bool CTxEdWidget::CaretBand(i32& top, i32& bottom) const
{
    if (!m_image)
        return false;
    f32 h = f32(m_image->height);
    f32 line = const_cast<CTxWidget&>(m_textBlock).GetTextRenderer().lineHeight;
    top = RoundAway((h - line) * 0.5f);
    bottom = RoundAway((h + line) * 0.5f);
    return true;
}

CIntRect CTxEdWidget::CaretRect() const
{
    i32 top = 0, bottom = 0;
    if (!CaretBand(top, bottom))
        return CIntRect();
    // The mark is two pixels wide and starts one pixel before the caret's boundary. Position 0, or
    // one outside the array, falls back to the block's left edge.
    i32 x = caretX.count > 0 && caret > 0 && caret < caretX.count ? caretX[caret] - 1 : 0;
    i32 left = m_textBlock.rect.left + x;
    return CIntRect(left, top, left + 2, bottom);
}

CIntRect CTxEdWidget::SelectionRect() const
{
    i32 top = 0, bottom = 0;
    if (!CaretBand(top, bottom) || caretX.count == 0 || !HasSelection())
        return CIntRect();
    // The caret may stand on either side of the anchor, and both may be older than the current
    // positions, hence the ordering and the clamps.
    i32 from = std::clamp(std::min(caret, anchor), 0, caretX.count - 1);
    i32 to = std::clamp(std::max(caret, anchor), 0, caretX.count - 1);
    return CIntRect(m_textBlock.rect.left + caretX[from], top, m_textBlock.rect.left + caretX[to], bottom);
}

eResult CTxEdWidget::UpdateCaretPositions()
{
    CText* text = GetTextResource();
    if (m_image && text && text->text.length >= 1) {
        i32 n = text->text.length;
        // A text of n characters has n + 1 caret places, the last one behind the final character,
        // so caret == n is a valid index.
        eResult result = caretX.SetSize(n + 1);
        if (result != eSuccess)
            return result;
        result = m_textBlock.GetTextRenderer().GetTextBounds(text->text, caretX.data, 0);
        if (result != eSuccess)
            return result;
        caret = std::clamp(caret, 0, n);
        anchor = std::clamp(anchor, 0, n);
        return eSuccess;
    }
    caret = anchor = 0;
    caretX.RemoveAll();
    return eSuccess;
}

eResult CTxEdWidget::InvalidateCaret(u32 restartBlink)
{
    if (restartBlink) {
        blinkTrack.timer.Start();
        blinkTrack.active = 1;
    }
    if (!m_image)
        return eSuccess;
    // The area comes from the present caret and anchor, so a caller that moves them calls this
    // before the move for the old marks and again after it for the new ones.
    if (HasSelection() && caretX.count > 0) {
        eResult result = RedrawRect(SelectionRect(), 0);
        if (result != eSuccess)
            return result;
    }
    return RedrawRect(CaretRect(), restartBlink);
}

eResult CTxEdWidget::Invert(const CIntRect& rect, CImage* target)
{
    CImNav nav(target, &rect);
    if (!target->hasPixels || !nav.locked)
        return eOutOfMemory;
    for (i32 y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row32(y);
        // Flips the low 24 bits and keeps the top byte; inverting the same pixel twice restores
        // it.
        for (i32 x = 0; x < nav.width; ++x)
            row[x] ^= 0x00FFFFFF;
    }
    return eSuccess;
}

eResult CTxEdWidget::DrawCaret(const CIntRect& dirty, CImage* target, u32)
{
    if (!target || !m_image || !HasFocus())
        return eSuccess;
    CIntPoint origin(rect.left, rect.top);
    // The dirty rectangle arrives in the parent's coordinates, while the marks are computed in the
    // field's own.
    CIntRect local = dirty - origin;
    CIntRect area = HasSelection() && caretX.count > 0 ? SelectionRect() : CaretRect();
    // Only the bare caret blinks; a selection is drawn in every phase.
    if (!HasSelection() && blinkPhase != 0)
        return eSuccess;
    if (!area.Intersect(local))
        return eSuccess;
    // Shifts the target to the field's origin for the inversion; the shift is taken back even when
    // Invert fails.
    target->offsetX += origin.x;
    target->offsetY += origin.y;
    eResult result = Invert(area, target);
    target->offsetX -= origin.x;
    target->offsetY -= origin.y;
    return result;
}

eResult CTxEdWidget::RenderTree(const CIntRect& clip, CImage* target, u32 incoming)
{
    eResult result = CWidget::RenderTree(clip, target, incoming);
    // An opaque field gets its marks in RenderOpaque instead, as a second inversion would erase
    // them.
    if (result == eSuccess && !opaqueBlit && visible)
        result = DrawCaret(clip, target, incoming);
    return result;
}

eResult CTxEdWidget::RenderOpaque(const CIntRect& clip, CImage* target, u32 incoming, CIntRect& covered)
{
    eResult result = CWidget::RenderOpaque(clip, target, incoming, covered);
    if (result == eSuccess && visible)
        result = DrawCaret(clip, target, incoming);
    return result;
}

// ---- placement ----

void CTxEdWidget::ApplyJustification(i32 value)
{
    CWidgetAxis& axis = m_textBlock.axisX;
    axis.centre = value != 0 && value != 1;
    axis.positionFromFarEdge = value == 1;
    axis.farEdge = value == 1;
}

eResult CTxEdWidget::SetJustification(i32 value, u32 layout, u32 redraw)
{
    justification = value;
    m_textBlock.axisX.position = 0.0f;
    ApplyJustification(value);
    if (layout) {
        eResult result = UpdateLayout(0);
        if (result != eSuccess)
            return result;
    }
    if (redraw && m_image)
        return InvalidateCaret(1);
    return eSuccess;
}

void CTxEdWidget::PlaceTextBlock(f32 x)
{
    // A fixed x only makes sense from the near edge. The justification member is kept, so
    // ScrollToCaret can restore it once the text fits.
    ApplyJustification(0);
    m_textBlock.axisX.position = x;
    m_textBlock.UpdateLayout(0);
}

eResult CTxEdWidget::ScrollToCaret(u32 position)
{
    // The block's edges as its flags place it now: a justification set
    // without layout must not be mistaken for text out of view.
    m_textBlock.UpdateLayout(0);
    i32 w = GetWidth();
    i32 textLeft = m_textBlock.rect.left;
    i32 textRight = m_textBlock.rect.right;
    i32 p = i32(position);
    i32 x0 = caretX.count > 0 && p >= 0 && p < caretX.count ? caretX[p] : 0;
    i32 x1 = p + 1 >= 0 && p + 1 < caretX.count ? caretX[p + 1] : x0;
    // Keeps a margin of 2 pixels. In a field 100 wide, x1 = 158 with the block at 2 gives 160 >
    // 98, so the block moves to -60 and x1 lands on 98.
    if (textLeft + x0 < 2) {
        PlaceTextBlock(f32(2 - x0));
    } else if (textLeft + x1 > w - 2) {
        PlaceTextBlock(f32(w - x1 - 2));
    } else if (textRight - textLeft < w) {
        m_textBlock.axisX.position = 2.0f;
        ApplyJustification(justification);
        m_textBlock.UpdateLayout(0);
    } else if (textRight - textLeft > w) {
        // The caret is in view but the long text may leave a gap: 150 wide, ending at 90 in a
        // field of 100, it moves to -50 and ends at 100.
        if (textRight < w)
            PlaceTextBlock(f32(w - (textRight - textLeft)));
        else if (textLeft > 0)
            PlaceTextBlock(2.0f);
    }
    return eSuccess;
}

