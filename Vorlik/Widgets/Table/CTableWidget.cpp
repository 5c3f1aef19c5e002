/*
 * Keeps a table's contents: a list of columns and a list of row records, each record holding
 * parallel arrays of cells, colours and data with one entry per column. A cell is a bare uintptr_t
 * whose meaning comes from its column's kind: 0 for a text buffer from the memory hooks, anything
 * else for a CImage. Code that frees a cell must therefore know the kind it was stored under.
 * Changes to column widths or the margin also rebuild a pair of working images per column, and
 * changes to the rows or columns are reported to the listener.
 */
#include "Vorlik/Widgets/Table/CTableWidget.h"

#include <cmath>
#include <cstring>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/ResourceFactories.h"
#include "Vorlik/Core/vCStream.h"

namespace {

constexpr CPixel kCellColour = 0xFF000000;

constexpr u32 Tag(const char (&t)[5])
{
    return MakeOSType(t[0], t[1], t[2], t[3]);
}

struct TableEffectChunk {
    u32 tag;
    const char* failText;
};

// Of the effects only these three belong to a table; the others go to the
// base widget, which does not know them.
const TableEffectChunk kTableEffects[] = {
    { Tag("ctot"), "Widget cutout effect failed." },
    { Tag("grdf"), "Widget gradient effect failed." },
    { Tag("shad"), "Widget shadow effect failed." },
};

eResult ParseTableChunk(CWidget* widget, u32 tag, vCStream* block, CWidget::CWidgetDataHolder* holder)
{
    // The cast holds only for a table; ReadData passes this function to its own ReadBlock.
    return static_cast<CTableWidget*>(widget)->ParseChunk(tag, block, holder);
}

void SetRendererDefaults(CTextRenderer& renderer)
{
    renderer.fontName.Set("Helvetica");
    renderer.pixelSize = 0;
    renderer.pointSize = 12.0f;
    renderer.colour = 0xFF000000;
    renderer.bold = 0;
    renderer.italic = 0;
    renderer.underline = 0;
}

}

// ---- row records ----

eResult CTableWidget::CTableRow::SetCellCount(i32 n)
{
    // All three grow first, so that a failure leaves them in step.
    if (cells.SetSize(n) != eSuccess || cellColours.SetSize(n) != eSuccess || cellData.SetSize(n) != eSuccess) {
        // Falls back to the shortest array: if cells and colours grew from 2 to 5 and the data
        // stayed at 2, all three end at 2.
        i32 keep = cells.count < cellColours.count ? cells.count : cellColours.count;
        keep = keep < cellData.count ? keep : cellData.count;
        cells.SetSize(keep);
        cellColours.SetSize(keep);
        cellData.SetSize(keep);
        return eOutOfMemory;
    }
    // Every entry is reset and nothing is freed, so this suits a row whose cells own nothing yet,
    // as in NewRow.
    for (i32 i = 0; i < n; ++i) {
        cells[i] = 0;
        cellColours[i] = kCellColour;
        cellData[i] = 0;
    }
    return eSuccess;
}

eResult CTableWidget::CTableRow::AppendCell()
{
    return InsertCell(cells.count);
}

eResult CTableWidget::CTableRow::InsertCell(i32 index)
{
    if (index < 0 || index > cells.count)
        return eBadParameter;
    // All three take their entry, or none does.
    if (cells.InsertAt(index, 0) != eSuccess)
        return eOutOfMemory;
    if (cellColours.InsertAt(index, kCellColour) != eSuccess) {
        cells.RemoveAt(index, 1);
        return eOutOfMemory;
    }
    if (cellData.InsertAt(index, 0) != eSuccess) {
        cells.RemoveAt(index, 1);
        cellColours.RemoveAt(index, 1);
        return eOutOfMemory;
    }
    return eSuccess;
}

eResult CTableWidget::CTableRow::RemoveCell(i32 index, u32 isImage)
{
    if (index < 0 || index >= cells.count)
        return eBadParameter;
    // A row does not know its columns' kinds, so the caller says what the cell holds. The content
    // goes first, while its pointer is still in the array.
    if (isImage) {
        CImage* image = reinterpret_cast<CImage*>(cells[index]);
        if (image && !image->pooled)
            delete image;
    } else if (cells[index]) {
        MemHookFree(reinterpret_cast<void*>(cells[index]));
    }
    cells.RemoveAt(index, 1);
    cellColours.RemoveAt(index, 1);
    cellData.RemoveAt(index, 1);
    return eSuccess;
}

// ---- construction ----

CTableWidget::CTableWidget()
{
    type = kTableWidgetType;
    eventMask |= eMouseWheelEvent;
    SetRendererDefaults(m_rowRenderer);
    SetRendererDefaults(m_selectedRenderer);
    m_columns.Add(CTableColumn());
}

CTableWidget::~CTableWidget()
{
    // Cleared first, so that no message reaches the listener during teardown. The rows go while
    // m_columns still exists, because DeleteRowRecord reads the kinds there.
    listener = nullptr;
    for (i32 i = 0; i < m_rows.count; ++i)
        DeleteRowRecord(m_rows[i]);
    m_rows.RemoveAll();
    FreeColumnImages();
}

CTableWidget* CTableWidget::CreateFromRes(u32 id, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CTableWidget, id, stream, directory);
}

CTableWidget* CTableWidget::CreateFromRes(const vCString& recordName, vCStream* stream,
    vCResourceDirectory* directory)
{
    return LoadNewResource(new CTableWidget, recordName, stream, directory);
}

eResult CTableWidget::ReadData(vCStream* stream)
{
    CWidgetDataHolder holder;
    return ReadBlock(stream, ParseTableChunk, &holder);
}

eResult CTableWidget::ParseChunk(u32 tag, vCStream* block, CWidgetDataHolder* holder)
{
    if (tag == Tag("colr")) {
        u32 value = 0;
        eResult result = block->ReadULong(value);
        colour = value;
        if (result != eSuccess)
            ReportError(eResReadError, "CoWidget colr.");
        return result;
    }
    // A failed effect is reported with its own text but answered as a read error, whatever the
    // effect.
    for (const TableEffectChunk& chunk : kTableEffects) {
        if (chunk.tag != tag)
            continue;
        if (!ReadWidgetEffect(tag, this, block)) {
            ReportError(eCreateFailed, chunk.failText);
            return eResReadError;
        }
        return eSuccess;
    }
    return CWidget::ParseChunk(tag, block, holder);
}

// ---- messages ----

eResult CTableWidget::SendTableMessage(vMessageID message, i64 param)
{
    if (!listener)
        return eSuccess;
    // Only the route differs. Either way the listener's answer becomes the result, so AddRow and
    // the other senders return what the listener said.
    if (notifyByMessage)
        return eResult(listener->HandleMessage(message, this, param, 1));
    return eResult(listener->Notify(message, this, param));
}

// ---- simple settings ----

eResult CTableWidget::SetEvenRowColour(const CPixel& value, u32 redraw)
{
    m_evenColour = value;
    Invalidate(redraw);
    return eSuccess;
}

eResult CTableWidget::SetSelectedRowColour(const CPixel& value, u32 redraw)
{
    m_selectedColour = value;
    Invalidate(redraw);
    return eSuccess;
}

eResult CTableWidget::SetRowRenderer(const CTextRenderer& renderer, u32 redraw)
{
    m_rowRenderer = renderer;
    return RedrawAll(redraw);
}

eResult CTableWidget::SetSelectedRowRenderer(const CTextRenderer& renderer, u32 redraw)
{
    m_selectedRenderer = renderer;
    return RedrawAll(redraw);
}

eResult CTableWidget::SetGridLines(u32 flag, u32 redraw)
{
    m_gridLines = flag;
    Invalidate(redraw);
    return eSuccess;
}

eResult CTableWidget::SetGridColour(const CPixel& value, u32 redraw)
{
    m_gridColour = value;
    // The colour shows only with grid lines on, so without them it is just stored. Invalidate gets
    // 0 because the Blit below covers the redraw.
    if (m_gridLines)
        Invalidate(0);
    if (redraw)
        Blit();
    return eSuccess;
}

// ---- shadow settings ----

eResult CTableWidget::SetImageShadow(u32 flag)
{
    m_imageShadow = flag;
    return RedrawAllCells();
}

eResult CTableWidget::SetTextShadow(u32 flag)
{
    m_textShadow = flag;
    return RedrawAllCells();
}

eResult CTableWidget::ShadowSetterDone(u32 redraw)
{
    // With both shadows off the new value changes nothing on screen and is only kept. Switching a
    // shadow on later redraws the cells with it.
    if (!m_imageShadow && !m_textShadow) {
        if (redraw)
            Blit();
        return eSuccess;
    }
    return RedrawAll(redraw);
}

eResult CTableWidget::SetShadowOffset(const CIntPoint& value, u32 redraw)
{
    m_shadowOffset = value;
    return ShadowSetterDone(redraw);
}

eResult CTableWidget::SetShadowColour(const CPixel& value, u32 redraw)
{
    m_shadowColour = value;
    return ShadowSetterDone(redraw);
}

eResult CTableWidget::SetShadowOpacity(u32 value, u32 redraw)
{
    m_shadowOpacity = value > 255 ? 255 : value;
    return ShadowSetterDone(redraw);
}

eResult CTableWidget::SetShadowRadius(f32 value, u32 redraw)
{
    // The blur's cost and its passes grow with the radius; beyond 256 a
    // shadow in a row is only a faint wash anyway.
    if (!(value > 0.0f))
        value = 0.0f;
    else if (value > 256.0f)
        value = 256.0f;
    // Negative radii and NaN have become 0 by now, since NaN is not greater than 0 either; a
    // radius of 300 has become 256.
    m_shadowRadius = value;
    return ShadowSetterDone(redraw);
}

// ---- rows ----

CTableWidget::CTableRow* CTableWidget::NewRow()
{
    CTableRow* row = new CTableRow;
    if (!row)
        return nullptr;
    // Gives the row one cell per column, the match the cell functions rely on. The row is not in
    // m_rows yet, so the caller must add or delete it.
    if (row->SetCellCount(m_columns.count) != eSuccess) {
        delete row;
        return nullptr;
    }
    return row;
}

void CTableWidget::FreeCellContent(CTableRow* row, i32 column, u32 kind)
{
    // A reference, so that the zero written at the end reaches the record and a second call finds
    // an empty cell. The kind must be the one the content was stored under, or a text buffer would
    // be deleted as an image.
    uintptr_t& cell = row->cells[column];
    if (!cell)
        return;
    if (kind != 0) {
        CImage* image = reinterpret_cast<CImage*>(cell);
        if (!image->pooled)
            delete image;
    } else {
        MemHookFree(reinterpret_cast<void*>(cell));
    }
    cell = 0;
}

void CTableWidget::DeleteRowRecord(CTableRow* row)
{
    if (!row)
        return;
    // Stops at the shorter of the two counts. The record is not taken out of m_rows; that is left
    // to the caller.
    for (i32 c = 0; c < m_columns.count && c < row->cells.count; ++c)
        FreeCellContent(row, c, m_columns[c].kind);
    delete row;
}

eResult CTableWidget::AddRow(u32 redraw)
{
    CTableRow* row = NewRow();
    if (!row)
        return eOutOfMemory;
    if (m_rows.Add(row) != eSuccess) {
        DeleteRowRecord(row);
        return eOutOfMemory;
    }
    // Nothing is drawn here: the redraw flag travels to the listener as the message's parameter.
    return SendTableMessage(eTableRowsChanged, redraw);
}

eResult CTableWidget::InsertRow(i32 index, u32 redraw)
{
    // Beyond the end there is no place to insert at.
    if (index < 0 || index > m_rows.count)
        return eBadParameter;
    CTableRow* row = NewRow();
    if (!row)
        return eOutOfMemory;
    if (m_rows.InsertAt(index, row) != eSuccess) {
        DeleteRowRecord(row);
        return eOutOfMemory;
    }
    // Asked once the row is in the list, so the index means the new row.
    if (IsRowVisible(index)) {
        eResult result = RedrawAll(redraw);
        if (result != eSuccess)
            return result;
    }
    return SendTableMessage(eTableRowsChanged, redraw);
}

eResult CTableWidget::SetRowColour(i32 row, const CPixel& value, u32 redraw)
{
    if (!ValidRow(row))
        return eGenericFailure;
    CTableRow* record = m_rows[row];
    // The row colour is kept per cell, so a cell that AddColumn appends later starts with
    // kCellColour instead.
    for (i32 c = 0; c < record->cellColours.count; ++c)
        record->cellColours[c] = value;
    eResult result = RedrawAllCells();
    if (redraw)
        Blit();
    return result;
}

eResult CTableWidget::SetSpare1(i32 value, u32 redraw)
{
    m_spare1 = value;
    return SetRowHeight(m_rowHeight, redraw);
}

eResult CTableWidget::SetSpare2(i32 value, u32 redraw)
{
    m_spare2 = value;
    return SetRowHeight(m_rowHeight, redraw);
}

eResult CTableWidget::SetRowData(i32 row, uintptr_t data)
{
    if (!ValidRow(row))
        return eBadParameter;
    m_rows[row]->rowData = data;
    return eSuccess;
}

uintptr_t CTableWidget::GetRowData(i32 row) const
{
    // A bad row and a row whose data is 0 give the same answer.
    return ValidRow(row) ? m_rows[row]->rowData : 0;
}

i32 CTableWidget::FindRowByData(uintptr_t data) const
{
    // The lowest row wins when several carry the same data, and searching for 0 finds the first
    // row whose data is 0.
    for (i32 i = 0; i < m_rows.count; ++i) {
        if (m_rows[i]->rowData == data)
            return i;
    }
    return -1;
}

CTableWidget::CTableRow* CTableWidget::GetRow(i32 row) const
{
    return ValidRow(row) ? m_rows[row] : nullptr;
}

// ---- cells ----

eResult CTableWidget::SetCellText(i32 row, i32 column, const vCString& text, u32 redraw)
{
    if (!ValidCell(row, column) || m_columns[column].kind != 0)
        return eBadParameter;
    // A string without characters still gets a buffer holding just the terminator, so the cell
    // then reads as empty text rather than as null.
    const i64 units = text.chars ? text.length : 0;
    u16* buffer = static_cast<u16*>(MemHookAllocArray(u64(units) + 1, sizeof(u16)));
    // The old text stays when there is no room for the new one.
    if (!buffer)
        return eOutOfMemory;
    if (units > 0)
        memcpy(buffer, text.chars, size_t(units) * sizeof(u16));
    buffer[units] = 0;
    CTableRow* record = m_rows[row];
    // Freed only after the copy is complete, so a failed allocation leaves the cell untouched.
    FreeCellContent(record, column, 0);
    record->cells[column] = reinterpret_cast<uintptr_t>(buffer);
    return RedrawCell(row, column, redraw);
}

const u16* CTableWidget::GetCellText(i32 row, i32 column) const
{
    if (!ValidCell(row, column) || m_columns[column].kind != 0)
        return nullptr;
    // The buffer stays the table's: the pointer ends with the next SetCellText on this cell, a
    // change of column kind or the row's deletion.
    return reinterpret_cast<const u16*>(m_rows[row]->cells[column]);
}

eResult CTableWidget::SetCellImage(i32 row, i32 column, CImage* image, u32 redraw)
{
    if (!ValidCell(row, column) || m_columns[column].kind == 0)
        return eBadParameter;
    CTableRow* record = m_rows[row];
    // The image the cell holds already must not be deleted under it: setting
    // it again changes nothing.
    if (record->cells[column] == reinterpret_cast<uintptr_t>(image)) {
        if (redraw)
            Blit();
        return eSuccess;
    }
    // From here the cell owns the image unless it is pooled. A null image simply empties the cell.
    FreeCellContent(record, column, m_columns[column].kind);
    record->cells[column] = reinterpret_cast<uintptr_t>(image);
    return RedrawCell(row, column, redraw);
}

CImage* CTableWidget::GetCellImage(i32 row, i32 column) const
{
    if (!ValidCell(row, column) || m_columns[column].kind == 0)
        return nullptr;
    return reinterpret_cast<CImage*>(m_rows[row]->cells[column]);
}

eResult CTableWidget::SetCellData(i32 row, i32 column, uintptr_t data)
{
    if (!ValidCell(row, column))
        return eBadParameter;
    m_rows[row]->cellData[column] = data;
    return eSuccess;
}

uintptr_t CTableWidget::GetCellData(i32 row, i32 column) const
{
    return ValidCell(row, column) ? m_rows[row]->cellData[column] : 0;
}

// ---- columns ----

eResult CTableWidget::AddColumn(i32 width, u32 isText, u32 redraw)
{
    CTableColumn column;
    if (m_columns.count > 0) {
        const CTableColumn& last = m_columns[m_columns.count - 1];
        // Starts where the last column ends: after a column at x = 100 of width 50 the new one is
        // at 150.
        column.x = i32(i64(last.x) + last.width);
    }
    column.width = width;
    column.kind = isText ? 0 : 1;
    // Every row takes its new cell before the column exists, so that rows
    // and columns stay in step whatever fails.
    for (i32 r = 0; r < m_rows.count; ++r) {
        if (m_rows[r]->AppendCell() != eSuccess) {
            // Only the rows before r took a cell. It is their last one and still 0, so removing it
            // as text frees nothing.
            for (i32 k = 0; k < r; ++k)
                m_rows[k]->RemoveCell(m_rows[k]->cells.count - 1, 0);
            return eOutOfMemory;
        }
    }
    if (m_columns.Add(column) != eSuccess) {
        for (i32 k = 0; k < m_rows.count; ++k)
            m_rows[k]->RemoveCell(m_rows[k]->cells.count - 1, 0);
        return eOutOfMemory;
    }
    eResult result = RebuildAndRedrawAll(redraw);
    if (result != eSuccess)
        return result;
    return SendTableMessage(eTableColumnsChanged, 0);
}

eResult CTableWidget::SetColumnWidth(i32 column, i32 width, u32 redraw)
{
    if (!ValidColumn(column))
        return eBadParameter;
    m_columns[column].width = width;
    // Only columns to the right move, each placed from the one before: with widths 100, 50 and 80
    // starting at 0, widening the first to 120 puts the others at 120 and 170.
    for (i32 i = column + 1; i < m_columns.count; ++i)
        m_columns[i].x = i32(i64(m_columns[i - 1].x) + m_columns[i - 1].width);
    eResult result = RebuildAndRedrawAll(redraw);
    if (result != eSuccess)
        return result;
    return SendTableMessage(eTableColumnsChanged, 0);
}

i32 CTableWidget::GetColumnWidth(i32 column) const
{
    if (!ValidColumn(column))
        return 0;
    // A lone column answers the widget's width even if it has one of its own, unlike
    // EffectiveWidth below, which does so only for a stored width of 0.
    if (m_columns.count == 1)
        return GetWidth();
    return m_columns[column].width;
}

i32 CTableWidget::EffectiveWidth(i32 column) const
{
    // Does no range check, so the column must be valid.
    if (m_columns.count == 1 && m_columns[column].width == 0)
        return GetWidth();
    return m_columns[column].width;
}

eResult CTableWidget::SetColumnKind(i32 column, u32 kind, u32 redraw)
{
    if (!ValidColumn(column))
        return eBadParameter;
    if (m_columns[column].kind == kind) {
        if (redraw)
            Blit();
        return eSuccess;
    }
    // Must run before the kind changes, because the old kind decides how each cell is freed. Every
    // row loses its content in this column.
    for (i32 r = 0; r < m_rows.count; ++r)
        FreeCellContent(m_rows[r], column, m_columns[column].kind);
    m_columns[column].kind = kind;
    return RedrawAll(redraw);
}

u32 CTableWidget::GetColumnKind(i32 column) const
{
    return ValidColumn(column) ? m_columns[column].kind : 0;
}

eResult CTableWidget::SetColumnSetting(i32 column, i32 CTableColumn::*setting, i32 value, u32 redraw)
{
    if (!ValidColumn(column))
        return eBadParameter;
    // The member pointer picks the field, so the fade and justification setters share one check
    // and one redraw.
    m_columns[column].*setting = value;
    return RedrawAll(redraw);
}

eResult CTableWidget::SetColumnFadeIn(i32 column, i32 pixels, u32 redraw)
{
    return SetColumnSetting(column, &CTableColumn::fadeIn, pixels, redraw);
}

eResult CTableWidget::SetColumnFadeOut(i32 column, i32 pixels, u32 redraw)
{
    return SetColumnSetting(column, &CTableColumn::fadeOut, pixels, redraw);
}

i32 CTableWidget::GetColumnFadeIn(i32 column) const
{
    return ValidColumn(column) ? m_columns[column].fadeIn : 0;
}

i32 CTableWidget::GetColumnFadeOut(i32 column) const
{
    return ValidColumn(column) ? m_columns[column].fadeOut : 0;
}

eResult CTableWidget::SetColumnJustification(i32 column, i32 justification, u32 redraw)
{
    return SetColumnSetting(column, &CTableColumn::justification, justification, redraw);
}

i32 CTableWidget::GetColumnJustification(i32 column) const
{
    return ValidColumn(column) ? m_columns[column].justification : 0;
}

CFloatPoint CTableWidget::GetColumnTextOffset(i32 column) const
{
    if (!ValidColumn(column))
        return CFloatPoint(0.0f, 0.0f);
    return CFloatPoint(m_columns[column].textXOffset, m_columns[column].textYOffset);
}

eResult CTableWidget::SetColumnTextOffset(i32 column, const CFloatPoint& offset)
{
    if (!ValidColumn(column))
        return eBadParameter;
    // Stores the offset without redrawing, so a caller who wants it shown at once must ask for
    // that.
    m_columns[column].textXOffset = offset.x;
    m_columns[column].textYOffset = offset.y;
    return eSuccess;
}

i32 CTableWidget::GetColumnX(i32 column) const
{
    if (!ValidColumn(column))
        return 0;
    // From table to widget coordinates: x = 150 with a scroll of 40 gives 110. A column scrolled
    // off to the left gives a negative value.
    return i32(i64(m_columns[column].x) - m_scrollX);
}

i32 CTableWidget::GetColumnAt(i32 x) const
{
    // The last pixel left of column 0. With widths 100 and 50 and a scroll of 40 it is −41, and
    // the columns end at 59 and 109, so x = 70 falls in column 1.
    const i64 edge = -i64(m_scrollX) - 1;
    if (x <= edge || m_columns.count == 0)
        return -1;
    // A lone column without a width spans the widget: unscrolled and 300 wide, it takes x from 0
    // to 299.
    if (m_columns.count == 1 && m_columns[0].width == 0)
        return x > edge + GetWidth() ? -1 : 0;
    i64 right = edge;
    for (i32 i = 0; i < m_columns.count; ++i) {
        // A column of width 0 leaves the edge where it was and so is never the one found.
        right += m_columns[i].width;
        if (right >= x)
            return i;
    }
    return -1;
}

eResult CTableWidget::SetCellMargin(i32 margin, u32 redraw)
{
    // The column images depend on the margin, hence the rebuild. A negative margin counts as 0.
    m_cellMargin = margin > 0 ? margin : 0;
    return RebuildAndRedrawAll(redraw);
}

// ---- column images ----

void CTableWidget::FreeColumnImages()
{
    // Each list goes by its own count, so this also clears a rebuild that stopped halfway.
    for (i32 i = 0; i < m_columnImages.count; ++i)
        delete m_columnImages[i];
    for (i32 i = 0; i < m_shadowBuffers.count; ++i)
        delete m_shadowBuffers[i];
    m_columnImages.RemoveAll();
    m_shadowBuffers.RemoveAll();
}

eResult CTableWidget::RebuildColumnImages()
{
    // The old images go first, so after a failure both lists are empty rather than a mix of old
    // and new.
    FreeColumnImages();
    for (i32 c = 0; c < m_columns.count; ++c) {
        const i64 w = EffectiveWidth(c);
        // The scratch image is narrower by the margin, but never below one pixel: a width of 20
        // with a margin of 30 gives 1. The 64-bit subtraction cannot overflow.
        const i64 scratchWidth = w - m_cellMargin > 1 ? w - m_cellMargin : 1;
        const i64 bufferWidth = w > 1 ? w : 1;
        CImage* scratch = new CImage;
        CImage* buffer = new CImage;
        bool made = scratch && buffer && scratch->Create(i32(scratchWidth), m_rowHeight) == eSuccess
            && buffer->Create(i32(bufferWidth), m_rowHeight) == eSuccess;
        if (made && m_columnImages.Add(scratch) != eSuccess)
            made = false;
        else if (made && m_shadowBuffers.Add(buffer) != eSuccess) {
            // Takes the scratch image back out of its list. Otherwise FreeColumnImages would
            // delete it again after the delete below.
            m_columnImages.RemoveAt(m_columnImages.count - 1, 1);
            made = false;
        }
        if (!made) {
            delete scratch;
            delete buffer;
            FreeColumnImages();
            return eOutOfMemory;
        }
    }
    return eSuccess;
}

CImage* CTableWidget::GetColumnImage(i32 column) const
{
    // Checked against the images, not the columns, as the list is empty after a failed rebuild.
    return column >= 0 && column < m_columnImages.count ? m_columnImages[column] : nullptr;
}
