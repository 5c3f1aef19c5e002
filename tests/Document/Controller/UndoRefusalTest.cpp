#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Controller/ControllerSupport.h"
#include "Document/Canvas/CLayerPair.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CResizeParams.h"
#include "Document/Layers/CLayer.h"
#include "support/BuiltStringTable.h"
#include "support/CellFixtures.h"
#include "support/FileSizeLimit.h"

using namespace cell_fixtures;
// Named, not anonymous: the test files of a directory are built together.
namespace undo_refusal {

using Bytes = std::vector<u8>;

constexpr i32 kWidth = 64;
constexpr i32 kHeight = 48;


// One way a record is refused: the kind it is of, the bytes past the page's
// end that the disk still takes (so that the refusal comes at the opening
// header, inside the payload, or at the closing header), and the command
// that writes it.
struct Refusal {
    const char* name;
    u32 kind;
    i64 room;
};

const Refusal kRefusals[] = {
    { "StrokeAtItsFirstByte", eUndoPaint, 0 },
    { "StrokeHalfWay", eUndoPaint, 12 + 6 * CDVXUndoManager::kBlockBytes },
    { "LayerAdded", eUndoLayerAdded, 5 },
    { "LayerDeletedHalfWay", eUndoLayerDeleted, 200 },
    { "LayerMovedAtItsHeader", eUndoLayerMoved, 5 },
    { "LayerMovedAtItsClosingHeader", eUndoLayerMoved, 12 + 8 + 3 },
    { "LayersMergedHalfWay", eUndoLayersMerged, 200 },
    { "LayerDuplicatedHalfWay", eUndoLayerDuplicated, 16 },
    { "LayersFlattenedHalfWay", eUndoLayersFlattened, 200 },
    { "CanvasResizedHalfWay", eUndoCanvasResized, 200 },
};

// A controller and canvas with two painted layers, the built string table
// (the alerts' texts are the program's), and four blocks a
// chunk, so a stroke's record goes to the page in pieces.
class UndoRefusalTest : public ::testing::TestWithParam<Refusal> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(texts.loaded);
        vCCmdTarget::SetAppTarget(&backbone);
        ASSERT_EQ(backbone.Init(), eSuccess);
        canvas = backbone.canvas;
        ASSERT_EQ(canvas->SetSize(kWidth, kHeight), eSuccess);
        ASSERT_EQ(backbone.undoStore.Init(kWidth, kHeight), eSuccess);
        backbone.undoStore.streamChunk = 4 * CDVXUndoManager::kBlockBytes;
        for (i32 i = 0; i < 2; ++i) {
            ASSERT_EQ(canvas->InsertLayer(i), eSuccess);
            FillMapPaint(*canvas->GetLayer(i)->GetCellMap(), u32(40 + i));
        }
    }

    std::vector<Bytes> Cells() const
    {
        std::vector<Bytes> all;
        for (i32 i = 0; i < canvas->LayerCount(); ++i)
            all.push_back(DumpCells(*canvas->GetLayer(i)->GetCellMap()));
        return all;
    }
    // A paint record over `area` of layer `index`, then the paint.
    eResult Stroke(i32 index, const CIntRect& area, u32 seed)
    {
        canvas->SetActiveLayer(index);
        CPaintCellMap* map = canvas->GetLayer(index)->GetCellMap();
        eResult result = canvas->BeginPaintUndo();
        CPaintCellNav nav(map);
        if (result == eSuccess)
            result = backbone.SaveUndoRect(area, &nav);
        CPaintCellMap paint;
        paint.Resize(kWidth, kHeight);
        FillMapPaint(paint, seed);
        CPaintCellNav from(&paint);
        for (i32 y = area.top; y < area.bottom; ++y)
            for (i32 x = area.left; x < area.right; ++x) {
                from.MoveTo(x, y);
                nav.MoveTo(x, y);
                const CPaintCell* source = from.CurrentCell(true);
                CPaintCell cell = source ? *source : CPaintCell {};
                nav.SetCell(&cell);
            }
        nav.Unlock();
        eResult committed = canvas->CommitUndo();
        return result != eSuccess ? result : committed;
    }
    // The command that writes a record of the row's kind; for a stroke, a
    // stroke over the whole of layer 0.
    eResult Command(u32 kind)
    {
        switch (kind) {
        case eUndoPaint:
            return Stroke(0, CIntRect(0, 0, kWidth, kHeight), 7);
        case eUndoLayerAdded:
            return canvas->AddLayerAbove(true, true);
        case eUndoLayerDeleted:
            return canvas->DeleteLayerWithUndo(1);
        case eUndoLayerMoved:
            return canvas->MoveLayer(&pair, true);
        case eUndoLayersMerged:
            return canvas->MergeLayers(&pair, true);
        case eUndoLayerDuplicated:
            return canvas->DuplicateLayer(&pair, true);
        case eUndoLayersFlattened:
            return canvas->FlattenLayers(true);
        case eUndoCanvasResized:
            // The painter's resize command, which has an alert of its own
            // for a resize that fails.
            return eResult(backbone.HandleMessage(0xFF00104D, nullptr, i64(intptr_t(&resize)), 1));
        default:
            return eBadParameter;
        }
    }
    std::vector<std::string> AlertsSince(size_t first) const
    {
        std::vector<std::string> texts;
        for (size_t i = first; i < env.alerts->alerts.size(); ++i)
            texts.push_back(env.alerts->alerts[i].mainText + "\n" + env.alerts->alerts[i].informativeText);
        return texts;
    }
    void Undo() { backbone.HandleMessage(0xFF000007, nullptr, 0, 1); }
    void Redo() { backbone.HandleMessage(0xFF000008, nullptr, 0, 1); }

    BuiltStringTable texts;
    ControllerEnvironment env;
    CDVXBackbone backbone;
    CCanvas* canvas { nullptr };
    CLayerPair pair { 1, 0 };
    CResizeParams resize { 40, 30, 0, CIntPoint(), 0 };
};

// Recorded strokes, then a record the disk refuses and, for a change that
// was not made, a stroke painted while the disk stays full: undo and redo,
// as often as asked, never take that unrecorded paint off, and the history
// starts again with the next record kept. The painter is told in one
// sentence that opens with what happened and the system's reason.
TEST_P(UndoRefusalTest, UnrecordedPaintSurvivesUndoAndRedo)
{
    const Refusal& row = GetParam();
    ASSERT_EQ(Stroke(0, CIntRect(0, 0, 40, 30), 3), eSuccess);
    ASSERT_EQ(Stroke(1, CIntRect(10, 10, 50, 40), 4), eSuccess);
    ASSERT_EQ(Stroke(0, CIntRect(20, 4, 60, 44), 5), eSuccess);
    const std::vector<Bytes> recorded = Cells();
    const i64 kept = backbone.undoStore.position;
    const size_t alertsBefore = env.alerts->alerts.size();
    {
        FileSizeLimit limit(rlim_t(kept + row.room));
        ASSERT_TRUE(limit.set);
        EXPECT_NE(Command(row.kind), eSuccess);
        if (row.kind != eUndoPaint) {
            EXPECT_EQ(Cells(), recorded) << "a change whose record was refused is not made";
            EXPECT_EQ(canvas->width, kWidth);
            EXPECT_EQ(backbone.undoStore.position, kept) << "the history before it stays";
            // Paint over the strokes recorded before, with the disk still
            // full: its record is refused too.
            EXPECT_EQ(Stroke(0, CIntRect(8, 8, kWidth, kHeight), 11), eFileIOError);
        }
    }
    const std::vector<Bytes> unrecorded = Cells();
    ASSERT_NE(unrecorded, recorded);
    EXPECT_EQ(backbone.undoStore.CanUndo(), 0u);
    EXPECT_EQ(backbone.undoStore.CanRedo(), 0u);

    std::vector<std::string> told = AlertsSince(alertsBefore);
    const std::string opening = "The change could not be kept for undo (" + std::string(strerror(EFBIG)) + "), ";
    ASSERT_EQ(told.size(), row.kind == eUndoPaint ? 1u : 2u);
    for (const std::string& text : told)
        EXPECT_EQ(text.rfind(opening, 0), 0u) << text;
    if (row.kind != eUndoPaint) {
        EXPECT_NE(told[0].find("so it was not made"), std::string::npos) << told[0];
    }
    EXPECT_NE(told.back().find("can no longer be undone"), std::string::npos) << told.back();

    for (int step = 0; step < 4; ++step) {
        Undo();
        ASSERT_EQ(Cells(), unrecorded) << "undo " << step;
        Redo();
        ASSERT_EQ(Cells(), unrecorded) << "redo " << step;
    }
    // The next stroke is kept, and undoes back to the unrecorded paint and
    // no further.
    ASSERT_EQ(Stroke(1, CIntRect(0, 0, 30, 30), 12), eSuccess);
    const std::vector<Bytes> next = Cells();
    for (int step = 0; step < 4; ++step) {
        Undo();
        ASSERT_EQ(Cells(), unrecorded) << "undo after the next stroke " << step;
    }
    for (int step = 0; step < 4; ++step) {
        Redo();
        ASSERT_EQ(Cells(), next) << "redo of the next stroke " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, UndoRefusalTest, ::testing::ValuesIn(kRefusals),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}
