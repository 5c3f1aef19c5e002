#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Vorlik/App/CAppMac.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Platform/Backends/vWindowHeadless.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/CMacWindow.h"

// One heartbeat pass of the application with a main window of 200 widgets,
// the pointer over it (so the rollover is searched) and every widget taking
// heartbeats, beside a reference measured in the same run: copying the
// window's 1024 × 768 image once, which a redraw costs at least. The pass
// must stay under 0.5 ms.

namespace {

eResult Beat(void* count, CWidget*)
{
    ++*static_cast<u64*>(count);
    return eSuccess;
}

CCoWidget* Tile(CWidget* parent, i32 x, i32 y, i32 w, i32 h, u64* beats)
{
    auto* tile = new CCoWidget;
    tile->SetPosition(x, y, 0);
    tile->SetSize(w, h, 0);
    tile->SetVisible(1, 0);
    tile->SetOpaqueThreshold(1);
    tile->SetHeartbeatProc(Beat, beats);
    parent->AddChild(tile, 0);
    return tile;
}

class BenchApp final : public CApp {
public:
    u64 beats { 0 };

    eResult InitInstance(const vCString&) override
    {
        auto* root = new CBackdrop;
        root->name.Set("Heartbeat bench");
        // 20 panes of 9 controls: 200 widgets under the root.
        for (i32 pane = 0; pane < 20; ++pane) {
            CCoWidget* p = Tile(root, (pane % 5) * 200, (pane / 5) * 190, 190, 180, &beats);
            for (i32 c = 0; c < 9; ++c)
                Tile(p, (c % 3) * 60, (c / 3) * 58, 55, 50, &beats);
        }
        eResult result = CreateMainWindow(root, 0xFFFFFFFF, 6, CFloatPoint(1024.0f, 768.0f),
            CFloatPoint(-1.0f, -1.0f), nullptr, 1);
        Enable();
        return result;
    }
};

void BM_HeartbeatPass200Widgets(benchmark::State& state)
{
    vPlatformHeadless platform;
    vPlatform::Install(&platform);
    {
        BenchApp app;
        // No resource file is needed for the pass.
        if (app.InitInstance(vCString("")) != eSuccess) {
            state.SkipWithError("no window");
            vPlatform::Install(nullptr);
            return;
        }
        auto* window = static_cast<CMacWindow*>(CAppBase::GetMainWindow());
        auto* host = static_cast<vWindowHeadless*>(window->GetHost());
        host->InjectMotion(500.0, 400.0);
        state.counters["widgets"] = double(window->GetRootWidget()->CountWidgets());
        for (auto _ : state)
            benchmark::DoNotOptimize(app.Heartbeat(0));
        state.counters["beats_per_pass"] = double(app.beats) / double(state.iterations());
    }
    vPlatform::Install(nullptr);
}
BENCHMARK(BM_HeartbeatPass200Widgets)->Unit(benchmark::kMicrosecond);

void BM_ReferenceCopyWindowImage(benchmark::State& state)
{
    std::vector<u32> from(1024 * 768, 0xFF102030);
    std::vector<u32> to(1024 * 768);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReferenceCopyWindowImage)->Unit(benchmark::kMicrosecond);

}
