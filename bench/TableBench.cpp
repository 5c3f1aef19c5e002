/*
 * Times one wheel notch on a filled table, with and without text shadow, beside a plain copy of as
 * many pixels. Both table cases share one body, which builds its own scene, gives up if the font
 * could not be loaded, and then scrolls and repaints in turn. Filling the rows and the first paint
 * happen while the scene is built, outside the timed loop.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "support/FakeAppServices.h"
#include "support/widgets/TestRootWidget.h"
#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Text/CTextRenderer.h"
#include "Vorlik/Text/vCFont.h"
#include "Vorlik/Text/vFontLibrary.h"
#include "Vorlik/Widgets/Table/CTableWidget.h"

// The table as the widget inspector uses it: 10,000 rows of text in a
// 562 × 150 view. One wheel notch scrolls four rows, which moves the cached
// cell image and draws the four uncovered rows, and the root then paints
// the table's dirty area. The reference in the same run is a memcpy of the
// table's pixels.

namespace {

constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr i32 kWidth = 562;
constexpr i32 kHeight = 150;

struct TableScene {
    // Members are built in this order and destroyed in reverse, so the services exist before the
    // root and outlast it.
    FakeAppServices app;
    TestRootWidget root { kWidth, kHeight };
    CTableWidget* table { new CTableWidget };
    bool ready { false };

    explicit TableScene(u32 shadows)
    {
        if (!std::filesystem::exists(kFace) || InitFontLibrary() != eSuccess)
            return;
        if (vCFont::CreateFromFile(vCString(kFace), vCString("Helvetica"), 1) != eSuccess)
            return;
        CTextRenderer::SetGamma(1.3f);
        table->visible = 1;
        root.AddChild(table, 0);
        table->SetSize(kWidth, kHeight, 0);
        table->SetTextShadow(shadows);
        table->colour = 0xFF9898B8;
        table->SetEvenRowColour(0xFF9898C0, 0);
        for (i32 r = 0; r < 10000; ++r) {
            table->AddRow(0);
            vCString text;
            // Row 3 reads "Widget 3" with ID = 21 and (0x015), so each row has its own text.
            text.Format(vCString("   :  \"Widget %d\"  - ID = %d,  (0x0%X)").chars, r, r * 7, r * 7);
            table->SetCellText(r, 0, text, 0);
        }
        // Halfway down there are rows on both sides, so a notch either way uncovers some.
        table->ScrollToFraction(0.5f, -1, 0);
        root.RenderDirty();
        ready = true;
    }
    ~TableScene()
    {
        // The order matters: widgets go first, then the pooled fonts, and the font library last.
        root.DeleteAllChildren(0);
        app.pools[kFontPool].RemoveAll();
        DoneFontLibrary();
    }
};

void WheelStep(benchmark::State& state, u32 shadows)
{
    TableScene scene(shadows);
    if (!scene.ready) {
        state.SkipWithError("the DejaVu face is missing (fonts-dejavu-core)");
        return;
    }
    i32 direction = -1;
    for (auto _ : state) {
        CWidget* handled = nullptr;
        scene.table->ScrollByWheel(&handled, direction);
        scene.root.RenderDirty();
        // Turning round after each notch keeps the table near the middle however many iterations
        // run.
        direction = -direction;
        benchmark::DoNotOptimize(scene.root.OffscreenPixel(10, 10));
    }
}

void BM_TableWheelStepNoShadow(benchmark::State& state)
{
    WheelStep(state, 0);
}
BENCHMARK(BM_TableWheelStepNoShadow)->Unit(benchmark::kMicrosecond);

void BM_TableWheelStepTextShadow(benchmark::State& state)
{
    WheelStep(state, 1);
}
BENCHMARK(BM_TableWheelStepTextShadow)->Unit(benchmark::kMicrosecond);

void BM_MemcpyTableFrame(benchmark::State& state)
{
    // 562 * 150 is 84,300 pixels, so each pass copies 337,200 bytes.
    std::vector<u32> from(size_t(kWidth) * kHeight, 0x80808080u);
    std::vector<u32> to(from.size());
    for (auto _ : state) {
        memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyTableFrame)->Unit(benchmark::kMicrosecond);

}
