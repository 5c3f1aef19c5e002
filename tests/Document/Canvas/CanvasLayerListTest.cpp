/*
 * Checks how a canvas keeps its layer list through inserting, removing, merging, duplicating,
 * moving and clearing, and how the active and second indices follow. The fixture joins a 40 × 30
 * canvas to an application target that records messages and to a backbone that records undo calls.
 * Tests make numbered layers, edit them, then compare the order, the indices and what was
 * recorded. Making the backbone or a fold fail shows that the list stays as it was. Dirty spans
 * and the pressure curve are tested here too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Vorlik/TabletIO/PressureCurve.h"
#include "support/CountingHooks.h"
#include "support/document/RecordingBackbone.h"

namespace {

// The application target: every message the canvas sends it.
class RecordingApp final : public vCCmdTarget {
public:
    std::vector<vMessageID> messages;
    u32 HandleMessage(vMessageID id, vCCmdTarget*, i64, u32) override
    {
        // Only the id is kept, so tests can count messages but cannot see their arguments.
        messages.push_back(id);
        return 0;
    }
};

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vCCmdTarget::SetAppTarget(&app);
        canvas.SetBackbone(&backbone);
        ASSERT_EQ(canvas.Init(), eSuccess);
        ASSERT_EQ(canvas.SetSize(40, 30), eSuccess);
    }
    // The application target is global while the recorder belongs to the fixture, so it is cleared
    // before the recorder is destroyed.
    void TearDown() override { vCCmdTarget::SetAppTarget(nullptr); }

    // n layers, each named by its original index in its paper gloss.
    void MakeLayers(i32 n)
    {
        // Each layer is appended at the top. The numbers match the indices only if the list was
        // empty at the start, so call this once per canvas.
        for (i32 i = 0; i < n; ++i) {
            ASSERT_EQ(canvas.InsertLayer(canvas.LayerCount()), eSuccess);
            canvas.GetLayer(i)->paperGloss = f32(i);
        }
    }
    // The gloss travels with its layer, so the result names the original layers from bottom to
    // top. After layer 0 of three moves to the top it reads 1, 2, 0.
    std::vector<i32> Order() const
    {
        std::vector<i32> out;
        for (i32 i = 0; i < canvas.LayerCount(); ++i)
            out.push_back(i32(canvas.GetLayer(i)->paperGloss));
        return out;
    }
    i32 LayersChangedCount() const
    {
        i32 n = 0;
        for (vMessageID id : app.messages)
            n += id == kLayersChangedMessage;
        return n;
    }
    // Writes straight into the layer's cell map. This leaves no undo call, which the test that
    // counts the calls of a clear relies on.
    void Paint(i32 layer, i32 x, i32 y, CPixel colour, u16 thickness)
    {
        CPaintCellNav nav(canvas.GetLayer(layer)->GetCellMap());
        nav.MoveTo(x, y);
        CPaintCell c { colour, thickness, 0, 0, 0 };
        nav.SetCell(&c);
    }

    // Declared before the canvas, so the recorders outlive it: members are destroyed in reverse
    // order.
    RecordingApp app;
    RecordingBackbone backbone;
    CCanvas canvas;
};

}

TEST_F(CanvasTest, LayerAccessStaysInsideTheList)
{
    MakeLayers(2);
    EXPECT_EQ(canvas.GetLayer(-1), nullptr);
    EXPECT_EQ(canvas.GetLayer(2), nullptr);
    EXPECT_NE(canvas.GetLayer(1), nullptr);
    // Reading a layer outside the list answers null, but setting the active one clamps: with two
    // layers, -7 becomes 0 and 99 becomes 1.
    for (i32 index : { -7, -1, 0, 1, 2, 99 }) {
        canvas.SetActiveLayer(index);
        EXPECT_EQ(canvas.activeLayer, std::min(std::max(index, 0), 1)) << index;
    }
    EXPECT_EQ(canvas.GetLayer(0)->GetWidth(), 40);
    EXPECT_EQ(canvas.GetLayer(0)->GetHeight(), 30);
}

TEST_F(CanvasTest, SecondLayerFollowsInsertions)
{
    struct Case {
        i32 second, insertAt, want;
    } cases[] = {
        { 1, 0, 2 }, // below it: moves up with its layer
        { 1, 1, 2 }, // at it: the layer moves up
        { 0, 2, 0 }, // above a layer that is not the top: stays
        { 2, 3, 3 }, // it was the top: stays the top
    };
    for (const Case& c : cases) {
        // A new canvas for each case, so one insertion does not shift the indices of the next. It
        // has no backbone and no size, and inserting works without them.
        CCanvas fresh;
        for (i32 i = 0; i < 3; ++i)
            ASSERT_EQ(fresh.InsertLayer(i), eSuccess);
        fresh.SetSecondLayerIndex(c.second);
        ASSERT_EQ(fresh.InsertLayer(c.insertAt), eSuccess);
        EXPECT_EQ(fresh.secondLayer, c.want) << c.second << " " << c.insertAt;
    }
}

TEST_F(CanvasTest, RemovingTheActiveLayerActivatesTheOneBelow)
{
    MakeLayers(3);
    canvas.SetActiveLayer(2);
    canvas.RemoveLayer(2);
    EXPECT_EQ(canvas.activeLayer, 1);
    EXPECT_EQ(Order(), (std::vector<i32> { 0, 1 }));
    // The bottom layer has none below it, so the active index stays 0 and now names the layer that
    // was above.
    canvas.SetActiveLayer(0);
    canvas.RemoveLayer(0);
    EXPECT_EQ(canvas.activeLayer, 0);
    EXPECT_EQ(Order(), (std::vector<i32> { 1 }));
}

TEST_F(CanvasTest, MergeLeavesTheTargetActiveAtItsNewIndex)
{
    struct Case {
        i32 from, to, wantActive;
        std::vector<i32> wantOrder;
    } cases[] = { { 2, 0, 0, { 0, 1 } }, { 0, 2, 1, { 1, 2 } } };
    for (const Case& c : cases) {
        CCanvas fresh;
        RecordingBackbone record;
        fresh.SetBackbone(&record);
        ASSERT_EQ(fresh.SetSize(8, 8), eSuccess);
        for (i32 i = 0; i < 3; ++i) {
            ASSERT_EQ(fresh.InsertLayer(i), eSuccess);
            fresh.GetLayer(i)->paperGloss = f32(i);
            fresh.GetLayer(i)->paperOpacity = 0.0f;
        }
        CLayerPair pair { c.from, c.to };
        ASSERT_EQ(fresh.MergeLayers(&pair, true), eSuccess);
        EXPECT_EQ(fresh.activeLayer, c.wantActive);
        ASSERT_EQ(fresh.LayerCount(), 2);
        for (i32 i = 0; i < 2; ++i)
            EXPECT_EQ(i32(fresh.GetLayer(i)->paperGloss), c.wantOrder[size_t(i)]);
        EXPECT_EQ(record.Count("merge"), 1);
    }
}

TEST_F(CanvasTest, MergingALayerIntoItselfSendsNothing)
{
    MakeLayers(2);
    // Making the layers may have sent messages, and only those of the merge should count.
    app.messages.clear();
    CLayerPair pair { 1, 1 };
    EXPECT_EQ(canvas.MergeLayers(&pair, true), eSuccess);
    EXPECT_TRUE(app.messages.empty());
    EXPECT_TRUE(backbone.calls.empty());
    EXPECT_EQ(canvas.LayerCount(), 2);
}

TEST_F(CanvasTest, DuplicatingOnTopMakesTheCopyActive)
{
    MakeLayers(2);
    Paint(0, 3, 4, 0xFF102030, 77);
    // The second number is the place of the copy. With two layers, 2 is one past the top, so the
    // copy becomes the new top layer.
    CLayerPair pair { 0, 2 };
    ASSERT_EQ(canvas.DuplicateLayer(&pair, true), eSuccess);
    ASSERT_EQ(canvas.LayerCount(), 3);
    EXPECT_EQ(canvas.activeLayer, 2);
    EXPECT_EQ(canvas.secondLayer, 2);
    // The cast to a const map picks the reading form of the navigator, as the test only looks at
    // the copy.
    CPaintCellNav nav(static_cast<const CPaintCellMap*>(canvas.GetLayer(2)->GetCellMap()));
    nav.MoveTo(3, 4);
    const CPaintCell* cell = nav.CurrentCell(true);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->colour, 0xFF102030u);
    EXPECT_EQ(cell->thickness, 77);
    EXPECT_EQ(backbone.Count("duplicate"), 1);
    // The messages were not cleared after the layers were made, so a count of one also shows that
    // plain insertions do not send this message.
    EXPECT_EQ(LayersChangedCount(), 1);
}

TEST_F(CanvasTest, MovingKeepsTheActiveNumber)
{
    MakeLayers(3);
    canvas.SetActiveLayer(1);
    CLayerPair pair { 0, 2 };
    ASSERT_EQ(canvas.MoveLayer(&pair, true), eSuccess);
    // Layer 0 is taken out and put back at index 2. The active number stays 1, so it now names
    // layer 2 and no longer layer 1.
    EXPECT_EQ(Order(), (std::vector<i32> { 1, 2, 0 }));
    EXPECT_EQ(canvas.activeLayer, 1);
}

// An edit whose undo record cannot be written does not happen, and answers
// the controller's code.
TEST_F(CanvasTest, EditsRefuseWithoutTheirUndoRecord)
{
    MakeLayers(3);
    backbone.failing = "*";
    backbone.failure = eFileIOError;
    // One set of indices serves all the edits because each is refused and leaves three layers. If
    // one went through, the later pairs would name other layers.
    CLayerPair duplicate { 0, 3 }, move { 0, 2 }, merge { 2, 0 };
    EXPECT_EQ(canvas.DuplicateLayer(&duplicate, true), eFileIOError);
    EXPECT_EQ(canvas.MoveLayer(&move, true), eFileIOError);
    EXPECT_EQ(canvas.MergeLayers(&merge, true), eFileIOError);
    EXPECT_EQ(canvas.FlattenLayers(true), eFileIOError);
    EXPECT_EQ(canvas.AddLayerAbove(true, true), eFileIOError);
    EXPECT_EQ(Order(), (std::vector<i32> { 0, 1, 2 }));
    Paint(1, 5, 5, 0xFFFFFFFF, 9);
    canvas.SetActiveLayer(1);
    EXPECT_EQ(canvas.ClearLayer(1), eFileIOError);
    EXPECT_GT(canvas.GetLayer(1)->GetCellMap()->CountTiles(), 0);
    EXPECT_EQ(LayersChangedCount(), 0);
}

TEST_F(CanvasTest, ClearingRecordsTheWholeLayerOnce)
{
    MakeLayers(2);
    // The painted cell is the last one of the 40 × 30 layer, yet the recorded rectangle must cover
    // the whole layer and not just the paint.
    Paint(1, 39, 29, 0xFF00FF00, 3);
    canvas.SetActiveLayer(1);
    ASSERT_EQ(canvas.ClearLayer(1), eSuccess);
    // The size is asserted before the calls are indexed. The record has to be opened, given its
    // area and committed, in that order.
    ASSERT_EQ(backbone.calls.size(), 3u);
    EXPECT_EQ(backbone.calls[0].name, "begin");
    EXPECT_EQ(backbone.calls[0].a, 0);
    EXPECT_EQ(backbone.calls[0].b, 1);
    EXPECT_EQ(backbone.calls[1].name, "rect");
    EXPECT_EQ(backbone.calls[1].rect, CIntRect(0, 0, 40, 30));
    EXPECT_EQ(backbone.calls[1].a, 40);
    EXPECT_EQ(backbone.calls[1].b, 30);
    EXPECT_EQ(backbone.calls[2].name, "commit");
    EXPECT_EQ(canvas.GetLayer(1)->GetCellMap()->CountTiles(), 0);
}

TEST_F(CanvasTest, AddedLayerSharesThePaperAndShowsNone)
{
    MakeLayers(1);
    CLayer* bottom = canvas.GetLayer(0);
    bottom->paperColour = 0xFF808070;
    bottom->grainDepth = 0.75f;
    ASSERT_EQ(canvas.AddLayerAbove(true, true), eSuccess);
    ASSERT_EQ(canvas.LayerCount(), 2);
    CLayer* added = canvas.GetLayer(1);
    EXPECT_EQ(added->paperColour, 0xFF808070u);
    EXPECT_EQ(added->grainDepth, 0.75f);
    EXPECT_EQ(added->paperOpacity, 0.0f);
    EXPECT_EQ(canvas.activeLayer, 1);
    ASSERT_EQ(backbone.Count("added"), 1);
    // The backbone is told the index of the new layer.
    EXPECT_EQ(backbone.calls.back().a, 1);
}

TEST_F(CanvasTest, DirtySpansWidenAndReset)
{
    canvas.ExtendDirtyColumns(-5, canvas.width + 10);
    EXPECT_EQ(canvas.dirtyColMin, 0);
    EXPECT_EQ(canvas.dirtyColMax, canvas.width - 1);
    // The dirty rows are set by hand so that row 3 lies inside them when the spans are reset.
    canvas.dirtyRowMin = 3;
    canvas.dirtyRowMax = 4;
    canvas.ExtendRowSpan(3, 7, 9);
    // A row keeps one lowest and one highest column. Spans 7 to 9 and 2 to 5 therefore join into 2
    // to 9, with column 6 included though neither touched it.
    canvas.ExtendRowSpan(3, 2, 5);
    EXPECT_EQ(canvas.rowMinX.data[3], 2);
    EXPECT_EQ(canvas.rowMaxX.data[3], 9);
    canvas.ResetDirtySpans();
    EXPECT_EQ(canvas.rowMinX.data[3], kCleanRowMin);
    EXPECT_EQ(canvas.rowMaxX.data[3], -1);
    EXPECT_EQ(canvas.dirtyRowMax, -1);
}

TEST(CanvasPressure, CurveFollowsBiasAndResponse)
{
    // Bias and response are global, so they are saved here and put back at the end for later
    // tests. The checks between are EXPECTs, which do not leave the test early and skip the
    // restore.
    f32 bias = PressureBias, response = ToolPressureResponse;
    SetPressureBias(0.5f);
    SetToolPressureResponse(0.5f);
    for (f32 p : { 0.0f, 0.1f, 0.37f, 0.5f, 0.99f, 1.0f })
        EXPECT_NEAR(ApplyPressureCurve(p), p, 1e-6f) << p;
    // With the bias still at 0.5, full response doubles the pressure and caps it at 1: 0.2 gives
    // 0.4, and 0.7 gives 1. At 0.5 for both, the curve left the pressure unchanged.
    SetToolPressureResponse(1.0f);
    for (f32 p : { 0.0f, 0.2f, 0.5f, 0.7f, 1.0f })
        EXPECT_NEAR(ApplyPressureCurve(p), std::min(1.0f, 2.0f * p), 1e-6f) << p;
    // At the four corners of the settings no exact value is expected, only a finite one from 0 to
    // 1.
    for (f32 b : { 0.0f, 1.0f })
        for (f32 r : { 0.0f, 1.0f }) {
            SetPressureBias(b);
            SetToolPressureResponse(r);
            f32 v = ApplyPressureCurve(0.6f);
            EXPECT_TRUE(std::isfinite(v)) << b << " " << r;
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
        }
    SetPressureBias(bias);
    SetToolPressureResponse(response);
}

// A fold that fails after its record was written takes the record back and
// keeps every layer.
TEST_F(CanvasTest, AFailedFoldTakesItsRecordBack)
{
    MakeLayers(3);
    canvas.GetLayer(2)->blendMode = 7;
    // Both folds run on the same three layers, which works only because the first failure leaves
    // them whole.
    for (bool flatten : { false, true }) {
        backbone.calls.clear();
        eResult result;
        {
            // The block limits the forced failure to the fold itself, so the checks after it run
            // with the hooks gone.
            CountingHooks hooks;
            hooks.failAfter = 0;
            CLayerPair pair { 2, 0 };
            result = flatten ? canvas.FlattenLayers(true) : canvas.MergeLayers(&pair, true);
        }
        EXPECT_EQ(result, eOutOfMemory);
        EXPECT_EQ(Order(), (std::vector<i32> { 0, 1, 2 }));
        // Exactly two calls are expected: the record of the fold, then its removal.
        ASSERT_EQ(backbone.calls.size(), 2u);
        EXPECT_EQ(backbone.calls[0].name, flatten ? "all" : "merge");
        EXPECT_EQ(backbone.calls[1].name, "drop");
    }
}
