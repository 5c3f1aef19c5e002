// A two-level popup menu in a real window under the X server: it opens
// where it was asked, its submenu opens as the pointer comes onto the item
// that names it, and a click on the submenu's item is the choice its owner
// hears; Escape ends a request with nothing chosen. Each time the window
// shows exactly the root's image.
#include <gtest/gtest.h>

#include "Interface/Popups/CVL2PopupManager.h"
#include "Interface/Popups/CVL2PopupMenu.h"
#include "Popups/PopupOwner.h"
#include "support/Oracles.h"
#include "support/PaneWindowRig.h"

namespace {

constexpr u32 kMainList = 990600;
constexpr u32 kBlendList = 990610;
constexpr u32 kMultiplyCommand = 990611;

class PopupWindow : public PaneWindowRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneWindowRig::SetUp());
        // The pointer rests away from where the menus open.
        MoveTo(CIntPoint(1000, 700));
        Pump(100);
    }
    CVL2PopupManager& Manager() { return *Root().popupManager; }
    CWidget* Item(i32 menu, i32 index) { return Manager().menus[menu]->items[index]->widget; }
    eResult Open(CIntPoint at)
    {
        return Manager().Open(&owner, kMainList, 0, &at, 0, nullptr, nullptr);
    }

    PopupOwner owner;
};

}

TEST_F(PopupWindow, APointerWalksIntoTheSubmenuAndClicksItsItem)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    std::string before = SettledShot("before");
    ASSERT_EQ(Open(CIntPoint(200, 150)), eSuccess);
    std::string open = SettledShot("open");
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the window shows the root's image";
    EXPECT_GT(ShotsDiffer(before, open), 1000) << "the menu shows";

    // Onto Blend: its submenu opens beside it.
    MoveTo(Middle(Item(0, 1)));
    ASSERT_TRUE(PumpUntil([&] { return Manager().openMenus.count == 2; }, 5000)) << "the submenu never opened";
    std::string submenu = SettledShot("submenu");
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_GT(ShotsDiffer(open, submenu), 1000) << "the submenu shows";

    // Straight across into the submenu, whose first item is level with
    // Blend; it stays open, and the click chooses Multiply.
    CIntPoint multiply = Middle(Item(1, 0));
    MoveTo(multiply);
    Pump(200);
    ASSERT_EQ(Manager().openMenus.count, 2) << "the submenu closed on the way";
    std::string lit = SettledShot("lit");
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    ClickAt(multiply);
    ASSERT_TRUE(PumpUntil([&] { return !owner.heard.empty(); }, 5000)) << "the owner heard nothing";
    ASSERT_EQ(owner.heard.size(), 1u);
    EXPECT_EQ(owner.heard[0].param, i64(kMultiplyCommand));
    EXPECT_EQ(owner.heard[0].menuID, i64(kBlendList));
    Pump(200);
    EXPECT_FALSE(Manager().IsOpen());
    EXPECT_EQ(Manager().menus.count, 0);
    SettledShot("closed");
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the menus are gone from the window";
}

TEST_F(PopupWindow, EscapeEndsTheRequestWithNothingChosen)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    ASSERT_EQ(Open(CIntPoint(300, 200)), eSuccess);
    SettledShot("open");
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    Gesture("key Escape");
    ASSERT_TRUE(PumpUntil([&] { return !owner.heard.empty(); }, 5000)) << "the owner heard nothing";
    EXPECT_EQ(owner.heard[0].param, -1);
    EXPECT_EQ(owner.heard[0].menuID, -1);
    SettledShot("closed");
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_EQ(owner.heard.size(), 1u);
}

// The keys walk the menu: a disabled item is drawn dimmed and Return on it
// chooses nothing, a ticked item shows its tick, Down lights the next item
// and Return chooses it; a press outside every menu ends a request.
TEST_F(PopupWindow, KeysChooseAndAPressOutsideCloses)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    vCArray<u32> disabled;
    disabled.Add(990601);
    vCArray<u32> ticked;
    ticked.Add(990605);
    CIntPoint at(250, 180);
    ASSERT_EQ(Manager().Open(&owner, kMainList, 0, &at, 0, &disabled, &ticked), eSuccess);
    std::string open = SettledShot("open");
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    Gesture("key Down sleep 0.2 key Return");
    Pump(600);
    EXPECT_TRUE(owner.heard.empty()) << "the disabled item was chosen";
    std::string lit = SettledShot("lit");
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_GT(ShotsDiffer(open, lit), 100) << "the first item is lit";
    Gesture("key Down sleep 0.2 key Down sleep 0.2 key Return");
    ASSERT_TRUE(PumpUntil([&] { return !owner.heard.empty(); }, 5000)) << "the owner heard nothing";
    EXPECT_EQ(owner.heard[0].param, 990605);
    EXPECT_EQ(owner.heard[0].menuID, i64(kMainList));
    SettledShot("chosen");
    EXPECT_EQ(ScreenMatchesRoot(), 0);

    owner.heard.clear();
    ASSERT_EQ(Open(CIntPoint(250, 180)), eSuccess);
    SettledShot("again");
    ClickAt(CIntPoint(900, 650));
    ASSERT_TRUE(PumpUntil([&] { return !owner.heard.empty(); }, 5000)) << "the owner heard nothing";
    EXPECT_EQ(owner.heard[0].param, -1);
    SettledShot("outside");
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_FALSE(Manager().IsOpen());
}
