// The table's scrolling, row removal, selection, hover, mouse input and
// sorting.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "Vorlik/Core/SortUtils.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/ImageCopy.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/Table/CTableWidget.h"

namespace {

// Saturates instead of wrapping: 3000000000 becomes 2147483647. Pixel positions here are worked
// out in 64 bits, since a row number times the row height can pass the 32-bit range, and are
// narrowed only at the end.
i32 Clamp32(i64 v)
{
    return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : i32(v));
}

// The widget under the mouse, as the window's root tracks it; none when the
// tree has no window root.
CWidget* RolloverOf(CWidget* widget)
{
    CWidget* root = widget->GetRoot();
    // The type check must come before the cast below, which is unchecked and holds only for a
    // CBackdrop root.
    if (!root || root->GetWidgetType() != kBackdropType)
        return nullptr;
    return static_cast<CBackdrop*>(root)->GetRollover();
}

// Numbers are read with "." as the decimal point whatever locale the
// toolkit has set from the environment.
locale_t NumberLocale()
{
    // Created on the first call and kept for the life of the process, so a sort does not build a
    // locale for each comparison.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

// A cell's text read as a number the way atof reads 8-bit text; the number
// ends at the first unit outside ASCII, as it would in 8-bit text.
f64 CellNumber(const u16* text)
{
    if (!text)
        return 0.0;
    // Holds at most 4095 units and the terminator; longer text is read only that far. Text without
    // a leading number gives 0, and "12abc" gives 12.
    char buffer[4096];
    i32 n = 0;
    while (n < i32(sizeof(buffer)) - 1 && text[n] != 0 && text[n] < 0x80) {
        buffer[n] = char(text[n]);
        ++n;
    }
    buffer[n] = 0;
    locale_t locale = NumberLocale();
    return locale ? strtod_l(buffer, nullptr, locale) : strtod(buffer, nullptr);
}

// Packs the row comparison and its own context into the single context pointer that SortElements
// passes on. It lives on the stack of SortByColumnWith, for the length of the sort.
struct RowSort {
    CTableWidget::CompareRowsFunc compare;
    void* context;
};

// SortElements hands over the addresses of array slots, and each slot holds a row pointer, so one
// dereference gives the record to compare.
i32 CompareRowPointers(void* element, void* pivot, void* context)
{
    const RowSort* sort = static_cast<const RowSort*>(context);
    return sort->compare(*static_cast<CTableWidget::CTableRow**>(element),
        *static_cast<CTableWidget::CTableRow**>(pivot), sort->context);
}

// Three-way comparison whose sign flips for descending order: 5 against 3 gives 1 ascending and -1
// descending. Equal values give 0 either way.
template<typename T>
i32 Ordered(const T& a, const T& b, u32 ascending)
{
    if (a > b)
        return ascending ? 1 : -1;
    if (a < b)
        return ascending ? -1 : 1;
    return 0;
}

// Folds only the ASCII letters, so accented letters keep their case and sort by their own codes.
u16 Lower(u16 c)
{
    return c >= 'A' && c <= 'Z' ? u16(c + ('a' - 'A')) : c;
}

}

// ---- positions ----

i32 CTableWidget::GetRowTop(i32 row) const
{
    return Clamp32(RowTop64(row));
}

// The bottom is inclusive, one pixel above the next row's top. The row is widened before 1 is
// added, so the largest i32 does not overflow.
i32 CTableWidget::GetRowBottom(i32 row) const
{
    return Clamp32(RowTop64(i64(row) + 1) - 1);
}

// With a scroll of 50, rows 20 high and y at 15, the result is 65 / 20 = row 3. It is not checked
// against the row count, so a caller must validate it before indexing. The row height must not be
// zero.
i32 CTableWidget::GetRowAt(i32 y) const
{
    return Clamp32((i64(m_scrollY) + y) / m_rowHeight);
}

// Compares the unclamped 64-bit top. A row cut off by the lower edge still counts as visible,
// because only its top is tested against the height.
u32 CTableWidget::IsRowVisible(i32 row) const
{
    const i64 top = RowTop64(row);
    return top < GetHeight() && top > 1 - i64(m_rowHeight) ? 1 : 0;
}

// The thumb takes the share of the track that the view takes of the content: a track of 100, a
// view of 200 and content of 800 give 25. Content that fits fills the whole track.
i32 CTableWidget::GetThumbLength(i32 track) const
{
    const i64 content = ContentHeight();
    if (content <= GetHeight())
        return track;
    return Clamp32(i64(track) * GetHeight() / content);
}

// Maps the scroll range, content less view, onto the thumb's travel, track less thumb. With the
// thumb of 25 above, the travel is 75, and a scroll of 300 out of 600 gives 37. The minimum keeps
// the thumb on the track if the scroll lies past its limit.
i32 CTableWidget::GetThumbPos(i32 track, i32 thumb) const
{
    const i64 content = ContentHeight();
    if (content <= GetHeight())
        return 0;
    const i64 travel = i64(track) - thumb;
    return Clamp32(std::min<i64>(travel, i64(m_scrollY) * travel / (content - GetHeight())));
}

// A rows value of -1 means the table's own count; any other value measures against that many rows.
// ScrollToFraction is the inverse and reads rows the same way.
f32 CTableWidget::GetScrollFraction(i32 rows) const
{
    const i64 content = i64(rows == -1 ? m_rows.count : rows) * m_rowHeight;
    if (content <= GetHeight())
        return 0.0f;
    return f32(f64(m_scrollY) / f64(content - GetHeight()));
}

// A table without rows reports 1, as if everything were in view, which also avoids dividing by
// zero.
f32 CTableWidget::GetVisibleFraction(i32 rows) const
{
    const i64 content = i64(rows == -1 ? m_rows.count : rows) * m_rowHeight;
    if (content <= 0)
        return 1.0f;
    return std::min(1.0f, f32(f64(GetHeight()) / f64(content)));
}

// ---- scrolling ----

eResult CTableWidget::ScrollTo(i32 y, u32 redraw)
{
    const i64 limit = ContentHeight() - GetHeight();
    // The limit is negative when the content is shorter than the view, so the maximum with 0 has
    // to come last: content 100 in a view of 200 gives a limit of -100 and a target of 0.
    const i32 target = Clamp32(std::max<i64>(std::min<i64>(limit, y), 0));
    const i32 old = m_scrollY;
    // Stored before the image is shifted, because ScrollCellsImage calls RenderCells for the
    // uncovered strip and that must run with the new offset.
    m_scrollY = target;
    eResult result = ScrollCellsImage(0, Clamp32(ContentHeight()), Clamp32(i64(old) - target), 1, redraw);
    if (result != eSuccess)
        return result;
    // Sent even when the position did not change, since a shift of 0 also returns success.
    return SendTableMessage(eTableScrolled, redraw);
}

// Shifts the pixel rows from top to top + extent by delta, so that only the uncovered strip needs
// rendering. The s values bound the source and the d values the destination, both half-open. With
// a height of 200, top 0, extent 800 and delta -30, clipping leaves source 30 to 200 and
// destination 0 to 170; the strip is then 170 to 200.
eResult CTableWidget::ScrollCellsImage(i32 top, i32 extent, i32 delta, u32 renderExposed, u32 redraw)
{
    if (delta == 0)
        return eSuccess;
    const i64 h = GetHeight();
    const i64 w = GetWidth();
    i64 s0 = std::max<i64>(top, 0);
    i64 s1 = i64(top) + extent;
    i64 d0 = s0 + delta;
    i64 d1 = s1 + delta;
    if (s0 >= h || d1 <= 0)
        return eSuccess;
    // Each clip trims source and destination by the same amount, so the two keep equal lengths for
    // the copy.
    if (d1 > h) {
        s1 -= d1 - h;
        d1 = h;
    }
    if (d0 < 0) {
        s0 -= d0;
        d0 = 0;
    }
    if (s1 > h) {
        d1 -= s1 - h;
        s1 = h;
    }
    // Nothing is left to copy when the shift is at least the view's height. A delta of -500 in the
    // example above leaves s0 at 500 and s1 at 200, and the strip becomes the whole view.
    if (s1 > s0) {
        CIntRect from(0, i32(s0), i32(w), i32(s1));
        CIntRect to(0, i32(d0), i32(w), i32(d1));
        CImNav src(&m_cellImage, &from);
        CImNav dst(&m_cellImage, &to);
        if (!src.locked || !dst.locked)
            return eOutOfMemory;
        // Both navigators look into the same image and overlap on short scrolls, so this step
        // relies on CopyNav coping with overlap.
        eResult result = CopyNav(&dst, &src);
        if (result != eSuccess)
            return result;
    }
    // Moving down uncovers the part above the destination, moving up the part below it.
    const i64 strip0 = std::clamp<i64>(delta >= 1 ? s0 : std::max<i64>(d1, 0), 0, h);
    const i64 strip1 = std::clamp<i64>(delta >= 1 ? d0 : s1, 0, h);
    CIntRect strip(0, i32(strip0), i32(w), i32(strip1));
    if (renderExposed) {
        eResult result = RenderCells(strip);
        if (result != eSuccess)
            return result;
    } else if (!strip.IsEmpty()) {
        // The strip is cut to the image's own size before it is cleared, as it was worked out from
        // the widget's size.
        CIntRect onImage = strip;
        if (onImage.Intersect(CIntRect(0, 0, m_cellImage.width, m_cellImage.height))) {
            CImNav nav(&m_cellImage, &onImage);
            if (!nav.locked)
                return eOutOfMemory;
            nav.Fill(0);
        }
    }
    // The redrawn band spans both the moved pixels and the strip.
    const i64 band0 = std::clamp<i64>(delta >= 1 ? s0 : d0, 0, h);
    const i64 band1 = std::clamp<i64>(delta >= 1 ? d1 : s1, 0, h);
    return RedrawRect(CIntRect(0, i32(band0), i32(w), i32(band1)), redraw);
}

eResult CTableWidget::ScrollToFraction(f32 fraction, i32 rows, u32 redraw)
{
    const i64 content = i64(rows == -1 ? m_rows.count : rows) * m_rowHeight;
    // A NaN fails both comparisons and becomes 0, so it scrolls to the top.
    f64 f = fraction >= 1.0f ? 1.0 : (fraction > 0.0f ? f64(fraction) : 0.0);
    if (content <= GetHeight() || f == 0.0)
        return ScrollTo(0, redraw);
    // The added half rounds to the nearest pixel. ScrollTo still limits the result by the table's
    // own rows, even when another count was given.
    const f64 y = f64(content - GetHeight()) * f + 0.5;
    return ScrollTo(Clamp32(i64(y)), redraw);
}

// Undoes GetThumbPos: a thumb at 37 with a travel of 75 is a fraction of about 0.493, which lands
// on 296 of a 600 pixel scroll range.
eResult CTableWidget::ScrollFromThumb(i32 track, i32 thumb, const CIntPoint& thumbPosition, u32 redraw)
{
    if (ContentHeight() <= GetHeight() || thumbPosition.y <= 0)
        return ScrollTo(0, redraw);
    const f64 f = f64(thumbPosition.y) / f64(i64(track) - thumb);
    // A thumb longer than the track makes the quotient negative and goes to the top. One exactly
    // as long divides by zero to infinity, which the minimum below turns into 1, the bottom.
    if (!(f > 0.0))
        return ScrollToFraction(0.0f, -1, redraw);
    return ScrollToFraction(f32(std::min(f, 1.0)), -1, redraw);
}

eResult CTableWidget::ScrollUpPixel(u32 redraw)
{
    // The small steps do no range check of their own; ScrollTo stops them at either end.
    return ScrollTo(Clamp32(i64(m_scrollY) - 1), redraw);
}

eResult CTableWidget::ScrollDownPixel(u32 redraw)
{
    return ScrollTo(Clamp32(i64(m_scrollY) + 1), redraw);
}

eResult CTableWidget::ScrollUpRow(u32 redraw)
{
    return ScrollTo(Clamp32(i64(m_scrollY) - m_rowHeight), redraw);
}

eResult CTableWidget::ScrollDownRow(u32 redraw)
{
    return ScrollTo(Clamp32(i64(m_scrollY) + m_rowHeight), redraw);
}

eResult CTableWidget::ScrollUpPage(u32 redraw)
{
    // A page is one row less than the whole rows in view, so one row carries over: a height of 210
    // with rows of 20 gives (10 - 1) * 20 = 180.
    const i64 page = (i64(GetHeight()) / m_rowHeight - 1) * m_rowHeight;
    return ScrollTo(Clamp32(i64(m_scrollY) - page), redraw);
}

eResult CTableWidget::ScrollDownPage(u32 redraw)
{
    const i64 page = (i64(GetHeight()) / m_rowHeight - 1) * m_rowHeight;
    return ScrollTo(Clamp32(i64(m_scrollY) + page), redraw);
}

eResult CTableWidget::ScrollToTop(u32 redraw)
{
    return ScrollToFraction(0.0f, -1, redraw);
}

eResult CTableWidget::ScrollToBottom(u32 redraw)
{
    return ScrollToFraction(1.0f, -1, redraw);
}

// Scrolls no further than needed: a row above the view goes to its top edge, one below to its
// bottom edge.
eResult CTableWidget::EnsureRowVisible(i32 row, u32 redraw)
{
    const i64 h = GetHeight();
    const i64 top = RowTop64(row);
    if (ContentHeight() <= h)
        return ScrollTo(0, redraw);
    if (top < 0)
        return ScrollTo(Clamp32(i64(row) * m_rowHeight), redraw);
    // Row 14 with rows of 20 in a view of 200 gives 280 - 200 + 20 = 100, so the row's last pixel
    // is the view's last.
    if (top + m_rowHeight >= h)
        return ScrollTo(Clamp32(i64(row) * m_rowHeight - h + m_rowHeight), redraw);
    // The row is in view, but the content ends above the view's lower edge, so the table is pulled
    // back to its limit.
    if (RowTop64(m_rows.count) < h)
        return ScrollTo(Clamp32(ContentHeight() - h), redraw);
    return eSuccess;
}

eResult CTableWidget::ScrollByWheel(CWidget** handled, i32 delta)
{
    CWidget* rollover = RolloverOf(this);
    // The wheel is left to another focusable widget under the mouse: the call returns without
    // claiming the event.
    if (rollover && rollover != this && rollover->GetCanGetFocus())
        return eSuccess;
    const i64 step = i64(m_wheelStep) * m_rowHeight;
    // Only the sign of delta counts, not its size, and 0 goes down like a negative value.
    const i64 y = delta < 1 ? m_scrollY + step : m_scrollY - step;
    eResult result = ScrollTo(Clamp32(y), 1);
    if (handled)
        *handled = this;
    return result;
}

// ---- row removal ----

eResult CTableWidget::DeleteRow(i32 index, u32 redraw)
{
    if (!ValidRow(index))
        return eBadParameter;
    // Read before the removal, after which this index names the following row.
    const u32 wasVisible = IsRowVisible(index);
    DeleteRowRecord(m_rows[index]);
    m_rows.RemoveAt(index, 1);
    const i64 limit = std::max<i64>(0, ContentHeight() - GetHeight());
    eResult result = eSuccess;
    // Content of 800 in a view of 200, scrolled to 600, has a limit of 580 once a row of 20 goes.
    // The eTableScrolled message from this call precedes eTableRowsChanged.
    if (m_scrollY > limit)
        result = ScrollTo(Clamp32(limit), 0);
    if (wasVisible) {
        eResult drawn = RedrawAll(redraw);
        if (result == eSuccess)
            result = drawn;
    }
    if (result != eSuccess)
        return result;
    return SendTableMessage(eTableRowsChanged, redraw);
}

eResult CTableWidget::DeleteAllRows(u32 redraw)
{
    for (i32 i = 0; i < m_rows.count; ++i)
        DeleteRowRecord(m_rows[i]);
    m_rows.RemoveAll();
    // The offsets are reset directly, since no pixels are worth shifting; the full redraw and the
    // two messages below stand in for ScrollTo.
    m_scrollY = 0;
    m_scrollX = 0;
    eResult result = RedrawAll(redraw);
    if (result != eSuccess)
        return result;
    result = SendTableMessage(eTableRowsChanged, redraw);
    if (result != eSuccess)
        return result;
    return SendTableMessage(eTableScrolled, redraw);
}

// ---- selection ----

eResult CTableWidget::SelectRow(i32 row, u32 redraw)
{
    // With single selection, adding a row means replacing the selected one.
    if (!m_multiSelect)
        return CTableWidget::SelectOnly(row, redraw);
    if (!ValidRow(row))
        return eBadParameter;
    m_rows[row]->selected = 1;
    return RedrawRow(row, redraw);
}

eResult CTableWidget::SelectOnly(i32 row, u32 redraw)
{
    // Checked before anything is cleared, so a bad index leaves the selection as it was.
    if (!ValidRow(row))
        return eBadParameter;
    eResult first = eSuccess;
    for (i32 i = 0; i < m_rows.count; ++i) {
        if (!m_rows[i]->selected)
            continue;
        m_rows[i]->selected = 0;
        eResult result = RedrawRow(i, 0);
        // The first error is kept, but the loop goes on, so the flags end up right even when
        // drawing fails.
        if (first == eSuccess)
            first = result;
    }
    m_rows[row]->selected = 1;
    eResult result = RedrawRow(row, redraw);
    return first != eSuccess ? first : result;
}

eResult CTableWidget::DeselectRow(i32 row, u32 redraw)
{
    if (!ValidRow(row))
        return eBadParameter;
    m_rows[row]->selected = 0;
    return RedrawRow(row, redraw);
}

eResult CTableWidget::SelectAll(u32 select, u32 redraw)
{
    for (i32 i = 0; i < m_rows.count; ++i) {
        eResult result = eSuccess;
        // Only rows whose state changes are touched and redrawn; the single Blit at the end then
        // shows them together.
        if (m_rows[i]->selected && !select)
            result = DeselectRow(i, 0);
        else if (!m_rows[i]->selected && select)
            result = SelectRow(i, 0);
        if (result != eSuccess)
            return result;
    }
    if (redraw)
        Blit();
    return eSuccess;
}

i32 CTableWidget::GetSelectedCount() const
{
    i32 n = 0;
    for (i32 i = 0; i < m_rows.count; ++i)
        n += m_rows[i]->selected ? 1 : 0;
    return n;
}

// The search includes the starting row, so a caller walking the selection passes the last result
// plus one. The result is -1 when no selected row is left.
i32 CTableWidget::GetNextSelected(i32 from) const
{
    for (i32 i = std::max(from, 0); i < m_rows.count; ++i) {
        if (m_rows[i]->selected)
            return i;
    }
    return -1;
}

eResult CTableWidget::SetMultiSelect(u32 flag, u32 redraw)
{
    const u32 was = m_multiSelect;
    m_multiSelect = flag;
    // Leaving multiple selection keeps the topmost selected row. The count test ensures that
    // GetNextSelected finds one.
    if (was && !flag && GetSelectedCount() > 0)
        return SelectOnly(GetNextSelected(0), redraw);
    if (redraw)
        Blit();
    return eSuccess;
}

// ---- hover ----

eResult CTableWidget::SetHoverEnabled(u32 flag, u32 redraw)
{
    m_hover = flag;
    if (flag) {
        m_hoverRow = kNoHoverRow;
        return eSuccess;
    }
    // The band has to be taken before the row is forgotten, or the old highlight could not be
    // located.
    CIntRect band = RowBand(m_hoverRow);
    m_hoverRow = kNoHoverRow;
    return RedrawRect(band, redraw);
}

eResult CTableWidget::SetHoverColour(const CPixel& value, u32 redraw)
{
    m_hoverColour = value;
    // Forgetting the row makes the next heartbeat see a change and redraw the band in the new
    // colour.
    m_hoverRow = kNoHoverRow;
    if (redraw)
        Blit();
    return eSuccess;
}

eResult CTableWidget::OnHeartbeat()
{
    if (!m_hover)
        return eSuccess;
    // Stays so when the mouse is over another widget, which clears the highlight on leaving.
    i32 row = kNoHoverRow;
    vCAppServices* app = GetAppServices();
    if (app && RolloverOf(this) == this) {
        // The rows may move under a still pointer.
        vHeartbeatDemand::Keep();
        CIntPoint mouse = app->GetMousePosition();
        ScreenToLocal(mouse);
        row = GetRowAt(mouse.y);
    }
    // Without a change nothing is redrawn. Scrolling under a still mouse does change the row,
    // because GetRowAt adds the scroll offset.
    if (row == m_hoverRow)
        return eSuccess;
    RedrawRect(RowBand(m_hoverRow), 0);
    m_hoverRow = row;
    RedrawRect(RowBand(row), 1);
    return eSuccess;
}

// ---- mouse ----

eResult CTableWidget::OnLButtonDown(vHandled* handled, CIntPoint* local)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(this);
    if (!local)
        return eSuccess;
    const i32 column = GetColumnAt(local->x);
    const i32 row = GetRowAt(local->y);
    // A click outside the cells clears the selection and reports that, but sends no
    // eTableCellClicked.
    if (!ValidCell(row, column)) {
        eResult result = SelectAll(0, 1);
        if (result != eSuccess)
            return result;
        return SendTableMessage(eTableSelectionChanged, 0);
    }
    if (m_clickSelects) {
        vCAppServices* app = GetAppServices();
        eResult result = eSuccess;
        if (app && app->IsCommandDown()) {
            if (m_multiSelect) {
                // Toggled directly, because SelectRow can only switch a row on.
                m_rows[row]->selected = m_rows[row]->selected ? 0 : 1;
                result = RedrawRow(row, 1);
            } else {
                result = SelectRow(row, 1);
            }
        } else {
            result = SelectOnly(row, 1);
        }
        if (result != eSuccess)
            return result;
        result = SendTableMessage(eTableSelectionChanged, 0);
        if (result != eSuccess)
            return result;
    }
    // The address lives on this stack frame, so a receiver must copy it before returning. It is
    // sent after the selection message, so the click's receiver finds the selection already
    // updated.
    CCellAddress address { column, row };
    return SendTableMessage(eTableCellClicked, i64(reinterpret_cast<intptr_t>(&address)));
}

// ---- sorting ----

eResult CTableWidget::SortByColumn(i32 column, u32 asNumbers, u32 ascending, u32 redraw)
{
    if (!ValidColumn(column))
        return eBadParameter;
    // Columns of a nonzero kind compare the cells' stored values and ignore asNumbers; in the
    // others a cell holds a pointer to 16-bit text.
    CompareRowsFunc compare = m_columns[column].kind != 0 ? CompareCellValues
                                                          : (asNumbers ? CompareCellNumbers : CompareCellTexts);
    return SortByColumnWith(column, compare, this, ascending, redraw);
}

eResult CTableWidget::SortByColumnWith(i32 column, CompareRowsFunc compare, void* context, u32 ascending,
    u32 redraw)
{
    if (!ValidColumn(column) || !compare)
        return eBadParameter;
    // Set before the sort because the table's own comparisons read both fields through their
    // context. Direction is applied only there, so a caller's comparison has to handle it itself.
    // An empty table still remembers them.
    m_sortColumn = column;
    m_sortAscending = ascending;
    if (m_rows.count == 0)
        return eSuccess;
    // The records are sorted by their addresses, whole pointers.
    RowSort sort { compare, context };
    SortElements(m_rows.data, m_rows.count, i32(sizeof(CTableRow*)), CompareRowPointers, &sort);
    return RedrawAll(redraw);
}

i32 CTableWidget::CompareCellValues(const CTableRow* a, const CTableRow* b, void* context)
{
    const CTableWidget* table = static_cast<const CTableWidget*>(context);
    const i32 c = table->m_sortColumn;
    // Rows may differ in their number of cells; a pair in which either lacks the column compares
    // as equal.
    if (c < 0 || c >= a->cells.count || c >= b->cells.count)
        return 0;
    return Ordered(a->cells[c], b->cells[c], table->m_sortAscending);
}

// Orders "9" before "10", where the text comparison would put "10" first. Empty cells and text
// without a number count as 0.
i32 CTableWidget::CompareCellNumbers(const CTableRow* a, const CTableRow* b, void* context)
{
    const CTableWidget* table = static_cast<const CTableWidget*>(context);
    const i32 c = table->m_sortColumn;
    if (c < 0 || c >= a->cells.count || c >= b->cells.count)
        return 0;
    const f64 x = CellNumber(reinterpret_cast<const u16*>(a->cells[c]));
    const f64 y = CellNumber(reinterpret_cast<const u16*>(b->cells[c]));
    return Ordered(x, y, table->m_sortAscending);
}

i32 CTableWidget::CompareCellTexts(const CTableRow* a, const CTableRow* b, void* context)
{
    const CTableWidget* table = static_cast<const CTableWidget*>(context);
    const i32 c = table->m_sortColumn;
    if (c < 0 || c >= a->cells.count || c >= b->cells.count)
        return 0;
    const u16* x = reinterpret_cast<const u16*>(a->cells[c]);
    const u16* y = reinterpret_cast<const u16*>(b->cells[c]);
    const u32 ascending = table->m_sortAscending;
    // Empty cells go last in ascending order.
    if (!x || !y) {
        if (!x && !y)
            return 0;
        // With x empty this gives 1 ascending and -1 descending, so empty cells lead in descending
        // order.
        return (!x) == (ascending != 0) ? 1 : -1;
    }
    i32 d = 0;
    for (i32 i = 0;; ++i) {
        // Units are compared as signed 16-bit values, so those from 0x8000 up sort before ASCII.
        // The terminator takes part: "ab" against "abc" gives 0 - 99, and the shorter text comes
        // first.
        d = i32(i16(Lower(x[i]))) - i32(i16(Lower(y[i])));
        if (d != 0 || x[i] == 0 || y[i] == 0)
            break;
    }
    return ascending ? d : -d;
}
