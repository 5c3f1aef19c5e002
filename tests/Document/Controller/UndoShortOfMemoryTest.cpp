#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Controller/ControllerSupport.h"
#include "Document/Canvas/CLayerPair.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CResizeParams.h"
#include "Document/Layers/CLayer.h"
#include "support/BuiltStringTable.h"
#include "support/CappedHooks.h"
#include "support/CellFixtures.h"
#include "Vorlik/Core/eResult.h"

using namespace cell_fixtures;
// Named, not anonymous: the test files of a directory are built together.
namespace undo_short_of_memory {

using Bytes = std::vector<u8>;

// Five tiles across and four down, so a step that makes tiles can run out
// part way through a layer.
constexpr i32 kWidth = 600;
constexpr i32 kHeight = 400;

// What telling the painter takes, which any cap tried leaves.
constexpr i64 kAlertRoom = 4096;

// One step of undo or redo that needs memory: the kind of record, and
// whether it is undone (else redone after an undo).
struct Step {
    const char* name;
    u32 kind;
    u32 undo;
};

const Step kSteps[] = {
    { "ClearLayerUndone", eUndoPaint, 1 },
    { "LayerAddedRedone", eUndoLayerAdded, 0 },
    { "LayerDeletedUndone", eUndoLayerDeleted, 1 },
    { "MergeUndone", eUndoLayersMerged, 1 },
    { "MergeRedone", eUndoLayersMerged, 0 },
    { "DuplicateRedone", eUndoLayerDuplicated, 0 },
    { "FlattenUndone", eUndoLayersFlattened, 1 },
    { "FlattenRedone", eUndoLayersFlattened, 0 },
    { "ResizeUndone", eUndoCanvasResized, 1 },
    { "ResizeRedone", eUndoCanvasResized, 0 },
};

// What a step must leave as it was when it cannot be taken: every layer's
// cells, the painting's size and the history's place.
struct State {
    std::vector<Bytes> layers;
    i32 width;
    i32 height;
    i32 paintingWidth;
    i32 paintingHeight;
    i32 gridAcross;
    i32 page;
    i64 position;
    u32 canUndo;
    u32 canRedo;
    bool operator==(const State&) const = default;
    friend void PrintTo(const State& s, std::ostream* out)
    {
        *out << "{" << s.layers.size() << " layers, " << s.width << " x " << s.height << " (painting "
             << s.paintingWidth << " x " << s.paintingHeight << ", grid " << s.gridAcross << "), page " << s.page
             << " at " << s.position << ", undo " << s.canUndo << ", redo " << s.canRedo << "}";
    }
};

// Paint on the rows [top, bottom) of the map, different for every seed.
void PaintRows(CPaintCellMap& map, i32 top, i32 bottom, u32 seed)
{
    CPaintCellMap paint(map.Width(), map.Height());
    FillMapPaint(paint, seed);
    CPaintCellNav from(&paint);
    CPaintCellNav to(&map);
    for (i32 y = top; y < bottom; ++y) {
        from.MoveTo(0, y);
        to.MoveTo(0, y);
        for (i32 x = 0; x < map.Width(); ++x)
            to.SetCell(from.NextCell(true));
    }
}

// A painting of two layers: the lower, an opaque base, painted on its
// bottom half, the upper (its paper unseen) on its first row of tiles,
// which fill the blocks of memory its tiles were made in. Merging,
// flattening, duplicating and putting paint back all need tiles that do
// not exist yet, and memory for them.
class UndoShortOfMemoryTest : public ::testing::TestWithParam<Step> {
protected:
    void SetUp() override
    {
        // Layers have their thumbnails, as in the window.
        CLayer::displaySize = CIntPoint(64, 48);
        ASSERT_TRUE(texts.loaded);
        vCCmdTarget::SetAppTarget(&backbone);
        ASSERT_EQ(backbone.Init(), eSuccess);
        canvas = backbone.canvas;
        ASSERT_EQ(canvas->SetSize(kWidth, kHeight), eSuccess);
        backbone.projectInfo.width = kWidth;
        backbone.projectInfo.height = kHeight;
        ASSERT_EQ(backbone.undoStore.Init(kWidth, kHeight), eSuccess);
        for (i32 i = 0; i < 2; ++i)
            ASSERT_EQ(canvas->InsertLayer(i), eSuccess);
        PaintRows(*canvas->GetLayer(0)->GetCellMap(), kHeight / 2, kHeight, 40);
        PaintRows(*canvas->GetLayer(1)->GetCellMap(), 0, CPaintCellMap::kTileSide, 41);
        canvas->GetLayer(1)->paperOpacity = 0.0f;
    }

    void TearDown() override { CLayer::displaySize = CIntPoint(); }

    State Now() const
    {
        State state { {}, canvas->width, canvas->height, backbone.PaintingWidth(), backbone.PaintingHeight(),
            backbone.undoStore.BlocksAcross(), backbone.undoStore.pageIndex, backbone.undoStore.position,
            backbone.undoStore.CanUndo(), backbone.undoStore.CanRedo() };
        for (i32 i = 0; i < canvas->LayerCount(); ++i)
            state.layers.push_back(DumpCells(*canvas->GetLayer(i)->GetCellMap()));
        return state;
    }
    // The painter's command that writes a record of the row's kind.
    eResult Command(u32 kind)
    {
        switch (kind) {
        case eUndoPaint:
            return canvas->ClearLayer(0);
        case eUndoLayerAdded:
            return canvas->AddLayerAbove(true, true);
        case eUndoLayerDeleted:
            return canvas->DeleteLayerWithUndo(1);
        case eUndoLayersMerged:
            return canvas->MergeLayers(&pair, true);
        case eUndoLayerDuplicated:
            return canvas->DuplicateLayer(&pair, true);
        case eUndoLayersFlattened:
            return canvas->FlattenLayers(true);
        case eUndoCanvasResized:
            return eResult(backbone.HandleMessage(0xFF00104D, nullptr, i64(intptr_t(&resize)), 1));
        default:
            return eBadParameter;
        }
    }
    void Take(u32 undo) { backbone.HandleMessage(undo ? 0xFF000007 : 0xFF000008, nullptr, 0, 1); }
    // Blank tiles a step taken and taken back left behind go, so the next
    // step meets the layers as the command left them (a clear keeps no
    // tile).
    void Settle()
    {
        for (i32 i = 0; i < canvas->LayerCount(); ++i)
            canvas->GetLayer(i)->GetCellMap()->Compact();
    }
    // The most memory the step takes, once the store's buffers are there;
    // the step is then taken back.
    i64 MeasureStep(u32 undo)
    {
        i64 peak = 0;
        {
            CappedHooks hooks(INT64_MAX / 4);
            Take(undo);
            peak = hooks.peak;
        }
        Take(!undo);
        Settle();
        return peak;
    }
    std::string AlertText(size_t i) const
    {
        return env.alerts->alerts[i].mainText + "\n" + env.alerts->alerts[i].informativeText;
    }

    BuiltStringTable texts;
    ControllerEnvironment env;
    CDVXBackbone backbone;
    CCanvas* canvas { nullptr };
    // Merges the lower layer into the upper one; duplicates the lower
    // one above it.
    CLayerPair pair { 0, 1 };
    CResizeParams resize { 800, 500, 1, CIntPoint(), 0 };
};

// Short of memory, an undo or redo step is not taken in part: under every
// cap tried, halving toward the least memory the step needs, it is either
// refused, the layers, the painting's size and the history where they were
// and the painter told that there was not enough memory and what was not
// done, or taken whole, saying nothing. With room it is taken whole.
TEST_P(UndoShortOfMemoryTest, AStepIsTakenWholeOrNotAtAll)
{
    const Step& row = GetParam();
    const State start = Now();
    ASSERT_EQ(Command(row.kind), eSuccess);
    if (!row.undo)
        Take(1);
    const State from = Now();
    Take(row.undo);
    const State to = Now();
    ASSERT_NE(to, from);
    Take(!row.undo);
    Settle();
    ASSERT_EQ(Now(), from);
    if (row.undo) {
        ASSERT_EQ(to.layers, start.layers);
    }

    const std::string notTaken = std::string(row.undo ? "The last change was not undone" : "The change was not redone")
        + ": the painting and its undo history are as they were.";
    // The caps leave room for the alert's own words.
    i64 low = kAlertRoom, high = MeasureStep(row.undo);
    ASSERT_GT(high, low);
    ASSERT_EQ(Now(), from);
    // Near enough to the least the step needs: a hundredth of its peak.
    const i64 precision = std::max<i64>(high / 100, 8);
    i32 refusals = 0;
    while (high - low > precision) {
        const i64 cap = (low + high) / 2;
        SCOPED_TRACE("cap " + std::to_string(cap));
        const size_t alerts = env.alerts->alerts.size();
        {
            CappedHooks hooks(cap);
            Take(row.undo);
        }
        if (Now() == from) {
            ++refusals;
            ASSERT_EQ(env.alerts->alerts.size(), alerts + 1) << "a refused step is told";
            const std::string said = AlertText(alerts);
            EXPECT_NE(said.find(GetResultMessage(eOutOfMemory)), std::string::npos) << said;
            EXPECT_NE(said.find(notTaken), std::string::npos) << said;
            low = cap;
            continue;
        }
        ASSERT_EQ(Now(), to) << "a step is taken whole or not at all";
        EXPECT_EQ(env.alerts->alerts.size(), alerts) << "a step taken says nothing";
        Take(!row.undo);
        Settle();
        ASSERT_EQ(Now(), from);
        high = cap;
    }
    EXPECT_GT(refusals, 0) << "the step needs less than " << high << " bytes";
    Take(row.undo);
    EXPECT_EQ(Now(), to) << "with room, the same step is taken whole";
}

INSTANTIATE_TEST_SUITE_P(EveryKind, UndoShortOfMemoryTest, ::testing::ValuesIn(kSteps),
    [](const ::testing::TestParamInfo<Step>& info) { return std::string(info.param.name); });

}
