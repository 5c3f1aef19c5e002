// The product's menus built by the menu manager into GTK's menu bar under
// the X server, worked with xdotool: F10 and the arrow keys reach File's
// first item, Redo's key equivalent Ctrl+Shift+Z reaches the owner, Edit's
// opening reaches it before the menu shows, the pointer opens Edit and
// chooses an item in it, a tick set while the menu is up shows on the
// screen and is no command, and under modality only the application menu's
// Quit answers.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Interface/Menus/COSMenuManager.h"
#include "Interface/Panes/Menus/CVL2MenuBar.h"
#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/Backends/vWindowGtk.h"
#include "support/RealControllerRig.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"

#include <gdk/gdkx.h>

namespace {

constexpr vMessageID kChosen = 0xFF001021;
constexpr vMessageID kOpening = 0xFF001022;

bool PumpUntil(const std::function<bool()>& done, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class MenuOwner final : public vCCmdTarget {
public:
    struct Received {
        vMessageID id;
        u32 list;
        i64 param;
    };
    u32 HandleMessage(vMessageID id, vCCmdTarget* sender, i64 param, u32) override
    {
        u32 list = id == kChosen ? COSMenuManager::ListOfSender(sender) : 0;
        received.push_back({ id, list, param });
        return eHandled;
    }
    std::vector<Received> Of(vMessageID id) const
    {
        std::vector<Received> found;
        for (const Received& r : received)
            if (r.id == id)
                found.push_back(r);
        return found;
    }
    std::vector<Received> received;
};

class ProductMenuBar : public RealControllerRig<vPlatformGtk> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
        ASSERT_NO_FATAL_FAILURE(StartWithPainting());
        app->stringTable.AddString(3000000088u, vCString("-"), vCString(""));
        // The menu bar pane's menus go first, their keys with them: these
        // tests hold the bar alone.
        if (CVL2MenuBar* pane = Root().menuBar) {
            delete pane->systemMenus;
            pane->systemMenus = nullptr;
            Root().systemMenus = nullptr;
        }
        manager = std::make_unique<COSMenuManager>();
        ASSERT_EQ(manager->Create(CTextList::GetPooledFromRes(8021), &owner), eSuccess);
        ASSERT_NE(manager->rootMenu, nullptr);
        Root().systemMenus = manager.get();
        auto* window = static_cast<vWindowGtk*>(static_cast<CMacWindow*>(CAppBase::GetMainWindow())->GetHost());
        GtkWidget* top = GTK_WIDGET(window->GetGtkWindow());
        ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(top); }, 5000));
        xid = std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(top)));
        RunCommand("xdotool windowfocus --sync " + xid + " >/dev/null 2>&1");
        PumpUntil([] { return false; }, 200);
    }
    void TearDown() override
    {
        Keys({ "Escape", "Escape" });
        RunCommand("xdotool keyup ctrl shift >/dev/null 2>&1");
        if (app)
            Root().systemMenus = nullptr;
        manager.reset();
        QuitApp();
        PumpUntil([] { return false; }, 50);
        ReleaseGlobals();
    }
    void Keys(const std::vector<std::string>& keys)
    {
        for (const std::string& key : keys) {
            RunCommand("xdotool key --clearmodifiers " + key + " >/dev/null 2>&1");
            PumpUntil([] { return false; }, 120);
        }
    }

    vMenusGtk& Gtk() { return platform.GetGtkMenus(); }
    // The built menu of a list.
    vMenuRef MenuOfList(u32 list)
    {
        for (vMenuRef menu : manager->menus) {
            auto* record = static_cast<const COSMenuRecord*>(Gtk().GetMenuRecord(menu));
            if (record && record->textListID == list)
                return menu;
        }
        return nullptr;
    }
    // Where a widget stands on the screen.
    static CIntRect ScreenRect(GtkWidget* widget)
    {
        GtkAllocation place;
        gtk_widget_get_allocation(widget, &place);
        gint x = 0;
        gint y = 0;
        gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
        return CIntRect(x + place.x, y + place.y, x + place.x + place.width, y + place.y + place.height);
    }
    void ClickAt(const CIntRect& r)
    {
        RunCommand("xdotool mousemove --sync " + std::to_string((r.left + r.right) / 2) + " "
            + std::to_string((r.top + r.bottom) / 2) + " click 1 >/dev/null 2>&1");
        PumpUntil([] { return false; }, 150);
    }
    // The screen's pixels in the rectangle, as ImageMagick's import reads
    // them from the X server.
    std::string Capture(const CIntRect& r, const std::string& name)
    {
        std::string path = shots.Path(name + ".png");
        RunCommand("import -silent -window root -crop " + std::to_string(r.Width()) + "x" + std::to_string(r.Height())
            + "+" + std::to_string(r.left) + "+" + std::to_string(r.top) + " " + Quote(path) + " >/dev/null 2>&1");
        return path;
    }
    // How many pixels differ, as ImageMagick's compare counts them.
    static long Differing(const std::string& a, const std::string& b)
    {
        std::string count = RunCommand("compare -metric AE " + Quote(a) + " " + Quote(b) + " null: 2>&1");
        return count.empty() ? -1 : std::atol(count.c_str());
    }

    std::unique_ptr<COSMenuManager> manager;
    MenuOwner owner;
    TempFolder shots;
    std::string xid;
};

}

TEST_F(ProductMenuBar, KeysReachTheProductsMenus)
{
    Keys({ "F10", "Right", "Down", "Return" });
    ASSERT_TRUE(PumpUntil([&] { return !owner.Of(kChosen).empty(); }, 3000));
    std::vector<MenuOwner::Received> chosen = owner.Of(kChosen);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].list, 8040u);
    EXPECT_EQ(chosen[0].param, i64(i32(3000000102u)));
    std::vector<MenuOwner::Received> opened = owner.Of(kOpening);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back().param, 8040);

    Keys({ "ctrl+shift+z" });
    ASSERT_TRUE(PumpUntil([&] { return owner.Of(kChosen).size() > 1; }, 3000));
    EXPECT_EQ(owner.Of(kChosen)[1].list, 8041u);
    EXPECT_EQ(owner.Of(kChosen)[1].param, i64(i32(3000000112u)));

    // Edit's opening comes before it shows, and the Options below it too
    // once reached.
    Keys({ "F10", "Right", "Right" });
    ASSERT_TRUE(PumpUntil([&] { return owner.Of(kOpening).back().param == 8041; }, 3000));
    Keys({ "Escape", "Escape" });
}

// The pointer opens Edit from the bar (its opening reaches the owner
// first) and the tick of "Check for Updates at Start", set while the menu
// is up, changes its row on the screen without a command; a click on the
// row chooses it.
TEST_F(ProductMenuBar, ThePointerOpensAMenuAndChoosesATickedItem)
{
    ASSERT_TRUE(HaveTool("import") && HaveTool("compare"));
    vMenuRef edit = MenuOfList(8041);
    ASSERT_NE(edit, nullptr);
    vMenuRef found = nullptr;
    i32 index = 0;
    ASSERT_TRUE(Gtk().FindItem(edit, 3000000122u, found, index));
    ASSERT_EQ(found, edit);
    GtkWidget* item = Gtk().GetItemWidget(edit, index);
    GtkWidget* title = Gtk().GetItemWidget(manager->rootMenu, 2);
    ASSERT_TRUE(item && title);
    ASSERT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(title)), "Edit");

    ClickAt(ScreenRect(title));
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(Gtk().GetMenuWidget(edit)); }, 3000));
    ASSERT_FALSE(owner.Of(kOpening).empty());
    EXPECT_EQ(owner.Of(kOpening).back().param, 8041);
    PumpUntil([] { return false; }, 300);
    CIntRect row = ScreenRect(item);
    ASSERT_GT(row.Width(), 20);
    std::string plain = Capture(row, "plain");
    ASSERT_EQ(manager->CheckItem(1, 3000000122u), eSuccess);
    PumpUntil([] { return false; }, 300);
    std::string ticked = Capture(row, "ticked");
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)));
    EXPECT_GT(Differing(plain, ticked), 10) << "the tick does not show";
    EXPECT_TRUE(owner.Of(kChosen).empty()) << "a tick set by the program was taken for a choice";

    ClickAt(row);
    ASSERT_TRUE(PumpUntil([&] { return !owner.Of(kChosen).empty(); }, 3000));
    ASSERT_EQ(owner.Of(kChosen).size(), 1u);
    EXPECT_EQ(owner.Of(kChosen)[0].list, 8041u);
    EXPECT_EQ(owner.Of(kChosen)[0].param, i64(i32(3000000122u)));
    EXPECT_TRUE(PumpUntil([&] { return !gtk_widget_get_mapped(Gtk().GetMenuWidget(edit)); }, 3000));
}

TEST_F(ProductMenuBar, UnderModalityOnlyTheApplicationMenuAnswers)
{
    manager->DisableAllMenus();
    Keys({ "ctrl+shift+z", "ctrl+n" });
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(owner.Of(kChosen).empty());
    // The application menu comes first: F10 opens it, its Quit is the
    // first item.
    Keys({ "F10", "Down", "Return" });
    ASSERT_TRUE(PumpUntil([&] { return app->quits > 0; }, 3000));
    EXPECT_EQ(app->quits, 1);
    EXPECT_TRUE(owner.Of(kChosen).empty());

    manager->EnableAllMenus();
    Keys({ "ctrl+shift+z" });
    ASSERT_TRUE(PumpUntil([&] { return !owner.Of(kChosen).empty(); }, 3000));
}
