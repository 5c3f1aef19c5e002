// The menu bar as GTK shows it under the X server, worked with xdotool as a
// user works it: the bar above a content area that keeps its size, the
// keyboard's way through the menus (F10 and the arrow keys), key
// equivalents, ticks that are no commands, disabled menus that answer
// nothing, and the application menu's Quit, which is never disabled.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/Backends/vWindowGtk.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "support/GuiDriving.h"
#include "support/RecordingSink.h"

namespace {

struct Record {
    u32 list;
};

class MenuBarWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
        vInputRouter::Get().Reset();
        vPlatform::Install(&platform);
        Menus().SetHandler(OnEvent, this);
        Menus().SetApplicationName("Velmora");
        window = platform.NewWindowHost();
        ASSERT_TRUE(window->Create(1024, 768, true));
        window->SetSink(&sink);
        platform.SetMainWindowHost(window.get());
        window->SetContentRect(CIntRect(60, 90, 60 + 1024, 90 + 768));
        window->SetVisible(true);
        ASSERT_NO_FATAL_FAILURE(BuildMenus());
        ASSERT_TRUE(PumpUntil([&] {
            return gtk_widget_get_mapped(Gtk().GetContentWidget()) && window->GetContentWidth() == 1024
                && window->GetContentHeight() == 768;
        })) << "the window never showed its content";
        xid = XidOf(GTK_WIDGET(Gtk().GetGtkWindow()));
        ASSERT_TRUE(RunTool({ "xdotool", "windowfocus", "--sync", xid }));
        PumpFor(100);
    }
    void TearDown() override
    {
        RunTool({ "xdotool", "key", "Escape", "Escape", "Escape" });
        RunTool({ "xdotool", "keyup", "ctrl", "shift" });
        PumpFor(50);
        if (root)
            Menus().ReleaseMenu(root);
        platform.SetMainWindowHost(nullptr);
        window->Destroy();
        PumpFor(50);
        Menus().SetHandler(nullptr, nullptr);
        vInputRouter::Get().Reset();
        vPlatform::Install(nullptr);
    }
    vMenusGtk& Menus() { return platform.GetGtkMenus(); }
    vWindowGtk& Gtk() { return static_cast<vWindowGtk&>(*window); }

    // File and Edit, as the product's lists make them: the same calls in
    // the same order.
    void BuildMenus()
    {
        root = Menus().NewMenu(1);
        ASSERT_TRUE(Menus().SetRootMenu(root));
        Menus().SetMenuRecord(root, &rootRecord);
        file = Menus().NewMenu(8040);
        Menus().SetMenuRecord(file, &fileRecord);
        ASSERT_EQ(Menus().AppendItem(file, "New Painting", 3000000102u, false), 1);
        ASSERT_TRUE(Menus().SetItemKey(file, 1, 'N', 0));
        ASSERT_EQ(Menus().AppendItem(file, "Open", 3000000103u, false), 2);
        ASSERT_EQ(Menus().AppendItem(file, "", 0, true), 3);
        ASSERT_EQ(Menus().AppendItem(file, "Print", 3000000108u, false), 4);
        edit = Menus().NewMenu(8041);
        Menus().SetMenuRecord(edit, &editRecord);
        ASSERT_EQ(Menus().AppendItem(edit, "Undo", 3000000111u, false), 1);
        ASSERT_TRUE(Menus().SetItemKey(edit, 1, 'Z', 0));
        ASSERT_EQ(Menus().AppendItem(edit, "Redo", 3000000112u, false), 2);
        ASSERT_TRUE(Menus().SetItemKey(edit, 2, 'Z', kMenuKeyShift));
        ASSERT_EQ(Menus().AppendItem(edit, "Options", 8091, false), 3);
        options = Menus().NewMenu(8091);
        Menus().SetMenuRecord(options, &optionsRecord);
        ASSERT_EQ(Menus().AppendItem(options, "Interface Sounds", 3000000116u, false), 1);
        ASSERT_TRUE(Menus().SetItemSubmenu(edit, 3, options));
        ASSERT_EQ(Menus().AppendItem(root, "File", 8040, false), 1);
        ASSERT_TRUE(Menus().SetItemSubmenu(root, 1, file));
        ASSERT_EQ(Menus().AppendItem(root, "Edit", 8041, false), 2);
        ASSERT_TRUE(Menus().SetItemSubmenu(root, 2, edit));
    }
    void Keys(const std::vector<std::string>& keys)
    {
        for (const std::string& key : keys) {
            ASSERT_TRUE(RunTool({ "xdotool", "key", "--clearmodifiers", key }));
            PumpFor(120);
        }
    }
    std::vector<vMenuEvent> Commands() const
    {
        std::vector<vMenuEvent> found;
        for (const vMenuEvent& event : events)
            if (event.kind == eMenuEventKind::kCommand)
                found.push_back(event);
        return found;
    }
    static u32 OnEvent(void* self, const vMenuEvent& event)
    {
        static_cast<MenuBarWindow*>(self)->events.push_back(event);
        return 0;
    }

    vPlatformGtk platform;
    std::unique_ptr<vWindowHost> window;
    RecordingSink sink;
    std::string xid;
    vMenuRef root { nullptr };
    vMenuRef file { nullptr };
    vMenuRef edit { nullptr };
    vMenuRef options { nullptr };
    Record rootRecord { 1 };
    Record fileRecord { 8040 };
    Record editRecord { 8041 };
    Record optionsRecord { 8091 };
    std::vector<vMenuEvent> events;
};

}

// The bar stands above the content, which keeps its 1024 × 768: the window
// is as much taller as the bar is high.
TEST_F(MenuBarWindow, TheBarStandsAboveAContentAreaOfItsOwnSize)
{
    GtkAllocation bar;
    GtkAllocation area;
    gtk_widget_get_allocation(Gtk().GetMenuBar(), &bar);
    gtk_widget_get_allocation(Gtk().GetContentWidget(), &area);
    EXPECT_GT(bar.height, 10);
    EXPECT_EQ(bar.y, 0);
    EXPECT_EQ(area.y, bar.y + bar.height);
    EXPECT_EQ(area.width, 1024);
    EXPECT_EQ(area.height, 768);
    std::string info;
    ASSERT_TRUE(RunTool({ "xwininfo", "-id", xid }, &info));
    EXPECT_EQ(XwininfoField(info, "Width"), 1024);
    EXPECT_EQ(XwininfoField(info, "Height"), 768 + bar.height);
    EXPECT_EQ(XwininfoField(info, "Absolute upper-left Y") + bar.height, 90);
    EXPECT_EQ(window->GetContentOrigin(), CIntPoint(60, 90));
}

// F10 opens the application menu; the arrow keys go on to File and its
// first item, Return chooses it. The menu's opening came first, with its
// record.
TEST_F(MenuBarWindow, TheKeyboardReachesAnItemThroughTheBar)
{
    ASSERT_NO_FATAL_FAILURE(Keys({ "F10", "Right", "Down", "Return" }));
    PumpUntil([&] { return !Commands().empty(); }, 2000);
    std::vector<vMenuEvent> commands = Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].record, &fileRecord);
    EXPECT_EQ(commands[0].commandID, 3000000102u);
    bool opened = false;
    for (const vMenuEvent& event : events)
        opened |= event.kind == eMenuEventKind::kOpening && event.record == &fileRecord;
    EXPECT_TRUE(opened);
    // The key went to the menus, not to the window.
    for (const vInputEvent& event : sink.events)
        EXPECT_FALSE(event.kind == eInputKind::kKeyDown && event.keyCode == 13);
}

// Ctrl+Shift+Z is Redo's key equivalent: the command goes out and the key
// is not delivered; with the menu disabled it goes to the window instead.
// Ticks set by the program are no commands.
TEST_F(MenuBarWindow, KeyEquivalentsAndTicks)
{
    ASSERT_TRUE(Menus().CheckItem(edit, 2, true));
    ASSERT_TRUE(Menus().CheckItem(options, 1, true));
    ASSERT_TRUE(Menus().CheckItem(edit, 2, false));
    GtkWidget* redo = Menus().GetItemWidget(edit, 2);
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(redo)));
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(Menus().GetItemWidget(options, 1))));
    PumpFor(50);
    EXPECT_TRUE(Commands().empty());

    ASSERT_NO_FATAL_FAILURE(Keys({ "ctrl+shift+z" }));
    PumpUntil([&] { return !Commands().empty(); }, 2000);
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].commandID, 3000000112u);
    EXPECT_EQ(Commands()[0].record, &editRecord);
    // Choosing a ticked item does not flip its tick: the program sets it.
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(redo)));
    size_t keysBefore = sink.events.size();
    for (size_t i = 0; i < keysBefore; ++i)
        EXPECT_FALSE(sink.events[i].kind == eInputKind::kKeyDown && sink.events[i].keyCode != 0);

    ASSERT_TRUE(Menus().EnableItem(edit, 0, false));
    ASSERT_NO_FATAL_FAILURE(Keys({ "ctrl+z" }));
    PumpFor(200);
    EXPECT_EQ(Commands().size(), 1u);
    bool delivered = false;
    for (const vInputEvent& event : sink.events)
        delivered |= event.kind == eInputKind::kKeyDown && event.keyCode == 26;
    EXPECT_TRUE(delivered) << "Ctrl+Z went nowhere";
}

// With every menu disabled nothing is chosen, by key or through the bar,
// but the application menu's Quit.
TEST_F(MenuBarWindow, DisabledMenusAnswerNothingButTheApplicationMenu)
{
    for (vMenuRef menu : { file, edit, options })
        ASSERT_TRUE(Menus().EnableItem(menu, 0, false));
    EXPECT_FALSE(gtk_widget_is_sensitive(Menus().GetItemWidget(file, 1)));
    EXPECT_FALSE(gtk_widget_is_sensitive(Menus().GetItemWidget(root, 1)));
    ASSERT_NO_FATAL_FAILURE(Keys({ "ctrl+n", "ctrl+z", "F10", "Right" }));
    // The arrow passes over the disabled menus: back at the application
    // menu, File never opened.
    GtkWidget* selected = gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(Gtk().GetMenuBar()));
    EXPECT_NE(selected, Menus().GetItemWidget(root, 1));
    EXPECT_NE(selected, Menus().GetItemWidget(root, 2));
    EXPECT_FALSE(gtk_widget_get_mapped(Menus().GetMenuWidget(file)));
    ASSERT_NO_FATAL_FAILURE(Keys({ "Escape", "Escape" }));
    PumpFor(200);
    EXPECT_TRUE(Commands().empty());

    ASSERT_NO_FATAL_FAILURE(Keys({ "F10", "Down", "Return" }));
    PumpUntil([&] { return !Commands().empty(); }, 2000);
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].commandID, kMenuQuitCommand);
    EXPECT_TRUE(Commands()[0].applicationMenu);
    EXPECT_EQ(Commands()[0].record, nullptr);

    ASSERT_NO_FATAL_FAILURE(Keys({ "ctrl+q" }));
    PumpUntil([&] { return Commands().size() > 1; }, 2000);
    ASSERT_EQ(Commands().size(), 2u);
    EXPECT_EQ(Commands()[1].commandID, kMenuQuitCommand);

    // Enabled again, each item is as it was.
    for (vMenuRef menu : { file, edit, options })
        ASSERT_TRUE(Menus().EnableItem(menu, 0, true));
    EXPECT_TRUE(gtk_widget_is_sensitive(Menus().GetItemWidget(file, 1)));
    ASSERT_NO_FATAL_FAILURE(Keys({ "ctrl+n" }));
    PumpUntil([&] { return Commands().size() > 2; }, 2000);
    ASSERT_EQ(Commands().size(), 3u);
    EXPECT_EQ(Commands()[2].commandID, 3000000102u);
}

// Only a ticked item shows a mark: an item that can be ticked but is not
// shows no empty box beside its text.
TEST_F(MenuBarWindow, OnlyTickedItemsShowAMark)
{
    GtkWidget* redo = Menus().GetItemWidget(edit, 2);
    // Dark pixels in the mark's column of the item, as the X server has them.
    auto marked = [&]() {
        GtkAllocation item;
        gtk_widget_get_allocation(redo, &item);
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(redo), item.x, item.y, 26, item.height);
        if (!shot)
            return -1;
        int dark = 0;
        const guchar* pixels = gdk_pixbuf_get_pixels(shot);
        int stride = gdk_pixbuf_get_rowstride(shot);
        int channels = gdk_pixbuf_get_n_channels(shot);
        for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y)
            for (int x = 0; x < gdk_pixbuf_get_width(shot); ++x) {
                const guchar* p = pixels + y * stride + x * channels;
                dark += p[0] + p[1] + p[2] < 3 * 170;
            }
        g_object_unref(shot);
        return dark;
    };
    for (bool ticked : { true, false, true }) {
        SCOPED_TRACE(ticked ? "ticked" : "not ticked");
        ASSERT_TRUE(Menus().CheckItem(edit, 2, ticked));
        ASSERT_NO_FATAL_FAILURE(Keys({ "F10", "Right", "Right" }));
        ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(redo); }));
        PumpFor(300);
        if (ticked)
            EXPECT_GT(marked(), 10);
        else
            EXPECT_EQ(marked(), 0);
        ASSERT_NO_FATAL_FAILURE(Keys({ "Escape", "Escape", "Escape" }));
        ASSERT_TRUE(PumpUntil([&] { return !gtk_widget_get_mapped(redo); }));
    }
    EXPECT_TRUE(Commands().empty());
}
