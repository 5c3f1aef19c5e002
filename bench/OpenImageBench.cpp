// A 4000 × 3000 PNG opened as a painting through the product's headless
// interface from the built resources, so that the progress pane is shown
// for the whole command (the file dialog answered at once, the painting's
// messages going to a controller that takes them). The target: at most 1.3
// times a reference measured in the same run, the same file decoded and
// the new painting, the image and the redraw messages sent straight to the
// controller. The ratio to the decoding alone is reported too. Both in the
// thread's CPU time, which a machine busy with other work does not stretch,
// and on the wall clock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>

#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/Prompts/CVL2Progress.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/CWidget.h"
#include "support/HeadlessInterface.h"
#include "support/LargePng.h"
#include "support/TempFolder.h"

namespace {

// Takes every message; notes whether the progress pane was up when the
// new painting was asked for.
class Controller final : public vCCmdTarget {
public:
    u32 HandleMessage(vMessageID messageID, vCCmdTarget*, i64 param, u32) override
    {
        benchmark::DoNotOptimize(param);
        if (messageID == kNewPaintingMessage && pane)
            paneShown = pane->root && pane->root->IsVisible() ? 1 : 0;
        return 0;
    }
    CVL2Progress* pane { nullptr };
    u32 paneShown { 0 };
};

using BenchApp = bench_interface::InterfaceApp<Controller>;

// The thread's CPU time and the wall clock, in seconds.
struct Instant {
    double cpu;
    double wall;
};

Instant Now()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return { double(t.tv_sec) + double(t.tv_nsec) * 1e-9,
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() };
}

struct Spent {
    double cpu { 0.0 };
    double wall { 0.0 };
    void Add(const Instant& from, const Instant& to)
    {
        cpu += to.cpu - from.cpu;
        wall += to.wall - from.wall;
    }
};

void BM_OpenLargeImageWithProgress(benchmark::State& state)
{
    TempFolder folder;
    std::string path = bench_interface::LargePng(folder);
    if (path.empty()) {
        state.SkipWithError("Pillow could not write the picture");
        return;
    }
    bench_interface::HeadlessStart<BenchApp> started;
    vPlatformHeadless& platform = started.platform;
    BenchApp* app = started.app;
    if (!started.StartApp() || !app->backdrop || !app->backdrop->progress) {
        state.SkipWithError("the interface did not start from the built resources");
    } else {
        app->Enable();
        app->controller.pane = app->backdrop->progress;
        vCFRef file(vCString(path.c_str()));
        Spent decode;
        Spent reference;
        Spent command;
        u32 shown = 1;
        for (auto _ : state) {
            const Instant start = Now();
            CImage image;
            LoadImageFromRef(&file, &image);
            const Instant decoded = Now();
            app->controller.HandleMessage(kNewPaintingMessage, app->backdrop, 0, 1);
            app->controller.HandleMessage(kPutImageMessage, app->backdrop, i64(reinterpret_cast<intptr_t>(&image)), 1);
            app->controller.HandleMessage(kLayersChangedFlagMessage, app->backdrop, 0, 1);
            const Instant sent = Now();
            vPlatformHeadless::DialogAnswer answer;
            answer.path = path;
            platform.QueueDialogAnswer(answer);
            app->controller.paneShown = 0;
            app->backdrop->OpenImageAsPainting(1);
            const Instant end = Now();
            shown &= app->controller.paneShown;
            decode.Add(start, decoded);
            reference.Add(start, sent);
            command.Add(sent, end);
        }
        const double n = double(state.iterations());
        state.counters["decode_cpu_ms"] = decode.cpu * 1e3 / n;
        state.counters["reference_cpu_ms"] = reference.cpu * 1e3 / n;
        state.counters["command_cpu_ms"] = command.cpu * 1e3 / n;
        state.counters["ratio_cpu"] = command.cpu / reference.cpu;
        state.counters["ratio_to_decoding_cpu"] = command.cpu / decode.cpu;
        state.counters["ratio_wall"] = command.wall / reference.wall;
        state.counters["progress_shown"] = shown;
        state.counters["target_met"] = shown && command.cpu <= 1.3 * reference.cpu ? 1 : 0;
    }
}
BENCHMARK(BM_OpenLargeImageWithProgress)->Iterations(5)->Unit(benchmark::kMillisecond);

}
