#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "Document/Layers/CellBlendModes.h"
#include "Document/Presets/CCanvasInfo.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "support/CellFixtures.h"
#include "support/ResourceFiles.h"
#include "support/ShellCommands.h"
#include "support/TestText.h"

// The resources the build compiles for the document: paper grains and texts.

// The grains repeat nowhere a painter would see it: each is broad enough
// that a 1600-cell painting shows at most two and a half copies of it
// across (at the default grain scale a paper pixel is a cell; the lit
// paper itself is read in BlankPaintingTest); inside the picture no shift
// of 16 pixels or more correlates above 0.2 (the weave's threads run on
// along the rows and columns, so for it only the shifts off them count:
// its crossings have no period); and no patch stands out.
TEST(DocumentResources, PaperGrainsAreSeamlessGreyImagesThatShowNoRepeat)
{
    vCFile resources;
    ASSERT_EQ(resource_files::OpenFile(resources, resource_files::BuiltResourcesFolder() / "system.vrf"), eSuccess);
    struct Grain {
        u32 id;
        const char* file;
        const char* name;
        // The weave's threads cross with sharp edges; the papers are tooth
        // drawn over a few pixels, with no grain of its own in each pixel.
        bool tooth;
    } grains[] = { { 80, "grain_fine.png", "PP_FinePaper", true }, { 81, "grain_rough.png", nullptr, true },
        { 82, "grain_weave.png", nullptr, false } };
    for (const Grain& g : grains) {
        SCOPED_TRACE(g.file);
        std::string png = std::string(VELMORA_BINARY_DIR) + "/resources/paper/" + g.file;
        int status = -1;
        std::string report = RunPythonScript(cell_fixtures::SupportScript("grain_check.py"), { png }, &status);
        ASSERT_EQ(status, 0) << png;
        std::istringstream in(report);
        std::string mode, hex;
        int w = 0, h = 0, transparency = -1;
        double spread = 0, seamRows = 0, seamColumns = 0, finest = -1, across = 1, anywhere = 1, blob = 1;
        in >> mode >> w >> h >> transparency >> spread >> seamRows >> seamColumns >> finest >> across >> anywhere
            >> blob >> hex;
        EXPECT_EQ(mode, "L");
        EXPECT_EQ(transparency, 0);
        EXPECT_EQ(w, h);
        EXPECT_GE(w * 5, 1600 * 2) << "a 1600-cell painting shows more than two and a half copies";
        EXPECT_GT(spread, 8.0) << "nearly flat";
        // Across the wrap the grain changes no more than between neighbours.
        EXPECT_LT(seamRows, 1.5);
        EXPECT_LT(seamColumns, 1.5);
        ASSERT_GE(finest, 0.0) << report.substr(0, 80);
        EXPECT_LE(across, 0.2) << "a period across and down";
        if (g.tooth) {
            EXPECT_LT(finest, 3.0) << "grain in every pixel";
            EXPECT_LE(anywhere, 0.2) << "a period inside the picture";
        }
        EXPECT_LE(blob, 0.15) << "a patch that stands out";

        CImage8* grey = CImage8::CreateFromRes(g.id, &resources);
        ASSERT_NE(grey, nullptr) << g.id;
        ASSERT_EQ(grey->width, w);
        ASSERT_EQ(grey->height, h);
        // The grid the script read: every third column of every fifth row.
        const i32 columns = (w + 2) / 3;
        ASSERT_EQ(hex.size(), size_t(columns) * size_t((h + 4) / 5) * 2);
        {
            CImNav8 pixels(grey);
            char two[3] = {};
            for (i32 y = 0; y < h; y += 5)
                for (i32 x = 0; x < w; x += 3) {
                    snprintf(two, sizeof two, "%02x", pixels.Row8(y)[x]);
                    ASSERT_EQ(hex.substr((size_t(y / 5) * size_t(columns) + size_t(x / 3)) * 2, 2), two)
                        << g.id << " at " << x << "," << y;
                }
        }
        delete grey;
        if (g.name) {
            CImage* byName = CImage::CreateFromRes(Utf8String(g.name), &resources);
            ASSERT_NE(byName, nullptr) << g.name;
            CImNav pixels(byName);
            EXPECT_EQ(pixels.Row32(10)[9] >> 24, 0xFFu);
            EXPECT_EQ(pixels.Row32(10)[9] & 0xFF, u32(std::stoul(hex.substr((size_t(2) * size_t(columns) + 3) * 2, 2),
                                                       nullptr, 16)));
            pixels.Release();
            delete byName;
        }
    }
}

TEST(DocumentResources, PresetAndBlendModeTexts)
{
    vCFile file;
    ASSERT_EQ(resource_files::OpenFile(file, resource_files::BuiltResourcesFolder() / "system.vsf"), eSuccess);
    vCStringTable* table = vCStringTable::Create(false);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Load(&file, false), eSuccess);
    std::string header = Utf8Of(table->GetString(CCanvasInfo::kHeaderStringID, 0));
    EXPECT_FALSE(header.empty());
    EXPECT_NE(header[0], '%');
    EXPECT_EQ(header.find('|'), std::string::npos) << "one field only";
    std::string papers = Utf8Of(table->GetString(CCanvasInfo::kPaperFolderStringID, 0));
    ASSERT_FALSE(papers.empty());
    EXPECT_EQ(papers.back(), '/');
    EXPECT_NE(papers[0], '%');
    std::set<std::string> names;
    for (const BlendModeName& mode : kBlendModeNames) {
        std::string name = Utf8Of(table->GetString(mode.stringID, 0));
        EXPECT_FALSE(name.empty()) << mode.mode;
        EXPECT_NE(name[0], '%') << mode.mode;
        EXPECT_NE(name[0], '*') << mode.mode;
        EXPECT_NE(name[0], '+') << mode.mode;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), size_t(kBlendModeCount)) << "every mode has a name of its own";
    delete table;
}
