// The menu bar's two costs, with GTK's menus under the X server when there
// is one (xvfb-run), else on the headless model:
// - every menu of the product built from its text lists by the menu manager
//   (target 20 ms), beside GTK making as many empty menus and items as the
//   bar holds, with nothing read;
// - one menu opening's update, as the menu bar pane does it for the view
//   menu before it is drawn: ticks and enabled states set by command id for
//   every item of its menus and the tools (target 1 ms), beside GTK setting
//   the same states on the same widgets directly.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "Interface/Menus/COSMenuManager.h"
#include "Vorlik/App/CAppMac.h"
#include "Vorlik/Core/CTextList.h"
#include "Vorlik/FileIO/vAppFolders.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"

namespace {

class Owner final : public vCCmdTarget {
public:
    u32 HandleMessage(vMessageID, vCCmdTarget*, i64, u32) override { return 0; }
};

// The application with the built resource file and string table, and the
// platform, GTK's when a display opens.
struct World {
    World()
    {
        gtk = vPlatformGtk::InitToolkit();
        if (gtk)
            platform = std::make_unique<vPlatformGtk>();
        else
            platform = std::make_unique<vPlatformHeadless>();
        vPlatform::Install(platform.get());
        SetAppFolders(vCString(VELMORA_BINARY_DIR "/Velmora 2.app/Contents/"), vCString(VELMORA_BINARY_DIR "/"));
        app = std::make_unique<CApp>();
        ready = app->InitResources() == eSuccess;
        app->stringTable.AddString(3000000088u, vCString("-"), vCString(""));
        root = CTextList::GetPooledFromRes(8021);
    }

    bool gtk { false };
    std::unique_ptr<vPlatform> platform;
    std::unique_ptr<CApp> app;
    bool ready { false };
    CTextList* root { nullptr };
    Owner owner;
};

World& TheWorld()
{
    static World world;
    return world;
}

void Label(benchmark::State& state)
{
    state.SetLabel(TheWorld().gtk ? "GTK" : "headless");
}

// The ids whose states the view menu's opening sets, and the blend modes
// the layer menus will add.
std::vector<u32> ViewMenuIDs()
{
    std::vector<u32> ids;
    for (u32 id = 3000000219u; id <= 3000000244u; ++id)
        ids.push_back(id);
    for (u32 id : { 3000000208u, 3000000210u, 3000000211u, 3000000212u, 3000000152u, 3000000153u, 3000000259u })
        ids.push_back(id);
    for (u32 id = 4900; id <= 4915; ++id)
        ids.push_back(id);
    return ids;
}

void BM_BuildAllMenus(benchmark::State& state)
{
    World& world = TheWorld();
    if (!world.ready || !world.root) {
        state.SkipWithError("no resources");
        return;
    }
    Label(state);
    for (auto _ : state) {
        auto manager = std::make_unique<COSMenuManager>();
        manager->Create(world.root, &world.owner);
        if (!manager->rootMenu)
            state.SkipWithError("the menus were not built");
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildAllMenus)->Unit(benchmark::kMillisecond);

// The reference: as many menus and ticked items as GTK widgets alone.
void BM_GtkMenusAlone(benchmark::State& state)
{
    World& world = TheWorld();
    if (!world.gtk) {
        state.SkipWithError("no display");
        return;
    }
    COSMenuManager manager;
    manager.Create(world.root, &world.owner);
    int menus = manager.menus.count + 1;
    int items = 0;
    for (i32 i = 0; i < manager.records.count; ++i) {
        CTextList* list = static_cast<CTextList*>(world.app->FindResourceByID(0, manager.records[i]->textListID));
        items += list ? list->GetCount() : 0;
    }
    for (auto _ : state) {
        std::vector<GtkWidget*> made;
        for (int m = 0; m < menus; ++m) {
            GtkWidget* menu = gtk_menu_new();
            g_object_ref_sink(menu);
            made.push_back(menu);
        }
        for (int i = 0; i < items; ++i) {
            GtkWidget* item = gtk_check_menu_item_new_with_label("Item");
            gtk_menu_shell_append(GTK_MENU_SHELL(made[size_t(i % menus)]), item);
        }
        state.PauseTiming();
        for (GtkWidget* menu : made) {
            gtk_widget_destroy(menu);
            g_object_unref(menu);
        }
        state.ResumeTiming();
    }
    state.counters["menus"] = menus;
    state.counters["items"] = items;
}
BENCHMARK(BM_GtkMenusAlone)->Unit(benchmark::kMillisecond);

void BM_OpeningUpdate(benchmark::State& state)
{
    World& world = TheWorld();
    if (!world.ready || !world.root) {
        state.SkipWithError("no resources");
        return;
    }
    Label(state);
    COSMenuManager manager;
    manager.Create(world.root, &world.owner);
    vCArray<u32> ids;
    for (u32 id : ViewMenuIDs())
        ids.Add(id);
    u32 flip = 0;
    for (auto _ : state) {
        flip ^= 1;
        manager.CheckItems(flip, &ids);
        manager.CheckItems(flip ^ 1, &ids);
        manager.EnableItems(flip, &ids);
        manager.EnableItems(flip ^ 1, &ids);
    }
    state.counters["ids"] = ids.count;
}
BENCHMARK(BM_OpeningUpdate)->Unit(benchmark::kMicrosecond);

// The reference: the same states set on as many GTK items directly.
void BM_GtkStatesAlone(benchmark::State& state)
{
    World& world = TheWorld();
    if (!world.gtk) {
        state.SkipWithError("no display");
        return;
    }
    size_t count = ViewMenuIDs().size();
    GtkWidget* menu = gtk_menu_new();
    g_object_ref_sink(menu);
    std::vector<GtkWidget*> items;
    for (size_t i = 0; i < count; ++i) {
        items.push_back(gtk_check_menu_item_new_with_label("Item"));
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), items.back());
    }
    gboolean flip = FALSE;
    for (auto _ : state) {
        flip = !flip;
        for (int pass = 0; pass < 2; ++pass) {
            for (GtkWidget* item : items)
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), pass ? !flip : flip);
            for (GtkWidget* item : items)
                gtk_widget_set_sensitive(item, pass ? !flip : flip);
        }
    }
    gtk_widget_destroy(menu);
    g_object_unref(menu);
}
BENCHMARK(BM_GtkStatesAlone)->Unit(benchmark::kMicrosecond);

}
