/*
 * Checks how the image widget and the edit field create, size and place the text block they own.
 * Tests either set a widget up through its setters or write a small resource record and read it
 * back with GetFromRes. They then examine the block's rectangle and mask image, which must follow
 * the text, the justification and the caret. Expected text widths come from an independent font
 * oracle, with a tolerance of two pixels.
 */
#include <gtest/gtest.h>

#include <string>

#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "Vorlik/Widgets/Text/CTxImWidget.h"
#include "support/TextOracle.h"
#include "support/TextWidgetFixture.h"

// The text block over an image, and the edit field's records and
// scrolling.

namespace {

class TextImages : public TextWidgetFixture {
protected:
    // A template because both the image widget and the edit field go through the same setup. The
    // height of 30 and the 16 pixel font are relied on by the centring and oracle checks of the
    // callers.
    template<typename Widget>
    void Prepare(Widget& widget, i32 width)
    {
        widget.SetVisible(1, 0);
        ASSERT_EQ(widget.SetSize(width, 30, 0), eSuccess);
        ASSERT_EQ(widget.SetFontName(Text("DejaVu"), 0, 0), eSuccess);
        ASSERT_EQ(widget.SetPixelSize(16, 0, 0), eSuccess);
    }
};

}

TEST_F(TextImages, TheTextBlockIsTheOnlyChildAndStaysCentred)
{
    CTxImWidget widget;
    Prepare(widget, 200);
    CTxImWidget other;
    // AddChild answers eSuccess although the widget is not taken: the count stays at 1 and the
    // only child is still the text block. Callers cannot learn from the result that a child was
    // ignored.
    EXPECT_EQ(widget.AddChild(&other, 0), eSuccess);
    EXPECT_EQ(widget.GetChildCount(), 1);
    EXPECT_EQ(widget.GetChild(0), &widget.GetTextBlock());
    ASSERT_EQ(widget.SetText(Text("abc"), 1, 0), eSuccess);
    CTxWidget& block = widget.GetTextBlock();
    std::vector<double> advances = text_oracle::Advances(kDejaVuFile, 16, "abc");
    ASSERT_EQ(advances.size(), 3u);
    EXPECT_NEAR(block.GetWidth(), advances[0] + advances[1] + advances[2], 2.0);
    EXPECT_EQ(block.GetWidth(), block.GetMaskImage()->width);
    // Centring is tested by the space left over: a block 30 wide in a widget of 200 would start at
    // (200 - 30) / 2 = 85. One pixel of slack allows for odd remainders.
    EXPECT_NEAR(block.rect.left, (200 - block.GetWidth()) / 2.0, 1.0);
    EXPECT_NEAR(block.rect.top, (30 - block.GetHeight()) / 2.0, 1.0);
    i32 width = block.GetWidth();
    // The second argument of SetText asks for a resize. With 0 the longer text must leave the
    // block at the width measured for "abc".
    ASSERT_EQ(widget.SetText(Text("abcdefgh"), 0, 0), eSuccess);
    EXPECT_EQ(block.GetWidth(), width) << "without resize the block keeps its size";
}

TEST_F(TextImages, NextInListOnAFreshWidgetShowsTheNextEntry)
{
    CTxImWidget widget;
    Prepare(widget, 120);
    CTextList* list = new CTextList;
    ASSERT_EQ(list->AddString(Text("one"), 0), eSuccess);
    ASSERT_EQ(list->AddString(Text("two"), 0), eSuccess);
    ASSERT_EQ(widget.SetTextList(list), eSuccess);
    // Giving the widget a list does not render anything by itself; the mask appears only once an
    // entry is chosen.
    EXPECT_EQ(widget.GetTextBlock().GetMaskImage(), nullptr);
    // No entry was chosen before, yet the step lands on "two" and not on "one": a fresh widget
    // counts as standing on entry 0.
    ASSERT_EQ(widget.NextTextInList(1, 0), eSuccess);
    EXPECT_EQ(widget.GetText(), Text("two"));
    ASSERT_NE(widget.GetTextBlock().GetMaskImage(), nullptr);
    EXPECT_EQ(widget.SetTextList(nullptr), eBadParameter);
}

TEST_F(TextImages, FieldRecordsGiveColourAndRefuseWrapping)
{
    // Each row adds one chunk to the same base record. An unknown chunk makes the whole read fail,
    // while a list that cannot be found raises an alert but still lets the read succeed with the
    // default black.
    struct Case {
        const char* chunks;
        eResult result;
        CPixel colour;
        const char* alert;
    } cases[] = {
        { "", eSuccess, 0xFF000000, nullptr },
        { ", ('txcl', 'u32', 0xFFFF0000)", eSuccess, 0xFFFF0000, nullptr },
        { ", ('txwr', 'u32', 1)", eBadParameter, 0, "Unrecognised chunk in widget." },
        { ", ('txls', 'text', 'Nowhere')", eSuccess, 0xFF000000, "TxImWidget text list failed." },
    };
    for (const Case& c : cases) {
        Write(std::string("[('cowg', 9, 'Kid', [('vsbl', 'u32', 1)]), ('tewg', 7, 'F', [('font', 'text', 'DejaVu'), "
                          "('fsiz', 'f32', 16.0), ('xsiz', 'f32', 120.0), ('ysiz', 'f32', 24.0), ('text', 'text', "
                          "'12.5'), ('hier', 'hier', [('Kid', 'cowg')])")
            + c.chunks + "])]");
        // The record's 'hier' chunk names the widget Kid, so a field that built its hierarchy
        // would count two children. The expected 1 is the text block alone.
        CTxEdWidget field;
        EXPECT_EQ(field.GetFromRes(Text("F"), nullptr, nullptr), c.result) << c.chunks;
        if (c.alert) {
            EXPECT_TRUE(Alerted(c.alert)) << c.chunks;
        }
        // After a refused record only the result and the alert are specified, so the field's
        // contents are not examined.
        if (c.result != eSuccess)
            continue;
        EXPECT_EQ(field.GetTextBlock().GetColour(), c.colour) << c.chunks;
        EXPECT_EQ(field.GetChildCount(), 1) << "a field builds no children";
        EXPECT_EQ(field.GetText(), Text("12.5"));
        // The block read from the record has the rendered text's size.
        const CTxWidget& block = field.GetTextBlock();
        ASSERT_NE(block.GetMaskImage(), nullptr);
        std::vector<double> advances = text_oracle::Advances(kDejaVuFile, 16, "12.5");
        ASSERT_EQ(advances.size(), 4u);
        EXPECT_NEAR(block.GetWidth(), advances[0] + advances[1] + advances[2] + advances[3], 2.0) << c.chunks;
        EXPECT_EQ(block.GetWidth(), block.GetMaskImage()->width) << c.chunks;
    }
}

// A field's 'fjst' names its own justification, mapped as a label's, and
// places the text block by it.
TEST_F(TextImages, FieldJustificationComesFromItsRecord)
{
    // Matching is exact: "Centre" is not a known word and falls back to 0, the same as "left".
    struct Case {
        const char* word;
        i32 justification;
    } cases[] = { { "left", 0 }, { "right", 1 }, { "center", 2 }, { "Centre", 0 } };
    for (const Case& c : cases) {
        Write(std::string("[('tewg', 7, 'F', [('font', 'text', 'DejaVu'), ('fsiz', 'f32', 16.0), ('xsiz', 'f32', "
                          "120.0), ('ysiz', 'f32', 24.0), ('fjst', 'text', '")
            + c.word + "'), ('text', 'text', 'ab')])]");
        CTxEdWidget field;
        ASSERT_EQ(field.GetFromRes(Text("F"), nullptr, nullptr), eSuccess) << c.word;
        EXPECT_EQ(field.GetJustification(), c.justification) << c.word;
        const CTxWidget& block = field.GetTextBlock();
        // Left and right keep a margin of 2 pixels, centre has none. For a block 20 wide in the
        // 120 pixel field the expected left edges are 2, 98 and 50.
        i32 expectedLeft = c.justification == 0 ? 2 : c.justification == 1 ? 120 - 2 - block.GetWidth()
                                                                           : (120 - block.GetWidth()) / 2;
        EXPECT_NEAR(block.rect.left, expectedLeft, 1) << c.word;
    }
}

TEST_F(TextImages, LongTextScrollsToTheCaretAndBack)
{
    CTxEdWidget field;
    Prepare(field, 80);
    CWidget root;
    root.SetVisible(1, 0);
    ASSERT_EQ(root.SetSize(100, 40, 0), eSuccess);
    ASSERT_EQ(root.AddChild(&field, 0), eSuccess);
    ASSERT_EQ(field.SetSize(80, 30, 0), eSuccess);
    ASSERT_EQ(field.SetText(Text("a"), 1, 0), eSuccess);
    ASSERT_EQ(field.SetCaretPosition(1, 0, 0), eSuccess);
    const CTxWidget& block = field.GetTextBlock();
    EXPECT_EQ(block.rect.left, 2) << "text that fits starts 2 pixels in";
    for (char c : std::string("bcdefghijklmnop"))
        ASSERT_EQ(field.TypeChar(u16(c)), eSuccess);
    // The last caretX entry is the caret's place after the final character, so its index is also
    // the caret position at the end of the text.
    const i32 n = field.caretX.count - 1;
    ASSERT_GT(field.caretX[n], 80) << "the text must be wider than the field";
    // caretX is measured from the block's left edge, so adding rect.left turns it into field
    // coordinates. If the text ended at 130, the block would have to stand at 78 - 130 = -52.
    EXPECT_EQ(block.rect.left + field.caretX[n], 80 - 2) << "the end stays 2 pixels inside the right edge";
    ASSERT_EQ(field.MoveCaret(CTxEdWidget::kKeyHome), eSuccess);
    EXPECT_EQ(block.rect.left, 2);
    // Deleting until the text fits brings it back to its place.
    ASSERT_EQ(field.SetCaretPosition(u32(n), 0, 0), eSuccess);
    // The caret was put at the end, so each call removes the character before it. The loop depends
    // on every call shortening the text; the assert leaves the test if one fails.
    while (field.GetText().length > 2)
        ASSERT_EQ(field.DeleteChar(1), eSuccess);
    EXPECT_EQ(block.rect.left, 2);
    // The field is declared before the root and so outlives it. Detaching it first means the root
    // no longer holds a child when it is destroyed.
    root.RemoveChild(&field, 0);
}
