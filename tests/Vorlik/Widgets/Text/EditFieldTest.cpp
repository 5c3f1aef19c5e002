#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "Vorlik/Core/vCClock.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "support/Oracles.h"
#include "support/TextOracle.h"
#include "support/TextWidgetFixture.h"
#include "Vorlik/Core/MemHooks.h"

// The edit field inside a small tree: a root, a pane and the field, focused
// as a click would focus it. Keys and clicks go through the tree's routing
// where the routing takes part in what is tested.

namespace {

class TestClock : public vCClock {
public:
    u64 now { 1000000000 };
    u64 GetMicroseconds() override { return now; }
    void Advance(u64 ms) { now += ms * 1000; }
};

constexpr i32 kFieldWidth = 200;

class EditField : public TextWidgetFixture {
protected:
    void SetUp() override
    {
        TextWidgetFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetClock(&m_clock);
        m_root = new CWidget;
        m_pane = new CWidget;
        m_field = new CTxEdWidget;
        m_root->SetVisible(1, 0);
        m_pane->SetVisible(1, 0);
        m_field->SetVisible(1, 0);
        ASSERT_EQ(m_root->SetSize(300, 60, 0), eSuccess);
        ASSERT_EQ(m_root->AddChild(m_pane, 0), eSuccess);
        ASSERT_EQ(m_pane->SetSize(300, 60, 0), eSuccess);
        ASSERT_EQ(m_pane->AddChild(m_field, 0), eSuccess);
        ASSERT_EQ(m_field->SetPosition(10, 8, 0), eSuccess);
        ASSERT_EQ(m_field->SetSize(kFieldWidth, 24, 0), eSuccess);
        m_field->SetColour(0xFFFFFFFF, 0);
        m_field->EnableEvents(0xFFFFFFFF, 1);
        ASSERT_EQ(m_field->SetFontName(Text("DejaVu"), 0, 0), eSuccess);
        ASSERT_EQ(m_field->SetPixelSize(16, 0, 0), eSuccess);
        m_field->RequestFocus(0);
    }

    void TearDown() override
    {
        delete m_root;
        CWidget::FreeDeferredWidgets();
        SetClock(nullptr);
        TextWidgetFixture::TearDown();
    }

    // A key as the window delivers it, through the root.
    eResult Key(i32 key, bool command = false, bool shift = false)
    {
        m_app.commandDown = command;
        m_app.shiftDown = shift;
        vHandled handled = 0;
        eResult result = m_root->RouteKeyDown(&handled, key);
        m_app.commandDown = m_app.shiftDown = 0;
        m_lastHandled = handled;
        return result;
    }

    void Type(const std::string& utf8)
    {
        vCString units = Text(utf8);
        for (i32 i = 0; i < units.length; ++i)
            Key(units.chars[i]);
    }

    // A click at a character boundary plus dx, in root coordinates.
    eResult ClickAt(i32 boundary, i32 dx)
    {
        CIntPoint point(m_field->rect.left + m_field->GetTextBlock().rect.left + m_field->caretX[boundary] + dx,
            m_field->rect.top + 12);
        vHandled handled = 0;
        return m_root->RouteLButtonDown(&handled, point);
    }

    void SetField(const std::string& text)
    {
        ASSERT_EQ(m_field->SetText(Text(text), 1, 0), eSuccess);
        ASSERT_EQ(m_field->caretX.count, Text(text).length + 1);
    }

    std::string FieldText() const
    {
        vCString text = m_field->GetText();
        char* utf8 = text.NewUtf8();
        std::string out = utf8 ? utf8 : "";
        MemHookFree(utf8);
        return out;
    }

    TestClock m_clock;
    CWidget* m_root { nullptr };
    CWidget* m_pane { nullptr };
    CTxEdWidget* m_field { nullptr };
    vHandled m_lastHandled { 0 };
};

}

TEST_F(EditField, CaretTableIsPillowsAdvances)
{
    SetField("Wave ab");
    std::vector<double> advances = text_oracle::Advances(kDejaVuFile, 16, "Wave ab");
    ASSERT_EQ(advances.size(), 7u);
    double pen = 0;
    EXPECT_EQ(m_field->caretX[0], 0);
    for (size_t i = 0; i < advances.size(); ++i) {
        pen += advances[i];
        EXPECT_NEAR(m_field->caretX[i32(i) + 1], pen, 1.0) << i;
    }
}

TEST_F(EditField, NumbersOnlyFieldsRefuseTextThatIsNoNumber)
{
    m_field->SetNumberMode(1, 0);
    EXPECT_EQ(m_field->SetText(Text("12.5"), 1, 0), eHandled);
    EXPECT_EQ(m_field->GetText(), vCString());
    m_field->SetNumberMode(1, 1);
    ASSERT_EQ(m_field->SetText(Text("12.5"), 1, 0), eSuccess);
    EXPECT_EQ(m_field->caret, 4);
    EXPECT_EQ(m_field->anchor, 0);

    // Typing: a lone "-" passes, "." only with decimals.
    // An empty text is no number: the field is emptied outside the mode.
    EXPECT_EQ(m_field->SetText(Text(""), 1, 0), eHandled);
    m_field->SetNumberMode(0, 1);
    ASSERT_EQ(m_field->SetText(Text(""), 1, 0), eSuccess);
    m_field->SetNumberMode(1, 0);
    Type("-");
    EXPECT_EQ(FieldText(), "-");
    Type(".");
    EXPECT_EQ(FieldText(), "-");
    EXPECT_EQ(m_lastHandled, reinterpret_cast<vHandled>(m_field)) << "a refused key is still taken";
    Type("7");
    EXPECT_EQ(FieldText(), "-7");
    m_field->SetNumberMode(1, 1);
    Type(".5");
    EXPECT_EQ(FieldText(), "-7.5");
}

// The process's number formatting plays no part: a comma is refused and a
// point taken under a comma-decimal locale too.
TEST_F(EditField, NumbersAreReadTheSameUnderACommaLocale)
{
    if (!setlocale(LC_ALL, "de_DE.UTF-8") && !setlocale(LC_ALL, "de_DE.utf8"))
        SKIP_IF_MISSING("the locale de_DE.UTF-8 (scripts/setup.sh makes it)");
    m_field->SetNumberMode(1, 1);
    eResult comma = m_field->SetText(Text("1,5"), 1, 0);
    eResult point = m_field->SetText(Text("1.5"), 1, 0);
    setlocale(LC_ALL, "C");
    EXPECT_EQ(comma, eHandled);
    EXPECT_EQ(point, eSuccess);
    EXPECT_EQ(FieldText(), "1.5");
}

TEST_F(EditField, TypingReplacesTheSelection)
{
    SetField("abcd");
    m_field->anchor = 1;
    m_field->caret = 3;
    vCString out;
    ASSERT_EQ(m_field->BuildTypedText('x', out, 0), eSuccess);
    EXPECT_EQ(out, Text("axd"));
    EXPECT_EQ(m_field->anchor, 1);
    EXPECT_EQ(m_field->caret, 3);
    ASSERT_EQ(m_field->BuildTypedText('x', out, 1), eSuccess);
    EXPECT_EQ(out, Text("axd"));
    EXPECT_EQ(m_field->anchor, 2);
    EXPECT_EQ(m_field->caret, 2);

    SetField("abc");
    Type("x");
    EXPECT_EQ(FieldText(), "x");
    EXPECT_EQ(m_field->caret, 1);
    EXPECT_EQ(m_field->anchor, 1);
    // Mac Roman 0x8E is e acute; a code above 255 is a UTF-16 unit.
    Key(0x8E);
    Key(0x20AC);
    EXPECT_EQ(FieldText(), "x\xC3\xA9\xE2\x82\xAC");
    Key(8);
    EXPECT_EQ(FieldText(), "x\xC3\xA9");
    Key(CTxEdWidget::kKeyHome);
    Key(127);
    EXPECT_EQ(FieldText(), "\xC3\xA9");
    EXPECT_EQ(Key(9), eSuccess);
    EXPECT_EQ(m_lastHandled, 0u) << "Tab is for the field's ancestors";
}

TEST_F(EditField, CommandWithArrowsMovesByWords)
{
    struct Case {
        const char* text;
        i32 from;
        i32 key;
        i32 to;
    } cases[] = {
        { "ab cd", 5, CTxEdWidget::kKeyLeft, 3 },
        { "ab cd", 3, CTxEdWidget::kKeyLeft, 0 },
        { "ab cd", 0, CTxEdWidget::kKeyRight, 3 },
        { "ab cd", 3, CTxEdWidget::kKeyRight, 5 },
        // From the end past a trailing space, and runs of spaces.
        { "ab cd ", 6, CTxEdWidget::kKeyLeft, 3 },
        { "one  two", 8, CTxEdWidget::kKeyLeft, 5 },
        { "one  two", 5, CTxEdWidget::kKeyLeft, 0 },
        { "one  two", 0, CTxEdWidget::kKeyRight, 5 },
        { "ab", 2, CTxEdWidget::kKeyRight, 2 },
    };
    for (const Case& c : cases) {
        SetField(c.text);
        ASSERT_EQ(m_field->SetCaretPosition(u32(c.from), 0, 0), eSuccess);
        EXPECT_EQ(Key(c.key, true), eSuccess);
        EXPECT_EQ(m_lastHandled, reinterpret_cast<vHandled>(m_field)) << c.text;
        EXPECT_EQ(m_field->caret, c.to) << c.text << " from " << c.from;
        EXPECT_EQ(m_field->anchor, c.to) << c.text << " from " << c.from;
    }
    // With Shift the anchor stays.
    SetField("ab cd");
    ASSERT_EQ(m_field->SetCaretPosition(5, 0, 0), eSuccess);
    Key(CTxEdWidget::kKeyLeft, true, true);
    EXPECT_EQ(m_field->caret, 3);
    EXPECT_EQ(m_field->anchor, 5);
    // Without Shift a selection collapses to its left end, no further.
    Key(CTxEdWidget::kKeyLeft);
    EXPECT_EQ(m_field->caret, 3);
    EXPECT_EQ(m_field->anchor, 3);
    // Command with a key of no command is not the field's.
    EXPECT_EQ(Key('z', true), eSuccess);
    EXPECT_EQ(m_lastHandled, 0u);
}

TEST_F(EditField, ClicksPlaceSelectWordAndSelectAll)
{
    SetField("ab cd");
    const i32 n = 5;
    // The left 60 % of a character puts the caret before it, the right 40 %
    // after it.
    for (i32 k = 0; k < n; ++k) {
        i32 width = m_field->caretX[k + 1] - m_field->caretX[k];
        i32 early = i32(0.5 * width);
        i32 late = width - 1;
        if (early < 1 || early >= 0.6 * width || late <= 0.6 * width)
            continue;
        m_clock.Advance(1000);
        ASSERT_EQ(ClickAt(k, early), eSuccess);
        EXPECT_EQ(m_field->caret, k) << k;
        m_clock.Advance(1000);
        ASSERT_EQ(ClickAt(k, late), eSuccess);
        EXPECT_EQ(m_field->caret, k + 1) << k;
    }
    m_clock.Advance(1000);
    ASSERT_EQ(ClickAt(4, 2), eSuccess);
    EXPECT_EQ(m_field->caret, 4);
    m_clock.Advance(150);
    ASSERT_EQ(ClickAt(4, 2), eSuccess);
    EXPECT_EQ(m_field->anchor, 3);
    EXPECT_EQ(m_field->caret, 5);
    m_clock.Advance(150);
    ASSERT_EQ(ClickAt(4, 2), eSuccess);
    EXPECT_EQ(m_field->anchor, 0);
    EXPECT_EQ(m_field->caret, 5);
    m_clock.Advance(150);
    ASSERT_EQ(ClickAt(4, 2), eSuccess);
    EXPECT_EQ(m_field->anchor, 4);
    EXPECT_EQ(m_field->caret, 4);
    // A double click at the end of the text selects the last word, and on
    // a space that space.
    m_clock.Advance(1000);
    ASSERT_EQ(ClickAt(5, 3), eSuccess);
    m_clock.Advance(100);
    ASSERT_EQ(ClickAt(5, 3), eSuccess);
    EXPECT_EQ(m_field->anchor, 3);
    EXPECT_EQ(m_field->caret, 5);
}

TEST_F(EditField, DraggingBeyondTheEdgeSelectsToTheEnd)
{
    SetField("abcdef");
    m_app.lButtonDown = 1;
    m_app.onYield = [this] {
        if (m_app.yieldCount == 1)
            m_app.mousePosition = CIntPoint(m_field->rect.right + 40, m_field->rect.top + 5);
        if (m_app.yieldCount == 3)
            m_app.lButtonDown = 0;
    };
    m_clock.Advance(1000);
    ASSERT_EQ(ClickAt(1, 1), eSuccess);
    EXPECT_EQ(m_field->anchor, 1);
    EXPECT_EQ(m_field->caret, 6);
    EXPECT_EQ(m_app.yieldCount, 3);
}

// A heartbeat inside the drag deletes the pane that holds the field: the
// field leaves the tree at once, the loop ends although the button is still
// held, and the pane is freed only once the event is over.
TEST_F(EditField, DragSurvivesItsPaneBeingDeleted)
{
    SetField("abcdef");
    m_app.lButtonDown = 1;
    m_app.onYield = [this] {
        if (m_app.yieldCount == 2) {
            EXPECT_EQ(m_root->DeleteChild(m_pane, 0), eSuccess);
            EXPECT_EQ(CWidget::FreeDeferredWidgets(), 0) << "freed while the click is inside it";
        }
        m_app.mousePosition = CIntPoint(i32(m_app.yieldCount) * 7, 10);
        if (m_app.yieldCount > 50)
            m_app.lButtonDown = 0;
    };
    m_clock.Advance(1000);
    ClickAt(1, 1);
    EXPECT_EQ(m_app.yieldCount, 2);
    EXPECT_EQ(m_root->GetChildCount(), 0);
    EXPECT_EQ(CWidget::FreeDeferredWidgets(), 1);
    m_pane = nullptr;
    m_field = nullptr;
}

TEST_F(EditField, ClipboardRoundTrip)
{
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xE6\x97\xA5\xE6\x9C\xAC";
    SetField(text);
    Key('a', true);
    Key('c', true);
    EXPECT_EQ(m_app.clipboard, text);
    // The window's codes for Command with a letter are control characters:
    // Command-A 1, -C 3, -V 22, -X 24.
    m_app.clipboard.clear();
    ASSERT_EQ(m_field->SetCaretPosition(0, 0, 0), eSuccess);
    Key(1, true);
    EXPECT_EQ(m_field->anchor, 0);
    EXPECT_EQ(m_field->caret, 5);
    Key(3, true);
    EXPECT_EQ(m_app.clipboard, text);
    Key(24, true);
    EXPECT_EQ(FieldText(), "");
    Key(22, true);
    EXPECT_EQ(FieldText(), text);
    // Cut the word after a space, then paste it at the start.
    SetField("ab cd");
    ASSERT_EQ(m_field->SetCaretPosition(5, 0, 0), eSuccess);
    ASSERT_EQ(m_field->SetCaretPosition(3, 1, 0), eSuccess);
    Key('x', true);
    EXPECT_EQ(m_app.clipboard, "cd");
    EXPECT_EQ(FieldText(), "ab ");
    Key(CTxEdWidget::kKeyHome);
    Key('v', true);
    EXPECT_EQ(FieldText(), "cdab ");
    EXPECT_EQ(m_field->caret, 2);
    // The paste message does the same as the key.
    EXPECT_EQ(m_field->HandleMessage(CTxEdWidget::kPasteMessage, nullptr, 0, 1), 0u);
    EXPECT_EQ(FieldText(), "cdcdab ");
    // A failing clipboard is reported and changes nothing.
    m_app.clipboardResult = eGenericFailure;
    EXPECT_EQ(m_field->Paste(), eGenericFailure);
    EXPECT_TRUE(Alerted("Failed to paste clipboard text."));
    EXPECT_EQ(FieldText(), "cdcdab ");
    m_app.clipboardResult = eSuccess;
    // An empty clipboard removes the selection.
    m_app.clipboardHasText = false;
    ASSERT_EQ(m_field->SelectAll(0), eSuccess);
    EXPECT_EQ(m_field->Paste(), eSuccess);
    EXPECT_EQ(FieldText(), "");
}

// In a numbers-only field the pasted text alone must pass the field's rule,
// whatever text it leaves; a clipboard without text pastes nothing over the
// selection (in a numbers-only field nothing passes the rule and nothing
// changes). The field starts from `text` with the caret at `caret` and the
// anchor at `anchor`.
TEST_F(EditField, PasteJudgesThePastedTextAlone)
{
    struct Case {
        const char* label;
        u32 numbers, decimals;
        const char* text;
        i32 anchor, caret;
        bool hasText;
        const char* clipboard;
        const char* after;
        i32 anchorAfter, caretAfter;
    };
    const Case cases[] = {
        { "a number after a number", 1, 1, "1.5", 3, 3, true, "3.3", "1.53.3", 6, 6 },
        { "a lone minus is an integer", 1, 1, "12", 2, 2, true, "-", "12-", 3, 3 },
        { "digits into the middle", 1, 1, "12", 1, 1, true, "25", "1252", 3, 3 },
        { "a number over the selection", 1, 1, "1.525", 0, 5, true, "3.3", "3.3", 3, 3 },
        { "a decimal into an integer field", 1, 0, "7", 1, 1, true, "2.5", "7", 1, 1 },
        { "an integer into an integer field", 1, 0, "7", 0, 1, true, "-25", "-25", 3, 3 },
        { "a trailing point", 1, 1, "4", 1, 1, true, "3.", "4", 1, 1 },
        { "no number at all", 1, 1, "12", 0, 2, true, "x", "12", 0, 2 },
        { "two points", 1, 1, "12", 2, 2, true, "1.2.3", "12", 2, 2 },
        { "an empty clipboard in a numbers-only field", 1, 1, "12", 0, 2, false, "", "12", 0, 2 },
        { "an empty text in a numbers-only field", 1, 1, "12", 0, 2, true, "", "12", 0, 2 },
        { "an empty clipboard over a selection", 0, 1, "abcd", 1, 3, false, "", "ad", 1, 1 },
        { "an empty clipboard without a selection", 0, 1, "abcd", 3, 3, false, "", "abcd", 0, 0 },
        { "an empty text without a selection", 0, 1, "abcd", 3, 3, true, "", "abcd", 0, 0 },
        { "any text into a plain field", 0, 1, "1.5", 3, 3, true, "x.y", "1.5x.y", 6, 6 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_field->SetNumberMode(0, 1);
        SetField(c.text);
        m_field->SetNumberMode(c.numbers, c.decimals);
        ASSERT_EQ(m_field->SetCaretPosition(c.anchor, 0, 0), eSuccess);
        ASSERT_EQ(m_field->SetCaretPosition(c.caret, 1, 0), eSuccess);
        m_app.clipboard = c.clipboard;
        m_app.clipboardHasText = c.hasText;
        EXPECT_EQ(m_field->Paste(), eSuccess);
        EXPECT_EQ(FieldText(), c.after);
        EXPECT_EQ(m_field->caret, c.caretAfter);
        EXPECT_EQ(m_field->anchor, c.anchorAfter);
    }
}

TEST_F(EditField, ReturnAndEscapeAreSentWithTheFieldAsSender)
{
    SetField("name");
    EXPECT_EQ(Key(13), eSuccess);
    EXPECT_EQ(Key(27), eSuccess);
    ASSERT_EQ(m_app.broadcasts.size(), 2u);
    EXPECT_EQ(m_app.broadcasts[0].messageID, CTxEdWidget::kReturnMessage);
    EXPECT_EQ(m_app.broadcasts[0].sender, m_field);
    EXPECT_EQ(m_app.broadcasts[1].messageID, CTxEdWidget::kEscapeMessage);
}

TEST_F(EditField, CaretBlinksAfterEachKey)
{
    SetField("ab");
    Key(CTxEdWidget::kKeyEnd);
    struct Step {
        u64 at;
        bool shown;
    } steps[] = {
        { 10, true }, { 240, true }, { 260, false }, { 740, false }, { 760, true }, { 1240, true }, { 1260, false },
    };
    u64 start = m_clock.now;
    for (const Step& s : steps) {
        m_clock.now = start + s.at * 1000;
        ASSERT_EQ(m_field->OnHeartbeat(), eSuccess);
        EXPECT_EQ(m_field->blinkPhase == 0, s.shown) << s.at << " ms";
    }
    // A key shows the caret again at once.
    Key(CTxEdWidget::kKeyLeft);
    m_clock.Advance(10);
    ASSERT_EQ(m_field->OnHeartbeat(), eSuccess);
    EXPECT_EQ(m_field->blinkPhase, 0u);
}

// The caret is the field's pixels inverted, drawn only with the focus.
TEST_F(EditField, CaretIsDrawnInvertedOnlyWithTheFocus)
{
    SetField("ab");
    Key(CTxEdWidget::kKeyEnd);
    auto render = [this] {
        CImage image(300, 60);
        image.Clear();
        EXPECT_EQ(m_root->RenderTree(CIntRect(0, 0, 300, 60), &image, 255), eSuccess);
        std::vector<CPixel> pixels(reinterpret_cast<CPixel*>(image.pixels),
            reinterpret_cast<CPixel*>(image.pixels) + 300 * 60);
        return pixels;
    };
    std::vector<CPixel> focused = render();
    m_pane->focusChild = nullptr;
    m_root->focusChild = nullptr;
    std::vector<CPixel> unfocused = render();
    i32 textLeft = m_field->rect.left + m_field->GetTextBlock().rect.left;
    i32 caretLeft = textLeft + m_field->caretX[2] - 1;
    i32 changed = 0;
    for (i32 y = 0; y < 60; ++y) {
        for (i32 x = 0; x < 300; ++x) {
            size_t i = size_t(y * 300 + x);
            if (focused[i] == unfocused[i])
                continue;
            ++changed;
            EXPECT_TRUE(x == caretLeft || x == caretLeft + 1) << x << ", " << y;
            EXPECT_EQ(focused[i], unfocused[i] ^ 0x00FFFFFFu) << x << ", " << y;
        }
    }
    EXPECT_GT(changed, 0);
}

// Losing the focus drops the selection and hides the caret even in its
// shown phase; a field without the focus ignores keys.
TEST_F(EditField, LosingTheFocusDeselectsAndHidesTheCaret)
{
    SetField("abc");
    ASSERT_EQ(m_field->caret, 3);
    ASSERT_EQ(m_field->anchor, 0);
    ASSERT_EQ(m_field->OnHeartbeat(), eSuccess);
    ASSERT_EQ(m_field->blinkPhase, 0u);
    ASSERT_EQ(m_field->DispatchMessage(CTxEdWidget::kFocusLostMessage, m_field, 0), eSuccess);
    EXPECT_EQ(m_field->anchor, 3);
    EXPECT_EQ(m_field->caret, 3);
    EXPECT_NE(m_field->blinkPhase, 0u);
    // Another widget's loss changes nothing here.
    m_field->anchor = 1;
    ASSERT_EQ(m_field->DispatchMessage(CTxEdWidget::kFocusLostMessage, m_pane, 0), eSuccess);
    EXPECT_EQ(m_field->anchor, 1);
    m_pane->focusChild = nullptr;
    m_root->focusChild = nullptr;
    EXPECT_EQ(Key('x'), eSuccess);
    EXPECT_EQ(m_lastHandled, 0u);
    EXPECT_EQ(FieldText(), "abc");
    // Given the focus by program, the field selects its whole text.
    m_field->TakeFocus(0);
    EXPECT_EQ(m_field->anchor, 0);
    EXPECT_EQ(m_field->caret, 3);
}
