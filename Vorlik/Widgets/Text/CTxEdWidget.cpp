#include "Vorlik/Widgets/Text/CTxEdWidget.h"

#include <algorithm>
#include <cmath>

#include "Vorlik/Core/CText.h"
#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Core/MacRoman.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/ResourceFactories.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCClock.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/TabletIO/CTabletState.h"

namespace {

constexpr u32 Tag(const char (&t)[5])
{
    return MakeOSType(t[0], t[1], t[2], t[3]);
}

eResult ParseFieldChunk(CWidget* widget, u32 tag, vCStream* block, CWidget::CWidgetDataHolder* holder)
{
    return static_cast<CTxEdWidget*>(widget)->ParseChunk(tag, block, holder);
}

// Halves away from zero, then truncated.
i32 RoundAway(f32 value)
{
    return i32(value < 0.0f ? value - 0.5f : value + 0.5f);
}

// The 16-bit unit a typed key stands for: codes 128 to 255 are Mac Roman
// bytes, higher ones UTF-16 units.
u16 UnitForKey(i32 key)
{
    if (key >= 128 && key <= 255)
        return MacRomanToUnicode(u8(key));
    return u16(key);
}

void SetTabletTextEntry(u32 value)
{
    vCAppServices* app = GetAppServices();
    if (app && app->GetTabletState())
        SetTabletStateFlag(app->GetTabletState(), value);
}

}

CTxEdWidget::CTxEdWidget()
    : blinkTrack(0.0f, 1.0f, 1000.0f, 0.0f, CTimeTrack::eOnce, 1)
{
    type = kTxEdWidgetType;
    blinkTrack.from = 0.0f;
    blinkTrack.to = 100.0f;
    blinkTrack.duration = 500.0f;
    blinkTrack.steps = 2.0f;
    blinkTrack.mode = CTimeTrack::eBackAndForth;
    eventMask = 0xFFFFFFFF;
    m_textBlock.axisX.centre = 0;
    m_textBlock.axisX.position = 2.0f;
    canGetFocus = 1;
}

CTxEdWidget::~CTxEdWidget() = default;

bool CTxEdWidget::Accepts(const vCString& text) const
{
    if (!numbersOnly)
        return true;
    if (!allowDecimals)
        return text.IsInteger();
    return text.IsInteger() || text.IsNumber();
}

void CTxEdWidget::SetNumberMode(u32 numbers, u32 decimals)
{
    numbersOnly = numbers;
    allowDecimals = decimals;
}

bool CTxEdWidget::HasFocus()
{
    return focusChild == this && IsInFocusChain();
}

i32 CTxEdWidget::TextLength() const
{
    CText* text = GetTextResource();
    return text ? text->text.length : 0;
}

// A position at or past the end, or before the start, is no space.
bool CTxEdWidget::IsSpaceAt(i32 position) const
{
    CText* text = GetTextResource();
    if (!text || position < 0 || position >= text->text.length)
        return false;
    return text->text.chars[position] == 32;
}

// ---- caret geometry ----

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
    i32 x = caretX.count > 0 && caret > 0 && caret < caretX.count ? caretX[caret] - 1 : 0;
    i32 left = m_textBlock.rect.left + x;
    return CIntRect(left, top, left + 2, bottom);
}

CIntRect CTxEdWidget::SelectionRect() const
{
    i32 top = 0, bottom = 0;
    if (!CaretBand(top, bottom) || caretX.count == 0 || !HasSelection())
        return CIntRect();
    i32 from = std::clamp(std::min(caret, anchor), 0, caretX.count - 1);
    i32 to = std::clamp(std::max(caret, anchor), 0, caretX.count - 1);
    return CIntRect(m_textBlock.rect.left + caretX[from], top, m_textBlock.rect.left + caretX[to], bottom);
}

eResult CTxEdWidget::UpdateCaretPositions()
{
    CText* text = GetTextResource();
    if (m_image && text && text->text.length >= 1) {
        i32 n = text->text.length;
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
    CIntRect local = dirty - origin;
    CIntRect area = HasSelection() && caretX.count > 0 ? SelectionRect() : CaretRect();
    if (!HasSelection() && blinkPhase != 0)
        return eSuccess;
    if (!area.Intersect(local))
        return eSuccess;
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
    if (textLeft + x0 < 2) {
        PlaceTextBlock(f32(2 - x0));
    } else if (textLeft + x1 > w - 2) {
        PlaceTextBlock(f32(w - x1 - 2));
    } else if (textRight - textLeft < w) {
        m_textBlock.axisX.position = 2.0f;
        ApplyJustification(justification);
        m_textBlock.UpdateLayout(0);
    } else if (textRight - textLeft > w) {
        if (textRight < w)
            PlaceTextBlock(f32(w - (textRight - textLeft)));
        else if (textLeft > 0)
            PlaceTextBlock(2.0f);
    }
    return eSuccess;
}

// ---- editing ----

eResult CTxEdWidget::SetText(const vCString& text, u32 resize, u32 redraw)
{
    eResult result = InvalidateCaret(0);
    if (result != eSuccess)
        return result;
    if (!Accepts(text))
        return eHandled;
    result = CTxImWidget::SetText(text, resize, 0);
    if (result != eSuccess)
        return result;
    anchor = caret = 0;
    result = SelectAll(redraw);
    if (result != eSuccess)
        return result;
    return ScrollToCaret(0);
}

eResult CTxEdWidget::SetTextList(CTextList*)
{
    return eSuccess;
}

eResult CTxEdWidget::SelectAll(u32 redraw)
{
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
    i32 count = std::min(std::abs(caret - anchor), text->text.length - from);
    return text->text.Mid(from, count);
}

eResult CTxEdWidget::InsertText(const u16* text, u32 redraw)
{
    if (!text)
        return DeleteSelection(0, redraw);
    vCString inserted(text);
    if (CText* current = GetTextResource()) {
        vCString copy = current->text;
        if (HasSelection()) {
            i32 from = std::clamp(std::min(caret, anchor), 0, copy.length);
            copy.Delete(from, std::abs(caret - anchor));
            caret = anchor = from;
        }
        caret = std::clamp(caret, 0, copy.length);
        if (copy.Insert(inserted, caret) != eSuccess)
            return eOutOfMemory;
        eResult result = CTxImWidget::SetText(copy, 1, redraw);
        if (result != eSuccess)
            return result;
        caret += inserted.length;
    } else {
        eResult result = CTxImWidget::SetText(inserted, 1, redraw);
        if (result != eSuccess)
            return result;
        caret = inserted.length;
    }
    anchor = caret;
    eResult result = UpdateCaretPositions();
    if (result != eSuccess)
        return result;
    return ScrollToCaret(u32(caret));
}

eResult CTxEdWidget::DeleteSelection(u32 clearAll, u32 redraw)
{
    CText* current = GetTextResource();
    if (!current) {
        if (redraw)
            Blit();
        return eSuccess;
    }
    vCString copy = current->text;
    i32 p = 0;
    if (HasSelection()) {
        p = std::clamp(std::min(caret, anchor), 0, copy.length);
        copy.Delete(p, std::abs(caret - anchor));
    } else if (clearAll) {
        copy.Delete(0, copy.length);
    }
    caret = anchor = p;
    eResult result = CTxImWidget::SetText(copy, 1, redraw);
    if (result != eSuccess)
        return result;
    return UpdateCaretPositions();
}

eResult CTxEdWidget::BuildTypedText(u16 character, vCString& out, u32 commit)
{
    CText* current = GetTextResource();
    if (!current) {
        out = vCString(character, 1);
        if (commit)
            caret = anchor = 1;
        return eSuccess;
    }
    out = current->text;
    i32 at = std::clamp(caret, 0, out.length);
    if (HasSelection()) {
        at = std::clamp(std::min(caret, anchor), 0, out.length);
        out.Delete(at, std::abs(caret - anchor));
    }
    eResult result = out.InsertChar(character, at);
    if (result != eSuccess)
        return result;
    if (commit)
        caret = anchor = at + 1;
    return eSuccess;
}

eResult CTxEdWidget::TypeChar(u16 character)
{
    vCString typed;
    eResult result = BuildTypedText(character, typed, 1);
    if (result != eSuccess)
        return result;
    result = CTxImWidget::SetText(typed, 1, 0);
    if (result != eSuccess)
        return result;
    result = UpdateCaretPositions();
    if (result != eSuccess)
        return result;
    return ScrollToCaret(u32(caret));
}

eResult CTxEdWidget::DeleteChar(u32 backspace)
{
    CText* current = GetTextResource();
    if (!current)
        return eSuccess;
    vCString copy = current->text;
    if (!HasSelection()) {
        if (copy.length == 0) {
            caret = anchor = 0;
            return eSuccess;
        }
        if (backspace) {
            if (caret <= 0)
                return eSuccess;
            --caret;
        }
        if (caret < copy.length)
            copy.Delete(caret, 1);
    } else {
        i32 from = std::clamp(std::min(caret, anchor), 0, copy.length);
        copy.Delete(from, std::abs(caret - anchor));
        caret = from;
    }
    anchor = caret;
    eResult result = CTxImWidget::SetText(copy, 1, 0);
    if (result == eSuccess)
        result = UpdateCaretPositions();
    if (result == eSuccess)
        result = ScrollToCaret(u32(caret));
    return result;
}

// ---- moves ----

i32 CTxEdWidget::WordLeft(i32 p) const
{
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
    if (!shift)
        anchor = caret;
    return eSuccess;
}

// ---- keys ----

eResult CTxEdWidget::OnKeyDown(vHandled* handled, i32 key)
{
    if (!handled || *handled)
        return eSuccess;
    if (!HasFocus() || !parent || parent->focusChild != this)
        return eSuccess;
    eResult result = InvalidateCaret(0);
    if (result != eSuccess)
        return result;
    vCAppServices* app = GetAppServices();
    const vHandled self = reinterpret_cast<vHandled>(this);
    // Command with an arrow is a word move, left to MoveCaret below; any
    // other key with Command but the four commands is not the field's.
    const bool moveKey = key >= kKeyLeft && key <= kKeyPageDown;
    if (app && app->IsCommandDown() && !moveKey) {
        // The window gives a letter typed with Command as its control
        // character (Command-A is 1); the letter itself is taken too.
        switch (key) {
        case 1:
        case 'A':
        case 'a':
            SelectAll(1);
            break;
        case 3:
        case 'C':
        case 'c':
            Copy();
            break;
        case 22:
        case 'V':
        case 'v':
            Paste();
            break;
        case 24:
        case 'X':
        case 'x':
            Cut();
            break;
        default:
            return eSuccess;
        }
        *handled = self;
        return InvalidateCaret(1);
    }
    if ((key >= 32 && key <= 126) || key >= 128) {
        u16 unit = UnitForKey(key);
        if (numbersOnly) {
            vCString candidate;
            result = BuildTypedText(unit, candidate, 0);
            if (result != eSuccess)
                return result;
            candidate += vCString("0");
            if (!Accepts(candidate)) {
                *handled = self;
                return eSuccess;
            }
        }
        result = TypeChar(unit);
        if (result != eSuccess)
            return result;
        *handled = self;
        return InvalidateCaret(1);
    }
    if (key == 8 || key == 127) {
        result = DeleteChar(key == 8);
        if (result != eSuccess)
            return result;
        *handled = self;
        return InvalidateCaret(1);
    }
    if (moveKey) {
        result = MoveCaret(key);
        if (result != eSuccess)
            return result;
        *handled = self;
        return InvalidateCaret(1);
    }
    if ((key == 13 || key == 11 || key == 27) && app) {
        *handled = self;
        return eResult(app->SendMessage(key == 27 ? kEscapeMessage : kReturnMessage, this, 0));
    }
    if (key == 9)
        return eSuccess;
    return InvalidateCaret(1);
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
        if (!(double(caretX[k + 1]) <= 0.4 * step + double(x)))
            return k;
    }
    return n;
}

eResult CTxEdWidget::SelectWordAt(i32 p)
{
    const i32 n = TextLength();
    i32 start = 0;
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
        if (GetAppServices() != app || GetRoot() != root || !visible)
            return eSuccess;
        CIntPoint now = app->GetMousePosition();
        if (now == last)
            continue;
        CIntPoint local = now;
        ScreenToLocal(local);
        m_textBlock.ParentToLocal(local);
        eResult result = InvalidateCaret(0);
        if (result != eSuccess)
            return result;
        caret = HitPosition(local.x);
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

// ---- heartbeat, focus and messages ----

eResult CTxEdWidget::OnHeartbeat()
{
    if (!HasFocus())
        return eSuccess;
    // The caret blinks for as long as the field has the focus.
    vHeartbeatDemand::Keep();
    f32 value = blinkTrack.active ? blinkTrack.GetValue() : blinkTrack.to;
    u32 phase = u32(i32(value));
    if (phase == blinkPhase)
        return eSuccess;
    blinkPhase = phase;
    return RedrawRect(CaretRect(), 1);
}

void CTxEdWidget::TakeFocus(u32 notify)
{
    CWidget::TakeFocus(notify);
    SelectAll(1);
}

eResult CTxEdWidget::DispatchMessage(vMessageID messageID, vCCmdTarget* sender, i64 param)
{
    if (messageID == kFocusLostMessage) {
        if (sender == this) {
            eResult result = Deselect(0);
            if (result != eSuccess)
                return result;
            blinkPhase = 1;
            Invalidate(1);
            if (numbersOnly)
                SetTabletTextEntry(0);
        } else if (numbersOnly && HasFocus()) {
            SetTabletTextEntry(1);
        }
    }
    return CTxImWidget::DispatchMessage(messageID, sender, param);
}

u32 CTxEdWidget::HandleMessage(vMessageID messageID, vCCmdTarget*, i64, u32)
{
    switch (messageID) {
    case kCutMessage:
        return u32(Cut());
    case kCopyMessage:
        return u32(Copy());
    case kPasteMessage:
        return u32(Paste());
    default:
        return 0;
    }
}

// ---- clipboard ----

eResult CTxEdWidget::Cut()
{
    vCString selected = GetSelectedText(0);
    if (selected.IsEmpty())
        return eSuccess;
    vCAppServices* app = GetAppServices();
    eResult result = app ? app->CopyTextToClipboard(selected) : eNotImplemented;
    if (result != eSuccess) {
        ReportError(i32(result), "Failed to cut the requested text.");
        return result;
    }
    DeleteSelection(0, 1);
    return eSuccess;
}

eResult CTxEdWidget::Copy()
{
    vCString selected = GetSelectedText(0);
    if (selected.IsEmpty())
        return eSuccess;
    vCAppServices* app = GetAppServices();
    eResult result = app ? app->CopyTextToClipboard(selected) : eNotImplemented;
    if (result != eSuccess) {
        ReportError(i32(result), "Failed to copy the requested text.");
        return result;
    }
    return eSuccess;
}

// In a numbers-only field the text the paste would leave is tested, as a
// typed character's is: a pasted number must not make "1" into "12.5.3".
eResult CTxEdWidget::Paste()
{
    vCString pasted;
    vCAppServices* app = GetAppServices();
    eResult result = app ? app->GetTextFromClipboard(pasted) : eNotImplemented;
    if (result != eSuccess) {
        ReportError(i32(result), "Failed to paste clipboard text.");
        return result;
    }
    if (numbersOnly) {
        vCString candidate = GetText();
        i32 at = std::clamp(caret, 0, candidate.length);
        if (HasSelection()) {
            at = std::clamp(std::min(caret, anchor), 0, candidate.length);
            candidate.Delete(at, std::abs(caret - anchor));
        }
        if (candidate.Insert(pasted, at) != eSuccess)
            return eOutOfMemory;
        candidate += vCString("0");
        if (pasted.IsEmpty() || !Accepts(candidate))
            return eSuccess;
    }
    return InsertText(pasted.HasBuffer() ? pasted.chars : nullptr, 1);
}

// ---- reading ----

eResult CTxEdWidget::ParseChunk(u32 tag, vCStream* block, CWidgetDataHolder* base)
{
    if (tag == Tag("txcl")) {
        auto* holder = static_cast<CTxEdWidgetDataHolder*>(base);
        eResult result = block->ReadULong(holder->textColour);
        if (result != eSuccess) {
            ReportError(eResReadError, "TxEdWidget txcl.");
            return result;
        }
        return eSuccess;
    }
    return CTxImWidget::ParseChunk(tag, block, base);
}

eResult CTxEdWidget::ReadData(vCStream* stream)
{
    CTxEdWidgetDataHolder holder;
    return ReadWith(stream, ParseFieldChunk, &holder);
}

// The field keeps no text list: one named is loaded, reported when missing,
// and dropped.
eResult CTxEdWidget::FinishReading(CTxImWidgetDataHolder* base, vCStream* stream)
{
    auto* holder = static_cast<CTxEdWidgetDataHolder*>(base);
    eResult result = LoadImages(holder, stream);
    if (result != eSuccess)
        return result;
    m_textBlock.SetColour(holder->textColour, 1);
    delete LoadTextList(holder, stream);
    FitTextBlock();
    if (UpdateCaretPositions() == eSuccess)
        ScrollToCaret(0);
    return eSuccess;
}

CTxEdWidget* CTxEdWidget::CreateFromRes(u32 id, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CTxEdWidget, id, stream, directory);
}

CTxEdWidget* CTxEdWidget::CreateFromRes(const vCString& recordName, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CTxEdWidget, recordName, stream, directory);
}
