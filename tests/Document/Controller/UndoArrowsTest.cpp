// The undo and redo arrows follow the history's place whatever an undo
// meets: a step it can use, and one it passes over (a paint step of another
// painting size, a damaged page), after which the place has moved too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "Controller/ControllerSupport.h"
#include "Document/Layers/CLayer.h"
#include "Document/Undo/UndoRecords.h"
#include "support/BuiltStringTable.h"
#include "support/CellFixtures.h"
#include "support/TestText.h"

using namespace cell_fixtures;

// Named, not anonymous: the test files of a directory are built together.
namespace undo_arrows {

constexpr vMessageID kUndo = 0xFF000007;
constexpr i32 kWidth = 300;
constexpr i32 kHeight = 200;

class UndoArrowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(texts.loaded);
        vCCmdTarget::SetAppTarget(&backbone);
        ASSERT_EQ(backbone.Init(), eSuccess);
        canvas = backbone.canvas;
        ASSERT_EQ(canvas->SetSize(kWidth, kHeight), eSuccess);
        backbone.projectInfo.width = kWidth;
        backbone.projectInfo.height = kHeight;
        ASSERT_EQ(backbone.undoStore.Init(kWidth, kHeight), eSuccess);
        ASSERT_EQ(canvas->InsertLayer(0), eSuccess);
        FillMapPaint(*canvas->GetLayer(0)->GetCellMap(), 7);
        // A whole-layer paint step, the history's only one.
        ASSERT_EQ(canvas->ClearLayer(0), eSuccess);
        ASSERT_EQ(backbone.undoStore.CanUndo(), 1u);
    }

    // An undo that passes over its step moves the history's place, and the
    // arrows hear of it.
    void UndoAndExpectTheArrowsTold()
    {
        const auto before = std::make_pair(backbone.undoStore.CanUndo(), backbone.undoStore.CanRedo());
        const i32 notices = env.view.Count(kUndoStateMessage);
        backbone.HandleMessage(kUndo, nullptr, 0, 1);
        ASSERT_NE(std::make_pair(backbone.undoStore.CanUndo(), backbone.undoStore.CanRedo()), before)
            << "the history's place did not move";
        EXPECT_GT(env.view.Count(kUndoStateMessage), notices) << "the arrows were not told";
    }

    BuiltStringTable texts;
    ControllerEnvironment env;
    CDVXBackbone backbone;
    CCanvas* canvas { nullptr };
};

}

using namespace undo_arrows;

TEST_F(UndoArrowsTest, AnUndoPassingOverAPaintStepOfAnotherPaintingSizeRefreshesThem)
{
    ASSERT_EQ(canvas->SetupSize(kWidth + 40, kHeight + 30), eSuccess);
    UndoAndExpectTheArrowsTold();
}

TEST_F(UndoArrowsTest, AnUndoPassingOverADamagedPageRefreshesThem)
{
    std::filesystem::resize_file(Utf8Of(backbone.undoStore.PagePath(0)), 40);
    UndoAndExpectTheArrowsTold();
}
