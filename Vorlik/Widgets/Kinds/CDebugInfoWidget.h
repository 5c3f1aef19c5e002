#pragma once

#include "Vorlik/Core/CTimer.h"
#include "Vorlik/Widgets/Shapes/CRoRectWidget.h"

class CTableWidget;
class CTxWidget;

// The developer's window on the live widget tree: a square-cornered panel
// that floats over the window as the root's modal widget, shows one
// widget's name, ID, type, events, procedures, flags, opacities, rectangles
// and warnings, lists the hierarchy around it in a table, and finds widgets
// by resource ID or by name. Esc or a press outside the panel closes it.
class CDebugInfoWidget : public CRoRectWidget {
public:
    // Where a search stands.
    enum eInspectSearchState : i32 {
        eNotPassed = 0,
        ePassed = 1,
        eFound = 2,
        eGiveUp = 3,
    };

    CWidget* currentWidget { nullptr };
    i32 searchState { eNotPassed };
    CWidget* lastClicked { nullptr };
    CTimer clickStopwatch;

    CDebugInfoWidget();
    ~CDebugInfoWidget() override;

    u32 Notify(vMessageID messageID, vCCmdTarget* sender, i64 param) override;
    eResult OnKeyDown(vHandled* handled, i32 key) override;
    eResult OnLButtonDown(vHandled* handled, CIntPoint* local) override;

    // Builds every child from the panel's size, then lists and shows the
    // target. Called once, after the panel has its size.
    eResult BuildPanel(CWidget* target);
    eResult AddInfoRow(u32 id, const vCString& label, i32 labelX, i32 valueX, i32 y, i32 valueRight);
    eResult AddButton(u32 id, const vCString& label, i32 x, i32 y, i32 w, i32 h);
    static eResult OnFindButton(void* context, CWidget* button, vHandled* handled, CIntPoint* local);
    static eResult OnGripDrag(void* context, CWidget* grip, vHandled* handled, CIntPoint* local);

    // The next widget after the current one in depth-first order that
    // matches, wrapping round once; not found: an alert, nothing changed.
    eResult FindWidgetByID(vCString& text);
    eResult FindWidgetByName(vCString& text);
    eResult SearchByID(CWidget* widget, u32 id, i32 depth);
    eResult SearchByName(CWidget* widget, const vCString& text, i32 depth);

    // The information pages.
    eResult ShowWidgetInfo(CWidget* widget);
    eResult ShowWarnings(CWidget* widget);
    eResult CheckAncestor(CWidget* widget, CWidget* ancestor, vCString& text);
    eResult ListHierarchy(CTableWidget* table, CWidget* widget);
    eResult ListSubtree(CWidget* widget, CTableWidget* table, vCString& prefix, i32 depth);

    // Pops the panel off the root's modal stack and deletes it; nothing of
    // it may be touched afterwards.
    void Close();

    // The widget a search starts from: the main window's root, else the
    // root of the panel's own tree.
    CWidget* SearchRoot();

    // The root's panel kind: makes a panel and builds it.
    static CCoWidget* CreatePanel();
    static eResult BuildPanelFor(CCoWidget* panel, CWidget* inspected);

private:
    template<typename Matches>
    eResult Search(CWidget* widget, Matches matches, i32 depth);
    template<typename Matches>
    eResult Find(const vCString& shownText, Matches matches);
    CTableWidget* Table();
    eResult SetField(u32 id, const vCString& text);
};

// Texts of the pages, shared with the tests.
vCString InspectorIDText(u32 id);
vCString InspectorRectText(const CIntRect& r);
