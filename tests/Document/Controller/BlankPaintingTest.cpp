#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "Controller/ControllerSupport.h"
#include "Document/Layers/CLayer.h"
#include "Document/Presets/CCanvasInfo.h"
#include "Vorlik/Core/vCResourceDirectory.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Widgets/CWidget.h"
#include "support/CellFixtures.h"
#include "support/FakeAppServices.h"
#include "support/ResourceFiles.h"
#include "support/ShellCommands.h"
#include "support/WholeFiles.h"

// A painting that holds nothing yet, on each built-in paper of the built
// resource file: what saving it costs, and what a painter sees of its paper.

namespace {

constexpr vMessageID kNewBlankPainting = 0xFF000002;
constexpr vMessageID kSaveBlankPainting = 0xFF000003;

// The built-in grains by the record names a paper preset gives them.
const char* const kBuiltInGrains[] = { "PP_FinePaper", "PP_RoughPaper", "PP_CanvasWeave" };

class BlankPaintingTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(resource_files::OpenFile(resources, resource_files::BuiltResourcesFolder() / "system.vrf"), eSuccess);
        ASSERT_EQ(directory.Build(&resources), eSuccess);
        app.resourceFile = &resources;
        app.resourceDirectory = &directory;
    }
    void TearDown() override
    {
        vCCmdTarget::SetAppTarget(nullptr);
        app.resourceDirectory = nullptr;
        app.resourceFile = nullptr;
    }

    // A new painting of the size on the grain, every other paper setting
    // the preset's own.
    std::unique_ptr<CDVXBackbone> NewPainting(i32 width, i32 height, const char* grain)
    {
        auto backbone = std::make_unique<CDVXBackbone>();
        vCCmdTarget::SetAppTarget(backbone.get());
        EXPECT_EQ(backbone->Init(), eSuccess);
        CCanvasInfo paper;
        paper.paperName = vCString(grain);
        CProjectInfo info(width, height, vCString("Blank"), vCString(), &paper);
        // Without a view the painting is made but answered 6.
        backbone->HandleMessage(kNewBlankPainting, nullptr, i64(intptr_t(&info)), 1);
        EXPECT_EQ(backbone->canvas->AttachView(&view), eSuccess);
        EXPECT_EQ(backbone->PaintingWidth(), width);
        return backbone;
    }

    ControllerEnvironment env;
    FakeAppServices app;
    vCFile resources;
    vCResourceDirectory directory;
    CWidget view;
};

// The paper the painting's one layer is on: the grain named, not a
// fallback.
CImage8* PaperOf(CDVXBackbone& backbone, const char* grain)
{
    CImage8* paper = backbone.canvas->GetLayer(0)->GetPaperImage();
    CCanvasInfo preset;
    preset.paperName = vCString(grain);
    std::unique_ptr<CImage8> named(preset.BuildPaperImage());
    EXPECT_NE(named, nullptr);
    EXPECT_NE(paper, nullptr);
    if (paper && named) {
        EXPECT_EQ(paper->width, named->width);
        EXPECT_EQ(paper->height, named->height);
    }
    return paper;
}

}

// Every layer record carries its paper's picture whole, so the grain is
// most of what a blank painting's file holds: at the default size the file
// stays within 600 KB on any built-in paper.
TEST_P(BlankPaintingTest, SavedDefaultSizePaintingIsSmall)
{
    auto backbone = NewPainting(1024, 768, GetParam());
    ASSERT_NE(PaperOf(*backbone, GetParam()), nullptr);
    const std::string path = env.temp.Path("blank.vlm");
    CProjectInfo info;
    info.name = vCString("Blank");
    info.path.SetFullPath(vCString(path.c_str()));
    vCCmdTarget::SetAppTarget(backbone.get());
    ASSERT_EQ(backbone->HandleMessage(kSaveBlankPainting, nullptr, i64(intptr_t(&info)), 1), 0u);
    struct stat saved;
    ASSERT_EQ(stat(path.c_str(), &saved), 0);
    EXPECT_GT(saved.st_size, 1000);
    EXPECT_LE(saved.st_size, 600 * 1024) << "a blank 1024 x 768 painting on " << GetParam();
}

// The lit paper of a blank 1600 x 1000 painting at the default grain scale
// (a paper pixel to a cell), read through its autocorrelation by NumPy: it
// repeats where its grain picture does, and that picture is broad enough
// that the painting shows at most two and a half copies of it across and
// one and two thirds down, too few to line up into a pattern; besides the
// copies, nothing in it correlates above 0.2 (for the weave, whose threads
// run on along rows and columns, at shifts off them both).
TEST_P(BlankPaintingTest, LitPaperOfALargePaintingShowsFewCopiesAndNoOtherRepeat)
{
    const i32 width = 1600, height = 1000;
    auto backbone = NewPainting(width, height, GetParam());
    CImage8* paper = PaperOf(*backbone, GetParam());
    ASSERT_NE(paper, nullptr);
    CImage lit(width, height);
    ASSERT_EQ(backbone->canvas->Render(&lit, true, -1), eSuccess);
    const std::string pixels = env.temp.Path("lit.raw");
    {
        std::vector<u8> bytes;
        bytes.reserve(size_t(width) * size_t(height) * 4);
        for (i32 y = 0; y < height; ++y)
            for (i32 x = 0; x < width; ++x) {
                const u32 p = u32(lit.PixelRow(y)[x]);
                for (i32 shift = 0; shift < 32; shift += 8)
                    bytes.push_back(u8(p >> shift));
            }
        ASSERT_TRUE(WriteFileBytes(pixels, bytes));
    }
    int status = -1;
    std::string said = RunPythonScript(cell_fixtures::SupportScript("paper_repeat_check.py"),
        { pixels, std::to_string(width), std::to_string(height) }, &status);
    ASSERT_EQ(status, 0) << said;
    std::istringstream in(said);
    i32 periodX = -1, periodY = -1;
    double floorAny = 1, floorAcross = 1;
    in >> periodX >> periodY >> floorAny >> floorAcross;
    ASSERT_FALSE(in.fail()) << said;
    // The measure finds the repeat that is there, the paper's own sides
    // (none when a side is past the shifts it reads).
    EXPECT_EQ(periodX, paper->width <= width * 3 / 4 ? paper->width : 0);
    EXPECT_EQ(periodY, paper->height <= height * 3 / 4 ? paper->height : 0);
    if (periodX > 0) {
        EXPECT_LE(width * 2, periodX * 5) << "copies across";
    }
    if (periodY > 0) {
        EXPECT_LE(height * 3, periodY * 5) << "copies down";
    }
    const bool weave = std::string(GetParam()) == "PP_CanvasWeave";
    EXPECT_LE(weave ? floorAcross : floorAny, 0.2) << "a repeat besides the copies";
}

INSTANTIATE_TEST_SUITE_P(BuiltInGrains, BlankPaintingTest, ::testing::ValuesIn(kBuiltInGrains));
