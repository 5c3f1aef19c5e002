/*
 * Builds and runs a panel that inspects a live widget tree. BuildPanel lays out fields, buttons,
 * scroll track and table from the panel's size and tags those needed later with four-character
 * IDs, by which the handlers find them again. The table reports to Notify, which keeps the scroll
 * grip in step and shows the widget behind a selected row. The find buttons lead through
 * OnFindButton to Find, which walks the tree with Search, then lists and shows the match.
 * currentWidget and searchState carry a search from one pass to the next.
 */
#include "Vorlik/Widgets/Kinds/CDebugInfoWidget.h"

#include <algorithm>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/ModalGuards.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCSystemHost.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CWindowBase.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectBorder.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectCutout.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectShadow.h"
#include "Vorlik/Widgets/Kinds/CDebugInfoInspector.h"
#include "Vorlik/Widgets/Table/CTableWidget.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace {

constexpr vMessageID kClickOutside = 0xF0000005;
constexpr i32 kEscape = 27;
constexpr u32 kDoubleClickMs = 500;

// The array of five takes exactly four characters and the closing zero, so a tag of another length
// does not compile.
constexpr u32 ID(const char (&t)[5])
{
    return MakeOSType(t[0], t[1], t[2], t[3]);
}

// A negative width or height leaves that size alone, which is how captions are placed without
// fixing their extent.
void Place(CWidget* widget, i32 x, i32 y, i32 w, i32 h)
{
    widget->axisX.position = f32(x);
    widget->axisY.position = f32(y);
    if (w >= 0)
        widget->axisX.size = f32(w);
    if (h >= 0)
        widget->axisY.size = f32(h);
}

// Adds a made child, or deletes it: 5 when it could not be made, else the
// adding's failure.
eResult Adopt(CWidget* parent, CWidget* child, u32 redraw)
{
    if (!child)
        return eOutOfMemory;
    eResult result = parent->AddChild(child, redraw);
    if (result != eSuccess) {
        // The child may already be in the list when AddChild fails, so its entry goes before the
        // delete; otherwise the parent would keep a pointer to freed memory. After a failure the
        // caller must not touch the child.
        i32 index = parent->GetChildIndex(child);
        if (index >= 0)
            parent->children.RemoveAt(index, 1);
        delete child;
    }
    return result;
}

// A cut-out in the widget's top layer, as every field of the panel has.
eResult AddCutout(CWidget* widget, f32 radius, u32 opacity)
{
    CWidgetEffectCutout* cutout = new CWidgetEffectCutout;
    if (!cutout)
        return eOutOfMemory;
    cutout->SetRadiusValue(radius);
    cutout->opacity = opacity;
    eResult result = widget->SetEffect2(cutout, 0, 0);
    if (result != eSuccess)
        delete cutout;
    return result;
}

// A label; the text draws with whatever face can be had, and a missing face
// leaves it blank rather than failing the panel.
CTxWidget* Label(const vCString& text, f32 points)
{
    CTxWidget* label = new CTxWidget;
    if (!label)
        return nullptr;
    label->visible = 1;
    label->SetPointSize(points, 0, 0);
    label->SetText(text, 1, 0);
    return label;
}

// Moves each colour channel 80/256 of the way to the target and keeps alpha. Toward 256, a channel
// of 100 gains (156 * 80) >> 8 = 48 and becomes 148; toward 1 it gets -7920 >> 8 = -31 and becomes
// 69. A target of 256 cannot push a channel past 255, since the step rounds down: 255 gains 80 >>
// 8 = 0.
u32 Shade(CPixel colour, i32 toward)
{
    CPixel out = colour & kPixelAlphaMask;
    for (u32 shift = 0; shift < 24; shift += 8) {
        i32 c = i32((colour >> shift) & 0xFF);
        c += ((toward - c) * 80) >> 8;
        out |= u32(c & 0xFF) << shift;
    }
    return out;
}

// Works in place and changes only a to z; accented letters keep their case, so a search tells them
// apart.
void UpperCase(vCString& text)
{
    for (i32 i = 0; i < text.length; ++i) {
        if (text.chars[i] >= 'a' && text.chars[i] <= 'z')
            text.chars[i] = u16(text.chars[i] - ('a' - 'A'));
    }
}

// The name search: the name, upper-cased, holds the upper-cased text; an
// empty name or text never matches.
bool NameHolds(const CWidget* widget, const vCString& upperText)
{
    if (upperText.IsEmpty() || widget->name.IsEmpty())
        return false;
    // Only the name is upper-cased here, so the caller must do the same to its text first. TABLE
    // is found in a widget named MainTable; Table would never be.
    vCString upper = widget->name;
    UpperCase(upper);
    return upper.Find(upperText) >= 0;
}

void ShowAlert(const vCString& text)
{
    vCSystemHost* host = GetSystemHost();
    char* utf8 = text.NewUtf8();
    if (host && utf8)
        host->RunStandardAlert("Message", utf8);
    if (utf8)
        MemHookFree(utf8);
}

}

// A constructor has no result to return, so a title or shadow that cannot be had is simply left
// out. Adopt deletes a title it cannot add; the shadow has to be deleted here.
CDebugInfoWidget::CDebugInfoWidget()
{
    eventMask = 0xFFFFFFFF;
    resourceID = kDebugInspectorID;
    name.Set(kDebugInspectorName);
    SetRadius(0.0f, 1, 1);
    SetBorderColour(0xFF000000, 1, 1);
    SetBorderWidth(2.5f, 1, 1);
    SetTopBarHeight(25.0f, 1, 1);
    if (CTxWidget* title = Label(vCString("Debugging Information for CWidgets"), 18.0f)) {
        title->SetColour(0xFFE0E0FF, 0);
        title->axisX.centre = 1;
        title->axisY.position = 1.0f;
        Adopt(this, title, 1);
    }
    if (CWidgetEffectShadow* shadow = new CWidgetEffectShadow) {
        shadow->opacity = 100;
        shadow->offset = CIntPoint(5, 5);
        if (SetEffect(shadow, 0, 1) != eSuccess)
            delete shadow;
    }
}

CDebugInfoWidget::~CDebugInfoWidget() = default;

CCoWidget* CDebugInfoWidget::CreatePanel()
{
    return new CDebugInfoWidget;
}

eResult CDebugInfoWidget::BuildPanelFor(CCoWidget* panel, CWidget* inspected)
{
    return static_cast<CDebugInfoWidget*>(panel)->BuildPanel(inspected);
}

CTableWidget* CDebugInfoWidget::Table()
{
    // The type is checked before the cast because an ID alone does not prove the kind. Callers
    // must expect null.
    CWidget* table = FindByID(ID("tabl"));
    return table && table->GetWidgetType() == kTableWidgetType ? static_cast<CTableWidget*>(table) : nullptr;
}

CWidget* CDebugInfoWidget::SearchRoot()
{
    CWindowBase* window = CWindowBase::GetMainWindow();
    if (window && window->GetRootWidget())
        return window->GetRootWidget();
    return GetRoot();
}

// ---- building ----

eResult CDebugInfoWidget::AddInfoRow(u32 id, const vCString& label, i32 labelX, i32 valueX, i32 y, i32 valueRight)
{
    CTxWidget* caption = Label(label, 12.0f);
    if (caption)
        Place(caption, labelX, y, -1, -1);
    eResult result = Adopt(this, caption, 0);
    // Any failure to add is reported as eOutOfMemory, whatever its cause.
    if (result != eSuccess)
        return eOutOfMemory;
    CTxWidget* value = new CTxWidget;
    if (!value)
        return eOutOfMemory;
    value->visible = 1;
    value->SetPointSize(12.0f, 0, 0);
    value->SetAutoSize(0);
    // Only the value carries the ID, so a lookup reaches the text box and not its caption.
    value->resourceID = id;
    Place(value, valueX, y, valueRight - valueX, 15);
    if (Adopt(this, value, 0) != eSuccess)
        return eOutOfMemory;
    return AddCutout(value, 1.7f, 180);
}

eResult CDebugInfoWidget::AddButton(u32 id, const vCString& label, i32 x, i32 y, i32 w, i32 h)
{
    CCoWidget* button = new CCoWidget;
    if (!button)
        return eOutOfMemory;
    button->opaqueBlit = 1;
    button->visible = 1;
    Place(button, x, y, w, h);
    // The buttons share one handler, which gets the panel as its context and tells them apart by
    // resourceID.
    button->SetLButtonDownProc(OnFindButton, this);
    button->colour = Shade(colour, 1);
    button->resourceID = id;
    // From here the panel owns the button, so later failures return without deleting it and clear
    // up only what they have just made.
    eResult result = Adopt(this, button, 0);
    if (result != eSuccess)
        return result;
    CTxWidget* text = Label(label, 12.0f);
    if (!text)
        return eOutOfMemory;
    text->SetColour(0xFFFFFFFF, 0);
    text->active = 0;
    text->axisX.centre = 1;
    result = Adopt(button, text, 0);
    if (result != eSuccess)
        return result;
    CWidgetEffectBorder* border = new CWidgetEffectBorder;
    if (!border)
        return eOutOfMemory;
    if ((result = button->SetEffect2(border, 0, 0)) != eSuccess) {
        delete border;
        return result;
    }
    CWidgetEffectShadow* shadow = new CWidgetEffectShadow;
    if (!shadow)
        return eOutOfMemory;
    shadow->radius = 2.0f;
    shadow->offset = CIntPoint(2, 2);
    shadow->opacity = 160;
    if ((result = button->SetEffect(shadow, 0, 0)) != eSuccess)
        delete shadow;
    return result;
}

eResult CDebugInfoWidget::BuildPanel(CWidget* target)
{
    // The columns follow from these. With W = 600, third is 200 and twoThirds 400, which puts the
    // three value boxes of a row at 106 to 180, 306 to 380 and 516 to 590, each 74 wide. If W is
    // not a multiple of three, the division rounds down and the last column, whose boxes are
    // measured from W, takes up the difference.
    const i32 W = GetWidth();
    const i32 H = GetHeight();
    const i32 third = W / 3;
    const i32 twoThirds = third * 2;
    CTxWidget* findLabel = Label(vCString("Find Widget:"), 12.0f);
    if (findLabel)
        Place(findLabel, 10, 30, -1, -1);
    eResult result = Adopt(this, findLabel, 1);
    if (result != eSuccess)
        return result;

    CTxEdWidget* field = new CTxEdWidget;
    if (!field)
        return eOutOfMemory;
    field->visible = 1;
    field->SetPointSize(12.0f, 0, 0);
    field->colour = Shade(colour, 256);
    field->resourceID = ID("txed");
    field->opaqueBlit = 1;
    Place(field, 100, 30, W - 310, 15);
    // Added first, cut out second: if the cut-out fails, the field already belongs to the panel
    // and must not be deleted here.
    if ((result = Adopt(this, field, 1)) != eSuccess || (result = AddCutout(field, 1.7f, 180)) != eSuccess)
        return result;

    const struct {
        const char* label;
        u32 id;
        i32 x;
    } buttons[] = { { "By ID", ID("byID"), W - 200 }, { "Name", ID("byNM"), W - 140 }, { "Assert", ID("Asst"), W - 60 } };
    for (const auto& b : buttons) {
        if ((result = AddButton(b.id, vCString(b.label), b.x, 30, 50, 15)) != eSuccess)
            return result;
    }

    const struct {
        const char* label;
        u32 id;
        i32 labelX, valueX, y, right;
    } rows[] = {
        { "Resource Name:", ID("name"), 10, 130, 55, W - 10 },
        { "Resource ID:", ID("rsid"), 10, 130, 72, W / 2 + 60 },
        { "Widget Type:", ID("wgty"), W / 2 + 120, W - 84, 72, W - 10 },
        { "E Key:", ID("evky"), 10, third - 94, 97, third - 20 },
        { "E Timer:", ID("evtm"), third + 20, twoThirds - 94, 97, twoThirds - 20 },
        { "E Heart:", ID("evhb"), twoThirds + 20, W - 84, 97, W - 10 },
        { "E L Button:", ID("evbl"), 10, third - 94, 114, third - 20 },
        { "E M Button:", ID("evbm"), third + 20, twoThirds - 94, 114, twoThirds - 20 },
        { "E R Button:", ID("evbr"), twoThirds + 20, W - 84, 114, W - 10 },
        { "E Mouse Move:", ID("evmm"), 10, third - 94, 131, third - 20 },
        { "E Message:", ID("evms"), third + 20, twoThirds - 94, 131, twoThirds - 20 },
        { "RenderProc:", ID("rend"), twoThirds + 20, W - 84, 131, W - 10 },
        { "Visible:", ID("flvs"), 10, third - 94, 156, third - 20 },
        { "Stay In Parent:", ID("flip"), third + 20, twoThirds - 94, 156, twoThirds - 20 },
        { "Can Get Focus:", ID("flgf"), twoThirds + 20, W - 84, 156, W - 10 },
        { "Active:", ID("flac"), 10, third - 94, 173, third - 20 },
        { "Prop Opacity:", ID("flpo"), third + 20, twoThirds - 94, 173, twoThirds - 20 },
        { "Opaque Blit:", ID("flob"), twoThirds + 20, W - 84, 173, W - 10 },
        { "Opacity:", ID("inop"), 10, third - 94, 190, third - 20 },
        { "Opac Thresh:", ID("inot"), third + 20, twoThirds - 94, 190, twoThirds - 20 },
        { "Direct Blit:", ID("fldb"), twoThirds + 20, W - 84, 190, W - 10 },
        { "Client Area:", ID("crpr"), 10, 90, 215, W / 2 - 20 },
        { "Area Backdrop:", ID("crbk"), W / 2 + 10, W / 2 + 100, 215, W - 10 },
    };
    for (const auto& r : rows) {
        if ((result = AddInfoRow(r.id, vCString(r.label), r.labelX, r.valueX, r.y, r.right)) != eSuccess)
            return result;
    }

    CTxWidget* note = new CTxWidget;
    if (!note)
        return eOutOfMemory;
    note->visible = 1;
    note->SetPointSize(12.0f, 0, 0);
    note->SetColour(0xFFFF0000, 0);
    note->SetWrap(1, 0, 0);
    note->SetAutoSize(0);
    note->resourceID = ID("note");
    Place(note, 10, 240, W - 20, 45);
    if ((result = Adopt(this, note, 0)) != eSuccess || (result = AddCutout(note, 1.7f, 180)) != eSuccess)
        return result;
    Blit();

    CCoWidget* track = new CCoWidget;
    if (!track)
        return eOutOfMemory;
    track->visible = 1;
    track->colour = 0x50606080;
    track->resourceID = ID("scrl");
    Place(track, W - 26, 290, 16, H - 300);
    // Here the cut-out comes before the adoption, so on failure no parent owns the track and it
    // has to be deleted by hand. The table below follows the same order.
    if ((result = AddCutout(track, 2.0f, 180)) != eSuccess) {
        delete track;
        return result;
    }
    if ((result = Adopt(this, track, 0)) != eSuccess)
        return result;
    track->EnableEvents(eMouseMoveEvent | eLButtonEvent | eMButtonEvent | eRButtonEvent | eMouseWheelEvent, 0);

    CCoWidget* grip = new CCoWidget;
    if (!grip)
        return eOutOfMemory;
    grip->visible = 1;
    grip->colour = 0x706090FF;
    // The grip is a child of the track, and Notify looks for it through the track. It has the
    // track's full length until the table reports its rows.
    grip->resourceID = ID("grip");
    grip->stayInParent = 1;
    Place(grip, 0, 0, 16, H - 300);
    if ((result = Adopt(track, grip, 0)) != eSuccess)
        return result;

    CTableWidget* table = new CTableWidget;
    if (!table)
        return eOutOfMemory;
    CTextRenderer renderer;
    table->GetRowRenderer(renderer);
    renderer.pixelSize = 0;
    renderer.pointSize = 12.0f;
    table->SetRowRenderer(renderer, 0);
    table->SetSelectedRowRenderer(renderer, 0);
    table->colour = 0xFF9898B8;
    table->SetEvenRowColour(0xFF9898C0, 0);
    table->SetTextShadow(0);
    table->SetClickSelects(1);
    table->SetMultiSelect(0, 0);
    table->EnableEvents(0xFFFFFFFF, 0);
    table->opaqueBlit = 1;
    table->resourceID = ID("tabl");
    if ((result = AddCutout(table, 2.0f, 180)) != eSuccess) {
        delete table;
        return result;
    }
    // The panel listens before the listing starts, and the track and grip already exist, so a
    // rows-changed message sent while rows are added finds what it needs in Notify.
    table->listener = this;
    Place(table, 10, 290, W - 38, H - 300);
    table->visible = 1;
    if ((result = Adopt(this, table, 0)) != eSuccess)
        return result;
    // Set only now because the handler keeps the table as its context: had the adoption failed,
    // Adopt would have deleted the table and left the grip with a dead pointer.
    grip->SetLButtonDownProc(OnGripDrag, table);

    if ((result = ListHierarchy(table, target)) != eSuccess)
        return result;
    Blit();
    return ShowWidgetInfo(target);
}

// ---- input ----

void CDebugInfoWidget::Close()
{
    // The root has to be looked up before DeleteChild detaches the panel. The modal stack is
    // popped only when this panel is on top, so that another modal widget is not popped in its
    // place.
    CWidget* root = GetRoot();
    if (root && root->GetWidgetType() == kBackdropType) {
        CBackdrop* backdrop = static_cast<CBackdrop*>(root);
        if (backdrop->GetModalTop() == this)
            backdrop->PopModalWidget();
    }
    // Inside its own handler the panel is only detached here; it is freed
    // at the next heartbeat, outside every event.
    if (parent)
        parent->DeleteChild(this, 1);
}

// Marks every key as handled, not just Esc. The mark is written before Close, after which the
// panel may no longer be used.
eResult CDebugInfoWidget::OnKeyDown(vHandled* handled, i32 key)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(this);
    if (key == kEscape)
        Close();
    return eSuccess;
}

u32 CDebugInfoWidget::Notify(vMessageID messageID, vCCmdTarget* sender, i64 param)
{
    if (messageID == kClickOutside) {
        Close();
        // Handled: the dispatch must not go on into the closed panel's
        // children.
        return eHandled;
    }
    CTableWidget* table = Table();
    if (!table || sender != table)
        return CRoRectWidget::Notify(messageID, sender, param);
    CWidget* track = FindByID(ID("scrl"));
    CWidget* grip = track ? track->FindByID(ID("grip")) : nullptr;
    switch (messageID) {
    case eTableRowsChanged:
        if (track && grip) {
            // The grip never gets shorter than 10, so it can still be caught when there are many
            // rows: a computed length of 4 becomes 10. Once the length reaches the track's height
            // there is nothing to scroll, and the track is dimmed.
            const i32 length = std::max(10, table->GetThumbLength(track->GetHeight()));
            grip->SetHeight(length, 0);
            track->SetOpacity(length >= track->GetHeight() ? 80 : 255, 0);
        }
        // A new length also changes where the grip belongs, so its position is set next.
        [[fallthrough]];
    case eTableScrolled:
        if (track && grip)
            grip->SetY(table->GetThumbPos(track->GetHeight(), grip->GetHeight()), u32(param != 0));
        return eSuccess;
    case eTableSelectionChanged: {
        eResult result = eSuccess;
        const i32 row = table->GetNextSelected(0);
        if (row >= 0) {
            // Row data is a widget's address held as an integer, so rows must be filled with
            // CWidget pointers.
            CWidget* widget = reinterpret_cast<CWidget*>(table->GetRowData(row));
            // Selecting the same widget twice within the limit lists the tree around it afresh; a
            // single selection only shows its details. If the listing fails, the details are not
            // shown.
            if (widget == lastClicked && clickStopwatch.GetElapsedMilliseconds() < kDoubleClickMs)
                result = ListHierarchy(table, widget);
            if (result == eSuccess)
                result = ShowWidgetInfo(widget);
            lastClicked = widget;
        }
        // Restarted even when no row is selected, while lastClicked is kept: a click that clears
        // the selection and another that soon restores it still count as a pair.
        clickStopwatch.Start();
        return result;
    }
    default:
        return eSuccess;
    }
}

eResult CDebugInfoWidget::OnLButtonDown(vHandled* handled, CIntPoint*)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(this);
    vCAppServices* app = GetAppServices();
    if (!app)
        return eSuccess;
    // Keeps control until the button is released, moving the panel by each step of the mouse. From
    // anchor (100, 100) to (104, 98) it moves by (4, -2), and the new point becomes the anchor, so
    // no step counts twice.
    CIntPoint anchor = app->GetMousePosition();
    while (app->IsLButtonDown()) {
        CIntPoint now = app->GetMousePosition();
        if (now.x != anchor.x || now.y != anchor.y)
            MoveBy(now.x - anchor.x, now.y - anchor.y, 1);
        app->Yield();
        anchor = now;
    }
    return eSuccess;
}

eResult CDebugInfoWidget::OnFindButton(void* context, CWidget* button, vHandled* handled, CIntPoint*)
{
    CDebugInfoWidget* panel = static_cast<CDebugInfoWidget*>(context);
    if (handled)
        *handled = reinterpret_cast<vHandled>(button);
    if (button->resourceID == ID("Asst"))
        return eSuccess;
    CWidget* field = panel->FindByID(ID("txed"));
    if (!field || field->GetWidgetType() != kTxEdWidgetType)
        return eSuccess;
    vCString text = static_cast<CTxEdWidget*>(field)->GetText();
    if (button->resourceID == ID("byID"))
        return panel->FindWidgetByID(text);
    if (button->resourceID == ID("byNM"))
        return panel->FindWidgetByName(text);
    return eSuccess;
}

eResult CDebugInfoWidget::OnGripDrag(void* context, CWidget* grip, vHandled* handled, CIntPoint*)
{
    CTableWidget* table = static_cast<CTableWidget*>(context);
    vCAppServices* app = GetAppServices();
    CWidget* track = grip->GetParent();
    eResult result = eSuccess;
    if (app && track) {
        CHideAllCursorsGuard hidden;
        const CIntPoint start = app->GetMousePosition();
        // The wanted corner is the starting corner plus the whole mouse travel, not a sum of
        // steps, so small errors do not add up. With the corner at y = 40 and the mouse going from
        // 300 to 325, the wanted y is 65.
        const CIntPoint corner(grip->rect.left, grip->rect.top);
        CIntPoint last = start;
        while (app->IsLButtonDown()) {
            CIntPoint now = app->GetMousePosition();
            if (now.x != last.x || now.y != last.y) {
                CIntPoint wanted(corner.x + now.x - start.x, corner.y + now.y - start.y);
                // The grip is not moved here; Notify places it when the table reports
                // eTableScrolled. A failure ends the drag, but the press is still marked handled
                // and the table still asks for focus.
                result = table->ScrollFromThumb(track->GetHeight(), grip->GetHeight(), wanted, 1);
                if (result != eSuccess)
                    break;
                last = now;
            }
            app->Yield();
        }
    }
    if (handled)
        *handled = reinterpret_cast<vHandled>(grip);
    table->RequestFocus(1);
    return result;
}

// ---- search ----

template<typename Matches>
eResult CDebugInfoWidget::Search(CWidget* widget, Matches matches, i32 depth)
{
    // The panel and everything under it are skipped, so a search never lands on its own fields. A
    // finished state unwinds the recursion without further tests.
    if (widget == this || searchState == eFound || searchState == eGiveUp)
        return eSuccess;
    // Widgets are tested only once the current one has been passed. In the order A, B, C, D with B
    // current, the first pass tests C and D and the second tests A. Meeting B again means the
    // round is complete, so B gets the last test and the search ends either way.
    if (widget == currentWidget) {
        if (searchState == eNotPassed)
            searchState = ePassed;
        else if (searchState == ePassed)
            searchState = matches(widget) ? eFound : eGiveUp;
        if (searchState == eFound || searchState == eGiveUp)
            return eSuccess;
    } else if (searchState == ePassed && matches(widget)) {
        currentWidget = widget;
        searchState = eFound;
        return eSuccess;
    }
    // Too deep a nesting stops the whole search, not just this branch. The widget itself has had
    // its turn by now; its children go unseen.
    if (depth > 100) {
        searchState = eGiveUp;
        return eSuccess;
    }
    for (i32 i = 0; i < widget->children.count; ++i) {
        eResult result = Search(widget->children[i], matches, depth + 1);
        if (result != eSuccess)
            return result;
        if (searchState == eFound || searchState == eGiveUp)
            break;
    }
    return eSuccess;
}

template<typename Matches>
eResult CDebugInfoWidget::Find(const vCString& shownText, Matches matches)
{
    // A leftover eFound or eGiveUp from the last search would make Search return at once.
    searchState = eNotPassed;
    CWidget* root = SearchRoot();
    if (root) {
        eResult result = Search(root, matches, 0);
        if (result != eSuccess)
            return result;
        // Still not passed means the current widget is null or was not met in this tree, so
        // nothing has been tested. The second pass then tests the tree from its root.
        if (searchState == eNotPassed)
            searchState = ePassed;
        if (searchState == ePassed && (result = Search(root, matches, 0)) != eSuccess)
            return result;
    }
    if (searchState == eFound) {
        CTableWidget* table = Table();
        if (table) {
            eResult result = ListHierarchy(table, currentWidget);
            if (result != eSuccess)
                return result;
        }
        Blit();
        return ShowWidgetInfo(currentWidget);
    }
    // A search that gave up and one that found nothing end in the same alert, and both return
    // success.
    vCString text = shownText;
    text += vCString(" : Cant find that widget in the hierarchy.");
    ShowAlert(text);
    return eSuccess;
}

// Makes one pass from whatever searchState holds, so the caller sets the state first and there is
// no wrapping round. SearchByName works the same way.
eResult CDebugInfoWidget::SearchByID(CWidget* widget, u32 id, i32 depth)
{
    return Search(widget, [id](CWidget* w) { return w->resourceID == id; }, depth);
}

eResult CDebugInfoWidget::SearchByName(CWidget* widget, const vCString& text, i32 depth)
{
    return Search(widget, [&text](CWidget* w) { return NameHolds(w, text); }, depth);
}

eResult CDebugInfoWidget::FindWidgetByID(vCString& text)
{
    const u32 id = u32(text.ToLong());
    return Find(text, [id](CWidget* w) { return w->resourceID == id; });
}

eResult CDebugInfoWidget::FindWidgetByName(vCString& text)
{
    // NameHolds expects upper-cased text, so it is done once here. This changes the caller's
    // string, and the alert shows it in capitals.
    UpperCase(text);
    return Find(text, [&text](CWidget* w) { return NameHolds(w, text); });
}
