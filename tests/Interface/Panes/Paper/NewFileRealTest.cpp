/*
 * Runs the pane against a live controller and judges it by pixels and by the painting that
 * results. The fixture points the data folder at a temporary one before the controller starts, so
 * preset files written there are the ones the pane lists. A test writes its presets first and then
 * calls Show, which reads the folder and draws the cells. Pictures are copied into vectors, so one
 * taken earlier can still be compared after the pane has redrawn.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Document/Canvas/CProxyCanvas.h"
#include "Document/Presets/CCanvasInfo.h"
#include "Interface/Controls/CVL2TextEdit.h"
#include "Interface/Panes/Paper/CNewFile.h"
#include "Tools/Base/ToolHooks.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "support/RealControllerRig.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"
#include "support/TestText.h"

// The new painting pane with the real document controller: its preview
// canvases draw the crayon stroke on the paper being edited and on each
// preset's, and Create makes the painting.

namespace {

namespace fs = std::filesystem;

std::vector<CPixel> Pixels(CImage* image)
{
    image->Decompress();
    std::vector<CPixel> out;
    // Rows are fetched one by one, so nothing here assumes that they lie end to end in memory.
    for (i32 y = 0; y < image->height; ++y)
        out.insert(out.end(), image->PixelRow(y), image->PixelRow(y) + image->width);
    return out;
}

// Counts unequal pixels. Pictures of different sizes give -1, which fails both the "more than"
// checks and the "equals 0" checks, so a wrong size cannot pass as either result.
int Differing(const std::vector<CPixel>& a, const std::vector<CPixel>& b)
{
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i];
    return count;
}

class NewFileReal : public RealControllerRig<vPlatformHeadless> {
protected:
    void SetUp() override
    {
        // Must come before the start below, so that the running interface finds the temporary
        // folder from the outset.
        data.Set(folder.Path("data"));
        ASSERT_NO_FATAL_FAILURE(StartWithPainting());
        // As the program's application does: the tools and the previews
        // reach the controller through this hook.
        SetToolBackbone(&backbone);
        pane = Root().newPainting;
        ASSERT_NE(pane, nullptr);
    }
    // The assertion inside only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop the test as well.
    void WritePreset(const std::string& file, const char* name, const char* grain, f32 depth)
    {
        const std::string presets = folder.Path("data/velmora/presets");
        fs::create_directories(presets);
        CCanvasInfo info;
        info.presetName = Utf8String(name);
        info.paperName = Utf8String(grain);
        info.grainDepth = depth;
        vCFRef path(Utf8String(presets + "/" + file));
        ASSERT_EQ(info.SaveToFile(&path), eSuccess);
    }
    CProjectInfo* Painting()
    {
        CProjectInfo* current = nullptr;
        // The message carries the address of the local pointer, and the controller answers by
        // writing through it. It stays null if nothing is written.
        backbone.HandleMessage(kProjectInfoMessage, nullptr, i64(reinterpret_cast<intptr_t>(&current)), 0);
        return current;
    }
    void TearDown() override
    {
        // The hook is cleared while the backbone still exists, so it never points at one already
        // torn down.
        SetToolBackbone(nullptr);
        RealControllerRig<vPlatformHeadless>::TearDown();
    }
    // The index counts cells on the page being shown, not presets in the list. A cell without a
    // picture gives an empty vector.
    std::vector<CPixel> CellPicture(i32 cell)
    {
        auto* picture = static_cast<CImWidget*>(pane->thumbnails[cell]->FindByID(CNewFile::kPreviewID));
        return picture && picture->GetImage() ? Pixels(picture->GetImage()) : std::vector<CPixel>();
    }

    TempFolder folder;
    ScopedEnvironmentVariable data { "XDG_DATA_HOME" };
    CNewFile* pane { nullptr };
};

}

// The preview shows a stroke on the paper and follows the grain and the
// depth; each preset cell shows its own paper.
TEST_F(NewFileReal, ThePreviewsDrawTheCrayonOnEachPaper)
{
    ASSERT_NO_FATAL_FAILURE(WritePreset("a.vlmp", "deep", "PP_RoughPaper", 0.9f));
    ASSERT_NO_FATAL_FAILURE(WritePreset("b.vlmp", "flat", "PP_CanvasWeave", 0.05f));
    ASSERT_EQ(pane->Show(1, 1, 0), eSuccess);
    ASSERT_NE(pane->previewWidget, nullptr);
    const std::vector<CPixel> white(size_t(pane->previewWidget->GetWidth()) * size_t(pane->previewWidget->GetHeight()),
        0xFFFFFFFF);
    const std::vector<CPixel> fine = Pixels(pane->previewWidget->GetImage());
    EXPECT_GT(Differing(fine, white), 500) << "a stroke on the paper";
    ASSERT_EQ(pane->SetPaperName(Utf8String("PP_CanvasWeave")), eSuccess);
    const std::vector<CPixel> weave = Pixels(pane->previewWidget->GetImage());
    EXPECT_GT(Differing(weave, fine), 100) << "the grain shows";
    // The weave grain stays set, so the depth alone can account for the difference from the
    // previous picture.
    ASSERT_EQ(pane->OnPaperValue(CNewFile::kDepthDialID, 0.0f), eSuccess);
    EXPECT_GT(Differing(Pixels(pane->previewWidget->GetImage()), weave), 100) << "the depth shows";

    const std::vector<CPixel> cellWhite(size_t(CNewFile::kCellWidth * CNewFile::kCellHeight), 0xFFFFFFFF);
    const std::vector<CPixel> deep = CellPicture(0);
    const std::vector<CPixel> flat = CellPicture(1);
    EXPECT_GT(Differing(deep, cellWhite), 300);
    EXPECT_GT(Differing(flat, cellWhite), 300);
    EXPECT_GT(Differing(deep, flat), 100);
    ASSERT_EQ(pane->Cancel(), eSuccess);
}

// Presets whose paper opacity lies beyond 0 to 255 show their samples as the
// presets at the nearer end do: 2^31 - 1 drew noise over the whole paper,
// and overflowed the renderer's tables.
TEST_F(NewFileReal, PaperOpacitiesBeyondTheirRangeDrawAsAtItsEnds)
{
    const std::string presets = folder.Path("data/velmora/presets");
    fs::create_directories(presets);
    // Files a to f take these in order, and the checks expect them in cells 0 to 5. Cells 1 (255)
    // and 3 (0) are the references: 2^31 - 1 and 256 must match the first, -2^31 and -1 the
    // second.
    const i32 opacities[] = { INT32_MAX, 255, INT32_MIN, 0, 256, -1 };
    for (i32 i = 0; i < 6; ++i) {
        CCanvasInfo info;
        info.presetName = Utf8String("paper");
        info.paperName = Utf8String("PP_RoughPaper");
        info.paperOpacity = opacities[i];
        vCFRef path(Utf8String(presets + "/" + char('a' + i) + ".vlmp"));
        ASSERT_EQ(info.SaveToFile(&path), eSuccess);
    }
    ASSERT_EQ(pane->Show(1, 1, 0), eSuccess);
    ASSERT_EQ(pane->presetList.presets.count, 6);
    const std::vector<CPixel> full = CellPicture(1), none = CellPicture(3);
    // Two empty vectors would compare as equal, so a missing reference has to stop the test here.
    ASSERT_FALSE(full.empty());
    EXPECT_GT(Differing(full, none), 100) << "the paper shows, or does not";
    EXPECT_EQ(Differing(CellPicture(0), full), 0);
    EXPECT_EQ(Differing(CellPicture(4), full), 0);
    EXPECT_EQ(Differing(CellPicture(2), none), 0);
    EXPECT_EQ(Differing(CellPicture(5), none), 0);
    ASSERT_EQ(pane->Cancel(), eSuccess);
}

// Create hands the controller a painting of the fields' size, which it
// makes.
TEST_F(NewFileReal, CreateMakesAPaintingOfTheFieldsSize)
{
    ASSERT_EQ(pane->Show(1, 1, 0), eSuccess);
    EXPECT_EQ(Utf8Of(pane->widthField->GetTextWidget()->GetText()), "320");
    EXPECT_EQ(Utf8Of(pane->heightField->GetTextWidget()->GetText()), "240");
    pane->widthField->GetTextWidget()->SetText(Utf8String("640"), 1, 0);
    // Set directly, without leaving the field, so it is Create that has to raise 20 to the
    // smallest side, 50. The width of 640 is within range and passes unchanged.
    pane->heightField->GetTextWidget()->SetText(Utf8String("20"), 1, 0);
    ASSERT_EQ(pane->CreatePainting(), eSuccess);
    EXPECT_FALSE(pane->IsVisible());
    CProjectInfo* painting = Painting();
    ASSERT_NE(painting, nullptr);
    EXPECT_EQ(painting->width, 640);
    EXPECT_EQ(painting->height, 50);
    EXPECT_EQ(Utf8Of(painting->name), "Untitled");
}
