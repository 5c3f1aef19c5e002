#pragma once

#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/vCCmdTarget.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Text/CTextRenderer.h"
#include "Vorlik/Widgets/CCoWidget.h"

// What a table tells its listener.
constexpr vMessageID eTableRowsChanged = 0xF0100001;
constexpr vMessageID eTableColumnsChanged = 0xF0100002;
constexpr vMessageID eTableScrolled = 0xF0100003;
constexpr vMessageID eTableSelectionChanged = 0xF0100005;
// The parameter is the address of a CTableWidget::CCellAddress, valid only
// during the call.
constexpr vMessageID eTableCellClicked = 0xF0100006;

// A multi-column list of text or image cells in rows of one height. Cell
// contents are drawn once into a cached image the size of the widget
// (transparent between cells); painting lays that image over the row
// backgrounds, selection, hover and grid lines. Scrolling moves the cached
// image and draws only the rows it uncovers.
//
// Rows and cells hold the caller's words pointer-sized, so that a row can
// carry a widget's address. The table is built in code; its widget data only
// sets the colour and three effects.
class CTableWidget : public CCoWidget {
public:
    struct CTableColumn {
        i32 width { 0 };
        // 0 left, 1 right, 2 centre; other values place content as centre.
        i32 justification { 0 };
        // 0: text cells; anything else: image cells.
        u32 kind { 0 };
        u32 spare { 1 };
        i32 x { 0 };
        i32 fadeIn { 0 };
        i32 fadeOut { 0 };
        f32 textXOffset { 0.0f };
        f32 textYOffset { 0.0f };
    };

    // One row, owned by the table. The three arrays always hold one entry
    // per column. A text cell points to its own NUL-terminated 16-bit text,
    // an image cell to its CImage (deleted with the row unless pooled).
    class CTableRow : public vCBaseObject {
    public:
        uintptr_t rowData { 0 };
        u32 selected { 0 };
        vCArray<uintptr_t> cells;
        vCArray<CPixel> cellColours;
        vCArray<uintptr_t> cellData;

        // Each answers 0, or 5 when memory runs out (nothing changed).
        eResult SetCellCount(i32 n);
        eResult AppendCell();
        eResult InsertCell(i32 index);
        eResult RemoveCell(i32 index, u32 isImage);
    };

    struct CCellAddress {
        i32 column;
        i32 row;
    };

    // Sign convention of every comparator: positive puts a after b.
    using CompareRowsFunc = i32 (*)(const CTableRow* a, const CTableRow* b, void* context);

    static constexpr i32 kNoHoverRow = -1000000;

    u32 notifyByMessage { 0 };
    vCCmdTarget* listener { nullptr };

    CTableWidget();
    ~CTableWidget() override;

    eWidgetType GetWidgetType() const override { return kTableWidgetType; }
    eResult OnHeartbeat() override;
    eResult OnLButtonDown(vHandled* handled, CIntPoint* local) override;
    eResult Render(const CIntRect& clip, CImage* target, u32 opacity) override;
    eResult OnSizeChanged() override;
    eResult ReadData(vCStream* stream) override;
    eResult ParseChunk(u32 tag, vCStream* block, CWidgetDataHolder* holder);

    static CTableWidget* CreateFromRes(u32 id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    static CTableWidget* CreateFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);

    // Colours and renderers.
    virtual eResult SetEvenRowColour(const CPixel& value, u32 redraw);
    virtual CPixel GetEvenRowColour() const { return m_evenColour; }
    virtual eResult SetSelectedRowColour(const CPixel& value, u32 redraw);
    virtual CPixel GetSelectedRowColour() const { return m_selectedColour; }
    virtual i32 GetWheelStep() const { return m_wheelStep; }
    virtual void SetWheelStep(i32 rows) { m_wheelStep = rows; }
    virtual i32 GetScrollPos() const { return m_scrollY; }
    virtual eResult SetRowRenderer(const CTextRenderer& renderer, u32 redraw);
    virtual void GetRowRenderer(CTextRenderer& out) const { out = m_rowRenderer; }
    virtual eResult SetSelectedRowRenderer(const CTextRenderer& renderer, u32 redraw);
    virtual void GetSelectedRowRenderer(CTextRenderer& out) const { out = m_selectedRenderer; }

    // Shadows behind cell contents.
    virtual eResult SetImageShadow(u32 flag);
    virtual u32 GetImageShadow() const { return m_imageShadow; }
    virtual eResult SetTextShadow(u32 flag);
    virtual u32 GetTextShadow() const { return m_textShadow; }
    virtual eResult SetShadowOffset(const CIntPoint& value, u32 redraw);
    virtual CIntPoint GetShadowOffset() const { return m_shadowOffset; }
    virtual eResult SetShadowColour(const CPixel& value, u32 redraw);
    virtual CPixel GetShadowColour() const { return m_shadowColour; }
    // Above 255 counts as 255.
    virtual eResult SetShadowOpacity(u32 value, u32 redraw);
    virtual u32 GetShadowOpacity() const { return m_shadowOpacity; }
    // Kept within 0..256; not a number counts as 0.
    virtual eResult SetShadowRadius(f32 value, u32 redraw);
    virtual f32 GetShadowRadius() const { return m_shadowRadius; }

    // Rows. Row and column indexes outside the table answer 6 (1 for
    // SetRowColour) and change nothing; getters answer 0 or null.
    virtual eResult SetRowColour(i32 row, const CPixel& colour, u32 redraw);
    // Heights below 1 count as 1.
    virtual eResult SetRowHeight(i32 height, u32 redraw);
    virtual i32 GetRowHeight() const { return m_rowHeight; }
    virtual i32 GetRowCount() const { return m_rows.count; }
    virtual eResult AddRow(u32 redraw);
    // An index past the row count answers 6 and adds nothing.
    virtual eResult InsertRow(i32 index, u32 redraw);
    virtual eResult DeleteRow(i32 index, u32 redraw);
    virtual eResult DeleteAllRows(u32 redraw);
    virtual u32 IsRowVisible(i32 row) const;
    virtual eResult EnsureRowVisible(i32 row, u32 redraw);
    virtual i32 GetRowTop(i32 row) const;
    virtual i32 GetRowBottom(i32 row) const;
    virtual i32 GetRowAt(i32 y) const;
    virtual eResult SetSpare1(i32 value, u32 redraw);
    virtual eResult SetSpare2(i32 value, u32 redraw);
    virtual i32 GetSpare1() const { return m_spare1; }
    virtual i32 GetSpare2() const { return m_spare2; }
    virtual eResult SetRowData(i32 row, uintptr_t data);
    virtual uintptr_t GetRowData(i32 row) const;
    virtual i32 FindRowByData(uintptr_t data) const;

    // Cells.
    virtual eResult SetCellText(i32 row, i32 column, const vCString& text, u32 redraw);
    virtual const u16* GetCellText(i32 row, i32 column) const;
    // Setting the image a cell already holds changes nothing.
    virtual eResult SetCellImage(i32 row, i32 column, CImage* image, u32 redraw);
    virtual CImage* GetCellImage(i32 row, i32 column) const;
    virtual CTableRow* GetRow(i32 row) const;
    virtual eResult RedrawRow(i32 row, u32 redraw);
    virtual eResult RedrawCell(i32 row, i32 column, u32 redraw);
    virtual eResult SetGridColour(const CPixel& value, u32 redraw);
    virtual CPixel GetGridColour() const { return m_gridColour; }
    virtual eResult SetGridLines(u32 flag, u32 redraw);
    virtual u32 GetGridLines() const { return m_gridLines; }

    // Columns.
    virtual i32 GetColumnCount() const { return m_columns.count; }
    virtual eResult AddColumn(i32 width, u32 isText, u32 redraw);
    virtual eResult SetColumnWidth(i32 column, i32 width, u32 redraw);
    virtual i32 GetColumnWidth(i32 column) const;
    virtual eResult SetColumnKind(i32 column, u32 kind, u32 redraw);
    virtual u32 GetColumnKind(i32 column) const;
    virtual eResult SetColumnFadeIn(i32 column, i32 pixels, u32 redraw);
    virtual eResult SetColumnFadeOut(i32 column, i32 pixels, u32 redraw);
    virtual i32 GetColumnFadeIn(i32 column) const;
    virtual i32 GetColumnFadeOut(i32 column) const;
    virtual i32 GetColumnAt(i32 x) const;
    virtual i32 GetColumnX(i32 column) const;
    virtual eResult SetColumnJustification(i32 column, i32 justification, u32 redraw);
    virtual i32 GetColumnJustification(i32 column) const;
    virtual eResult SetCellMargin(i32 margin, u32 redraw);
    virtual i32 GetCellMargin() const { return m_cellMargin; }
    virtual eResult SetCellData(i32 row, i32 column, uintptr_t data);
    virtual uintptr_t GetCellData(i32 row, i32 column) const;
    virtual CFloatPoint GetColumnTextOffset(i32 column) const;
    virtual eResult SetColumnTextOffset(i32 column, const CFloatPoint& offset);

    // Scrolling; every form ends in ScrollTo.
    virtual eResult ScrollFromThumb(i32 track, i32 thumb, const CIntPoint& thumbPosition, u32 redraw);
    virtual eResult ScrollToFraction(f32 fraction, i32 rows, u32 redraw);
    virtual eResult ScrollTo(i32 y, u32 redraw);
    virtual eResult ScrollUpPixel(u32 redraw);
    virtual eResult ScrollDownPixel(u32 redraw);
    virtual eResult ScrollUpRow(u32 redraw);
    virtual eResult ScrollDownRow(u32 redraw);
    virtual eResult ScrollUpPage(u32 redraw);
    virtual eResult ScrollDownPage(u32 redraw);
    virtual eResult ScrollToTop(u32 redraw);
    virtual eResult ScrollToBottom(u32 redraw);
    virtual f32 GetScrollFraction(i32 rows) const;
    virtual f32 GetVisibleFraction(i32 rows) const;

    // Selection and hover.
    virtual eResult SelectRow(i32 row, u32 redraw);
    virtual eResult SelectOnly(i32 row, u32 redraw);
    virtual eResult DeselectRow(i32 row, u32 redraw);
    virtual eResult SelectAll(u32 select, u32 redraw);
    virtual i32 GetSelectedCount() const;
    // A negative start counts as 0.
    virtual i32 GetNextSelected(i32 from) const;
    virtual void SetClickSelects(u32 flag) { m_clickSelects = flag; }
    virtual u32 GetClickSelects() const { return m_clickSelects; }
    virtual eResult SetMultiSelect(u32 flag, u32 redraw);
    virtual u32 GetMultiSelect() const { return m_multiSelect; }
    virtual u32 IsHoverEnabled() const { return m_hover; }
    virtual eResult SetHoverEnabled(u32 flag, u32 redraw);
    virtual CPixel GetHoverColour() const { return m_hoverColour; }
    virtual eResult SetHoverColour(const CPixel& value, u32 redraw);
    virtual eResult ScrollByWheel(CWidget** handled, i32 delta);

    virtual eResult SendTableMessage(vMessageID message, i64 param);
    virtual void DeleteRowRecord(CTableRow* row);
    virtual eResult RenderCells(const CIntRect& area);
    virtual void FreeColumnImages();
    virtual eResult RebuildColumnImages();
    virtual eResult DrawCell(i32 row, i32 column, const CIntRect* clip);
    virtual eResult ScrollCellsImage(i32 top, i32 extent, i32 delta, u32 renderExposed, u32 redraw);
    virtual eResult DrawShadowedCell(i32 column, const CIntRect& area, i32 cellX, i32 cellY);

    // Sorting reorders the row records; contents and selection move along.
    eResult SortByColumn(i32 column, u32 asNumbers, u32 ascending, u32 redraw);
    eResult SortByColumnWith(i32 column, CompareRowsFunc compare, void* context, u32 ascending, u32 redraw);
    static i32 CompareCellValues(const CTableRow* a, const CTableRow* b, void* table);
    static i32 CompareCellNumbers(const CTableRow* a, const CTableRow* b, void* table);
    static i32 CompareCellTexts(const CTableRow* a, const CTableRow* b, void* table);

    // For a scroll bar drawn by the owner.
    i32 GetThumbLength(i32 track) const;
    i32 GetThumbPos(i32 track, i32 thumb) const;

    // The cached cell image (tests and owners that draw it themselves).
    const CImage& GetCellsImage() const { return m_cellImage; }
    // The scratch image of a column, null before the first layout.
    CImage* GetColumnImage(i32 column) const;
    // Applies a column's fades to an image as DrawCell does to its scratch.
    static void ApplyFades(CImage* image, i32 fadeIn, i32 fadeOut);

private:
    bool ValidRow(i32 row) const { return row >= 0 && row < m_rows.count; }
    bool ValidColumn(i32 column) const { return column >= 0 && column < m_columns.count; }
    bool ValidCell(i32 row, i32 column) const { return ValidRow(row) && ValidColumn(column); }
    i64 ContentHeight() const { return i64(m_rows.count) * m_rowHeight; }
    i64 RowTop64(i64 row) const { return row * m_rowHeight - m_scrollY; }
    i32 EffectiveWidth(i32 column) const;
    i32 Placement(i32 column) const;
    eResult RedrawAllCells();
    // Every cell drawn again and the whole widget invalidated (blitted when
    // `redraw`); the cells' result.
    eResult RedrawAll(u32 redraw);
    // The same after the column images are built again, unless that fails.
    eResult RebuildAndRedrawAll(u32 redraw);
    // One column's setting changed, then everything redrawn.
    eResult SetColumnSetting(i32 column, i32 CTableColumn::*setting, i32 value, u32 redraw);
    void FreeCellContent(CTableRow* row, i32 column, u32 kind);
    CTableRow* NewRow();
    CIntRect RowBand(i32 row) const;
    void ClampScroll();
    eResult DrawTextCell(CTableRow* row, i32 column, CImage* scratch, u32& shadow);
    eResult DrawImageCell(CTableRow* row, i32 column, CImage* scratch, u32& shadow);
    eResult CopyScratch(CImage* scratch, const CIntRect& area, i32 cellX, i32 cellY, i32 placement);
    eResult ShadowSetterDone(u32 redraw);

    i32 m_rowHeight { 16 };
    vCArray<CTableColumn> m_columns;
    vCArray<CTableRow*> m_rows;
    i32 m_cellMargin { 8 };
    CPixel m_evenColour { 0xFFFFFFFF };
    CPixel m_selectedColour { 0xA0FFFFFF };
    CTextRenderer m_rowRenderer;
    CTextRenderer m_selectedRenderer;
    CImage m_cellImage;
    vCArray<CImage*> m_columnImages;
    vCArray<CImage*> m_shadowBuffers;
    i32 m_scrollY { 0 };
    i32 m_scrollX { 0 };
    u32 m_imageShadow { 1 };
    u32 m_textShadow { 1 };
    u32 m_shadowOpacity { 255 };
    CIntPoint m_shadowOffset { 1, 1 };
    CPixel m_shadowColour { 0x80000000 };
    f32 m_shadowRadius { 1.5f };
    u32 m_clickSelects { 1 };
    u32 m_multiSelect { 1 };
    i32 m_sortColumn { 0 };
    u32 m_sortAscending { 1 };
    u32 m_hover { 0 };
    i32 m_hoverRow { kNoHoverRow };
    CPixel m_hoverColour { 0x83FFFFFF };
    i32 m_spare1 { 0 };
    i32 m_spare2 { 0 };
    i32 m_wheelStep { 4 };
    CPixel m_gridColour { 0x80808080 };
    u32 m_gridLines { 1 };
};
