#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/CountingHooks.h"
#include "support/FakeSystemHost.h"
#include "support/TextWidgetFixture.h"
#include "Vorlik/Text/vCFont.h"
#include "Vorlik/Core/vCMemFile.h"
#include "support/widgets/TestRootWidget.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Widgets/Table/CTableWidget.h"

namespace {

// Every message with its parameter; the cell a click names is read while
// the click is being delivered, as the address is valid only then.
class Recorder : public vCCmdTarget {
public:
    struct Entry {
        vMessageID message;
        i64 param;
        CTableWidget::CCellAddress cell;
    };
    std::vector<Entry> entries;
    u32 answer { 0 };

    u32 Notify(vMessageID message, vCCmdTarget*, i64 param) override
    {
        Entry e { message, param, { -1, -1 } };
        if (message == eTableCellClicked)
            memcpy(&e.cell, reinterpret_cast<const void*>(param), sizeof(e.cell));
        entries.push_back(e);
        return answer;
    }
    int Count(vMessageID message) const
    {
        int n = 0;
        for (const Entry& e : entries)
            n += e.message == message ? 1 : 0;
        return n;
    }
};

CImage* Solid(i32 w, i32 h, CPixel colour)
{
    CImage* image = new CImage(w, h);
    CImNav nav(image);
    nav.Fill(colour);
    return image;
}

// A table of image cells (no font needed) in a root, sized w × h.
// Text cells draw with the DejaVu face, pooled under the table's default
// family name.
struct TableFixture : TextWidgetFixture {
    TestRootWidget root { 200, 200 };
    CTableWidget* table { new CTableWidget };
    Recorder recorder;

    void SetUp() override
    {
        TextWidgetFixture::SetUp();
        if (IsSkipped())
            return;
        ASSERT_EQ(vCFont::CreateFromFile(vCString(kDejaVuFile), vCString("Helvetica"), 1), eSuccess);
        table->visible = 1;
        ASSERT_EQ(root.AddChild(table, 0), eSuccess);
    }
    void Size(i32 w, i32 h) { ASSERT_EQ(table->SetSize(w, h, 0), eSuccess); }
    void ImageColumn() { ASSERT_EQ(table->SetColumnKind(0, 1, 0), eSuccess); }
    void Rows(i32 n)
    {
        for (i32 i = 0; i < n; ++i)
            ASSERT_EQ(table->AddRow(0), eSuccess);
    }
    // Row r's image: a 6 × 6 square whose colour tells the row.
    void FillImages(i32 size = 6)
    {
        for (i32 r = 0; r < table->GetRowCount(); ++r)
            ASSERT_EQ(table->SetCellImage(r, 0, Solid(size, size, 0xFF000000 | u32(r * 2654435761u >> 8)), 0),
                eSuccess);
    }
    std::vector<CPixel> Cells() const
    {
        const CImage& image = table->GetCellsImage();
        return std::vector<CPixel>(image.PixelRow(0), image.PixelRow(0) + i64(image.width) * image.height);
    }
};

TEST_F(TableFixture, ANewTableIsOneColumnThatSpansTheWidget)
{
    Size(120, 40);
    EXPECT_EQ(table->GetColumnCount(), 1);
    EXPECT_EQ(table->GetColumnWidth(0), 120);
    EXPECT_EQ(table->GetColumnAt(0), 0);
    EXPECT_EQ(table->GetColumnAt(119), 0);
    EXPECT_EQ(table->GetColumnAt(121), -1);
    ASSERT_NE(table->GetColumnImage(0), nullptr);
    EXPECT_EQ(table->GetColumnImage(0)->width, 120 - 8);
    // A column added to it starts at x 0 beside the zero-wide first one.
    ASSERT_EQ(table->AddColumn(50, 1, 0), eSuccess);
    EXPECT_EQ(table->GetColumnCount(), 2);
    EXPECT_EQ(table->GetColumnX(0), 0);
    EXPECT_EQ(table->GetColumnX(1), 0);
    EXPECT_EQ(table->GetColumnWidth(0), 0);
    EXPECT_EQ(table->GetColumnWidth(1), 50);
    EXPECT_EQ(table->GetColumnAt(10), 1);
    EXPECT_EQ(table->GetColumnAt(60), -1);
    ASSERT_EQ(table->AddRow(0), eSuccess);
    EXPECT_EQ(table->SetCellText(0, 0, vCString("x"), 0), eSuccess);
    ASSERT_EQ(table->AddColumn(30, 0, 0), eSuccess);
    EXPECT_EQ(table->SetCellText(0, 2, vCString("x"), 0), eBadParameter);
    EXPECT_EQ(table->GetColumnX(2), 50);
}

TEST_F(TableFixture, ScrollPositionsFollowTheContent)
{
    Size(100, 160);
    Rows(100);
    table->listener = &recorder;
    ASSERT_EQ(table->ScrollToFraction(0.5f, -1, 0), eSuccess);
    EXPECT_EQ(table->GetScrollPos(), 720);
    EXPECT_FLOAT_EQ(table->GetScrollFraction(-1), 0.5f);
    EXPECT_FLOAT_EQ(table->GetVisibleFraction(-1), 0.1f);
    EXPECT_EQ(table->GetThumbLength(100), 10);
    EXPECT_EQ(table->GetThumbPos(100, 10), 45);
    ASSERT_EQ(table->ScrollTo(100000, 0), eSuccess);
    EXPECT_EQ(table->GetScrollPos(), 1600 - 160);
    ASSERT_EQ(table->ScrollToBottom(0), eSuccess);
    EXPECT_EQ(table->GetScrollPos(), 1440);
    EXPECT_EQ(recorder.Count(eTableScrolled), 3);
    // Above the view: the row goes to the top; below: its bottom to the
    // view's bottom.
    ASSERT_EQ(table->EnsureRowVisible(10, 0), eSuccess);
    EXPECT_EQ(table->GetScrollPos(), 160);
    ASSERT_EQ(table->EnsureRowVisible(40, 0), eSuccess);
    EXPECT_EQ(table->GetScrollPos(), 40 * 16 - 160 + 16);
    // The row at the top stays at the top when the height changes.
    ASSERT_EQ(table->ScrollTo(320, 0), eSuccess);
    ASSERT_EQ(table->SetRowHeight(10, 0), eSuccess);
    EXPECT_EQ(table->GetScrollPos(), 200);
    ASSERT_EQ(table->SetRowHeight(-3, 0), eSuccess);
    EXPECT_EQ(table->GetRowHeight(), 1);
    EXPECT_EQ(table->GetRowAt(5), table->GetScrollPos() + 5);
    // Deleting rows until they fit brings the position back to 0.
    ASSERT_EQ(table->SetRowHeight(16, 0), eSuccess);
    ASSERT_EQ(table->ScrollToBottom(0), eSuccess);
    while (table->GetRowCount() > 9)
        ASSERT_EQ(table->DeleteRow(0, 0), eSuccess);
    EXPECT_EQ(table->GetScrollPos(), 0);
    // Content shorter than the view: every position is 0, and still told.
    recorder.entries.clear();
    ASSERT_EQ(table->ScrollTo(50, 0), eSuccess);
    EXPECT_EQ(table->GetScrollPos(), 0);
    EXPECT_EQ(recorder.Count(eTableScrolled), 1);
}

TEST_F(TableFixture, EnsureRowVisibleFillsTheSpaceBelowTheLastRow)
{
    Size(100, 160);
    Rows(20);
    ASSERT_EQ(table->ScrollTo(160, 0), eSuccess);
    ASSERT_EQ(table->DeleteRow(19, 0), eSuccess);
    ASSERT_EQ(table->DeleteRow(18, 0), eSuccess);
    // 18 rows: the furthest position is 128; the row is fully visible.
    ASSERT_EQ(table->EnsureRowVisible(12, 0), eSuccess);
    EXPECT_EQ(table->GetScrollPos(), 128);
    EXPECT_EQ(table->GetRowTop(17) + 16, 160);
}

// Whatever way the view got where it is, the cached image must hold what a
// fresh drawing of that position holds: the moved part and the drawn strip
// together.
TEST_F(TableFixture, ScrollingKeepsTheCellImageEqualToAFreshDrawing)
{
    Size(64, 100);
    ImageColumn();
    Rows(60);
    FillImages(14);
    const i32 moves[] = { 1, 7, 16, 33, 99, 100, 101, 250, -1, -5, -16, -99, -100, -240, 17, 4000, -4000, 55 };
    for (i32 move : moves) {
        ASSERT_EQ(table->ScrollTo(table->GetScrollPos() + move, 0), eSuccess);
        std::vector<CPixel> scrolled = Cells();
        ASSERT_EQ(table->RenderCells(CIntRect(0, 0, 64, 100)), eSuccess);
        ASSERT_EQ(scrolled, Cells()) << "after a move of " << move << " to " << table->GetScrollPos();
    }
    // Text and image columns side by side, scrolled the same way.
    ASSERT_EQ(table->SetColumnWidth(0, 30, 0), eSuccess);
    ASSERT_EQ(table->AddColumn(34, 1, 0), eSuccess);
    for (i32 r = 0; r < table->GetRowCount(); ++r)
        ASSERT_EQ(table->SetCellText(r, 1, vCString("Row ") + r, 0), eSuccess);
    ASSERT_EQ(table->SetColumnFadeOut(1, 6, 0), eSuccess);
    for (i32 move : moves) {
        ASSERT_EQ(table->ScrollTo(table->GetScrollPos() + move, 0), eSuccess);
        std::vector<CPixel> scrolled = Cells();
        ASSERT_EQ(table->RenderCells(CIntRect(0, 0, 64, 100)), eSuccess);
        ASSERT_EQ(scrolled, Cells()) << "two columns, after a move of " << move;
    }
    // The wheel scrolls by four rows each notch.
    ASSERT_EQ(table->ScrollTo(0, 0), eSuccess);
    CWidget* handled = nullptr;
    ASSERT_EQ(table->ScrollByWheel(&handled, -1), eSuccess);
    EXPECT_EQ(handled, table);
    EXPECT_EQ(table->GetScrollPos(), 64);
    ASSERT_EQ(table->ScrollByWheel(&handled, 1), eSuccess);
    EXPECT_EQ(table->GetScrollPos(), 0);
}

TEST_F(TableFixture, ImagesAreFittedAndPlacedByJustification)
{
    Size(48, 40);
    ImageColumn();
    ASSERT_EQ(table->SetImageShadow(0), eSuccess);
    Rows(2);
    // The scratch image is 40 × 16; an 80 × 40 picture is fitted to 32 × 16.
    ASSERT_EQ(table->SetCellImage(0, 0, Solid(80, 40, 0xFF00FF00), 0), eSuccess);
    const CImage& cells = table->GetCellsImage();
    // Left: content from the margin, 8 to 39; the rest is clear.
    EXPECT_EQ(cells.PixelRow(5)[7], 0u);
    EXPECT_EQ(PixelAlpha(cells.PixelRow(5)[8]), 255u);
    EXPECT_EQ(PixelAlpha(cells.PixelRow(5)[38]), 255u);
    EXPECT_EQ(cells.PixelRow(5)[40], 0u);
    // Right: the scratch image at the cell's edge, the picture at its right.
    ASSERT_EQ(table->SetColumnJustification(0, 1, 0), eSuccess);
    EXPECT_EQ(cells.PixelRow(5)[7], 0u);
    EXPECT_EQ(PixelAlpha(cells.PixelRow(5)[8]), 255u);
    EXPECT_EQ(cells.PixelRow(5)[40], 0u);
    // A small picture keeps its size and is centred vertically: 4 × 4 at
    // rows 6 to 9, and centred across (40 - 4) / 2 = 18 for justification 2.
    ASSERT_EQ(table->SetColumnJustification(0, 2, 0), eSuccess);
    ASSERT_EQ(table->SetCellImage(1, 0, Solid(4, 4, 0xFF0000FF), 0), eSuccess);
    EXPECT_EQ(cells.PixelRow(16 + 6)[4 + 18], 0xFF0000FFu);
    EXPECT_EQ(cells.PixelRow(16 + 6)[4 + 17], 0u);
    EXPECT_EQ(cells.PixelRow(16 + 9)[4 + 21], 0xFF0000FFu);
    EXPECT_EQ(cells.PixelRow(16 + 10)[4 + 21], 0u);
    // The image the cell holds set again stays alive (ASan would tell).
    CImage* held = table->GetCellImage(0, 0);
    ASSERT_EQ(table->SetCellImage(0, 0, held, 0), eSuccess);
    EXPECT_EQ(table->GetCellImage(0, 0), held);
    EXPECT_EQ(held->width, 80);
    // A pooled image is never deleted by the table.
    CImage pooled(4, 4);
    pooled.pooled = 1;
    ASSERT_EQ(table->SetCellImage(0, 0, &pooled, 0), eSuccess);
    ASSERT_EQ(table->SetCellImage(0, 0, nullptr, 0), eSuccess);
    EXPECT_EQ(pooled.width, 4);
    EXPECT_EQ(table->SetCellText(0, 0, vCString("a"), 0), eBadParameter);
}

TEST_F(TableFixture, TheDefaultShadowFallsRightAndBelowTheContent)
{
    Size(48, 20);
    ImageColumn();
    Rows(1);
    ASSERT_EQ(table->SetCellImage(0, 0, Solid(4, 4, 0xFFFFFFFF), 0), eSuccess);
    const CImage& cells = table->GetCellsImage();
    // Content at x 8..11, y 6..9; its shadow one pixel right and down.
    EXPECT_EQ(cells.PixelRow(7)[9], 0xFFFFFFFFu);
    const CPixel below = cells.PixelRow(10)[12];
    const CPixel above = cells.PixelRow(5)[7];
    EXPECT_EQ(below & 0xFFFFFF, 0u);
    EXPECT_GT(PixelAlpha(below), PixelAlpha(above) + 8);
    EXPECT_LE(PixelAlpha(below), 0x80u);
    // With both switches off the shadow setters change nothing drawn.
    ASSERT_EQ(table->SetImageShadow(0), eSuccess);
    ASSERT_EQ(table->SetTextShadow(0), eSuccess);
    std::vector<CPixel> plain = Cells();
    EXPECT_EQ(plain[10 * 48 + 12], 0u);
    ASSERT_EQ(table->SetShadowOffset(CIntPoint(3, 3), 0), eSuccess);
    ASSERT_EQ(table->SetShadowRadius(1e9f, 0), eSuccess);
    EXPECT_EQ(table->GetShadowRadius(), 256.0f);
    ASSERT_EQ(table->SetShadowRadius(-2.0f, 0), eSuccess);
    EXPECT_EQ(table->GetShadowRadius(), 0.0f);
    EXPECT_EQ(Cells(), plain);
}

TEST(TableFades, FadeOutTenOnAHundredPixels)
{
    CImage* image = Solid(100, 3, 0xFF336699);
    CTableWidget::ApplyFades(image, 0, 10);
    for (i32 y = 0; y < 3; ++y) {
        const CPixel* row = image->PixelRow(y);
        for (i32 x = 0; x <= 89; ++x)
            ASSERT_EQ(row[x], 0xFF336699u) << x;
        EXPECT_EQ(PixelAlpha(row[99]), 0u);
        EXPECT_EQ(row[99] & 0xFFFFFF, 0x336699u);
        // Falling alphas from pixel 89 to 99: k = 255 (99 - x) / 10.
        for (i32 x = 90; x < 100; ++x)
            EXPECT_EQ(PixelAlpha(row[x]), u32((255 * (99 - x) / 10 + 1) * 255 / 256)) << x;
    }
    // Fade-in ends at full alpha on its last pixel.
    CTableWidget::ApplyFades(image, 4, 0);
    EXPECT_EQ(PixelAlpha(image->PixelRow(0)[3]), 255u);
    EXPECT_EQ(PixelAlpha(image->PixelRow(0)[0]), u32((255 / 4 + 1) * 255 / 256));
    delete image;
}

TEST_F(TableFixture, RowsPaintTheirBackgroundsSelectionAndGridLines)
{
    Size(20, 64);
    ImageColumn();
    Rows(3);
    table->colour = 0xFF0000AA;
    ASSERT_EQ(table->SetEvenRowColour(0xFF00AA00, 0), eSuccess);
    ASSERT_EQ(table->SetSelectedRowColour(0xFFAA0000, 0), eSuccess);
    ASSERT_EQ(table->SetGridColour(0xFF808080, 0), eSuccess);
    ASSERT_EQ(table->SelectRow(1, 0), eSuccess);
    CImage target(20, 64);
    ASSERT_EQ(table->Render(CIntRect(0, 0, 20, 64), &target, 255), eSuccess);
    for (i32 y = 0; y < 64; ++y) {
        CPixel expected = y < 15 ? 0xFF00AA00 : (y < 31 ? 0xFFAA0000 : (y < 47 ? 0xFF00AA00 : 0xFF0000AA));
        if (y == 15 || y == 31 || y == 47)
            expected = 0xFF808080;
        EXPECT_EQ(target.PixelRow(y)[5], expected) << "line " << y;
    }
    // Opacity 0 draws nothing.
    CImage untouched(20, 64);
    ASSERT_EQ(table->Render(CIntRect(0, 0, 20, 64), &untouched, 0), eSuccess);
    EXPECT_EQ(untouched.PixelRow(10)[5], 0u);
    // Opaque blit makes the backgrounds opaque; the grid keeps its alpha.
    table->colour = 0x800000AA;
    ASSERT_EQ(table->SetGridColour(0x80808080, 0), eSuccess);
    table->opaqueBlit = 1;
    CImage blitted(20, 64);
    ASSERT_EQ(table->Render(CIntRect(0, 0, 20, 64), &blitted, 255), eSuccess);
    EXPECT_EQ(blitted.PixelRow(50)[5], 0xFF0000AAu);
    EXPECT_NE(blitted.PixelRow(47)[5], 0xFF808080u);
}

TEST_F(TableFixture, ContentIsLaidOverTheBackgroundByItsAlpha)
{
    Size(20, 16);
    ImageColumn();
    ASSERT_EQ(table->SetImageShadow(0), eSuccess);
    ASSERT_EQ(table->SetGridLines(0, 0), eSuccess);
    Rows(1);
    ASSERT_EQ(table->SetEvenRowColour(0xFF204060, 0), eSuccess);
    ASSERT_EQ(table->SetCellImage(0, 0, Solid(1, 1, 0x80F0A010), 0), eSuccess);
    CImage target(20, 16);
    ASSERT_EQ(table->Render(CIntRect(0, 0, 20, 16), &target, 255), eSuccess);
    // b + floor((q - b + 1) × a / 256) per channel, a = 0x80.
    auto mix = [](i32 b, i32 q) { return u32(b + (((q - b + 1) * 0x80) >> 8)); };
    const CPixel expected = 0xFF000000 | mix(0x20, 0xF0) << 16 | mix(0x40, 0xA0) << 8 | mix(0x60, 0x10);
    EXPECT_EQ(target.PixelRow(7)[8], expected);
    EXPECT_EQ(target.PixelRow(7)[9], 0xFF204060u);
}

TEST_F(TableFixture, NothingIsDrawnRightOfTheLastColumn)
{
    Size(100, 32);
    ASSERT_EQ(table->SetColumnWidth(0, 40, 0), eSuccess);
    ASSERT_EQ(table->AddColumn(20, 0, 0), eSuccess);
    ImageColumn();
    Rows(2);
    FillImages();
    EXPECT_EQ(table->GetColumnAt(70), -1);
    std::vector<CPixel> before = Cells();
    // An area that starts right of the columns clears itself and draws no
    // column (neither the first nor one past the end).
    EXPECT_EQ(table->RenderCells(CIntRect(70, 0, 100, 32)), eSuccess);
    EXPECT_EQ(Cells(), before);
}

TEST_F(TableFixture, RowsInsertDeleteAndFindTheirData)
{
    Size(50, 50);
    table->listener = &recorder;
    Rows(6);
    for (i32 r = 0; r < 6; ++r)
        ASSERT_EQ(table->SetRowData(r, uintptr_t(r == 2 || r == 5 ? 0xDEADBEEFCAFEull : r)), eSuccess);
    EXPECT_EQ(table->FindRowByData(0xDEADBEEFCAFEull), 2);
    EXPECT_EQ(table->FindRowByData(0xCAFEull), -1);
    EXPECT_EQ(table->GetRowData(5), uintptr_t(0xDEADBEEFCAFEull));
    ASSERT_EQ(table->SetCellData(3, 0, uintptr_t(&recorder)), eSuccess);
    EXPECT_EQ(table->GetCellData(3, 0), uintptr_t(&recorder));
    // Past the end there is nowhere to insert.
    EXPECT_EQ(table->InsertRow(7, 0), eBadParameter);
    EXPECT_EQ(table->GetRowCount(), 6);
    ASSERT_EQ(table->InsertRow(6, 0), eSuccess);
    ASSERT_EQ(table->InsertRow(0, 0), eSuccess);
    EXPECT_EQ(table->GetRowCount(), 8);
    EXPECT_EQ(table->FindRowByData(0xDEADBEEFCAFEull), 3);
    EXPECT_EQ(table->SetRowColour(8, 0xFFFFFFFF, 0), eGenericFailure);
    EXPECT_EQ(table->SetRowColour(-1, 0xFFFFFFFF, 0), eGenericFailure);
    EXPECT_EQ(recorder.Count(eTableRowsChanged), 8);
    ASSERT_EQ(table->DeleteAllRows(0), eSuccess);
    EXPECT_EQ(table->FindRowByData(0xDEADBEEFCAFEull), -1);
    EXPECT_EQ(recorder.entries.back().message, eTableScrolled);
    // A listener's answer becomes the operation's.
    recorder.answer = 7;
    EXPECT_EQ(table->AddRow(0), eResult(7));
    EXPECT_EQ(table->GetRowCount(), 1);
}

TEST_F(TableFixture, TextCellsOwnTheirBuffers)
{
    Rows(2);
    EXPECT_EQ(table->GetCellText(0, 0), nullptr);
    ASSERT_EQ(table->SetCellText(0, 0, vCString(""), 0), eSuccess);
    ASSERT_NE(table->GetCellText(0, 0), nullptr);
    EXPECT_EQ(table->GetCellText(0, 0)[0], 0);
    ASSERT_EQ(table->SetCellText(1, 0, vCString("kept"), 0), eSuccess);
    {
        // No memory for the new text: the old one stays.
        CountingHooks hooks;
        hooks.failAfter = 0;
        EXPECT_EQ(table->SetCellText(1, 0, vCString("lost"), 0), eOutOfMemory);
    }
    EXPECT_EQ(vCString(table->GetCellText(1, 0)), vCString("kept"));
    // Switching the column to images frees the texts (LSan would tell);
    // the same kind again frees nothing.
    ASSERT_EQ(table->SetColumnKind(0, 1, 0), eSuccess);
    EXPECT_EQ(table->GetCellImage(1, 0), nullptr);
    CImage* image = Solid(2, 2, 0xFF000000);
    ASSERT_EQ(table->SetCellImage(1, 0, image, 0), eSuccess);
    ASSERT_EQ(table->SetColumnKind(0, 1, 0), eSuccess);
    EXPECT_EQ(table->GetCellImage(1, 0), image);
}

TEST_F(TableFixture, SelectionFollowsTheMultiSelectRule)
{
    Size(50, 100);
    Rows(6);
    ASSERT_EQ(table->SelectRow(1, 0), eSuccess);
    ASSERT_EQ(table->SelectRow(4, 0), eSuccess);
    EXPECT_EQ(table->GetNextSelected(3), 4);
    EXPECT_EQ(table->GetNextSelected(-5), 1);
    EXPECT_EQ(table->GetNextSelected(6), -1);
    EXPECT_EQ(table->GetSelectedCount(), 2);
    ASSERT_EQ(table->DeselectRow(4, 0), eSuccess);
    EXPECT_EQ(table->GetNextSelected(3), -1);
    ASSERT_EQ(table->SelectRow(3, 0), eSuccess);
    // Turning multi-select off keeps the first selected row only.
    ASSERT_EQ(table->SetMultiSelect(0, 0), eSuccess);
    EXPECT_EQ(table->GetSelectedCount(), 1);
    EXPECT_EQ(table->GetNextSelected(0), 1);
    ASSERT_EQ(table->SelectAll(1, 0), eSuccess);
    EXPECT_EQ(table->GetNextSelected(0), 5);
    ASSERT_EQ(table->SetMultiSelect(1, 0), eSuccess);
    ASSERT_EQ(table->SelectAll(1, 0), eSuccess);
    EXPECT_EQ(table->GetSelectedCount(), 6);
    ASSERT_EQ(table->SelectAll(0, 0), eSuccess);
    EXPECT_EQ(table->GetSelectedCount(), 0);
    EXPECT_EQ(table->SelectRow(6, 0), eBadParameter);
}

TEST_F(TableFixture, ClicksSelectAndNameTheirCell)
{
    Size(100, 100);
    ASSERT_EQ(table->SetColumnWidth(0, 30, 0), eSuccess);
    ASSERT_EQ(table->AddColumn(40, 1, 0), eSuccess);
    Rows(3);
    table->listener = &recorder;
    vHandled handled = 0;
    CIntPoint at(45, 20);
    ASSERT_EQ(table->OnLButtonDown(&handled, &at), eSuccess);
    EXPECT_EQ(handled, reinterpret_cast<vHandled>(table));
    ASSERT_EQ(recorder.entries.size(), 2u);
    EXPECT_EQ(recorder.entries[0].message, eTableSelectionChanged);
    EXPECT_EQ(recorder.entries[1].message, eTableCellClicked);
    EXPECT_EQ(recorder.entries[1].cell.column, 1);
    EXPECT_EQ(recorder.entries[1].cell.row, 1);
    EXPECT_EQ(table->GetNextSelected(0), 1);
    // Below the last row: everything deselected, no cell named.
    recorder.entries.clear();
    CIntPoint below(10, 90);
    ASSERT_EQ(table->OnLButtonDown(&handled, &below), eSuccess);
    EXPECT_EQ(table->GetSelectedCount(), 0);
    EXPECT_EQ(recorder.Count(eTableSelectionChanged), 1);
    EXPECT_EQ(recorder.Count(eTableCellClicked), 0);
    // Clicks that do not select send only the cell.
    table->SetClickSelects(0);
    recorder.entries.clear();
    CIntPoint first(5, 40);
    ASSERT_EQ(table->OnLButtonDown(&handled, &first), eSuccess);
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].cell.column, 0);
    EXPECT_EQ(recorder.entries[0].cell.row, 2);
    EXPECT_EQ(table->GetSelectedCount(), 0);
}

TEST(TableChunks, ReadTheColourAndRefuseForeignEffects)
{
    struct Case {
        std::vector<u8> bytes;
        eResult result;
        const char* alert;
    };
    auto word = [](u32 w) { return std::vector<u8> { u8(w), u8(w >> 8), u8(w >> 16), u8(w >> 24) }; };
    auto join = [](std::initializer_list<std::vector<u8>> parts) {
        std::vector<u8> out;
        for (const std::vector<u8>& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const u32 colr = MakeOSType('c', 'o', 'l', 'r');
    const u32 glow = MakeOSType('g', 'l', 'o', 'w');
    const Case cases[] = {
        { join({ word(8), word(colr), word(0x11223344) }), eSuccess, nullptr },
        { join({ word(0) }), eResReadError, "Error reading widget data chunk type." },
        // Accepted by a coloured widget, not by a table.
        { join({ word(8), word(glow), word(0) }), eResReadError, "Unrecognised chunk in widget." },
        { join({ word(6), word(colr), { 0x34, 0x12 } }), eFileIOError, "CoWidget colr." },
    };
    for (const Case& c : cases) {
        FakeSystemHost host;
        vCMemFile block;
        ASSERT_EQ(block.Write(c.bytes.data(), i32(c.bytes.size())), eSuccess);
        block.SeekToStart();
        CTableWidget table;
        eResult result = table.ReadData(&block);
        if (c.result == eSuccess) {
            EXPECT_EQ(result, eSuccess);
            EXPECT_EQ(table.GetColour(), 0x11223344u);
            EXPECT_TRUE(host.alerts.empty());
            continue;
        }
        EXPECT_NE(result, eSuccess);
        ASSERT_FALSE(host.alerts.empty());
        const FakeSystemHost::Alert& alert = host.alerts[0];
        EXPECT_TRUE(alert.informativeText.find(c.alert) != std::string::npos
            || alert.mainText.find(c.alert) != std::string::npos)
            << c.alert << " / " << alert.mainText << " / " << alert.informativeText;
    }
}

}

namespace {

TEST_F(TableFixture, CommandClicksToggleOrSelectAlone)
{
    Size(100, 100);
    Rows(3);
    ASSERT_EQ(table->SelectRow(0, 0), eSuccess);
    m_app.commandDown = 1;
    vHandled handled = 0;
    CIntPoint second(10, 20);
    ASSERT_EQ(table->OnLButtonDown(&handled, &second), eSuccess);
    EXPECT_EQ(table->GetSelectedCount(), 2);
    ASSERT_EQ(table->OnLButtonDown(&handled, &second), eSuccess);
    EXPECT_EQ(table->GetSelectedCount(), 1);
    EXPECT_EQ(table->GetNextSelected(0), 0);
    ASSERT_EQ(table->SetMultiSelect(0, 0), eSuccess);
    ASSERT_EQ(table->OnLButtonDown(&handled, &second), eSuccess);
    EXPECT_EQ(table->GetSelectedCount(), 1);
    EXPECT_EQ(table->GetNextSelected(0), 1);
}

// Hover follows the row under the mouse while the table is the root's
// rollover widget; rows past the last keep their alternating colour.
TEST_F(TableFixture, HoverPaintsTheRowUnderTheMouse)
{
    CBackdrop window;
    ASSERT_EQ(window.SetSize(100, 100, 0), eSuccess);
    window.visible = 1;
    CTableWidget* hovered = new CTableWidget;
    hovered->visible = 1;
    hovered->axisX.size = 40;
    hovered->axisY.size = 64;
    ASSERT_EQ(window.AddChild(hovered, 0), eSuccess);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(hovered->AddRow(0), eSuccess);
    hovered->SetColumnKind(0, 1, 0);
    hovered->colour = 0xFF0000AA;
    hovered->SetEvenRowColour(0xFF00AA00, 0);
    hovered->SetSelectedRowColour(0xFFAA0000, 0);
    hovered->SetGridColour(0xFF808080, 0);
    hovered->SetHoverColour(0xFFFFFF00, 0);
    ASSERT_EQ(hovered->SetHoverEnabled(1, 0), eSuccess);
    ASSERT_EQ(hovered->SelectRow(1, 0), eSuccess);
    window.rollover = hovered;
    m_app.mousePosition = CIntPoint(5, 3);
    ASSERT_EQ(hovered->OnHeartbeat(), eSuccess);
    CImage target(40, 64);
    ASSERT_EQ(hovered->Render(CIntRect(0, 0, 40, 64), &target, 255), eSuccess);
    EXPECT_EQ(target.PixelRow(0)[5], 0xFFFFFF00u);
    EXPECT_EQ(target.PixelRow(14)[5], 0xFFFFFF00u);
    EXPECT_EQ(target.PixelRow(15)[5], 0xFF808080u);
    EXPECT_EQ(target.PixelRow(16)[5], 0xFFAA0000u);
    EXPECT_EQ(target.PixelRow(31)[5], 0xFF808080u);
    // Past the last row: the alternating colour, no hover.
    m_app.mousePosition = CIntPoint(5, 50);
    ASSERT_EQ(hovered->OnHeartbeat(), eSuccess);
    ASSERT_EQ(hovered->Render(CIntRect(0, 0, 40, 64), &target, 255), eSuccess);
    EXPECT_EQ(target.PixelRow(0)[5], 0xFF00AA00u);
    EXPECT_EQ(target.PixelRow(50)[5], 0xFF0000AAu);
    // Away from the table: no hover row at all.
    window.rollover = nullptr;
    m_app.mousePosition = CIntPoint(5, 3);
    ASSERT_EQ(hovered->OnHeartbeat(), eSuccess);
    ASSERT_EQ(hovered->Render(CIntRect(0, 0, 40, 64), &target, 255), eSuccess);
    EXPECT_EQ(target.PixelRow(0)[5], 0xFF00AA00u);
    window.DeleteAllChildren(0);
}

}

namespace {

// Memory running out at any request of a run of edits leaves a table that
// still answers consistently and frees everything (LSan and ASan tell).
TEST_F(TableFixture, RunningOutOfMemoryAnywhereLeavesATableThatHoldsTogether)
{
    for (int allowed = 0; allowed < 160; ++allowed) {
        CTableWidget* t = new CTableWidget;
        t->visible = 1;
        ASSERT_EQ(root.AddChild(t, 0), eSuccess);
        ASSERT_EQ(t->SetSize(60, 40, 0), eSuccess);
        {
            CountingHooks hooks;
            hooks.failAfter = allowed;
            t->AddColumn(20, 0, 0);
            t->AddRow(0);
            t->AddRow(0);
            t->SetCellText(1, 1, vCString("b"), 0);
            t->InsertRow(0, 0);
            t->SetColumnKind(0, 1, 0);
            t->SetColumnWidth(0, 30, 0);
            t->SortByColumn(1, 0, 1, 0);
            t->SetRowHeight(12, 0);
            t->DeleteRow(1, 0);
        }
        // Rows and columns stay in step: every row has one cell per column.
        for (i32 r = 0; r < t->GetRowCount(); ++r) {
            ASSERT_EQ(t->GetRow(r)->cells.count, t->GetColumnCount()) << allowed;
            ASSERT_EQ(t->GetRow(r)->cellColours.count, t->GetColumnCount()) << allowed;
            ASSERT_EQ(t->GetRow(r)->cellData.count, t->GetColumnCount()) << allowed;
        }
        EXPECT_EQ(t->SetCellText(t->GetRowCount(), 1, vCString("x"), 0), eBadParameter);
        ASSERT_EQ(root.DeleteChild(t, 0), eSuccess);
    }
}

}

namespace {

// With no blur and no offset the shadow under each content pixel is the
// shadow colour at the pixel's own alpha; the content laid over it must
// match a floating-point straight-alpha "over" within one step.
TEST_F(TableFixture, ShadowedContentIsLaidOverItsShadowAsStraightAlphaOver)
{
    Size(40, 16);
    ImageColumn();
    Rows(1);
    ASSERT_EQ(table->SetShadowRadius(0.0f, 0), eSuccess);
    ASSERT_EQ(table->SetShadowOffset(CIntPoint(0, 0), 0), eSuccess);
    const CPixel shadowColour = 0xC0204080;
    ASSERT_EQ(table->SetShadowColour(shadowColour, 0), eSuccess);
    CImage* strip = new CImage(16, 1);
    for (i32 x = 0; x < 16; ++x)
        strip->PixelRow(0)[x] = MakePixel(u32(x == 15 ? 255 : x * 17 + 1), u32(250 - x * 13), u32(x * 11), u32(90 + x * 7));
    ASSERT_EQ(table->SetCellImage(0, 0, strip, 0), eSuccess);
    const CImage& cells = table->GetCellsImage();
    for (i32 x = 0; x < 16; ++x) {
        const CPixel t = strip->PixelRow(0)[x];
        const CPixel out = cells.PixelRow(7)[8 + x];
        const u32 shadowAlpha = ((((PixelAlpha(t) * 257) >> 8) + 1) * (shadowColour >> 8)) >> 24;
        const double at = PixelAlpha(t) / 255.0;
        const double as = shadowAlpha / 255.0;
        const double ao = at + as * (1.0 - at);
        EXPECT_NEAR(double(PixelAlpha(out)), ao * 255.0, 1.0) << x;
        for (u32 channel = 0; channel < 3; ++channel) {
            const double ct = PixelChannel(t, channel);
            const double cs = PixelChannel(shadowColour, channel);
            const double expected = ao > 0 ? (ct * at + cs * as * (1.0 - at)) / ao : 0.0;
            EXPECT_NEAR(double(PixelChannel(out, channel)), expected, 1.5) << x << " channel " << channel;
        }
    }
}

}
