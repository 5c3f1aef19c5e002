/*
 * Exercises the label widget from its setters, from its text lists and from resource records. Most
 * tests end at the 8-bit mask the label renders: its pixels are compared with a reference picture,
 * and its size with the widget's. The record tests first write a record, then read it by name with
 * GetFromRes or CreateWidget, and check the fields, the result code and any alert raised. Order
 * matters in both routes, because a render uses the font, size and colour in force when it
 * happens.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Widgets/CWidgetConstructor.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/TextOracle.h"
#include "support/TextWidgetFixture.h"

// Labels: the mask is the text as Pillow draws it with the same face, size
// and gamma table; the chunks of a label record, written by an independent
// script, set what they name.

namespace {

class TextWidgets : public TextWidgetFixture {
protected:
    // Text goes in last with resize on, so the mask that the final check requires is drawn with
    // the colour, font and size already set and the widget takes the mask's size.
    void Label(CTxWidget& label, const std::string& text, CPixel colour)
    {
        label.SetColour(colour, 0);
        ASSERT_EQ(label.SetFontName(Text("DejaVu"), 0, 0), eSuccess);
        ASSERT_EQ(label.SetPixelSize(16, 0, 0), eSuccess);
        ASSERT_EQ(label.SetText(Text(text), 1, 0), eSuccess);
        ASSERT_NE(label.GetMaskImage(), nullptr);
    }

    // The reference is rendered at the mask's own width and height, so this compares pixels but
    // cannot notice a mask of the wrong size; callers check the size themselves. An empty
    // reference means there is nothing to compare with and stops the check.
    void ExpectLikePillow(CTxWidget& label, const std::string& text, const char* table)
    {
        CImage8* mask = label.GetMaskImage();
        std::vector<u8> expected
            = text_oracle::Render(kDejaVuFile, 16, mask->width, mask->height, 0, 0, table, false, text);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Bytes(*mask), expected) << text << " " << table;
    }
};

}

TEST_F(TextWidgets, MaskIsTheTextThroughTheGammaTableTheColourPicks)
{
    // The second row sits just under the boundary: 126 + 126 + 127 is 379, a mean of about 126.3,
    // which must still pick the dark table. One more in the other two channels makes 127 and picks
    // the light one.
    struct Case {
        CPixel colour;
        const char* table;
    } cases[] = {
        { 0xFF000000, "dark" },
        // Mean 126 still counts as dark; 127 is light.
        { 0xFF7E7E7F, "dark" },
        { 0xFF7F7F7F, "light" },
        { 0xFFFFFFFF, "light" },
    };
    for (const Case& c : cases) {
        CTxWidget label;
        Label(label, "Wave 42", c.colour);
        EXPECT_EQ(label.GetWidth(), label.GetMaskImage()->width);
        EXPECT_EQ(label.GetHeight(), label.GetMaskImage()->height);
        ExpectLikePillow(label, "Wave 42", c.table);
    }
}

TEST_F(TextWidgets, AutoSizeFollowsTheTextOnlyWithResize)
{
    CTxWidget label;
    Label(label, "ab", 0xFF000000);
    i32 narrow = label.GetWidth();
    std::vector<double> advances = text_oracle::Advances(kDejaVuFile, 16, "abcdef");
    ASSERT_EQ(advances.size(), 6u);
    // Without resize only the widget's width is held back. The mask is still rendered for the
    // whole new text, so it becomes wider than the widget.
    ASSERT_EQ(label.SetText(Text("abcdef"), 0, 0), eSuccess);
    EXPECT_EQ(label.GetWidth(), narrow);
    EXPECT_GT(label.GetMaskImage()->width, narrow);
    // The same text again, now with resize, so a call with unchanged text must still bring the
    // widget to the mask's width.
    ASSERT_EQ(label.SetText(Text("abcdef"), 1, 0), eSuccess);
    EXPECT_EQ(label.GetWidth(), label.GetMaskImage()->width);
    double sum = 0;
    for (double a : advances)
        sum += a;
    EXPECT_NEAR(label.GetWidth(), sum, 2.0);
    // Without auto size the mask keeps the widget's size and clips the text.
    label.SetAutoSize(0);
    // Resize is requested but auto size is off, and auto size wins: the width stays as "abcdef"
    // left it. The reference drawn at that width is cut in the same place.
    ASSERT_EQ(label.SetText(Text("abcdefghijkl"), 1, 0), eSuccess);
    EXPECT_EQ(label.GetMaskImage()->width, label.GetWidth());
    ExpectLikePillow(label, "abcdefghijkl", "dark");
}

// Every pixel of the upright mask is looked up at its turned place, so a mirrored or wrongly
// directed turn fails even when the dimensions are right.
TEST_F(TextWidgets, RotationTurnsTheMask)
{
    CTxWidget upright;
    Label(upright, "Tilt", 0xFF000000);
    std::vector<u8> flat = Bytes(*upright.GetMaskImage());
    const i32 w = upright.GetMaskImage()->width;
    const i32 h = upright.GetMaskImage()->height;
    for (u32 rotation : { 1u, 2u, 3u }) {
        CTxWidget turned;
        Label(turned, "Tilt", 0xFF000000);
        ASSERT_EQ(turned.SetRotation(rotation, 1, 0), eSuccess);
        CImage8* mask = turned.GetMaskImage();
        // Rotations 1 and 3 are quarter turns and swap width and height; 2 is a half turn and
        // keeps them.
        bool quarter = rotation != 2;
        ASSERT_EQ(mask->width, quarter ? h : w);
        ASSERT_EQ(mask->height, quarter ? w : h);
        EXPECT_EQ(turned.GetWidth(), mask->width);
        for (i32 y = 0; y < h; ++y) {
            for (i32 x = 0; x < w; ++x) {
                // Rotation 1 turns counter-clockwise: the upright pixel (0, 0) lands at (0, w -
                // 1), the bottom left. Rotation 3 turns clockwise and puts it at (h - 1, 0), the
                // top right. Rotation 2 puts it at (w - 1, h - 1).
                i32 tx = rotation == 1 ? y : rotation == 3 ? mask->width - 1 - y : w - 1 - x;
                i32 ty = rotation == 1 ? mask->height - 1 - x : rotation == 3 ? x : h - 1 - y;
                // The mask is indexed by rowBytes because its rows may be padded, while the copied
                // bytes are packed at w per row.
                ASSERT_EQ(mask->pixels[ty * mask->rowBytes + tx], flat[size_t(y * w + x)])
                    << "rotation " << rotation << " at " << x << ", " << y;
            }
        }
    }
}

TEST_F(TextWidgets, ColourIsPaintedThroughTheMask)
{
    CTxWidget label;
    Label(label, "Wave", 0xFF2040C0);
    CImage8* mask = label.GetMaskImage();
    CImage target(mask->width, mask->height);
    // The target starts opaque white, as the expected value is computed with a blend that assumes
    // an opaque destination.
    for (i32 i = 0; i < mask->width * mask->height; ++i)
        reinterpret_cast<CPixel*>(target.pixels)[i] = 0xFFFFFFFF;
    CIntRect all(0, 0, mask->width, mask->height);
    ASSERT_EQ(label.Render(all, &target, 255), eSuccess);
    for (i32 y = 0; y < mask->height; ++y) {
        for (i32 x = 0; x < mask->width; ++x) {
            u8 cover = mask->pixels[y * mask->rowBytes + x];
            CPixel expected = 0xFFFFFFFF;
            // Render's opacity of 255 has to act as a full 256, leaving the coverage unchanged:
            // 200 * 256 >> 8 is 200. Multiplying by 255 would give 199 and darken every edge
            // slightly.
            CPixel source = PixelWithAlpha(0xFF2040C0, (cover * 256u) >> 8);
            BlendPixelOverOpaque(&expected, &source);
            ASSERT_EQ(reinterpret_cast<CPixel*>(target.pixels)[y * target.rowPixels + x], expected)
                << x << ", " << y;
        }
    }
}

TEST_F(TextWidgets, ListsStepAndRefuse)
{
    CTxWidget label;
    Label(label, "x", 0xFF000000);
    // With no list set, choosing and stepping are both refused and the index stays at -1, the
    // value for no entry.
    EXPECT_EQ(label.SetTextFromList(0, 0, 0), eBadParameter);
    EXPECT_EQ(label.NextTextInList(0, 0), eBadParameter);
    EXPECT_EQ(label.GetTextListIndex(), -1);
    CTextList* list = new CTextList;
    for (const char* entry : { "zero", "one", "two" })
        ASSERT_EQ(list->AddString(Text(entry), 0), eSuccess);
    ASSERT_EQ(label.SetTextList(list), eSuccess);
    ASSERT_EQ(label.SetTextFromList(2, 1, 0), eSuccess);
    EXPECT_EQ(label.GetText(), Text("two"));
    // Stepping from the last entry, 2, wraps round to entry 0.
    ASSERT_EQ(label.NextTextInList(1, 0), eSuccess);
    EXPECT_EQ(label.GetText(), Text("zero"));
    EXPECT_EQ(label.GetTextListIndex(), 0);
    // Valid indices for three entries are 0 to 2, so 3 is the first one refused. The index -1 is
    // accepted and empties the text.
    EXPECT_EQ(label.SetTextFromList(3, 1, 0), eBadParameter);
    ASSERT_EQ(label.SetTextFromList(-1, 1, 0), eSuccess);
    EXPECT_EQ(label.GetText(), vCString());
    CTextList* single = new CTextList;
    ASSERT_EQ(single->AddString(Text("only"), 0), eSuccess);
    ASSERT_EQ(label.SetTextList(single), eSuccess);
    // A list of one entry has no other to step to, so the call is refused and does not wrap onto
    // the same entry.
    EXPECT_EQ(label.NextTextInList(1, 0), eBadParameter);
    EXPECT_EQ(label.SetTextList(nullptr), eBadParameter);
}

TEST_F(TextWidgets, RecordChunksSetWhatTheyName)
{
    // Pixel sizes round to the nearest whole number with halves away from zero: 11.5 gives 12,
    // 12.49 gives 12 and -12.5 gives -13. Pixel and point size exclude each other, so setting one
    // zeroes the other, and 16 points is the default. A wrap of 2 is read as 1, but a bold of 2 is
    // read as 0.
    struct Case {
        const char* chunks;
        i32 pixelSize;
        f32 pointSize;
        u32 wrap;
        u32 bold;
        i32 justification;
    } cases[] = {
        { "('fsiz', 'f32', 11.5)", 12, 0.0f, 0, 0, 0 },
        { "('fsiz', 'f32', 11.5), ('fpsz', 'f32', 9.0)", 0, 9.0f, 0, 0, 0 },
        { "('fsiz', 'f32', 12.49)", 12, 0.0f, 0, 0, 0 },
        { "('fsiz', 'f32', -12.5)", -13, 0.0f, 0, 0, 0 },
        { "('txwr', 'u32', 2)", 0, 16.0f, 1, 0, 0 },
        { "('fbld', 'u32', 2)", 0, 16.0f, 0, 0, 0 },
        { "('fjst', 'text', 'Centre')", 0, 16.0f, 0, 0, 0 },
        { "('fjst', 'text', 'center')", 0, 16.0f, 0, 0, 2 },
        { "('fjst', 'text', 'right')", 0, 16.0f, 0, 0, 1 },
    };
    for (const Case& c : cases) {
        // The size chunks come before the font so the render at the end of
        // the block can succeed whatever they set; a negative size cannot.
        bool drawable = c.pixelSize >= 0;
        // For the negative row a point size follows the font and replaces the pixel size, so the
        // final render can succeed. That also overwrites the value under test, which is why the
        // size checks are skipped for it.
        Write(std::string("[('txwg', 7, 'L', [") + c.chunks + ", ('font', 'text', 'DejaVu'), ('text', 'text', 'Hi')" +
            (drawable ? "" : ", ('fpsz', 'f32', 16.0)") + "])]");
        CTxWidget label;
        ASSERT_EQ(label.GetFromRes(Text("L"), nullptr, nullptr), eSuccess) << c.chunks;
        if (drawable) {
            EXPECT_EQ(label.GetPixelSize(), c.pixelSize) << c.chunks;
            EXPECT_EQ(label.GetPointSize(), c.pointSize) << c.chunks;
        }
        EXPECT_EQ(label.GetWrap(), c.wrap) << c.chunks;
        EXPECT_EQ(label.GetBold(), c.bold) << c.chunks;
        EXPECT_EQ(label.GetJustification(), c.justification) << c.chunks;
        EXPECT_EQ(label.GetText(), Text("Hi"));
    }
    // The negative size itself, read alone.
    Write("[('txwg', 7, 'L', [('fsiz', 'f32', -12.5)])]");
    // This record has no font and no text, so the read succeeds despite the negative size and the
    // stored value can be looked at.
    CTxWidget bare;
    ASSERT_EQ(bare.GetFromRes(Text("L"), nullptr, nullptr), eSuccess);
    EXPECT_EQ(bare.GetPixelSize(), -13);
}

TEST_F(TextWidgets, ListInARecordBeatsTheTextWhereverItStands)
{
    // Both orders must give list entry 1, "second", so the choice cannot depend on which chunk was
    // read last.
    for (const char* order : { "('text', 'text', 'chunk'), ('txls', 'text', 'Words'), ('txlx', 'u32', 1)",
             "('txls', 'text', 'Words'), ('txlx', 'u32', 1), ('text', 'text', 'chunk')" }) {
        Write(std::string("[('txlt', 3, 'Words', ['first', 'second']), ('txwg', 7, 'L', [('font', 'text', 'DejaVu'), ") +
            order + "])]");
        CTxWidget label;
        ASSERT_EQ(label.GetFromRes(Text("L"), nullptr, nullptr), eSuccess) << order;
        EXPECT_EQ(label.GetText(), Text("second")) << order;
        ExpectLikePillow(label, "second", "dark");
        EXPECT_EQ(label.GetWidth(), label.GetMaskImage()->width);
    }
}

// A missing list is reported, and the label is still laid out, rendered and
// given its children.
TEST_F(TextWidgets, MissingListIsReportedAndTheLabelStillBuilt)
{
    Write("[('cowg', 9, 'Child', [('vsbl', 'u32', 1)]), ('txwg', 7, 'L', [('font', 'text', 'DejaVu'), ('text', "
          "'text', 'kept'), ('txls', 'text', 'Nowhere'), ('hier', 'hier', [('Child', 'cowg')])])]");
    // CreateWidget returns a heap object that this test deletes itself. The cast relies on the
    // type passed being that of the text widget.
    CTxWidget* label = static_cast<CTxWidget*>(
        CWidgetConstructor::CreateWidget(Text("L"), kTxWidgetType, nullptr, nullptr));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(Alerted("TxWidget text list failed."));
    // Unlike the edit field, a label builds the children its 'hier' chunk names, and it has no
    // text block of its own to count.
    EXPECT_EQ(label->GetChildCount(), 1);
    EXPECT_EQ(label->GetText(), Text("kept"));
    EXPECT_EQ(label->GetWidth(), label->GetMaskImage()->width);
    ExpectLikePillow(*label, "kept", "dark");
    delete label;
}

TEST_F(TextWidgets, DamagedChunksReportTheirText)
{
    // The first three rows must name the chunk whose value could not be read. The last holds a
    // complete value under an unknown name, so there the name alone is the cause.
    struct Case {
        const char* chunk;
        const char* alert;
    } cases[] = {
        { "('fsiz', 'bytes', '7a697366')", "TxWidget fsiz." },
        { "('txlx', 'bytes', '786c7874')", "TxWidget txlx." },
        { "('txwr', 'bytes', '72777874')", "TxWidget txwr." },
        { "('zzzz', 'u32', 1)", "Unrecognised chunk in widget." },
    };
    for (const Case& c : cases) {
        // The damaged chunk ends the block one byte short of its payload.
        Write(std::string("[('txwg', 7, 'L', [('font', 'text', 'DejaVu'), ") + c.chunk + ", ('bytes', 'bytes', '00')])]");
        CTxWidget label;
        // Any failure code is accepted here; the alert is what ties the failure to the right
        // chunk.
        EXPECT_NE(label.GetFromRes(Text("L"), nullptr, nullptr), eSuccess) << c.chunk;
        EXPECT_TRUE(Alerted(c.alert)) << c.chunk;
    }
}

// A label whose font cannot be had fails its reading with the renderer's
// code, reported only as the renderer reports it.
TEST_F(TextWidgets, AnUndrawableLabelFailsWithoutAChildListReport)
{
    Write("[('txwg', 7, 'L', [('font', 'text', 'DejaVu'), ('fsiz', 'f32', -4.0), ('text', 'text', 'x')])]");
    CTxWidget label;
    // The negative size reaches the render at the end of the block, and that failure must come
    // back from GetFromRes. The missing hierarchy alert shows it was not mistaken for trouble with
    // children.
    EXPECT_NE(label.GetFromRes(Text("L"), nullptr, nullptr), eSuccess);
    EXPECT_FALSE(Alerted("Error constructing widget hierarchy."));
}
