// The edit field's selection: selecting all or nothing, the caret's moves by
// character and by word, and the mouse's click, double and triple click and
// drag.
#include "Vorlik/Widgets/Text/CTxEdWidget.h"

#include <algorithm>
#include <cmath>

#include "Vorlik/Core/CText.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCClock.h"

eResult CTxEdWidget::SelectAll(u32 redraw)
{
    // The last caret place is used below as the end of the text, so the positions must match the
    // current text first.
    eResult result = UpdateCaretPositions();
    if (result == eSuccess)
        result = InvalidateCaret(0);
    if (result != eSuccess)
        return result;
    anchor = 0;
    caret = caretX.count > 0 ? caretX.count - 1 : 0;
    OnHeartbeat();
    return InvalidateCaret(redraw);
}

eResult CTxEdWidget::Deselect(u32 redraw)
{
    // Must run while the selection still exists, since its rectangle is worked out from caret and
    // anchor. The selection then collapses onto the caret, not the anchor.
    eResult result = InvalidateCaret(0);
    if (result != eSuccess)
        return result;
    anchor = caret;
    OnHeartbeat();
    return InvalidateCaret(redraw);
}

eResult CTxEdWidget::SetCaretPosition(u32 position, u32 extend, u32 redraw)
{
    if (!GetTextResource() || caretX.count == 0)
        return eSuccess;
    // The count is one more than the text's length, so the place behind the last character is
    // accepted. Anything beyond is refused before caret or anchor change; a negative number cast
    // to unsigned is refused too.
    if (position >= u32(caretX.count))
        return eHandled;
    caret = i32(position);
    if (!extend)
        anchor = i32(position);
    ScrollToCaret(position);
    Invalidate(redraw);
    return eSuccess;
}

vCString CTxEdWidget::GetSelectedText(u32 allIfNone) const
{
    CText* text = GetTextResource();
    if (!text)
        return vCString();
    if (!HasSelection())
        return allIfNone ? text->text : vCString();
    i32 from = std::clamp(std::min(caret, anchor), 0, text->text.length);
    // Limits a selection that reaches past the text: with length 4, caret 6 and anchor 3, from is
    // 3 and count is min(3, 1) = 1.
    i32 count = std::min(std::abs(caret - anchor), text->text.length - from);
    return text->text.Mid(from, count);
}

// ---- moves ----

i32 CTxEdWidget::WordLeft(i32 p) const
{
    // MoveCaret has already stepped one place left. In "ab cd" from 5 it passes 4; the scan stops
    // on the space at 2 and returns 3, the start of "cd".
    i32 n = TextLength();
    if (p > 0 && IsSpaceAt(p)) {
        while (p > 0 && IsSpaceAt(p))
            --p;
    }
    if (p - 1 <= 0)
        return 0;
    i32 r = p - 1;
    if (!IsSpaceAt(r)) {
        while (r > 0 && !IsSpaceAt(r))
            --r;
        if (r == 0)
            return 0;
    }
    return std::min(r + 1, n);
}

i32 CTxEdWidget::WordRight(i32 p) const
{
    i32 n = TextLength();
    // Skips the rest of the word, then the spaces behind it: in "ab cd", p = 1 runs to 2 and then
    // to 3. Without a further word it ends at n.
    if (p < n && !IsSpaceAt(p)) {
        while (p < n && !IsSpaceAt(p))
            ++p;
    }
    if (p < n && IsSpaceAt(p)) {
        while (p < n && IsSpaceAt(p))
            ++p;
    }
    return p;
}

eResult CTxEdWidget::MoveCaret(i32 key)
{
    if (!GetTextResource() || caretX.count == 0)
        return eSuccess;
    vCAppServices* app = GetAppServices();
    const bool shift = app && app->IsShiftDown();
    const bool command = app && app->IsCommandDown();
    const i32 n = caretX.count - 1;
    const bool back = key == kKeyLeft || key == kKeyUp;
    const bool forward = key == kKeyRight || key == kKeyDown;
    if (back) {
        // Without shift, an arrow first collapses a selection to its end on the arrow's side
        // instead of stepping. The word jump, if asked for, starts from there.
        if (shift || !HasSelection())
            caret = std::max(caret - 1, 0);
        else if (caret > anchor)
            caret = anchor;
        if (command)
            caret = WordLeft(caret);
    } else if (forward) {
        if (shift || !HasSelection())
            caret = std::min(caret + 1, n);
        else if (caret < anchor)
            caret = anchor;
        if (command)
            caret = WordRight(caret);
    } else if (key == kKeyHome || key == kKeyPageUp) {
        caret = 0;
    } else if (key == kKeyEnd || key == kKeyPageDown) {
        caret = n;
    }
    ScrollToCaret(u32(caret));
    // Comes last because the branches above still need the old anchor to find the selection's
    // ends.
    if (!shift)
        anchor = caret;
    return eSuccess;
}

// ---- mouse ----

i32 CTxEdWidget::HitPosition(i32 x) const
{
    const i32 n = caretX.count - 1;
    if (n < 0)
        return 0;
    if (x >= m_textBlock.GetWidth())
        return n;
    if (x < 1)
        return 0;
    for (i32 k = 0; k < n; ++k) {
        double step = double(caretX[k + 1]) - double(caretX[k]);
        // The first 60 percent of a character belongs to the place before it. With edges at 10 and
        // 20, x = 15 gives 20 <= 19, false, so k; x = 16 gives 20 <= 20, so the place behind it.
        if (!(double(caretX[k + 1]) <= 0.4 * step + double(x)))
            return k;
    }
    return n;
}

eResult CTxEdWidget::SelectWordAt(i32 p)
{
    const i32 n = TextLength();
    i32 start = 0;
    // On a space the anchor goes behind it and the caret before it, selecting just that space. In
    // "ab cd", p = 4 finds the space at 2 and no later one, which selects 3 to 5.
    if (IsSpaceAt(p)) {
        start = p + 1;
    } else {
        for (i32 i = std::min(p, n) - 1; i >= 0; --i) {
            if (IsSpaceAt(i)) {
                start = i + 1;
                break;
            }
        }
    }
    i32 end = n;
    if (p >= n) {
        end = n;
    } else if (IsSpaceAt(p)) {
        end = p;
    } else {
        for (i32 i = p + 1; i < n; ++i) {
            if (IsSpaceAt(i)) {
                end = i;
                break;
            }
        }
    }
    caret = end;
    anchor = start;
    return InvalidateCaret(1);
}

// Follows the pointer while the button is held, pumping events through the
// application each pass. The field stays alive (marked in use) even if a
// handler deletes its pane meanwhile; the loop then ends without touching
// the tree it has left.
eResult CTxEdWidget::DragSelection()
{
    vCAppServices* app = GetAppServices();
    if (!app)
        return eSuccess;
    CInUse mark(this);
    CWidget* root = GetRoot();
    CIntPoint last = app->GetMousePosition();
    while (app->IsLButtonDown()) {
        app->Yield();
        // Yield may have run handlers that changed the tree, so this is tested before any further
        // use of the widget's place in it.
        if (GetAppServices() != app || GetRoot() != root || !visible)
            return eSuccess;
        CIntPoint now = app->GetMousePosition();
        if (now == last)
            continue;
        CIntPoint local = now;
        ScreenToLocal(local);
        // HitPosition compares with caretX, which counts from the block's left edge, so the point
        // is taken from screen to field to block.
        m_textBlock.ParentToLocal(local);
        eResult result = InvalidateCaret(0);
        if (result != eSuccess)
            return result;
        caret = HitPosition(local.x);
        // Scrolling can move the block, so it precedes the second invalidation, whose rectangles
        // depend on the block's place. The anchor stays where the press put it.
        ScrollToCaret(u32(caret));
        result = InvalidateCaret(1);
        if (result != eSuccess)
            return result;
        last = now;
    }
    return eSuccess;
}

eResult CTxEdWidget::OnLButtonDown(vHandled* handled, CIntPoint* local)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(this);
    UpdateCaretPositions();
    if (caretX.count == 0) {
        caret = anchor = 0;
        return eSuccess;
    }
    u32 now = u32(GetClock()->GetMicroseconds() / 1000);
    // Unsigned subtraction survives the wrap of the 32-bit milliseconds: now = 5 and a start of
    // 4294967290 give 11.
    if (now - u32(clickTimer.startMs) < doubleClickTime)
        ++clickCount;
    else
        clickCount = 0;
    clickTimer.Start();
    eResult result = InvalidateCaret(0);
    if (result != eSuccess)
        return result;
    CIntPoint point = local ? *local : CIntPoint();
    point.x -= m_textBlock.rect.left;
    point.y -= m_textBlock.rect.top;
    if (local)
        *local = point;
    caret = anchor = HitPosition(point.x);
    // Count 0 is a single click and may drag, 1 selects the word, 2 the whole text. Further quick
    // clicks only place the caret, until a pause resets the count.
    if (clickCount == 1) {
        result = SelectWordAt(caret);
    } else if (clickCount == 2) {
        anchor = 0;
        caret = caretX.count - 1;
        result = InvalidateCaret(1);
    } else if (clickCount == 0) {
        ScrollToCaret(u32(caret));
        result = DragSelection();
    }
    if (result != eSuccess)
        return result;
    return InvalidateCaret(1);
}

