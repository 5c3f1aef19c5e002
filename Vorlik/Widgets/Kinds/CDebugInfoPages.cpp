// The inspector's three views of the shown widget: the value fields, the
// warnings text and the hierarchy table.
#include <initializer_list>

#include "Vorlik/Widgets/CWindowBase.h"
#include "Vorlik/Widgets/Kinds/CDebugInfoWidget.h"
#include "Vorlik/Widgets/Table/CTableWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace {

// Bounds the walks up and down the tree, so that a loop in the parent or child links ends in a
// message and not in endless work.
constexpr i32 kMaxDepth = 100;
constexpr const char* kRecursion = "*** Possible recursion error: Depth greater than 100 ***";

constexpr u32 ID(const char (&t)[5])
{
    return MakeOSType(t[0], t[1], t[2], t[3]);
}

// A format for vCString::Format, in 16-bit units.
vCString Units(const char* format)
{
    return vCString(format);
}

const char* TrueFalse(u32 flag)
{
    return flag ? " True" : " False";
}

// " True " or " False " for an event bit, then "+" or "o" for each of the
// event's procedures.
vCString EventText(const CWidget* w, u32 bit, std::initializer_list<u32> procs)
{
    // A key event that is on, with a down procedure but no up procedure, reads " True +o".
    vCString text(w->GetEventMask() & bit ? " True " : " False ");
    for (u32 p : procs)
        text += vCString(w->GetProc(p).IsSet() ? "+" : "o");
    return text;
}

// From the parent up to the root; false when there are more than 100.
bool CollectAncestors(CWidget* w, vCArray<CWidget*>& out)
{
    // The parent lands at index 0 and the topmost ancestor last. When this answers false, the
    // entries gathered so far stay in out, and ShowWarnings still uses them.
    for (CWidget* a = w->GetParent(); a; a = a->GetParent()) {
        if (out.count >= kMaxDepth)
            return false;
        if (out.Add(a) != eSuccess)
            return false;
    }
    return true;
}

bool AncestorHasTopEffect(const CWidget* w)
{
    // Starts at the parent, so the widget's own effects do not count.
    for (const CWidget* a = w->GetParent(); a; a = a->GetParent()) {
        for (u32 i = 0; i < CWidget::kEffectSlots; ++i) {
            if (a->GetEffect2(i))
                return true;
        }
    }
    return false;
}

// The state words of one widget, as the warnings name them.
void StateWarnings(const CWidget* w, vCString& list, const char* lead, const char* tail)
{
    // Lead and tail let the same tests serve two layouts: "Warning: Not visible.   " for the
    // widget itself, and "Not visible.  " inside an ancestor's entry.
    auto add = [&](bool when, const char* what) {
        if (!when)
            return;
        list += vCString(lead);
        list += vCString(what);
        list += vCString(tail);
    };
    add(!w->IsVisible(), "Not visible.");
    add(!w->IsActive(), "Not Active.");
    add(!w->GetCanGetFocus(), "Can't get focus.");
    add(w->GetOpacity() <= 39, "Opacity < 40");
    add(w->GetOpaqueThreshold() > 200, "OpaqueThreshold > 200");
    add(w->GetWidgetType() == kWidgetType && w->GetOpaqueThreshold() == 0, "CWidget may need OpaqueThreshold > 0");
}

// The listing's text of one widget.
vCString EntryText(const vCString& prefix, const CWidget* w)
{
    vCString text = prefix;
    text += vCString("\"");
    text += w->name;
    text += vCString("\"  - ID = ");
    text += InspectorIDText(w->resourceID);
    return text;
}

}

vCString InspectorIDText(u32 id)
{
    // The id is shown signed and then in hexadecimal: 255 gives " 255,  (0x0FF)", while 0xFFFFFFFF
    // gives " -1,  (0x0FFFFFFFF)".
    vCString text;
    text.Format(Units(" %d,  (0x0%X)").chars, i32(id), id);
    return text;
}

vCString InspectorRectText(const CIntRect& r)
{
    vCString text;
    text.Format(Units(" ( %d, %d ),  ( %d, %d)").chars, r.left, r.top, r.right, r.bottom);
    return text;
}

eResult CDebugInfoWidget::SetField(u32 id, const vCString& text)
{
    CWidget* field = FindByID(id);
    // A missing field is passed over with success, so a panel laid out without some of them still
    // works. The type test is what makes the cast below valid.
    if (!field || field == this || field->GetWidgetType() != kTxWidgetType)
        return eSuccess;
    // A face that cannot be had leaves the field blank; the pages go on.
    static_cast<CTxWidget*>(field)->SetText(text, 0, 0);
    return eSuccess;
}

eResult CDebugInfoWidget::ShowWidgetInfo(CWidget* w)
{
    // Stored before the null test: passing null forgets the shown widget but leaves the old texts
    // in the fields.
    currentWidget = w;
    if (!w)
        return eSuccess;
    SetField(ID("name"), vCString(" ") + w->name);
    SetField(ID("rsid"), InspectorIDText(w->resourceID));
    const u32 type = w->GetWidgetType();
    vCString typeText(" ");
    // Takes the bytes from the top down, so 0x74787472 is shown as "txtr".
    for (i32 shift = 24; shift >= 0; shift -= 8)
        typeText += u16((type >> shift) & 0xFF);
    SetField(ID("wgty"), typeText);
    SetField(ID("evky"), EventText(w, eKeyEvent, { eKeyDownProc, eKeyUpProc }));
    SetField(ID("evtm"), EventText(w, eTimerEvent, { eTimerProc }));
    SetField(ID("evhb"), EventText(w, eHeartbeatEvent, { eHeartbeatProc }));
    SetField(ID("evbl"), EventText(w, eLButtonEvent, { eLButtonDownProc, eLButtonUpProc }));
    SetField(ID("evbm"), EventText(w, eMButtonEvent, { eMButtonDownProc, eMButtonUpProc }));
    SetField(ID("evbr"), EventText(w, eRButtonEvent, { eRButtonDownProc, eRButtonUpProc }));
    SetField(ID("evmm"), EventText(w, eMouseMoveEvent, { eMouseMoveProc }));
    SetField(ID("evms"), EventText(w, eMessageEvent, { eMessageProc }));
    SetField(ID("rend"), vCString(w->GetProc(eRenderProc).IsSet() ? "   +" : "   o"));
    SetField(ID("flvs"), vCString(TrueFalse(w->IsVisible())));
    SetField(ID("flip"), vCString(TrueFalse(w->GetStayInParent())));
    SetField(ID("flgf"), vCString(TrueFalse(w->GetCanGetFocus())));
    SetField(ID("flac"), vCString(TrueFalse(w->IsActive())));
    SetField(ID("flpo"), vCString(TrueFalse(w->GetPropOpacity())));
    SetField(ID("flob"), vCString(TrueFalse(w->GetOpaqueBlit())));
    vCString number;
    number.Format(Units(" %d").chars, i32(w->GetOpacity()));
    SetField(ID("inop"), number);
    number.Format(Units(" %d").chars, i32(w->GetOpaqueThreshold()));
    SetField(ID("inot"), number);
    vCString direct(TrueFalse(w->GetDirectBlit()));
    // The stars mark a direct blit beneath an ancestor that has an effect drawn over its children.
    if (w->GetDirectBlit() && AncestorHasTopEffect(w))
        direct += vCString("  ***");
    SetField(ID("fldb"), direct);

    CWidget* parentWidget = w->GetParent();
    vCString inParent = InspectorRectText(w->rect);
    // The rectangle is relative to the parent, so it is tested against 0 and the parent's size: in
    // a parent 100 wide, a right edge of 100 passes and 101 gets the stars.
    if (parentWidget
        && (w->rect.left < 0 || w->rect.top < 0 || w->rect.right > parentWidget->GetWidth()
            || w->rect.bottom > parentWidget->GetHeight()))
        inParent += vCString("   ***");
    SetField(ID("crpr"), inParent);
    CIntRect onRoot = w->rect;
    w->ParentToLocal(onRoot);
    w->LocalToRoot(onRoot);
    vCString inRoot = InspectorRectText(onRoot);
    // This is the root of the tree the panel itself sits in, so the comparison has meaning when
    // the shown widget is in that tree too.
    CWidget* root = SearchRoot();
    if (parentWidget && root
        && (onRoot.left < root->rect.left || onRoot.top < root->rect.top || onRoot.right > root->rect.right
            || onRoot.bottom > root->rect.bottom))
        inRoot += vCString("   ***");
    SetField(ID("crbk"), inRoot);

    // Comes before the redraw; if it fails, the fields are already set but Blit is not called
    // here.
    eResult result = ShowWarnings(w);
    if (result != eSuccess)
        return result;
    Blit();
    return eSuccess;
}

eResult CDebugInfoWidget::ShowWarnings(CWidget* w)
{
    CWidget* note = FindByID(ID("note"));
    if (!w || !note || note->GetWidgetType() != kTxWidgetType)
        return eSuccess;
    vCString text;
    vCArray<CWidget*> ancestors;
    // The message becomes the start of the text, and the ancestors that were collected are still
    // checked after it.
    if (!CollectAncestors(w, ancestors))
        text = vCString("*** Possible recursion error: Depth greater than 100 ***   ");
    // A widget that takes no events gets no warnings about its own state, though its ancestors are
    // checked all the same.
    if (w->GetEventMask() != 0)
        StateWarnings(w, text, "Warning: ", "   ");
    // Runs backwards so that the warnings read from the topmost ancestor down to the parent.
    for (i32 i = ancestors.count - 1; i >= 0; --i) {
        eResult result = CheckAncestor(w, ancestors[i], text);
        if (result != eSuccess)
            return result;
    }
    static_cast<CTxWidget*>(note)->SetText(text, 0, 0);
    return eSuccess;
}

eResult CDebugInfoWidget::CheckAncestor(CWidget* w, CWidget* a, vCString& text)
{
    vCString list;
    StateWarnings(a, list, "", "  ");
    const struct {
        u32 bit;
        const char* text;
    } events[] = {
        { eKeyEvent, "eKeyEvent False.   " },
        { eTimerEvent, "eTimerEvent False.   " },
        { eHeartbeatEvent, "eHeartbeatEvent False.   " },
        { eMouseMoveEvent, "eMouseMoveEvent False.   " },
        { eLButtonEvent, "eLButtonEvent False.   " },
        { eMButtonEvent, "eMButtonEvent False.   " },
        { eRButtonEvent, "eRButtonEvent False.   " },
        { eMessageEvent, "eMessageEvent False.   " },
    };
    for (const auto& e : events) {
        // Reports an event the shown widget takes but this ancestor does not: with key and timer
        // on the widget and timer alone here, the entry gets "eKeyEvent False.   ".
        if ((w->GetEventMask() & e.bit) && !(a->GetEventMask() & e.bit))
            list += vCString(e.text);
    }
    // An ancestor with nothing to report leaves no trace in the text.
    if (list.IsEmpty())
        return eSuccess;
    vCString entry("Warning: \"");
    entry += a->name;
    entry += vCString("\"  - ID = ");
    entry += InspectorIDText(a->resourceID);
    entry += vCString(" : ");
    entry += list;
    entry += vCString("   ");
    // The entry is put together apart and joined to the text in one step. A failure here makes
    // ShowWarnings return before it sets the note, which then keeps its earlier text.
    if (!entry.HasBuffer() || (text += entry) != eSuccess)
        return eOutOfMemory;
    return eSuccess;
}

// Rebuilds the table from nothing: the ancestors from the top down, then the widget as the
// selected row, then everything beneath it through ListSubtree.
eResult CDebugInfoWidget::ListHierarchy(CTableWidget* table, CWidget* w)
{
    if (!w || !table)
        return eSuccess;
    eResult result = table->DeleteAllRows(0);
    if (result != eSuccess)
        return result;
    vCArray<CWidget*> ancestors;
    if (!CollectAncestors(w, ancestors)) {
        if ((result = table->AddRow(0)) != eSuccess)
            return result;
        // This row carries no widget pointer, unlike the rows that list a widget.
        return table->SetCellText(table->GetRowCount() - 1, 0, vCString(kRecursion), 0);
    }
    vCString prefix;
    // Counts down to 0, where the widget itself stands. With two ancestors, ancestors[1] has no
    // indent, ancestors[0] has three spaces and the widget six.
    for (i32 i = ancestors.count; i >= 0; --i) {
        CWidget* entry = i > 0 ? ancestors[i - 1] : w;
        // The count before the add serves as the new row's index, which relies on AddRow appending
        // at the end.
        const i32 row = table->GetRowCount();
        if ((result = table->AddRow(0)) != eSuccess)
            return result;
        if ((result = table->SetCellText(row, 0, EntryText(prefix, entry), 0)) != eSuccess)
            return result;
        // A plain pointer that does not keep the widget alive, so it holds good only as long as
        // that widget exists.
        table->SetRowData(row, reinterpret_cast<uintptr_t>(entry));
        if (i == 0 && (result = table->SelectRow(row, 0)) != eSuccess)
            return result;
        if (i > 0)
            prefix += vCString("   ");
    }
    prefix += vCString(" : ");
    for (i32 c = 0; c < w->children.count; ++c) {
        CWidget* child = w->children[c];
        // The open panel is itself a child of the root and is left out when the root is the widget
        // shown.
        if (child == this)
            continue;
        // ListSubtree lengthens the prefix it is given; without a copy for each child, later
        // siblings would be indented further and further.
        vCString copy = prefix;
        if ((result = ListSubtree(child, table, copy, 1)) != eSuccess)
            return result;
    }
    return eSuccess;
}

eResult CDebugInfoWidget::ListSubtree(CWidget* w, CTableWidget* table, vCString& prefix, i32 depth)
{
    const i32 row = table->GetRowCount();
    eResult result = table->AddRow(0);
    if (result != eSuccess)
        return result;
    // Depth is 1 for a child of the shown widget, so levels up to 100 are listed and the next gets
    // the message in the row just added. That still counts as success, and the remaining siblings
    // are listed.
    if (depth > kMaxDepth)
        return table->SetCellText(row, 0, vCString(kRecursion), 0);
    if ((result = table->SetCellText(row, 0, EntryText(prefix, w), 0)) != eSuccess)
        return result;
    table->SetRowData(row, reinterpret_cast<uintptr_t>(w));
    prefix += vCString(" : ");
    for (i32 c = 0; c < w->children.count; ++c) {
        vCString copy = prefix;
        if ((result = ListSubtree(w->children[c], table, copy, depth + 1)) != eSuccess)
            return result;
    }
    return eSuccess;
}
