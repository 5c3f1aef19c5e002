/*
 * Exercises the debug inspector panel over small widget trees built by hand: what it displays and
 * lists, how it searches, and how it reacts to clicks, keys, drags and failing allocations. Each
 * fixture test first hangs widgets under the root, then opens the panel on a target and reads the
 * results back through the panel's own fields and table, found by their four-character IDs. Button
 * searches and the grip drag call the panel's static handlers directly, while keys and outside
 * presses are routed through the root. The root holds both the tree and the panel, so emptying it
 * in the teardown releases whatever a test left open.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/CountingHooks.h"
#include "support/TextWidgetFixture.h"
#include "Vorlik/Text/vCFont.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectCutout.h"
#include "Vorlik/Widgets/Kinds/CDebugInfoWidget.h"
#include "Vorlik/Widgets/Shapes/CRoRectWidget.h"
#include "Vorlik/Widgets/Table/CTableWidget.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace {

// The array of five is four characters plus the terminating zero, so a literal of another length
// does not compile.
constexpr u32 ID(const char (&t)[5])
{
    return MakeOSType(t[0], t[1], t[2], t[3]);
}

// The text is copied out of the local buffer into the returned string, so nothing points at the
// buffer afterwards.
std::string Utf8(const vCString& s)
{
    char buffer[1024];
    s.ToUtf8(buffer, sizeof(buffer));
    return buffer;
}

// Does nothing on purpose. Having it set as a key procedure is what the panel's key field is
// tested for, where " True +o" is expected.
eResult KeyDown(void*, CWidget*, vHandled*, i32)
{
    return eSuccess;
}

// A window root with a small tree, and the inspector opened over it as the
// root does: 600 × 450, centred, pushed on the modal stack.
struct Inspector : TextWidgetFixture {
    CBackdrop root;
    // A plain pointer to a child of the root. Once the panel has been closed and the deferred
    // widgets freed it dangles, so tests that close it look the panel up by ID instead of using
    // this.
    CDebugInfoWidget* panel { nullptr };

    void SetUp() override
    {
        // The base fixture may skip the test. A skip inside the called function does not leave
        // this one, hence the check before anything is created.
        TextWidgetFixture::SetUp();
        if (IsSkipped())
            return;
        ASSERT_EQ(vCFont::CreateFromFile(vCString(kDejaVuFile), vCString("Helvetica"), 1), eSuccess);
        ASSERT_EQ(root.SetSize(800, 600, 0), eSuccess);
        root.name = vCString("Root");
        root.visible = 1;
        root.eventMask = 0x1FF;
    }
    void TearDown() override
    {
        // The root is a member and outlives this function, so its children are deleted here, while
        // the base fixture is still set up. The deferred widgets follow, since closing a panel may
        // have left it waiting in that list.
        root.DeleteAllChildren(0);
        CWidget::FreeDeferredWidgets();
        TextWidgetFixture::TearDown();
    }

    // The parent takes the new widget, and callers must not delete it. Added widgets go in front
    // of their siblings, so of two added in turn the later one is listed and searched first. The
    // check is an EXPECT because an ASSERT needs a function returning void.
    CWidget* Add(CWidget* parent, const char* name, u32 id, i32 x = 0, i32 y = 0, i32 w = 20, i32 h = 20)
    {
        CCoWidget* widget = new CCoWidget;
        widget->name = vCString(name);
        widget->resourceID = id;
        widget->visible = 1;
        widget->axisX.position = f32(x);
        widget->axisY.position = f32(y);
        widget->axisX.size = f32(w);
        widget->axisY.size = f32(h);
        EXPECT_EQ(parent->AddChild(widget, 0), eSuccess);
        return widget;
    }

    // The panel is attached to the root before it is built and becomes modal last, when its
    // contents exist. An ASSERT failing here leaves this helper but not the calling test, which
    // would go on with a half-opened panel.
    void Open(CWidget* target)
    {
        panel = new CDebugInfoWidget;
        panel->colour = 0xFFA0A0B8;
        panel->axisX.size = 600;
        panel->axisY.size = 450;
        panel->axisX.centre = 1;
        panel->axisY.centre = 1;
        panel->visible = 1;
        panel->opaqueBlit = 1;
        ASSERT_EQ(root.AddChild(panel, 1), eSuccess);
        ASSERT_EQ(panel->BuildPanel(target), eSuccess);
        ASSERT_EQ(root.PushModalWidget(panel), eSuccess);
    }

    // A missing field fails the test but yields an empty string, so the remaining fields are still
    // compared. The cast holds for the text fields alone; the table and the edit field have their
    // own accessors.
    std::string Field(const char (&id)[5])
    {
        CWidget* field = panel->FindByID(ID(id));
        EXPECT_NE(field, nullptr) << id;
        return field ? Utf8(static_cast<CTxWidget*>(field)->GetText()) : "";
    }
    CTableWidget* Table() { return static_cast<CTableWidget*>(panel->FindByID(ID("tabl"))); }
    // Reads column 0 of each row. A null cell becomes "<null>" instead of being turned into a
    // string, so it shows up in a failed comparison.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        CTableWidget* table = Table();
        for (i32 r = 0; r < table->GetRowCount(); ++r)
            rows.push_back(table->GetCellText(r, 0) ? Utf8(vCString(table->GetCellText(r, 0))) : "<null>");
        return rows;
    }
    // Types the text and calls the click handler with the button itself, since all the buttons
    // share one handler and the button passed in selects the action. The handler must also report
    // that button as the one that took the click.
    void Search(const char* text, const char (&button)[5])
    {
        CTxEdWidget* field = static_cast<CTxEdWidget*>(panel->FindByID(ID("txed")));
        ASSERT_EQ(field->SetText(vCString(text), 0, 0), eSuccess);
        vHandled handled = 0;
        CWidget* pressed = panel->FindByID(ID(button));
        ASSERT_EQ(CDebugInfoWidget::OnFindButton(panel, pressed, &handled, nullptr), eSuccess);
        EXPECT_EQ(handled, reinterpret_cast<vHandled>(pressed));
    }
};

// Hexadecimal digits come in pairs: 108201 is 0x1A6A9, five digits, and gains a leading zero, as 5
// does to become 0x05. Rectangles are written as left, top and then right, bottom.
TEST(InspectorTexts, FormatIDsAndRectangles)
{
    EXPECT_EQ(Utf8(InspectorIDText(108201)), " 108201,  (0x01A6A9)");
    EXPECT_EQ(Utf8(InspectorIDText(5)), " 5,  (0x05)");
    EXPECT_EQ(Utf8(InspectorRectText(CIntRect(-5, 0, 40, 20))), " ( -5, 0 ),  ( 40, 20)");
}

TEST_F(Inspector, BuildsItsPanelForTheTarget)
{
    CWidget* pane = Add(&root, "Pane", 7, 10, 10, 100, 100);
    // At x = -5 and 45 wide the widget runs from -5 to 40 in its pane and starts left of the
    // pane's edge; that rectangle is expected with the "***" mark. The pane sits at (10, 10), so
    // in root coordinates the same widget is (5, 10) to (50, 30), expected without the mark.
    CWidget* shown = Add(pane, "Shown", 108201, -5, 0, 45, 20);
    shown->SetKeyDownProc(KeyDown, nullptr);
    Open(shown);
    EXPECT_EQ(panel->GetWidth(), 600);
    EXPECT_EQ(panel->GetRadius(), 0.0f);
    EXPECT_EQ(panel->GetBorderWidth(), 2.5f);
    EXPECT_EQ(panel->FindByID(ID("txed"))->GetWidth(), 290);
    EXPECT_EQ(Table()->GetWidth(), 562);
    EXPECT_EQ(Table()->GetHeight(), 150);
    EXPECT_EQ(panel->FindByID(ID("scrl"))->GetHeight(), 150);
    EXPECT_NE(Table()->GetEffect2(0), nullptr);
    EXPECT_EQ(panel->currentWidget, shown);

    EXPECT_EQ(Field("name"), " Shown");
    EXPECT_EQ(Field("rsid"), " 108201,  (0x01A6A9)");
    EXPECT_EQ(Field("wgty"), " cowg");
    EXPECT_EQ(Field("evky"), " True +o");
    EXPECT_EQ(Field("evtm"), " False o");
    EXPECT_EQ(Field("evms"), " True o");
    EXPECT_EQ(Field("rend"), "   o");
    EXPECT_EQ(Field("flvs"), " True");
    EXPECT_EQ(Field("inop"), " 255");
    EXPECT_EQ(Field("crpr"), " ( -5, 0 ),  ( 40, 20)   ***");
    EXPECT_EQ(Field("crbk"), " ( 5, 10 ),  ( 50, 30)");
    // Rows: the path from the root, the widget selected, its subtree.
    std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "\"Root\"  - ID =  0,  (0x00)");
    EXPECT_EQ(rows[1], "   \"Pane\"  - ID =  7,  (0x07)");
    EXPECT_EQ(rows[2], "      \"Shown\"  - ID =  108201,  (0x01A6A9)");
    EXPECT_EQ(Table()->GetNextSelected(0), 2);
    // A row carries its widget's pointer as data; the click test relies on this to find the row of
    // a given widget.
    EXPECT_EQ(Table()->GetRowData(1), reinterpret_cast<uintptr_t>(pane));
    // Every row fits: the grip is the track's height, the track at 80.
    EXPECT_EQ(panel->FindByID(ID("grip"))->GetHeight(), 150);
    EXPECT_EQ(panel->FindByID(ID("scrl"))->GetOpacity(), 80u);
}

TEST_F(Inspector, ListingTheRootShowsItsChildrenButNotThePanel)
{
    CWidget* a = Add(&root, "A", 1);
    Add(a, "A1", 2);
    Add(&root, "B", 3);
    Open(&root);
    std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "\"Root\"  - ID =  0,  (0x00)");
    EXPECT_EQ(Table()->GetNextSelected(0), 0);
    // Children in index order: the panel went in front (index 0) and is left
    // out; a level deeper adds one more " : ".
    EXPECT_EQ(rows[1], " : \"B\"  - ID =  3,  (0x03)");
    EXPECT_EQ(rows[2], " : \"A\"  - ID =  1,  (0x01)");
    EXPECT_EQ(rows[3], " :  : \"A1\"  - ID =  2,  (0x02)");
}

TEST_F(Inspector, WarningsNameTheWidgetAndItsAncestors)
{
    CWidget* pane = Add(&root, "Pane", 7, 10, 10, 100, 100);
    pane->visible = 0;
    CWidget* keys = Add(pane, "Keys", 8);
    keys->EnableEvents(eKeyEvent, 0);
    keys->opacity = 20;
    Open(keys);
    const std::string note = Field("note");
    EXPECT_EQ(note,
        "Warning: Opacity < 40   "
        "Warning: \"Pane\"  - ID =  7,  (0x07) : Not visible.  eKeyEvent False.      ");
    // No events: no own warnings, only the ancestors'.
    keys->eventMask = 0;
    // The mask was written directly, so the panel has to be told to read the widget again. The
    // opacity is still 20, yet its warning disappears with the events, as does the one about the
    // pane's key event; only the pane's visibility is left.
    ASSERT_EQ(panel->ShowWidgetInfo(keys), eSuccess);
    EXPECT_EQ(Field("note"), "Warning: \"Pane\"  - ID =  7,  (0x07) : Not visible.     ");
}

TEST_F(Inspector, FindByIDCyclesThroughEqualIDs)
{
    CWidget* start = Add(&root, "Start", 1);
    CWidget* first = Add(&root, "First", 5);
    CWidget* inner = Add(first, "Inner", 9);
    CWidget* second = Add(inner, "Second", 5);
    // Children go in front: depth-first order is First, Inner, Second, then
    // Start, the widget shown first.
    Open(start);
    Search("5", "byID");
    EXPECT_EQ(panel->currentWidget, first);
    Search("5", "byID");
    EXPECT_EQ(panel->currentWidget, second);
    Search("5", "byID");
    EXPECT_EQ(panel->currentWidget, first);
    EXPECT_TRUE(m_host.alerts.empty());
    // One widget of an ID: shown again, not reported missing.
    Search("x1A6A9", "byID");
    EXPECT_EQ(m_host.alerts.size(), 1u);
    Search("9", "byID");
    EXPECT_EQ(panel->currentWidget, inner);
    Search("9", "byID");
    EXPECT_EQ(panel->currentWidget, inner);
    EXPECT_EQ(m_host.alerts.size(), 1u);
    EXPECT_EQ(Field("name"), " Inner");
}

TEST_F(Inspector, FindByNameIgnoresCaseAndNeverTheInspectorItself)
{
    CWidget* tools = Add(&root, "ToolPane", 40);
    Add(&root, "Other", 41);
    Open(&root);
    Search("tool", "byNM");
    EXPECT_EQ(panel->currentWidget, tools);
    // The panel's own title holds "Debugging": never found there.
    Search("debugging", "byNM");
    ASSERT_EQ(m_host.alerts.size(), 1u);
    EXPECT_EQ(m_host.alerts[0].mainText, "Message");
    // The alert repeats the search text in capitals, though it was typed in lower case.
    EXPECT_EQ(m_host.alerts[0].informativeText, "DEBUGGING : Cant find that widget in the hierarchy.");
    EXPECT_EQ(panel->currentWidget, tools);
    Search("", "byNM");
    EXPECT_EQ(m_host.alerts.back().informativeText, " : Cant find that widget in the hierarchy.");
    // The assert button does nothing.
    Search("other", "Asst");
    EXPECT_EQ(panel->currentWidget, tools);
}

TEST_F(Inspector, ASecondClickWithinHalfASecondListsAroundTheRow)
{
    CWidget* a = Add(&root, "A", 1);
    CWidget* b = Add(a, "B", 2);
    Open(a);
    CTableWidget* table = Table();
    const i32 rowB = table->FindRowByData(reinterpret_cast<uintptr_t>(b));
    ASSERT_GE(rowB, 0);
    // Presses 4 below the top of a row, in the table's own coordinates. Callers look the row up
    // again before each click, because a new listing may have moved it.
    auto click = [&](i32 row) {
        vHandled handled = 0;
        CIntPoint at(20, table->GetRowTop(row) + 4);
        EXPECT_EQ(table->OnLButtonDown(&handled, &at), eSuccess);
    };
    click(rowB);
    EXPECT_EQ(panel->currentWidget, b);
    const size_t listed = Rows().size();
    // 600 ms later: only shown again.
    panel->clickStopwatch.startMs -= 600;
    click(table->FindRowByData(reinterpret_cast<uintptr_t>(b)));
    EXPECT_EQ(Rows().size(), listed);
    EXPECT_NE(Rows()[table->GetNextSelected(0)].find("\"B\""), std::string::npos);
    // 400 ms later: the hierarchy around B is listed, B's row selected.
    panel->clickStopwatch.startMs -= 400;
    click(table->FindRowByData(reinterpret_cast<uintptr_t>(b)));
    std::vector<std::string> rows = Rows();
    // The root, A and B made three rows before as well. The new listing shows in B's indentation:
    // six spaces mark it as the end of the path from the root, no longer as part of A's subtree.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], "      \"B\"  - ID =  2,  (0x02)");
    EXPECT_EQ(table->GetNextSelected(0), 2);
}

TEST_F(Inspector, EscapeClosesAndOtherKeysAreSwallowed)
{
    Open(Add(&root, "A", 1));
    vHandled handled = 0;
    ASSERT_EQ(root.RouteKeyDown(&handled, 'a'), eSuccess);
    EXPECT_EQ(handled, reinterpret_cast<vHandled>(panel));
    EXPECT_EQ(root.GetModalTop(), panel);
    handled = 0;
    ASSERT_EQ(root.RouteKeyDown(&handled, 27), eSuccess);
    EXPECT_EQ(root.GetModalTop(), nullptr);
    EXPECT_EQ(root.FindByID(kDebugInspectorID), nullptr);
    // Freed at the next heartbeat, outside the key's routing.
    root.DoHeartbeat();
    EXPECT_EQ(CWidget::DeferredWidgetCount(), 0);
}

TEST_F(Inspector, APressOutsideClosesIt)
{
    Open(Add(&root, "A", 1));
    vHandled handled = 0;
    // The panel is 600 × 450 centred in 800 × 600, so it begins at (100, 75) and this point lies
    // outside it.
    root.RouteLButtonDown(&handled, CIntPoint(5, 5));
    EXPECT_EQ(root.GetModalTop(), nullptr);
    EXPECT_EQ(root.FindByID(kDebugInspectorID), nullptr);
    root.DoHeartbeat();
    EXPECT_EQ(CWidget::DeferredWidgetCount(), 0);
}

}

namespace {

// The button held while the pointer moves by `step` per heartbeat, let go
// after `rounds` heartbeats.
void HoldAndMove(FakeAppServices& app, CIntPoint start, CIntPoint step, int rounds)
{
    app.mousePosition = start;
    app.lButtonDown = 1;
    // The counter is shared because the callback outlives this function and changes it from a
    // lambda whose captures are constant. The application is captured by reference, and the tests
    // clear the callback once the drag has returned.
    auto left = std::make_shared<int>(rounds);
    app.onYield = [&app, step, left] {
        app.mousePosition = CIntPoint(app.mousePosition.x + step.x, app.mousePosition.y + step.y);
        // The release comes in the same call as the last move, so a drag loop finds the button up
        // together with that position. Of N rounds, N - 1 moves count: 5 rounds of (3, -2) drag
        // the panel by (12, -8).
        if (--*left <= 0)
            app.lButtonDown = 0;
    };
}

TEST_F(Inspector, APressOnThePanelDragsIt)
{
    Open(Add(&root, "A", 1));
    const CIntRect before = panel->rect;
    HoldAndMove(m_app, CIntPoint(300, 200), CIntPoint(3, -2), 5);
    vHandled handled = 0;
    ASSERT_EQ(root.RouteLButtonDown(&handled, CIntPoint(before.left + 300, before.top + 200)), eSuccess);
    m_app.onYield = nullptr;
    EXPECT_EQ(root.GetModalTop(), panel);
    // Every move but the one before the release lands before the next round.
    EXPECT_EQ(panel->rect.left - before.left, 3 * 4);
    EXPECT_EQ(panel->rect.top - before.top, -2 * 4);
}

TEST_F(Inspector, DraggingTheGripScrollsTheTable)
{
    CWidget* holder = Add(&root, "Holder", 1);
    for (int i = 0; i < 40; ++i)
        Add(holder, "Leaf", u32(100 + i));
    Open(holder);
    CTableWidget* table = Table();
    CWidget* grip = panel->FindByID(ID("grip"));
    CWidget* track = panel->FindByID(ID("scrl"));
    // The root, the holder and 40 leaves: 42 rows of 16 in 150, so the grip
    // is 150 × 150 / 672 = 33 tall and the track drawn fully.
    EXPECT_EQ(table->GetRowCount(), 42);
    EXPECT_EQ(grip->GetHeight(), 33);
    EXPECT_EQ(track->GetOpacity(), 255u);
    HoldAndMove(m_app, CIntPoint(400, 400), CIntPoint(0, 10), 6);
    vHandled handled = 0;
    // The handler's context is the table to be scrolled, not the panel. The call returns after the
    // simulated release, so the scroll position can be checked at once.
    ASSERT_EQ(CDebugInfoWidget::OnGripDrag(table, grip, &handled, nullptr), eSuccess);
    m_app.onYield = nullptr;
    EXPECT_EQ(handled, reinterpret_cast<vHandled>(grip));
    // The last move seen while held is 50 down: 50 / (150 - 33) of the way.
    const i32 expected = i32((672 - 150) * (50.0 / 117.0) + 0.5);
    EXPECT_EQ(table->GetScrollPos(), expected);
    EXPECT_EQ(grip->rect.top, table->GetThumbPos(150, 33));
    EXPECT_GT(grip->rect.top, 0);
}

}

namespace {

// Deeper than 100 levels: the listing gives one recursion row, and a search
// that has to go past level 100 gives up, even with a match below.
TEST_F(Inspector, MoreThanAHundredLevelsEndTheListingAndTheSearch)
{
    CWidget* parentWidget = Add(&root, "Level", 1000);
    for (int depth = 1; depth < 110; ++depth)
        parentWidget = Add(parentWidget, "Level", u32(1000 + depth));
    // The last widget of the chain is 110 levels below the root, out of the search's reach
    // although its ID matches.
    parentWidget->resourceID = 77;
    Open(&root);
    Search("77", "byID");
    ASSERT_EQ(m_host.alerts.size(), 1u);
    EXPECT_EQ(m_host.alerts[0].informativeText, "77 : Cant find that widget in the hierarchy.");
    EXPECT_EQ(panel->currentWidget, &root);
    // The path from this widget up to the root is itself over the limit, so the single message row
    // replaces the whole listing, with no partial path left.
    ASSERT_EQ(panel->ListHierarchy(Table(), parentWidget), eSuccess);
    std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], "*** Possible recursion error: Depth greater than 100 ***");
}

}

namespace {

// Memory running out anywhere in building the panel: the build fails or
// not, and the panel deleted afterwards frees everything (LSan tells).
TEST_F(Inspector, RunningOutOfMemoryWhileBuildingFreesEverything)
{
    CWidget* a = Add(&root, "A", 1);
    Add(a, "B", 2);
    int failures = 0;
    // The first build succeeds and counts the allocations and reallocations it takes. That sets
    // the range for the failure points below. The panel object is created before the hooks, so its
    // own allocation is not counted.
    int needed = 0;
    {
        auto* whole = new CDebugInfoWidget;
        whole->axisX.size = 600;
        whole->axisY.size = 450;
        ASSERT_EQ(root.AddChild(whole, 0), eSuccess);
        CountingHooks hooks;
        ASSERT_EQ(whole->BuildPanel(a), eSuccess);
        needed = hooks.allocations + hooks.reallocations;
        ASSERT_EQ(root.DeleteChild(whole, 0), eSuccess);
    }
    // The step keeps the loop to at most 97 builds: with 970 allocations it is 11, giving 89 runs,
    // and with fewer than 97 every failure point is tried.
    for (int allowed = 0; allowed < needed; allowed += 1 + needed / 97) {
        auto* built = new CDebugInfoWidget;
        built->axisX.size = 600;
        built->axisY.size = 450;
        built->visible = 1;
        ASSERT_EQ(root.AddChild(built, 0), eSuccess);
        eResult result = eSuccess;
        {
            // The hooks go out of scope before the panel is deleted, so the failures are confined
            // to the build.
            CountingHooks hooks;
            hooks.failAfter = allowed;
            result = built->BuildPanel(a);
        }
        // A failed allocation need not fail the build, so no single run is judged by its result.
        // The total only shows that the failures did reach the panel's code.
        failures += result != eSuccess ? 1 : 0;
        ASSERT_EQ(root.DeleteChild(built, 0), eSuccess);
    }
    EXPECT_GT(failures, 0);
}

}
