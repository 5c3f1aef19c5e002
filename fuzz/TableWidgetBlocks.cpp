// libFuzzer target over the table widget's data block: the first byte picks
// the geometry, the rest is the block as a resource record carries it (u32
// size, then chunks) and goes through CTableWidget::ReadData. A table that
// reads is then given rows of image cells, drawn, scrolled, sorted,
// clicked and drawn again. Seeds: fuzz/corpus/TableWidgetBlocks/, written
// by fuzz/table_seeds.py.
#include <cstdint>
#include <cstdlib>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Table/CTableWidget.h"
#include "AppStandIns.h"
#include "WidgetHarness.h"

namespace {

// The layout is set before the rows come, so that each cell is drawn once
// here; half the inputs draw without the cells' shadows, whose blur is
// most of a run's time.
void Fill(CTableWidget* table, uint8_t selector)
{
    table->SetImageShadow((selector & 4) ? 1 : 0);
    table->AddColumn(1 + selector % 23, 0, 0);
    table->SetColumnKind(0, 1, 0);
    table->SetColumnKind(1, 1, 0);
    table->SetColumnFadeOut(0, selector % 7, 0);
    table->SetColumnFadeIn(1, selector % 5, 0);
    table->SetRowHeight(1 + selector % 19, 0);
    for (i32 r = 0; r < 1 + selector % 29; ++r) {
        table->AddRow(0);
        CImage* image = new CImage(1 + r % 9, 1 + (r * 7) % 13);
        CImNav nav(image);
        nav.Fill(0x80000000u | u32(r * 0x10305));
        table->SetCellImage(r, r % 2, image, 0);
    }
}

void Draw(CWidget& root) { fuzzing::DrawRoot(root, 48, 40); }

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzing::SilentHost host;
    SetSystemHost(&host);
    if (size < 1)
        return 0;
    vCMemFile block;
    if (size > 1 && block.Write(data + 1, i32(size - 1)) != eSuccess)
        abort();
    block.SeekToStart();
    CTableWidget* table = new CTableWidget;
    if (table->ReadData(&block) != eSuccess) {
        delete table;
        return 0;
    }
    CWidget root;
    root.visible = 1;
    root.SetSize(48, 40, 0);
    // The block's own placement is replaced: only the chunks are under test.
    table->axisX = CWidgetAxis();
    table->axisY = CWidgetAxis();
    if (!fuzzing::AdoptOrDelete(root, table))
        return 0;
    table->visible = 1;
    table->SetSize(1 + data[0] % 47, 1 + (size % 39), 0);
    Fill(table, data[0]);
    Draw(root);
    table->ScrollToFraction(0.5f, -1, 0);
    table->ScrollDownPage(0);
    table->SortByColumn(data[0] % 2, 0, data[0] & 1, 0);
    vHandled handled = 0;
    CIntPoint at(5, 5);
    table->OnLButtonDown(&handled, &at);
    Draw(root);
    table->SetSize(1 + (size % 41), 1 + data[0] % 37, 0);
    table->ScrollUpRow(0);
    Draw(root);
    return 0;
}
