#include <gtest/gtest.h>
#include <gdk/gdk.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Interface/Controls/CVL2Control.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/Popups/CVL2PopupManager.h"
#include "Interface/Popups/CVL2PopupMenu.h"
#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "Popups/PopupOwner.h"
#include "support/PaneRig.h"
#include "support/TestText.h"

// The popup menus of the running interface, opened through the root's
// popup manager from the test bundle's lists (data/TestPopups.vrs): what a
// list builds, where menus and submenus open, the keyboard, the pointer,
// how a request ends and what its owner hears, and the failures.

namespace {

constexpr u32 kMainList = 990600;
constexpr u32 kBlendList = 990610;
constexpr u32 kPlainList = 990620;
constexpr u32 kOpenCommand = 990601;
constexpr u32 kBlendCommand = 990602;
constexpr u32 kCloseCommand = 990605;
constexpr u32 kMultiplyCommand = 990611;

std::string TextOf(CWidget* item, u32 id)
{
    CWidget* child = item->FindByID(id);
    if (!child || child->GetWidgetType() != kTxWidgetType)
        return "<none>";
    return Utf8Of(static_cast<CTxWidget*>(child)->GetText());
}

class PopupMenus : public PaneRig {
protected:
    CVL2PopupManager& Manager() { return *Backdrop().popupManager; }
    CWidget* Container() { return Manager().container; }

    eResult Open(u32 list, CIntPoint at, u32 side = 0, const vCArray<u32>* disabled = nullptr,
        const vCArray<u32>* ticked = nullptr)
    {
        point = at;
        return Manager().Open(&owner, list, 7, &point, side, disabled, ticked);
    }
    CVL2PopupMenu* Menu(i32 index) { return Manager().menus[index]; }
    CWidget* Item(i32 menu, i32 index) { return Menu(menu)->items[index]->widget; }
    // A widget's rectangle in the container's coordinates.
    CIntRect InContainer(CWidget* widget)
    {
        CIntRect r = InRoot(widget);
        Container()->RootToLocal(r);
        return r;
    }
    void Key(u32 keyval) { Host().InjectKey(keyval, true); }
    bool Shown() { return Container()->IsVisible() && Backdrop().GetModalTop() == Container(); }
    // A list of pool 0 made here, for what the compiler refuses to write.
    CTextList* PoolList(u32 id, const char* name, std::initializer_list<const char*> entries)
    {
        auto* list = new CTextList;
        list->resourceID = id;
        list->name = vCString(name);
        u32 entryID = id;
        for (const char* entry : entries)
            list->AddString(vCString(entry), ++entryID);
        EXPECT_EQ(GetAppServices()->GetResourcePool(kTextListPool)->Add(list), eSuccess);
        return list;
    }

    PopupOwner owner;
    CIntPoint point;
};

TEST_F(PopupMenus, TheRootMakesTheManagerAfterThePanesAndItListens)
{
    ASSERT_NE(Backdrop().popupManager, nullptr);
    EXPECT_EQ(Backdrop().listeners[kListenerPopupManager], Backdrop().popupManager);
    ASSERT_NE(Container(), nullptr);
    EXPECT_EQ(Container()->GetParent(), &Backdrop());
    EXPECT_FALSE(Container()->IsVisible());
    EXPECT_EQ(Manager().openerID, 0xFFFFFFFFu);
    EXPECT_TRUE(Manager().menus.count == 0 && Manager().openMenus.count == 0);
}

TEST_F(PopupMenus, AListBuildsItsItemsSeparatorAndWholeTreeAtOnce)
{
    ASSERT_EQ(Open(kMainList, { 120, 80 }), eSuccess);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Container()->GetChildIndex(Menu(0)->menuRoot), 0);
    EXPECT_EQ(Backdrop().GetChildIndex(Container()), 0);
    EXPECT_EQ(Manager().openerID, 7u);
    ASSERT_EQ(Manager().menus.count, 2);
    EXPECT_EQ(Menu(0)->menuID, kMainList);
    EXPECT_EQ(Utf8Of(Menu(0)->menuName), "TestPopupMain");
    EXPECT_EQ(Menu(1)->menuID, kBlendList);
    EXPECT_FALSE(Menu(1)->menuRoot->IsVisible());
    ASSERT_EQ(Manager().openMenus.count, 1);

    // Empty and "%" entries make nothing; the separator makes no item; a
    // ">" in first place stays in the label.
    CVL2PopupMenu& menu = *Menu(0);
    ASSERT_EQ(menu.items.count, 4);
    const char* labels[] = { "Open", "Blend", "Close", ">Arrow first" };
    const u32 commands[] = { kOpenCommand, kBlendCommand, kCloseCommand, 990606 };
    for (i32 i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(TextOf(Item(0, i), CVL2PopupMenu::kLabelID), labels[i]);
        EXPECT_EQ(Item(0, i)->GetUserData(CVL2PopupMenu::kCommandWord), commands[i]);
        EXPECT_EQ(Item(0, i)->GetUserData(CVL2PopupMenu::kIndexWord), uintptr_t(i));
        EXPECT_EQ(Item(0, i)->FindByID(CVL2PopupMenu::kRightArrowID)->IsVisible(), i == 1 ? 1u : 0u);
        EXPECT_FALSE(Item(0, i)->FindByID(CVL2PopupMenu::kLeftArrowID)->IsVisible());
        EXPECT_FALSE(Item(0, i)->FindByID(CVL2PopupMenu::kTickID)->IsVisible());
        EXPECT_EQ(Utf8Of(menu.submenuNames[i]), i == 1 ? "TestPopupBlend" : "");
    }
    EXPECT_EQ(TextOf(Item(0, 0), CVL2PopupMenu::kShortcutID), "Ctrl + O");
    EXPECT_EQ(TextOf(Item(1, 2), CVL2PopupMenu::kShortcutID), "Shift + X");

    // Rows from y = 10, the separator's height between Blend and Close, 10
    // below the last; every row as wide as the menu.
    CWidget* separator = menu.menuRoot->FindByID(CVL2PopupMenu::kSeparatorID);
    ASSERT_NE(separator, nullptr);
    EXPECT_EQ(Item(0, 0)->rect.top, 10);
    EXPECT_EQ(Item(0, 1)->rect.top, Item(0, 0)->rect.bottom);
    EXPECT_EQ(separator->rect.top, Item(0, 1)->rect.bottom);
    EXPECT_EQ(Item(0, 2)->rect.top, separator->rect.bottom);
    EXPECT_EQ(Item(0, 3)->rect.top, Item(0, 2)->rect.bottom);
    EXPECT_EQ(menu.menuRoot->GetHeight(), Item(0, 3)->rect.bottom + 10);
    i32 widest = 60;
    for (i32 i = 0; i < 4; ++i) {
        CWidget* label = Item(0, i)->FindByID(CVL2PopupMenu::kLabelID);
        widest = std::max(widest, label->GetWidth() + 30);
    }
    i32 shortcut = Item(0, 0)->FindByID(CVL2PopupMenu::kShortcutID)->GetWidth();
    ASSERT_GT(shortcut, 0);
    EXPECT_EQ(menu.menuRoot->GetWidth(), std::max(100, widest + shortcut + 15));
    for (i32 i = 0; i < menu.menuRoot->GetChildCount(); ++i)
        EXPECT_EQ(menu.menuRoot->GetChild(i)->GetWidth(), menu.menuRoot->GetWidth());
    // Opened with its top-left corner at the point, which now holds the
    // container's coordinates.
    EXPECT_EQ(InContainer(menu.menuRoot).left, 120);
    EXPECT_EQ(InContainer(menu.menuRoot).top, 80);
    EXPECT_EQ(point, CIntPoint(120, 80));
}

// Short labels without shortcuts leave the least width; the shortcut
// column widens a menu by its width and 15.
TEST_F(PopupMenus, AMenuIsAtLeastAHundredWideAndWidenedByItsShortcuts)
{
    ASSERT_EQ(Open(kPlainList, { 50, 50 }), eSuccess);
    EXPECT_EQ(Menu(0)->menuRoot->GetWidth(), 100);
    PoolList(990640, "TestPopupWide", { "A very much longer label than the others", "B~CB" });
    ASSERT_EQ(Open(990640, { 50, 50 }), eSuccess);
    i32 label = Item(0, 0)->FindByID(CVL2PopupMenu::kLabelID)->GetWidth();
    i32 shortcut = Item(0, 1)->FindByID(CVL2PopupMenu::kShortcutID)->GetWidth();
    EXPECT_GT(label + 30, 100);
    EXPECT_EQ(Menu(0)->menuRoot->GetWidth(), label + 30 + shortcut + 15);
    EXPECT_EQ(TextOf(Item(0, 1), CVL2PopupMenu::kShortcutID), "Ctrl + B");
}

TEST_F(PopupMenus, ShortcutCodesName)
{
    struct Case {
        const char* code;
        const char* shown;
    } cases[] = {
        { "", "" }, { "C", "C" }, { "CO", "Ctrl + O" }, { "SX", "Shift + X" }, { "AF1", "Alt + F1" },
        { "XZ", "XZ" }, { "CSS", "Ctrl + SS" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8Of(CVL2PopupMenu::ShortcutText(vCString(c.code))), c.shown) << c.code;
}

// Each side puts its corner of the first menu at the point; a submenu
// opens 5 beside its item and 10 above its top (or below its bottom for
// the lower corners), on the side the menu opens submenus to.
TEST_F(PopupMenus, EachSidePlacesTheMenuAndItsSubmenusByItsCorner)
{
    const CIntPoint at(500, 400);
    for (u32 side = 0; side < 4; ++side) {
        SCOPED_TRACE(side);
        ASSERT_EQ(Open(kMainList, at, side), eSuccess);
        CIntRect first = InContainer(Menu(0)->menuRoot);
        EXPECT_EQ(side & 1 ? first.right : first.left, at.x);
        EXPECT_EQ(side & 2 ? first.bottom : first.top, at.y);
        bool opensLeft = side & 1;
        EXPECT_EQ(Item(0, 1)->FindByID(CVL2PopupMenu::kRightArrowID)->IsVisible(), opensLeft ? 0u : 1u);
        EXPECT_EQ(Item(0, 1)->FindByID(CVL2PopupMenu::kLeftArrowID)->IsVisible(), opensLeft ? 1u : 0u);

        CVL2Control* blend = Menu(0)->items[1];
        ASSERT_EQ(Manager().OpenSubmenu(blend, vCString("TestPopupBlend")), eSuccess);
        ASSERT_EQ(Manager().openMenus.count, 2);
        CIntRect item = InContainer(blend->widget);
        CIntRect sub = InContainer(Menu(1)->menuRoot);
        EXPECT_EQ(opensLeft ? sub.right : sub.left, opensLeft ? item.left - 5 : item.right + 5);
        EXPECT_EQ(side & 2 ? sub.bottom : sub.top, side & 2 ? item.bottom + 10 : item.top - 10);
        // Opening it again, or a list no menu has, does nothing.
        EXPECT_EQ(Manager().OpenSubmenu(blend, vCString("TestPopupBlend")), eSuccess);
        EXPECT_EQ(Manager().OpenSubmenu(blend, vCString("NoSuchList")), eSuccess);
        EXPECT_EQ(Manager().openMenus.count, 2);
        Key(GDK_KEY_Escape);
        EXPECT_FALSE(Shown());
    }
    ASSERT_EQ(Open(kMainList, at, 0), eSuccess);
    Manager().side = 9;
    EXPECT_EQ(Manager().OpenSubmenu(Menu(0)->items[1], vCString("TestPopupBlend")), eBadParameter);
    EXPECT_EQ(Manager().OpenSubmenu(nullptr, vCString("TestPopupBlend")), eBadParameter);
}

// A menu that would leave the window opens the other way up from its
// point when it fits there, and is otherwise moved inside: the panes at the
// window's top open theirs upwards from a button. Its submenus stay inside
// too.
TEST_F(PopupMenus, AMenuThatWouldLeaveTheWindowStaysInsideIt)
{
    const i32 width = Container()->GetWidth();
    const i32 height = Container()->GetHeight();
    struct Case {
        CIntPoint at;
        u32 side;
        // The expected corner: left or right (x), top or bottom (y).
        bool byRight;
        i32 x;
        bool byBottom;
        i32 y;
    };
    const Case cases[] = {
        { { 300, 20 }, 2, false, 300, false, 20 },
        { { 300, height - 20 }, 0, false, 300, true, height - 20 },
        { { width - 10, 100 }, 0, true, width, false, 100 },
        { { 5, 300 }, 3, false, 0, true, 300 },
        { { 300, 300 }, 2, false, 300, true, 300 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << " side " << c.side);
        ASSERT_EQ(Open(kMainList, c.at, c.side), eSuccess);
        CIntRect first = InContainer(Menu(0)->menuRoot);
        EXPECT_EQ(c.byRight ? first.right : first.left, c.x);
        EXPECT_EQ(c.byBottom ? first.bottom : first.top, c.y);
        ASSERT_EQ(Manager().OpenSubmenu(Menu(0)->items[1], vCString("TestPopupBlend")), eSuccess);
        CIntRect sub = InContainer(Menu(1)->menuRoot);
        EXPECT_GE(sub.left, 0);
        EXPECT_GE(sub.top, 0);
        EXPECT_LE(sub.right, width);
        EXPECT_LE(sub.bottom, height);
        Key(GDK_KEY_Escape);
        EXPECT_FALSE(Shown());
    }
}

TEST_F(PopupMenus, ArrowKeysWalkAndWrapAndLeadInAndOutOfSubmenus)
{
    MoveTo({ 5, 700 });
    ASSERT_EQ(Open(kMainList, { 100, 100 }), eSuccess);
    CVL2PopupMenu& menu = *Menu(0);
    // Return with nothing lit and the pointer off the items does nothing.
    Key(GDK_KEY_Return);
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(owner.heard.empty());
    // Up from none lights the last, Down from the last wraps to the first,
    // Up from the first wraps to the last; the lit item shows the
    // highlight level at once.
    Key(GDK_KEY_Up);
    EXPECT_EQ(menu.hoverItem, menu.items[3]);
    EXPECT_EQ(Item(0, 3)->GetOpacity(), 90u);
    Key(GDK_KEY_Down);
    EXPECT_EQ(menu.hoverItem, menu.items[0]);
    EXPECT_EQ(Item(0, 3)->GetOpacity(), 0u);
    Key(GDK_KEY_Up);
    EXPECT_EQ(menu.hoverItem, menu.items[3]);
    Key(GDK_KEY_Escape);
    owner.heard.clear();
    controller.calls.clear();

    ASSERT_EQ(Open(kMainList, { 100, 100 }), eSuccess);
    CVL2PopupMenu& again = *Menu(0);
    Key(GDK_KEY_Down);
    EXPECT_EQ(again.hoverItem, again.items[0]);
    // The keyboard turns the container's heartbeat off (the pointer's
    // highlight stops following) until the pointer moves over a menu.
    EXPECT_EQ(Container()->GetEventMask() & eHeartbeatEvent, 0u);
    // Left in the first menu does nothing; Right on an item without a
    // submenu does nothing; Right on Blend opens it and keys go there.
    Key(GDK_KEY_Left);
    EXPECT_EQ(Manager().openMenus.count, 1);
    EXPECT_TRUE(Shown());
    Key(GDK_KEY_Right);
    EXPECT_EQ(Manager().openMenus.count, 1);
    Key(GDK_KEY_Down);
    Key(GDK_KEY_Right);
    ASSERT_EQ(Manager().openMenus.count, 2);
    EXPECT_EQ(Manager().GetCurrentMenu(), Menu(1));
    Key(GDK_KEY_Down);
    EXPECT_EQ(Menu(1)->hoverItem, Menu(1)->items[0]);
    // Left closes the submenu and gives the keys back to its parent, whose
    // lit item is still Blend.
    Key(GDK_KEY_Left);
    EXPECT_EQ(Manager().openMenus.count, 1);
    EXPECT_FALSE(Menu(1)->menuRoot->IsVisible());
    EXPECT_EQ(Manager().GetCurrentMenu(), Menu(0));
    Key(GDK_KEY_Right);
    ASSERT_EQ(Manager().openMenus.count, 2);
    Key(GDK_KEY_Down);
    Key(GDK_KEY_Return);

    // The choice came from the submenu: its list names the sender.
    ASSERT_EQ(owner.heard.size(), 1u);
    EXPECT_EQ(owner.heard[0].id, kPopupChoiceMessage);
    EXPECT_EQ(owner.heard[0].param, i64(kMultiplyCommand));
    EXPECT_EQ(owner.heard[0].menuID, i64(kBlendList));
    EXPECT_EQ(controller.Count(kPaneHidingMessage), 1);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Manager().menus.count, 0);
}

// Escape and a press outside every menu end the request once, with a null
// sender and -1; then the application target hears that the popups closed.
TEST_F(PopupMenus, EscapeOrAPressOutsideTellsTheOwnerOnceWithNothingChosen)
{
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        owner.heard.clear();
        controller.calls.clear();
        i32 modalDepth = Backdrop().modalStack.count;
        ASSERT_EQ(Open(kMainList, { 200, 200 }), eSuccess);
        EXPECT_EQ(Backdrop().modalStack.count, modalDepth + 1);
        if (way == 0) {
            Key(GDK_KEY_Escape);
            Key(GDK_KEY_Escape);
        } else {
            Click({ 700, 600 });
            Click({ 700, 600 });
        }
        ASSERT_EQ(owner.heard.size(), 1u);
        EXPECT_EQ(owner.heard[0].id, kPopupChoiceMessage);
        EXPECT_EQ(owner.heard[0].param, -1);
        EXPECT_EQ(owner.heard[0].menuID, -1);
        EXPECT_EQ(controller.Count(kPaneHidingMessage), 1);
        EXPECT_EQ(Backdrop().modalStack.count, modalDepth);
        EXPECT_FALSE(Container()->IsVisible());
        EXPECT_EQ(Manager().menus.count, 0);
    }
}

// The pointer: coming onto Blend opens its submenu, moving into the
// submenu keeps it, moving onto another item of the first menu closes it at
// the next heartbeat; a click on a submenu item is the choice, and the
// menus it deletes inside its own click are freed later (ASan watches).
TEST_F(PopupMenus, ThePointerOpensSubmenusClosesThemAndChoosesByClicking)
{
    ASSERT_EQ(Open(kMainList, { 100, 100 }), eSuccess);
    MoveTo(Middle(Item(0, 1)));
    Tick();
    Tick();
    ASSERT_EQ(Manager().openMenus.count, 2);
    EXPECT_TRUE(Menu(1)->menuRoot->IsVisible());
    EXPECT_EQ(Menu(0)->openSubmenuItem, Menu(0)->items[1]);
    MoveTo(Middle(Item(1, 1)));
    Tick();
    Tick();
    EXPECT_EQ(Manager().openMenus.count, 2);
    MoveTo(Middle(Item(0, 0)));
    Tick();
    Tick();
    EXPECT_EQ(Manager().openMenus.count, 1);
    EXPECT_EQ(Menu(0)->openSubmenuItem, nullptr);

    MoveTo(Middle(Item(0, 1)));
    Tick();
    Tick();
    ASSERT_EQ(Manager().openMenus.count, 2);
    CIntPoint multiply = Middle(Item(1, 0));
    MoveTo(multiply);
    Tick();
    Click(multiply);
    ASSERT_EQ(owner.heard.size(), 1u);
    EXPECT_EQ(owner.heard[0].param, i64(kMultiplyCommand));
    EXPECT_EQ(owner.heard[0].menuID, i64(kBlendList));
    EXPECT_EQ(Manager().menus.count, 0);
    EXPECT_FALSE(Shown());
    Tick();
    EXPECT_EQ(CWidget::DeferredWidgetCount(), 0);
}

// Disabled items are inactive and drawn at 80; ticked ones show the tick;
// the lists apply to every menu of the tree.
TEST_F(PopupMenus, DisabledItemsTakeNoChoiceAndTickedItemsShowTheTick)
{
    vCArray<u32> disabled;
    disabled.Add(kOpenCommand);
    disabled.Add(kMultiplyCommand);
    vCArray<u32> ticked;
    ticked.Add(kCloseCommand);
    ticked.Add(990612);
    ASSERT_EQ(Open(kMainList, { 100, 100 }, 0, &disabled, &ticked), eSuccess);
    EXPECT_FALSE(Item(0, 0)->IsActive());
    for (i32 i = 0; i < Item(0, 0)->GetChildCount(); ++i)
        EXPECT_EQ(Item(0, 0)->GetChild(i)->GetOpacity(), 80u);
    EXPECT_TRUE(Item(0, 1)->IsActive());
    EXPECT_FALSE(Item(1, 0)->IsActive());
    EXPECT_TRUE(Item(0, 2)->FindByID(CVL2PopupMenu::kTickID)->IsVisible());
    EXPECT_TRUE(Item(1, 1)->FindByID(CVL2PopupMenu::kTickID)->IsVisible());
    EXPECT_FALSE(Item(0, 0)->FindByID(CVL2PopupMenu::kTickID)->IsVisible());

    // Neither a click nor Return chooses the disabled item.
    Key(GDK_KEY_Down);
    Key(GDK_KEY_Return);
    EXPECT_TRUE(owner.heard.empty());
    Click(Middle(Item(0, 0)));
    for (const PopupOwner::Heard& heard : owner.heard)
        EXPECT_NE(heard.param, i64(kOpenCommand));
}

TEST_F(PopupMenus, AFailedRequestShowsNothingAndLeavesTheModalStack)
{
    PoolList(990650, "TestPopupSelf", { "Again>TestPopupSelf", "Plain" });
    PoolList(990660, "TestPopupLoopA", { "To B>TestPopupLoopB" });
    PoolList(990670, "TestPopupLoopB", { "To A>TestPopupLoopA" });
    PoolList(990680, "TestPopupLost", { "Gone>NoSuchList" });
    struct Case {
        u32 list;
        eResult expected;
    } cases[] = {
        { 990699, eResNotFound },
        { 990650, eResReadError },
        { 990660, eResReadError },
        { 990680, eResNotFound },
    };
    i32 modalDepth = Backdrop().modalStack.count;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(Open(c.list, { 10, 10 }), c.expected);
        EXPECT_EQ(Manager().menus.count, 0);
        EXPECT_EQ(Manager().openMenus.count, 0);
        EXPECT_EQ(Container()->GetChildCount(), 0);
        EXPECT_FALSE(Container()->IsVisible());
        EXPECT_EQ(Backdrop().modalStack.count, modalDepth);
    }
    CIntPoint at(1, 1);
    EXPECT_EQ(Manager().Open(nullptr, kMainList, 0, &at, 0, nullptr, nullptr), eCreateFailed);
    EXPECT_TRUE(owner.heard.empty());
    EXPECT_EQ(Manager().BuildMenuTree(nullptr, nullptr, nullptr), eBadParameter);
}

// Ends that are not the usual one: an owner that keeps the menus by its
// answer, one that opens the next request from its answer, a second
// request while one is open, and the same message ids passed on by the
// root from elsewhere.
TEST_F(PopupMenus, EveryRequestEndsOnceWhateverTheOwnerDoes)
{
    owner.answer = 9;
    ASSERT_EQ(Open(kMainList, { 100, 100 }), eSuccess);
    Key(GDK_KEY_Escape);
    EXPECT_EQ(Manager().menus.count, 2);
    EXPECT_FALSE(Shown());
    owner.answer = 0;

    owner.heard.clear();
    i32 modalDepth = Backdrop().modalStack.count;
    ASSERT_EQ(Open(kMainList, { 100, 100 }), eSuccess);
    ASSERT_EQ(Open(kPlainList, { 100, 100 }), eSuccess);
    EXPECT_EQ(owner.heard.size(), 1u);
    EXPECT_EQ(Backdrop().modalStack.count, modalDepth + 1);
    EXPECT_EQ(Menu(0)->menuID, kPlainList);

    // A message of these ids from someone else does not close the popups.
    Backdrop().HandleMessage(kPopupChoiceMessage, &owner, 5, 1);
    Backdrop().HandleMessage(kPopupCloseAboveMessage, &owner, 0, 1);
    EXPECT_TRUE(Shown());

    PopupOwner second;
    owner.onHeard = [&] {
        CIntPoint at(300, 300);
        Manager().Open(&second, kMainList, 0, &at, 0, nullptr, nullptr);
    };
    Key(GDK_KEY_Escape);
    owner.onHeard = nullptr;
    EXPECT_TRUE(Shown());
    ASSERT_EQ(Manager().menus.count, 2);
    EXPECT_EQ(Menu(0)->menuID, kMainList);
    EXPECT_EQ(Backdrop().modalStack.count, modalDepth + 1);
    Key(GDK_KEY_Down);
    Key(GDK_KEY_Return);
    ASSERT_EQ(second.heard.size(), 1u);
    EXPECT_EQ(second.heard[0].param, i64(kOpenCommand));
    EXPECT_EQ(Backdrop().modalStack.count, modalDepth);
}

}

namespace {

// After the keyboard, a pointer move over a menu gives the pointer back:
// the container's heartbeat comes on again and the keys' highlight goes.
TEST_F(PopupMenus, APointerMoveAfterTheKeysGivesThePointerBack)
{
    MoveTo({ 5, 700 });
    ASSERT_EQ(Open(kMainList, { 100, 100 }), eSuccess);
    Key(GDK_KEY_Down);
    ASSERT_EQ(Manager().GetCurrentMenu(), Menu(0));
    ASSERT_EQ(Menu(0)->hoverItem, Menu(0)->items[0]);
    EXPECT_EQ(Container()->GetEventMask() & eHeartbeatEvent, 0u);
    MoveTo(Middle(Item(0, 2)));
    EXPECT_NE(Container()->GetEventMask() & eHeartbeatEvent, 0u);
    EXPECT_EQ(Menu(0)->hoverItem, nullptr);
    EXPECT_EQ(Manager().currentMenu, nullptr);
    // Return now takes the item under the pointer.
    Key(GDK_KEY_Return);
    ASSERT_EQ(owner.heard.size(), 1u);
    EXPECT_EQ(owner.heard[0].param, i64(kCloseCommand));
}

// While the application quits, the end of a request is told to its owner
// alone, and the menus are left for the quit to take.
TEST_F(PopupMenus, ClosingWhileQuittingTellsOnlyTheOwner)
{
    ASSERT_EQ(Open(kMainList, { 100, 100 }), eSuccess);
    app->quitFlag = 1;
    Key(GDK_KEY_Escape);
    app->quitFlag = 0;
    ASSERT_EQ(owner.heard.size(), 1u);
    EXPECT_EQ(controller.Count(kPaneHidingMessage), 0);
    EXPECT_EQ(Manager().menus.count, 2);
    EXPECT_FALSE(Shown());
}

TEST_F(PopupMenus, AMenuNeedsItsManagerContainerAndList)
{
    CVL2PopupMenu menu;
    CTextList* list = CTextList::GetPooledFromRes(kPlainList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(menu.Create(nullptr, 0, Container(), list, 0, nullptr, nullptr), eCreateFailed);
    EXPECT_EQ(menu.Create(&Manager(), 0, nullptr, list, 0, nullptr, nullptr), eCreateFailed);
    EXPECT_EQ(menu.Create(&Manager(), 0, Container(), nullptr, 0, nullptr, nullptr), eBadParameter);
    ASSERT_EQ(menu.Create(&Manager(), 0, Container(), list, 0, nullptr, nullptr), eSuccess);
    EXPECT_EQ(menu.items.count, 2);
    EXPECT_EQ(menu.menuRoot->GetParent(), Container());
    // Cleared, it leaves the container.
    menu.Clear();
    EXPECT_EQ(Container()->GetChildCount(), 0);
    EXPECT_EQ(menu.items.count, 0);
}

}
