// A glitter, an airbrush and a roller stroke through the real undo store:
// undone, every cell of the layer is back byte for byte; redone, every cell
// is as the stroke left it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "Document/Undo/CDVXUndoManager.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "support/FakeSystemHost.h"
#include "support/ManualClock.h"
#include "support/CacheFolderVariable.h"
#include "support/TempFolder.h"
#include "support/document/RecordingBackbone.h"
#include "support/document/StrokeRig.h"

namespace {

constexpr i32 kSide = 160;

// A canvas that keeps the stroke's blocks in the undo store, as the
// document's canvas does through the controller.
class UndoCanvas final : public CCanvas {
public:
    // Borrowed, not owned. It must be set before a stroke begins, because SaveUndoRect uses it
    // without a check.
    CDVXUndoManager* store { nullptr };
    int saves { 0 };
    eResult RenderRect(const CIntRect*, u32) override { return eSuccess; }
    eResult SaveUndoRect(const CStrokeContext* target, const CIntRect* rect) override
    {
        // The store is given the layer's cells as they stand at this moment, so a tool has to ask
        // before it paints the rectangle. The store's result is passed back to the caller.
        ++saves;
        return store->SaveRect(*rect, target->cells);
    }
};

CStrokePoint Pen(f32 x, f32 y, f32 pressure)
{
    CStrokePoint p;
    p.position = { x, y };
    p.pressure = pressure;
    p.tilt = 0.7f;
    p.tiltDirection = 0.3f;
    p.penFlag = 1;
    return p;
}

class SprayUndoTest : public ::testing::Test {
protected:
    // The cache folder is redirected into the temporary folder before anything that might use it
    // is set up, and TearDown undoes the steps in reverse. The backbone hook is cleared there
    // while the fixture's backbone still exists.
    void SetUp() override
    {
        cacheVariable.Set(temp.MakeFolder("cache"));
        vPlatform::Install(&platform);
        alerts = new FakeSystemHost;
        RegisterTools();
        backbone.colour = 0xFFD04080u;
        backbone.colourValue = 0.7f;
        SetToolBackbone(&backbone);
    }
    void TearDown() override
    {
        SetToolBackbone(nullptr);
        delete alerts;
        vPlatform::Install(nullptr);
        cacheVariable.Restore();
    }
    // Pass 1 to undo and 0 to redo. The blocks are exchanged with the layer's, so one stroke can
    // go both ways. If the fetch fails, the layer is left as it was.
    eResult Swap(CDVXUndoManager& store, StrokeRig& rig, u32 undo)
    {
        CUndoRecord record;
        eResult result = store.FetchRecord(record, undo);
        if (result != eSuccess)
            return result;
        CRegion changed;
        return store.SwapRecordBlocks(changed, &rig.cells, undo);
    }

    TempFolder temp;
    CacheFolderVariable cacheVariable;
    vPlatformHeadless platform;
    // Owned by the fixture: created in SetUp and deleted in TearDown.
    FakeSystemHost* alerts = nullptr;
    RecordingBackbone backbone;
};

}

TEST_F(SprayUndoTest, UndoRestoresEveryCellAndRedoRepeatsTheStroke)
{
    for (i32 id : { kToolGlitter, kToolAirbrush, kToolRoller }) {
        StrokeRig rig(kSide, kSide, 32, 32, 200);
        // An uneven paper grain: x = 5, y = 0 gives 265 & 255 = 9.
        for (i32 y = 0; y < 32; ++y)
            for (i32 x = 0; x < 32; ++x)
                rig.paper.Row8(y)[x] = u8((x * 53 + y * 29) & 255);
        // Paint already on part of the layer, so the stroke lands on both.
        for (i32 y = 20; y < 90; ++y) {
            // The fields vary with x and y, so a block put back in the wrong place would not
            // compare equal.
            rig.cells.MoveTo(10, y);
            for (i32 x = 10; x < 100; ++x) {
                CPaintCell* c = rig.cells.NextCell(false);
                *c = CPaintCell { 0xC0308050u, u16(x * 3), u16(y * 100), u8(x), u8(y) };
            }
        }
        CDVXUndoManager store;
        ASSERT_EQ(store.Init(kSide, kSide), eSuccess);
        UndoCanvas canvas;
        canvas.store = &store;
        canvas.SetSize(kSide, kSide);
        std::unique_ptr<CToolBase> tool(static_cast<CToolBase*>(MakeTool(id)));
        tool->SetSize(0.15f);
        std::vector<u8> before = rig.CellBytes();

        ManualClock clock;
        // The header is set before the stroke saves its first block, and Commit follows EndStroke,
        // so that anything painted at the lift belongs to the same record.
        store.SetPendingHeader(eUndoPaint, 0);
        CStrokePoint p = Pen(20.0f, 40.0f, 0.6f);
        ASSERT_EQ(tool->BeginStroke(&canvas, &rig.context, &p), 0u);
        for (int i = 1; i <= 40; ++i) {
            clock.AdvanceMs(20);
            // t runs from 1/40 to 1. Halfway, the pen is at x = 85, y = 70 + 12 * sin(4), about
            // 60.9, with pressure 0.7; it starts on the old paint and ends beyond it.
            f32 t = f32(i) / 40.0f;
            p = Pen(20.0f + 130.0f * t, 40.0f + 60.0f * t + 12.0f * std::sin(8.0f * t), 0.4f + 0.6f * t);
            ASSERT_EQ(tool->ContinueStroke(&canvas, &rig.context, &p, 1), 0u) << id;
        }
        ASSERT_EQ(tool->EndStroke(&canvas, &rig.context, &p), 0u) << id;
        ASSERT_EQ(store.Commit(), eSuccess);
        std::vector<u8> after = rig.CellBytes();
        // Without a save and a visible change, the undo check below would pass for a stroke that
        // did nothing.
        ASSERT_GT(canvas.saves, 0) << id;
        ASSERT_FALSE(after == before) << id;

        ASSERT_EQ(Swap(store, rig, 1), eSuccess) << id;
        EXPECT_TRUE(rig.CellBytes() == before) << id;
        ASSERT_EQ(Swap(store, rig, 0), eSuccess) << id;
        EXPECT_TRUE(rig.CellBytes() == after) << id;
    }
}
