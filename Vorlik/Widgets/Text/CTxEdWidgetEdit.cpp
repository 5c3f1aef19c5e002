// The edit field's editing: setting, inserting and deleting text, the typed
// keys and the clipboard. The caret's moves and the selection are in
// CTxEdWidgetSelection.cpp, the drawing in CTxEdWidgetRender.cpp.
#include "Vorlik/Widgets/Text/CTxEdWidget.h"

#include <algorithm>
#include <cmath>

#include "Vorlik/Core/CText.h"
#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Core/MacRoman.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCAppServices.h"

namespace {

// The 16-bit unit a typed key stands for: codes 128 to 255 are Mac Roman
// bytes, higher ones UTF-16 units.
u16 UnitForKey(i32 key)
{
    // Code 142, for example, is é in Mac Roman and becomes 0x00E9. ASCII codes pass through
    // unchanged.
    if (key >= 128 && key <= 255)
        return MacRomanToUnicode(u8(key));
    return u16(key);
}

}

// ---- editing ----

eResult CTxEdWidget::SetText(const vCString& text, u32 resize, u32 redraw)
{
    // Done before the text changes, while the caret's old place can still be worked out.
    eResult result = InvalidateCaret(0);
    if (result != eSuccess)
        return result;
    // Refused text leaves the field as it was and returns eHandled, so a caller can tell it from
    // success. The editing methods below call CTxImWidget::SetText instead, which avoids this
    // check and the selecting of all text.
    if (!Accepts(text))
        return eHandled;
    result = CTxImWidget::SetText(text, resize, 0);
    if (result != eSuccess)
        return result;
    // The old positions may lie beyond the new text, so both are reset before everything is
    // selected.
    anchor = caret = 0;
    result = SelectAll(redraw);
    if (result != eSuccess)
        return result;
    return ScrollToCaret(0);
}

// The list is neither stored nor deleted, so it stays with the caller.
eResult CTxEdWidget::SetTextList(CTextList*)
{
    return eSuccess;
}
eResult CTxEdWidget::InsertText(const u16* text, u32 redraw)
{
    // Null text is a request to delete the selection; Paste uses it for a clipboard without text.
    if (!text)
        return DeleteSelection(0, redraw);
    vCString inserted(text);
    if (CText* current = GetTextResource()) {
        vCString copy = current->text;
        if (HasSelection()) {
            // The caret may stand on either side of the anchor: caret 5 and anchor 2 remove three
            // characters from position 2, where the insertion then happens.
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
        // The caret ends behind the inserted text: at 2 with four characters inserted, it moves to
        // 6.
        caret += inserted.length;
    } else {
        eResult result = CTxImWidget::SetText(inserted, 1, redraw);
        if (result != eSuccess)
            return result;
        caret = inserted.length;
    }
    anchor = caret;
    // Follows the text change because the caret positions are measured from the current text;
    // scrolling in turn needs them up to date.
    eResult result = UpdateCaretPositions();
    if (result != eSuccess)
        return result;
    return ScrollToCaret(u32(caret));
}

// A selection takes precedence over clearAll, which empties the text only when nothing is
// selected. Unlike InsertText, this does not scroll to the caret.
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

// Works out the text a key would produce without setting it. OnKeyDown calls it with commit 0 to
// test a candidate, leaving caret and anchor alone; TypeChar commits.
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
    // In "abcd" with caret 3 and anchor 1, typing x removes "bc" and gives "axd", with the caret
    // at 2 if committed.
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

// Does not check number mode itself; OnKeyDown has to judge the character first.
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
            // Backspace steps left and then deletes at the caret, so it shares the line below with
            // forward delete: in "abc" at 2 it removes the b and leaves the caret at 1.
            --caret;
        }
        // At the end of the text, forward delete removes nothing.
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

// ---- keys ----

eResult CTxEdWidget::OnKeyDown(vHandled* handled, i32 key)
{
    // A key that something else has already taken is left alone.
    if (!handled || *handled)
        return eSuccess;
    if (!HasFocus() || !parent || parent->focusChild != this)
        return eSuccess;
    // Covers the caret's old place before the key moves it; the paths that take the key finish
    // with InvalidateCaret(1) for the new one.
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
            // The results of the four commands are not passed on: the key counts as taken even
            // when one fails, and Cut, Copy and Paste report their own errors.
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
            // Returns with handled unset, so the key stays available to others, such as a menu
            // shortcut.
            return eSuccess;
        }
        *handled = self;
        return InvalidateCaret(1);
    }
    // 127 is left out of the printable range because it is forward delete, dealt with below.
    if ((key >= 32 && key <= 126) || key >= 128) {
        u16 unit = UnitForKey(key);
        if (numbersOnly) {
            vCString candidate;
            result = BuildTypedText(unit, candidate, 0);
            if (result != eSuccess)
                return result;
            // The added zero lets a number in the making through: a lone "-" is judged as "-0" and
            // "3." as "3.0". It goes only into the candidate, never into the field.
            candidate += vCString("0");
            // A refused character is still marked as taken, so it goes no further, and the text
            // stays unchanged.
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
    // Codes 13 and 11 send the return message and 27 the escape message. The key is marked as
    // taken first, whatever the message returns.
    if ((key == 13 || key == 11 || key == 27) && app) {
        *handled = self;
        return eResult(app->SendMessage(key == 27 ? kEscapeMessage : kReturnMessage, this, 0));
    }
    // Tab is left unhandled, so it can still serve to move the focus.
    if (key == 9)
        return eSuccess;
    return InvalidateCaret(1);
}

// ---- clipboard ----

eResult CTxEdWidget::Cut()
{
    vCString selected = GetSelectedText(0);
    if (selected.IsEmpty())
        return eSuccess;
    vCAppServices* app = GetAppServices();
    // Having no application object counts as a failure and is reported like a clipboard error.
    eResult result = app ? app->CopyTextToClipboard(selected) : eNotImplemented;
    if (result != eSuccess) {
        ReportError(i32(result), "Failed to cut the requested text.");
        return result;
    }
    // Reached only after the copy succeeded, so a clipboard failure does not lose the text.
    DeleteSelection(0, 1);
    return eSuccess;
}

// Changes neither the text nor the selection, and without a selection it leaves the clipboard
// untouched.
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

// In a numbers-only field the pasted text alone must be a number: a field
// being edited may hold a number in the making, and the paste is judged by
// what the user brings, not by where the caret stands. A clipboard without
// text pastes nothing over the selection: the selection goes, as by Delete.
eResult CTxEdWidget::Paste()
{
    vCString pasted;
    vCAppServices* app = GetAppServices();
    eResult result = app ? app->GetTextFromClipboard(pasted) : eNotImplemented;
    if (result != eSuccess) {
        ReportError(i32(result), "Failed to paste clipboard text.");
        return result;
    }
    // A refused paste returns success without a report and keeps both text and selection.
    if (numbersOnly && !Accepts(pasted))
        return eSuccess;
    // The buffer is checked before its characters are used; an empty string goes on as null, which
    // InsertText turns into DeleteSelection.
    return InsertText(pasted.HasBuffer() && pasted.length > 0 ? pasted.chars : nullptr, 1);
}

