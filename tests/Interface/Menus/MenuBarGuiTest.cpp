// The product's menus built by the menu manager into GTK's menu bar under
// the X server, worked with xdotool: F10 and the arrow keys reach File's
// first item, Redo's key equivalent Ctrl+Shift+Z reaches the owner, Edit's
// opening reaches it before the menu shows, the pointer opens Edit and
// chooses an item in it, a tick set while the menu is up shows on the
// screen and is no command, and under modality only the application menu's
// Quit answers. The bar the program builds itself draws every key beside
// its item, loads a tracing image from View, ticks the current tool as
// Tools opens and sets a layer's blend from View > Layer.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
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

// The product's interface in a real GTK window, focused, its menu bar
// worked through the X server.
class RealMenuBar : public RealControllerRig<vPlatformGtk> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
        ASSERT_NO_FATAL_FAILURE(StartWithPainting());
        app->stringTable.AddString(3000000088u, vCString("-"), vCString(""));
    }
    // Once the bar holds its menus: the window mapped and focused.
    void ShowWindow()
    {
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
    vMenuRef MenuOfList(const COSMenuManager& built, u32 list)
    {
        for (vMenuRef menu : built.menus) {
            auto* record = static_cast<const COSMenuRecord*>(Gtk().GetMenuRecord(menu));
            if (record && record->textListID == list)
                return menu;
        }
        return nullptr;
    }
    // The item with the command among the built menus, or null.
    GtkWidget* ItemWidget(const COSMenuManager& built, u32 command)
    {
        vMenuRef found = nullptr;
        i32 index = 0;
        return Gtk().FindItem(built.rootMenu, command, found, index) ? Gtk().GetItemWidget(found, index) : nullptr;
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

    TempFolder shots;
    std::string xid;
};

// The product's menus built by a manager of the test's own, whose owner
// records what reaches it.
class ProductMenuBar : public RealMenuBar {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RealMenuBar::SetUp());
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
        ASSERT_NO_FATAL_FAILURE(ShowWindow());
    }
    void TearDown() override
    {
        // The menus close before their manager goes.
        Keys({ "Escape", "Escape" });
        if (app)
            Root().systemMenus = nullptr;
        manager.reset();
        RealMenuBar::TearDown();
    }
    vMenuRef MenuOfList(u32 list) { return RealMenuBar::MenuOfList(*manager, list); }

    std::unique_ptr<COSMenuManager> manager;
    MenuOwner owner;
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

namespace {

// A file chooser the program runs: its title is noted and it is cancelled.
struct ChooserSeen {
    int count { 0 };
    std::string title;
};

gboolean CancelChooser(gpointer data)
{
    auto* seen = static_cast<ChooserSeen*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data))) {
            ++seen->count;
            seen->title = gtk_window_get_title(GTK_WINDOW(item->data));
            gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_CANCEL);
            break;
        }
    }
    g_list_free(windows);
    return G_SOURCE_CONTINUE;
}

}

// The menu bar as the program builds it, its commands carried out by the
// in-window menu bar pane on a real painting.
class PaneMenus : public RealMenuBar {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RealMenuBar::SetUp());
        ASSERT_NE(Root().menuBar, nullptr);
        ASSERT_NE(Menus(), nullptr);
        ASSERT_NO_FATAL_FAILURE(ShowWindow());
    }
    COSMenuManager* Menus() { return Root().menuBar->systemMenus; }
    GtkWidget* Item(u32 command) { return ItemWidget(*Menus(), command); }
    // The bar's title of a menu (1 File … 5 Help).
    GtkWidget* Title(i32 index) { return Gtk().GetItemWidget(Menus()->rootMenu, index); }
    void SelectTool(u32 tool) { backbone.HandleMessage(kSelectToolMessage, nullptr, i64(tool), 1); }
    // The visible accelerator that activates the item, as its label finds
    // it; null when it has none.
    static GtkAccelKey* ShownAccelerator(GtkWidget* item)
    {
        GtkAccelKey* shown = nullptr;
        GList* closures = gtk_widget_list_accel_closures(item);
        for (GList* at = closures; at && !shown; at = at->next) {
            auto* closure = static_cast<GClosure*>(at->data);
            GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
            GtkAccelKey* key = group ? gtk_accel_group_find(
                                           group, [](GtkAccelKey*, GClosure* c, gpointer wanted) -> gboolean { return c == wanted; },
                                           closure)
                                     : nullptr;
            if (key && (key->accel_flags & GTK_ACCEL_VISIBLE))
                shown = key;
        }
        g_list_free(closures);
        return shown;
    }
};

// Every key equivalent of the menus is drawn beside its item, as GTK draws
// an accelerator: the keys the program answered without showing them too.
TEST_F(PaneMenus, TheKeysShowBesideTheirItems)
{
    const struct {
        u32 command;
        guint key;
        GdkModifierType modifiers;
    } rows[] = {
        { 3000000102u, GDK_KEY_n, GDK_CONTROL_MASK },
        { 3000000107u, GDK_KEY_i, GDK_CONTROL_MASK },
        { 3000000112u, GDK_KEY_z, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK) },
        { 3000000151u, GDK_KEY_t, GDK_CONTROL_MASK },
        { 3000000128u, GDK_KEY_F1, GdkModifierType(0) },
        { 3000000129u, GDK_KEY_1, GDK_CONTROL_MASK },
        { 3000000130u, GDK_KEY_u, GDK_CONTROL_MASK },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        GtkWidget* item = Item(row.command);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(GTK_IS_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(item))));
        GtkAccelKey* key = ShownAccelerator(item);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->accel_key, row.key);
        EXPECT_EQ(key->accel_mods, row.modifiers);
    }
    // Open, Help draws the keys of About and Check for Updates beside them.
    ClickAt(ScreenRect(Title(5)));
    GtkWidget* about = Item(3000000129u);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(about); }, 3000));
    for (u32 command : { 3000000129u, 3000000130u }) {
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(Item(command)));
        EXPECT_GT(gtk_accel_label_get_accel_width(GTK_ACCEL_LABEL(label)), 10u) << command;
    }
}

// View > Load Tracing Image… chosen from the keyboard runs the open dialog,
// as its key Ctrl+T does (now through the same item).
TEST_F(PaneMenus, LoadTracingImageOpensTheOpenDialog)
{
    ChooserSeen seen;
    guint source = g_timeout_add(100, CancelChooser, &seen);
    Keys({ "F10", "Right", "Right", "Right", "Down", "Down", "Return" });
    EXPECT_TRUE(PumpUntil([&] { return seen.count == 1; }, 30000)) << "no dialog from the menu";
    EXPECT_EQ(seen.title, "Open");
    Keys({ "ctrl+t" });
    EXPECT_TRUE(PumpUntil([&] { return seen.count == 2; }, 30000)) << "no dialog from Ctrl+T";
    g_source_remove(source);
}

// Tools, a menu of the bar in its own right, ticks the current tool each
// time it opens: the tick moves with the tool between two openings.
TEST_F(PaneMenus, ToolsShowsTheCurrentToolAsItOpens)
{
    ASSERT_TRUE(HaveTool("import") && HaveTool("compare"));
    ASSERT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(Title(4))), "Tools");
    GtkWidget* rotate = Item(4911);
    GtkWidget* pencil = Item(4901);
    ASSERT_TRUE(rotate && pencil);
    auto open = [&] {
        ClickAt(ScreenRect(Title(4)));
        ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(rotate); }, 3000));
        PumpUntil([] { return false; }, 300);
    };
    SelectTool(4911);
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(rotate)));
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(pencil)));
    const CIntRect rotateRow = ScreenRect(rotate);
    const CIntRect pencilRow = ScreenRect(pencil);
    std::string rotateTicked = Capture(rotateRow, "rotate-ticked");
    std::string pencilPlain = Capture(pencilRow, "pencil-plain");
    Keys({ "Escape", "Escape" });

    SelectTool(4901);
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(pencil)));
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(rotate)));
    EXPECT_GT(Differing(rotateTicked, Capture(rotateRow, "rotate-plain")), 10) << "the tick stays on Rotate View";
    EXPECT_GT(Differing(pencilPlain, Capture(pencilRow, "pencil-ticked")), 10) << "no tick shows on Pencil";
}

// The keys reach the item they aim at wherever the pointer rests: here on
// Edit's Undo, disabled on a painting with nothing to undo, where Edit
// opens under it. That crossing made Edit keep the next Right, which then
// selected View's first item too, and Tools opened with Oil Paint already
// selected: one Down chose the pencil.
TEST_F(PaneMenus, TheKeysLandWhereTheyAimWhereverThePointerRests)
{
    GtkWidget* undo = Item(3000000111u);
    ASSERT_NE(undo, nullptr);
    Keys({ "F10", "Right", "Right" });
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(undo); }, 3000));
    ASSERT_FALSE(gtk_widget_is_sensitive(undo)) << "nothing to undo";
    const CIntRect row = ScreenRect(undo);
    Keys({ "Escape", "Escape", "Escape" });
    ASSERT_TRUE(PumpUntil([&] { return !gtk_widget_get_mapped(undo); }, 3000));
    RunCommand("xdotool mousemove --sync " + std::to_string((row.left + row.right) / 2) + " "
        + std::to_string((row.top + row.bottom) / 2) + " >/dev/null 2>&1");
    SelectTool(4911);
    auto current = [&] {
        vCToolServices* tool = backbone.GetCurrentTool();
        return tool ? tool->GetToolID() : 0u;
    };
    // Oil Paint, Tools' first item; then Pencil, its second.
    for (const auto& [downs, wanted] : { std::pair<int, u32> { 1, 4900 }, { 2, 4901 } }) {
        std::vector<std::string> keys { "F10", "Right", "Right", "Right", "Right" };
        keys.insert(keys.end(), size_t(downs), "Down");
        keys.push_back("Return");
        Keys(keys);
        EXPECT_TRUE(PumpUntil([&] { return current() == wanted; }, 5000))
            << downs << " Down chose tool " << current() << ", not " << wanted;
    }
}

// A blend mode chosen in View > Layer > Blend reaches the painting's active
// layer.
TEST_F(PaneMenus, ABlendModeFromViewsLayerMenuReachesTheLayer)
{
    // A plain layer on top, made active (a layer sharing the first one's
    // paper would put that paper in the application's pool, which this rig
    // empties before the painting goes).
    ASSERT_EQ(backbone.canvas->InsertLayer(1), eSuccess);
    backbone.canvas->SetActiveLayer(1);
    // View's last item is Layer; in Layer, Blend follows Clear Layer; its
    // eighth mode is Multiply.
    Keys({ "F10", "Right", "Right", "Right", "Up", "Right", "Down", "Down", "Right" });
    Keys({ "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return" });
    struct {
        i32 layer;
        u32 command;
    } blend { 1, 0 };
    ASSERT_TRUE(PumpUntil(
        [&] {
            backbone.HandleMessage(CVL2MenuBar::kLayerBlendMessage, nullptr, i64(reinterpret_cast<intptr_t>(&blend)), 0);
            return blend.command == 3000000226u;
        },
        5000))
        << "the layer's blend is " << blend.command;
}
