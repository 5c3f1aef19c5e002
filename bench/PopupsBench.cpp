// A popup request's tree of menus built from its text lists, started from
// the built resources: a first menu of four items and two 13-entry
// submenus, every entry with a shortcut, built by the popup manager at
// once: at most 20 ms. The reference, timed the same way in the same run:
// the same count of item templates and menu roots only copied from the
// resource file, with nothing laid out, lit or drawn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "Interface/Popups/CVL2PopupManager.h"
#include "Interface/Popups/CVL2PopupMenu.h"
#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "MedianSeconds.h"
#include "support/HeadlessInterface.h"

namespace {

using Clock = std::chrono::steady_clock;

// The program's main root widget with its popup manager, in a headless
// window.
using BenchApp = bench_interface::InterfaceApp<bench_interface::QuietController, true>;

CTextList* AddList(CApp& app, u32 id, const char* name)
{
    auto* list = new CTextList;
    list->resourceID = id;
    list->name = vCString(name);
    app.GetResourcePool(kTextListPool)->Add(list);
    return list;
}

struct Started : bench_interface::HeadlessStart<BenchApp> {
    CTextList* top { nullptr };
    bool ok { false };

    Started()
    {
        ok = StartApp() && app->backdrop && app->backdrop->popupManager;
        if (!ok)
            return;
        top = AddList(*app, 990700, "BenchPopupTop");
        top->AddString(vCString("Load Tracing Image~CL"), 1);
        top->AddString(vCString("Remove Tracing Image"), 2);
        top->AddString(vCString("Blend Modes>BenchPopupBlendA"), 3);
        top->AddString(vCString("More Blend Modes>BenchPopupBlendB"), 4);
        const char* subNames[] = { "BenchPopupBlendA", "BenchPopupBlendB" };
        for (u32 s = 0; s < 2; ++s) {
            CTextList* sub = AddList(*app, 990701 + s, subNames[s]);
            for (u32 i = 0; i < 13; ++i) {
                std::string entry = "Blend mode number " + std::to_string(i) + "~C" + char('A' + i);
                sub->AddString(vCString(entry.c_str()), 3000000219u + s * 13 + i);
            }
        }
    }
};

Started& TheApp()
{
    static Started started;
    return started;
}

void BM_BuildMenuTreeTwoSubmenus(benchmark::State& state)
{
    Started& started = TheApp();
    if (!started.ok) {
        state.SkipWithError("the interface did not start");
        return;
    }
    CVL2PopupManager& manager = *started.app->backdrop->popupManager;
    CWidget* container = manager.container;
    constexpr int kItems = 4 + 2 * 13;
    double reference = MedianSeconds([&](int) {
        for (int m = 0; m < 3; ++m) {
            CImWidget* root = CImWidget::CreateFromRes(CVL2PopupMenu::kRootID);
            container->AddChild(root, 0);
            for (int i = 0; i < kItems / 3; ++i)
                root->AddChild(CCoWidget::CreateFromRes(CVL2PopupMenu::kItemID), 0);
        }
        while (container->GetChildCount() > 0)
            container->DeleteChildAt(0, 0);
    });
    double total = 0.0;
    i32 built = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (manager.BuildMenuTree(started.top, nullptr, nullptr) != eSuccess)
            state.SkipWithError("the tree was not built");
        total += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        built = manager.menus.count;
        manager.DeleteMenus();
        state.ResumeTiming();
    }
    state.counters["menus"] = built;
    state.counters["templates_only_ms"] = reference * 1e3;
    state.counters["tree_ms"] = total / double(state.iterations()) * 1e3;
}
BENCHMARK(BM_BuildMenuTreeTwoSubmenus)->Unit(benchmark::kMillisecond);

}
