// Dab painting with heads 2 to 400 cells wide: one quad as long as the head
// is wide, scan-converted into a cell map with a paper grain, beside a plain
// navigator walk that writes the same cells in the same run. The largest
// head must stay well inside a third of the stroke engine's 30 ms slice.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Document/Canvas/CStrokeContext.h"
#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "DabBenchSupport.h"

namespace {

constexpr i32 kSide = 1024;

// A tool whose cell operation is as small as a real one can be: it keeps
// the edge coverage in the thickness.
class BenchTool final : public CToolBase {
public:
    BenchTool() { toolID = kToolPencil; }
    void RebuildTip() override { }
    f32 GetMinSize() override { return headSize; }
    f32 GetMaxSize() override { return headSize; }
    f32 GetDabSize(f32) override { return headSize; }
    // The dab's own size sets how far the grain range looks around it.
    f32 headSize { 1.0f };
    f32 GetSpacing(f32) override { return 1.0f; }
    void PaintCell(CPaintCell* cell, i32 grain, const CFloatPoint*, f32, i32 edge) override
    {
        CPaintCell c = *cell;
        c.thickness = u16(edge + grain);
        *cell = c;
    }
};

struct Scene {
    CPaintCellMap map { kSide, kSide };
    CPaintCellNav cells { &map };
    CImage8 paperImage { 256, 256 };
    CImNav8 paper { &paperImage };
    CStrokeContext context;
    Scene()
    {
        for (i32 y = 0; y < paper.height; ++y)
            for (i32 x = 0; x < paper.width; ++x)
                paper.Row8(y)[x] = u8((x * 7 + y * 13) & 255);
        context.cells = &cells;
        context.paper = &paper;
        context.grainDepth = 300;
        context.grainStep = 0x8000;
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_DabQuad(benchmark::State& state)
{
    RegisterTools();
    Scene& scene = TheScene();
    BenchTool tool;
    f32 head = f32(state.range(0));
    f32 c = kSide / 2.0f + 0.3f;
    tool.currentHead.sample = CStrokeSample(c, c, 1.0f, 1.0f, 0.0f, 1);
    tool.currentHead.direction = { 1.0f, 0.0f };
    tool.currentHead.perpendicular = { 0.0f, 1.0f };
    tool.previousHead.direction = { 1.0f, 0.0f };
    for (auto _ : state) {
        SetSquareQuad(tool, c, head);
        CIntRect dirty;
        benchmark::DoNotOptimize(tool.PaintDabQuad(nullptr, &scene.context, &dirty));
    }
    state.counters["cells"] = f64(head) * f64(head);
    state.counters["ns_per_cell"] = PerCell(f64(head) * f64(head));
}
BENCHMARK(BM_DabQuad)->Arg(2)->Arg(20)->Arg(120)->Arg(400)->Unit(benchmark::kMicrosecond);

// A dab whose size is its head's, so the grain range looks over the whole
// head as in a stroke; the second argument 1 goes the plain per-cell way
// the row forms are held to, for the share each part takes.
void BM_DabQuadSized(benchmark::State& state)
{
    RegisterTools();
    Scene& scene = TheScene();
    BenchTool tool;
    f32 head = f32(state.range(0));
    tool.headSize = head;
    CToolBase::useReferencePaths = state.range(1) != 0;
    f32 c = kSide / 2.0f + 0.3f;
    tool.currentHead.sample = CStrokeSample(c, c, 1.0f, 1.0f, 0.0f, 1);
    tool.currentHead.direction = { 1.0f, 0.0f };
    tool.currentHead.perpendicular = { 0.0f, 1.0f };
    tool.previousHead.direction = { 1.0f, 0.0f };
    for (auto _ : state) {
        SetSquareQuad(tool, c, head);
        CIntRect dirty;
        benchmark::DoNotOptimize(tool.PaintDabQuad(nullptr, &scene.context, &dirty));
    }
    CToolBase::useReferencePaths = false;
    state.counters["ns_per_cell"] = PerCell(f64(head) * f64(head));
}
BENCHMARK(BM_DabQuadSized)->ArgsProduct({ { 20, 120, 400 }, { 0, 1 } })->Unit(benchmark::kMicrosecond);

// The reference: the same rows and columns walked with NextCell, each cell
// written once.
void BM_NextCellWalk(benchmark::State& state)
{
    Scene& scene = TheScene();
    i32 head = i32(state.range(0));
    i32 start = kSide / 2 - head / 2;
    for (auto _ : state)
        WalkSquare(scene.cells, start, head);
    state.counters["ns_per_cell"] = PerCell(f64(head) * f64(head));
}
BENCHMARK(BM_NextCellWalk)->Arg(2)->Arg(20)->Arg(120)->Arg(400)->Unit(benchmark::kMicrosecond);

// A real paint tool's dab at full pressure: tool id and size in hundredths.
// The head is as wide as the tool's dab and the quad as long; compare its
// ns_per_cell with BM_NextCellWalk at the nearest width.
void BM_ToolDab(benchmark::State& state)
{
    Scene& scene = TheScene();
    std::unique_ptr<CToolBase> tool = ToolFromArgs(state);
    if (!tool)
        return;
    // The pencil is measured at its widest, shading with the side.
    if (tool->GetToolID() == u32(kToolPencil))
        tool->SetProperty(3000000172u, 0.75f);
    // Past the oil brush's ramp-in, at its full width.
    tool->headTravel = 10000.0f;
    f32 head = tool->GetDabSize(1.0f);
    f32 c = kSide / 2.0f + 0.3f;
    AimHeads(*tool, c);
    for (CHeadState* h : { &tool->previousHead, &tool->currentHead }) {
        h->grainLow = 20;
        h->grainHigh = 230;
    }
    tool->LoadBrush();
    for (auto _ : state) {
        SetSquareQuad(*tool, c, head);
        CIntRect dirty;
        benchmark::DoNotOptimize(tool->PaintDabQuad(nullptr, &scene.context, &dirty));
    }
    state.counters["head"] = f64(head);
    state.counters["ns_per_cell"] = PerCell(f64(head) * f64(head));
}
BENCHMARK(BM_ToolDab)
    ->Args({ kToolOil, 100 })
    ->Args({ kToolOil, 50 })
    ->Args({ kToolPencil, 100 })
    ->Args({ kToolPencil, 50 })
    ->Args({ kToolEraser, 100 })
    ->Args({ kToolEraser, 50 })
    ->Args({ kToolPen, 100 })
    ->Args({ kToolPen, 50 })
    ->Args({ kToolPaletteKnife, 100 })
    ->Args({ kToolPaletteKnife, 50 })
    ->Args({ kToolCrayon, 100 })
    ->Args({ kToolCrayon, 50 })
    ->Args({ kToolChalk, 100 })
    ->Args({ kToolChalk, 50 })
    ->Args({ kToolTube, 100 })
    ->Args({ kToolTube, 50 })
    ->Args({ kToolRoller, 100 })
    ->Args({ kToolRoller, 50 })
    ->Unit(benchmark::kMicrosecond);

}

namespace {

// The pen and the knife over paint, the way a stroke meets them: a field of
// wet paint, a load holding paint, and the pick-up before the quad. The
// field under the dab is laid afresh outside the timing before every dab,
// and ns_per_changed_cell divides the time by the cells one dab changes;
// compare it with BM_NextCellWalk's ns_per_cell.
constexpr i32 kWetSide = 512;

struct WetScene : Scene {
    CPaintCellMap wetMap { kWetSide, kWetSide };
    CPaintCellNav wetCells { &wetMap };
    WetScene() { context.cells = &wetCells; }
    void Lay(i32 left, i32 top, i32 side)
    {
        for (i32 y = top; y < top + side; ++y) {
            wetCells.MoveTo(left, y);
            for (i32 x = 0; x < side; ++x) {
                CPaintCell v {};
                v.colour = (x / 8) % 2 ? 0xFFC02040u : 0xFF2050C0u;
                v.thickness = 1500;
                v.wetness = 65535;
                v.gloss = 200;
                *wetCells.NextCell(false) = v;
            }
        }
    }
    std::vector<CPaintCell> Copy(i32 left, i32 top, i32 side)
    {
        std::vector<CPaintCell> cells;
        for (i32 y = top; y < top + side; ++y) {
            wetCells.MoveTo(left, y);
            for (i32 x = 0; x < side; ++x)
                cells.push_back(*wetCells.NextCell(false));
        }
        return cells;
    }
};

void BM_WetToolDab(benchmark::State& state)
{
    static WetScene scene;
    std::unique_ptr<CToolBase> tool = ToolFromArgs(state);
    if (!tool)
        return;
    f32 head = tool->GetDabSize(1.0f);
    f32 c = kWetSide / 2.0f + 0.3f;
    tool->LoadBrush();
    AimHeads(*tool, c);
    for (CHeadState* h : { &tool->previousHead, &tool->currentHead }) {
        h->grainLow = 20;
        h->grainHigh = 230;
        // The knife brings nothing of its own: give it paint it gathered.
        for (CLoadCell& e : h->load)
            if (PixelAlpha(e.colour) == 0)
                e = CLoadCell { 0xFF40A060u, (400u << 16) | 300u, 200, 100 };
    }
    i32 side = i32(head) + 8;
    i32 left = kWetSide / 2 - side / 2;
    auto dab = [&] {
        SetSquareQuad(*tool, c, head);
        tool->PrepareDab(nullptr, &scene.context);
        CIntRect dirty;
        return tool->PaintDabQuad(nullptr, &scene.context, &dirty);
    };
    scene.Lay(left, left, side);
    std::vector<CPaintCell> before = scene.Copy(left, left, side);
    dab();
    std::vector<CPaintCell> after = scene.Copy(left, left, side);
    f64 changed = 0;
    for (size_t i = 0; i < before.size(); ++i)
        changed += std::memcmp(&before[i], &after[i], sizeof(CPaintCell)) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Lay(left, left, side);
        state.ResumeTiming();
        benchmark::DoNotOptimize(dab());
    }
    state.counters["head"] = f64(head);
    state.counters["changed"] = changed;
    state.counters["ns_per_changed_cell"] = PerCell(changed);
}
BENCHMARK(BM_WetToolDab)
    ->Args({ kToolPen, 100 })
    ->Args({ kToolPen, 50 })
    ->Args({ kToolPaletteKnife, 100 })
    ->Args({ kToolPaletteKnife, 50 })
    ->Unit(benchmark::kMicrosecond);

}

namespace {

// The oil brush's pick-up for one dab: 120 bilinear reads of the layer at
// the head's leading edge, mixed into the load and smoothed across it.
// A loaded oil brush at full size whose head is centred on (c, c) and runs
// from end0 to end1.
std::unique_ptr<CToolBase> OilAtHead(f32 c, CFloatPoint end0, CFloatPoint end1)
{
    RegisterTools();
    std::unique_ptr<CToolBase> tool(static_cast<CToolBase*>(MakeTool(kToolOil)));
    tool->SetSize(1.0f);
    tool->dirty = 1;
    tool->LoadBrush();
    tool->currentHead.sample = CStrokeSample(c, c, 1.0f, 1.0f, 0.0f, 1);
    tool->currentHead.end0 = end0;
    tool->currentHead.end1 = end1;
    return tool;
}

void TimePickUp(benchmark::State& state, CToolBase& tool, CStrokeContext& context)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(tool.PickUpPaint(nullptr, &context));
        tool.SmoothLoad();
    }
}

// The 2 × 2 cells under each of the 120 entries of a head whose first entry
// is at (x, y) and which steps by (dx, dy), read with a plain navigator.
void TimePlainReads(benchmark::State& state, CPaintCellNav& cells, i32 x, i32 y, i32 dx, i32 dy)
{
    for (auto _ : state) {
        u32 sum = 0;
        for (i32 i = 0; i < 120; ++i)
            for (i32 row = 0; row < 2; ++row) {
                cells.MoveTo(x + i * dx, y + i * dy + row);
                for (i32 col = 0; col < 2; ++col) {
                    const CPaintCell* cell = cells.NextCell(true);
                    sum += cell ? cell->thickness : 0;
                }
            }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_OilPickUp(benchmark::State& state)
{
    f32 c = kSide / 2.0f + 0.3f;
    std::unique_ptr<CToolBase> tool = OilAtHead(c, { c, c - 60.0f }, { c, c + 60.0f });
    TimePickUp(state, *tool, TheScene().context);
}
BENCHMARK(BM_OilPickUp)->Unit(benchmark::kMicrosecond);

// The tool engine's own pick-up (every tool but the oil brush): the same 120
// bilinear reads at the head's edge with the base tool's mixing hook, which
// takes nothing, and the load smoothed after; the cells under the head hold
// paint, so the bilinear mix and the smoothing's painted-neighbour rules run.
void BM_EnginePickUp(benchmark::State& state)
{
    Scene& scene = TheScene();
    BenchTool tool;
    f32 c = kSide / 2.0f + 0.3f;
    for (i32 y = i32(c) - 61; y < i32(c) + 62; ++y) {
        scene.cells.MoveTo(i32(c) - 1, y);
        for (i32 x = 0; x < 3; ++x) {
            CPaintCell* cell = scene.cells.NextCell(false);
            cell->colour = 0xFF000000u | u32(y * 2654435761u >> 8);
            cell->thickness = u16(100 + y);
            cell->gloss = u16(y);
        }
    }
    for (i32 i = 0; i < kHeadEntries; ++i)
        tool.currentHead.load[i] = CLoadCell { i % 3 ? 0xFF8040A0u : 0u, (u32(i) << 16) | 5u, u32(i), u32(i) };
    tool.currentHead.end0 = { c, c - 60.0f };
    tool.currentHead.end1 = { c, c + 60.0f };
    for (auto _ : state) {
        benchmark::DoNotOptimize(tool.PickUpPaint(nullptr, &scene.context));
        tool.SmoothLoad();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EnginePickUp)->Unit(benchmark::kMicrosecond);

// The reference: the same 480 cells read with a plain navigator.
void BM_PlainReads480(benchmark::State& state)
{
    TimePlainReads(state, TheScene().cells, kSide / 2, kSide / 2 - 60, 0, 1);
}
BENCHMARK(BM_PlainReads480)->Unit(benchmark::kMicrosecond);

// The same pick-up over a field of wet paint in stripes of two colours, so
// every entry takes up and mixes paint, beside the plain reads of the same
// 480 cells. The field is laid once: the pick-up only reads it.
WetScene& PickUpField()
{
    static WetScene scene;
    static bool laid = false;
    if (!laid) {
        scene.Lay(kWetSide / 2 - 80, kWetSide / 2 - 80, 160);
        laid = true;
    }
    return scene;
}

void BM_OilPickUpWet(benchmark::State& state)
{
    WetScene& scene = PickUpField();
    // Across the stripes.
    f32 c = kWetSide / 2.0f + 0.3f;
    std::unique_ptr<CToolBase> tool = OilAtHead(c, { c - 60.0f, c }, { c + 60.0f, c });
    TimePickUp(state, *tool, scene.context);
}
BENCHMARK(BM_OilPickUpWet)->Unit(benchmark::kMicrosecond);

void BM_PlainReads480Wet(benchmark::State& state)
{
    TimePlainReads(state, PickUpField().wetCells, kWetSide / 2 - 60, kWetSide / 2, 1, 0);
}
BENCHMARK(BM_PlainReads480Wet)->Unit(benchmark::kMicrosecond);

}

namespace {

// The cells of `rect` as bytes, to count what one dab changed.
std::vector<CPaintCell> Snapshot(CPaintCellNav& cells, const CIntRect& rect)
{
    std::vector<CPaintCell> out;
    for (i32 y = rect.top; y < rect.bottom; ++y) {
        cells.MoveTo(rect.left, y);
        for (i32 x = rect.left; x < rect.right; ++x) {
            const CPaintCell* c = cells.NextCell(true);
            out.push_back(c ? *c : CPaintCell {});
        }
    }
    return out;
}

// The cells of `rect` set back to an unpainted layer's.
void Clear(CPaintCellNav& cells, const CIntRect& rect)
{
    for (i32 y = rect.top; y < rect.bottom; ++y) {
        cells.MoveTo(rect.left, y);
        for (i32 x = rect.left; x < rect.right; ++x)
            *cells.NextCell(false) = CPaintCell {};
    }
}

// How many cells differ between two snapshots of the same rectangle.
f64 Changed(const std::vector<CPaintCell>& before, const std::vector<CPaintCell>& after)
{
    f64 changed = 0.0;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        changed += std::memcmp(&before[i], &after[i], sizeof(CPaintCell)) != 0;
    return changed;
}

// A glitter or airbrush dab at full pressure, painted around the head
// centre without the quad rasteriser: tool id and size in hundredths. A
// still airbrush dabs every 4 ms, so its size-1 dab must take less. Every
// dab lands on unpainted cells: the layer is the benchmark's own, because
// the library calls each case several times while it settles the count of
// iterations, and a mist laid again and again over one place stops
// changing it; the dab's box is cleared outside the timing before each
// dab. The cells the first dab changes are counted; compare
// ns_per_changed_cell with BM_NextCellWalk.
void BM_SprayDab(benchmark::State& state)
{
    static Scene scene;
    std::unique_ptr<CToolBase> tool = ToolFromArgs(state);
    if (!tool)
        return;
    f32 c = kSide / 2.0f + 0.3f;
    tool->currentHead.sample = CStrokeSample(c, c, 1.0f, 0.8f, 0.2f, 1);
    tool->dabCount = 1;
    tool->currentCentre = { c, c };
    CIntRect reach(i32(c) - 160, i32(c) - 160, i32(c) + 160, i32(c) + 160);
    Clear(scene.cells, reach);
    std::vector<CPaintCell> before = Snapshot(scene.cells, reach);
    CIntRect box;
    tool->PaintNextDab(nullptr, &scene.context, &box);
    f64 changed = Changed(before, Snapshot(scene.cells, reach));
    if (changed == 0.0) {
        state.SkipWithError("the dab changed no cells");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Clear(scene.cells, box);
        state.ResumeTiming();
        CIntRect rect;
        benchmark::DoNotOptimize(tool->PaintNextDab(nullptr, &scene.context, &rect));
    }
    Clear(scene.cells, box);
    state.counters["changed_cells"] = changed;
    state.counters["ns_per_changed_cell"] = PerCell(changed);
}
BENCHMARK(BM_SprayDab)
    ->Args({ kToolGlitter, 100 })
    ->Args({ kToolGlitter, 50 })
    ->Args({ kToolAirbrush, 100 })
    ->Args({ kToolAirbrush, 50 })
    ->Unit(benchmark::kMicrosecond);

}
