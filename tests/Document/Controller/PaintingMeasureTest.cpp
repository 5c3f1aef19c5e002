// The measure a painting is let in by, for each kind a file may hold and
// for a painting made from an image, tried on a machine whose memory has
// just what the measure should ask beside the painting in hand, and just
// less: a measure that counts a part twice or leaves one out, or counts the
// painting in hand wrongly, is off by far more than the step between the
// two, and fails one of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Controller/ControllerSupport.h"
#include "Document/Canvas/CProjectInfo.h"
#include "Document/Cells/CPaintCellMap.h"
#include "Document/Controller/ProjectMeasure.h"
#include "Document/Layers/CLayer.h"
#include "Vorlik/Imaging/Codecs/JpegStreamGlue.h"
#include "Vorlik/Imaging/Codecs/PngStreamGlue.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/CWidget.h"
#include "support/CellFixtures.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/WholeFiles.h"
#include "support/document/AvailableMemory.h"

// Named, not anonymous: the test files of a directory are built together.
namespace painting_measure {

using cell_fixtures::SupportScript;

constexpr vMessageID kNewPainting = 0xFF000002;
constexpr vMessageID kSave = 0xFF000003;
constexpr vMessageID kOpen = 0xFF000004;
// Wider than the rounding of a machine's memory to kilobytes and of the
// allocator's blocks; far narrower than any part of what is measured.
constexpr i64 kStep = i64(256) << 10;

i64 Tiles(i32 width, i32 height)
{
    return i64((width + 127) / 128) * ((height + 127) / 128);
}

// What a layer's tiles take in memory, as the room for paint grants its slabs.
i64 TilesMemory(i64 tiles)
{
    return CProjectMeasure::TilesNeed(tiles).memory;
}

i64 ImageMemory(i64 pixels, i32 bytesPerPixel)
{
    return CProjectMeasure::ImageNeed(pixels, bytesPerPixel).memory;
}

// The payload length of the first field with that tag in a project file
// (two text lines, the version word, then tag, length and payload), or 0.
i64 FieldLength(const std::string& path, u32 tag)
{
    std::vector<u8> bytes = ReadFileBytes(path);
    size_t at = 0;
    for (i32 line = 0; line < 2 && at < bytes.size(); ++line) {
        while (at < bytes.size() && bytes[at] != '\n')
            ++at;
        at += 2;
    }
    for (at += 4; at + 12 <= bytes.size();) {
        u32 fieldTag = 0;
        i64 length = 0;
        memcpy(&fieldTag, &bytes[at], 4);
        memcpy(&length, &bytes[at + 4], 8);
        if (length <= 0 || u64(length) > bytes.size() - at - 12)
            break;
        if (fieldTag == tag)
            return length;
        at += 12 + size_t(length);
    }
    return 0;
}

// A tracing image decoded and kept with its field: its pixels, and what its
// codec may hold beside them while it decodes (as much as the codec's own
// budget lets it take).
i64 TracingMemory(const std::string& path, i64 width, i64 height, i64 codec)
{
    return ImageMemory(width * height, 4) + codec + ImageMemory(FieldLength(path, 0xFF003011), 1);
}

class PaintingMeasureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vCCmdTarget::SetAppTarget(&backbone);
        ASSERT_EQ(backbone.Init(), eSuccess);
        CProjectInfo info(kInHandWidth, kInHandHeight, vCString("Painting"), vCString(), nullptr);
        backbone.HandleMessage(kNewPainting, nullptr, i64(intptr_t(&info)), 1);
        ASSERT_EQ(backbone.canvas->AttachView(&view), eSuccess);
        ASSERT_EQ(backbone.PaintingWidth(), kInHandWidth);
        own = env.temp.Path("own.vlm");
    }

    std::string Fixture(const std::string& kind, const std::vector<std::string>& arguments)
    {
        std::string path = env.temp.Path(kind + ".vlm");
        int status = -1;
        std::vector<std::string> args { kind, path };
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::string text = RunPythonScript(SupportScript("project_fixture.py"), args, &status);
        EXPECT_EQ(status, 0) << text;
        return path;
    }
    u32 Send(vMessageID id, const std::string& path, const char* name)
    {
        CProjectInfo info;
        info.name = vCString(name);
        info.path.SetFullPath(vCString(path.c_str()));
        return backbone.HandleMessage(id, nullptr, i64(intptr_t(&info)), 1);
    }
    // The painting in hand: one layer painted whole, saved.
    void PaintingInHand()
    {
        ASSERT_EQ(Send(kOpen, painted, "Mine"), 0u);
        ASSERT_EQ(Send(kSave, own, "Mine"), 0u);
    }
    void ExpectThePaintingInHand()
    {
        EXPECT_FALSE(backbone.OpenLeftStandIn());
        EXPECT_FALSE(backbone.NewLeftStandIn());
        EXPECT_EQ(backbone.PaintingWidth(), kInHandWidth);
        ASSERT_EQ(backbone.canvas->LayerCount(), 1);
        EXPECT_EQ(backbone.canvas->GetLayer(0)->GetCellMap()->CountTiles(), Tiles(kInHandWidth, kInHandHeight));
        EXPECT_TRUE(backbone.projectInfo.name == "Mine");
    }

    static constexpr i32 kInHandWidth = 1000;
    static constexpr i32 kInHandHeight = 800;
    ControllerEnvironment env;
    CDVXBackbone backbone;
    CWidget view;
    std::string own;
    std::string painted;
};

struct Case {
    const char* name;
    // The fixture's kind and arguments; none for a painting made from an
    // image of that size.
    std::vector<std::string> fixture;
    i32 width;
    i32 height;
    // What the measure should find beside the painting's own display: the
    // paint, images and fields read, in memory.
    std::function<i64(const std::string& path)> need;
};



// Each kind of painting opens, or is made, on a machine with its need and a
// step more beside the program's reserve, the painting's display and what
// the painting in hand gives back; with a step less it is refused for the
// memory, the painting in hand kept as it was.
TEST_F(PaintingMeasureTest, EachKindIsLetInJustInsideItsRoomAndRefusedJustOutside)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    painted = Fixture("repeated-layers", { "1", std::to_string(kInHandWidth), std::to_string(kInHandHeight) });
    ASSERT_NO_FATAL_FAILURE(PaintingInHand());
    // Given back when it goes: its tiles, nothing of the shared paper.
    const i64 mine = HeldByPainting(backbone.canvas).memory;
    ASSERT_EQ(mine, Tiles(kInHandWidth, kInHandHeight) * CPaintCellMap::kTileBytes);

    const Case cases[] = {
        { "painted layers", { "repeated-layers", "3", "1200", "900" }, 1200, 900,
            [](const std::string&) { return 3 * TilesMemory(Tiles(1200, 900)); } },
        { "layers of a blank set of channels, then a painted one", { "two-set-layers", "3", "1200", "900" }, 1200,
            900, [](const std::string&) { return 3 * TilesMemory(Tiles(1200, 900)); } },
        { "layers of a painted set of channels, then a blank one", { "painted-first-layers", "3", "1200", "900" },
            1200, 900, [](const std::string&) { return 3 * TilesMemory(Tiles(1200, 900)); } },
        // Every tile of its one layer, and the largest of its three images
        // decoded beside its field.
        { "an older painting", { "older-plain", "1600", "1200" }, 1600, 1200,
            [](const std::string& path) {
                i64 field = 0;
                for (u32 tag : { 0xFF00300Bu, 0xFF00300Cu, 0xFF00300Du })
                    field = std::max(field, FieldLength(path, tag));
                return TilesMemory(Tiles(1600, 1200)) + ImageMemory(i64(1600) * 1200, 4) + ImageMemory(field, 1);
            } },
        // A blank layer, and the image decoded and kept with its field,
        // whatever format the field holds; a progressive JPEG's codec keeps
        // every coefficient until its last scan.
        { "a tracing image", { "tracing", "1000", "800", "3000", "2400" }, 1000, 800,
            [](const std::string& path) {
                return TracingMemory(path, 3000, 2400, i64(PngReadMemoryBudget(3000)) + 2400 * i64(sizeof(void*)));
            } },
        { "a JPEG tracing image", { "tracing", "1000", "800", "3000", "2400", "jpeg" }, 1000, 800,
            [](const std::string& path) {
                return TracingMemory(path, 3000, 2400, i64(JpegReadMemoryBudget(3000, 2400, 3, false)));
            } },
        { "a progressive JPEG tracing image", { "tracing", "1000", "800", "3000", "2400", "progressive" }, 1000, 800,
            [](const std::string& path) {
                return TracingMemory(path, 3000, 2400, i64(JpegReadMemoryBudget(3000, 2400, 3, true)));
            } },
        { "a document record alone", { "document", "5000", "4000" }, 5000, 4000,
            [](const std::string&) { return i64(0); } },
        // Ctrl+I: every tile of the image's layer.
        { "a painting made from an image", {}, 2000, 1500,
            [](const std::string&) { return TilesMemory(Tiles(2000, 1500)); } },
    };
    for (const Case& c : cases) {
        const std::string path = c.fixture.empty() ? std::string()
                                                   : Fixture(c.fixture[0], { c.fixture.begin() + 1, c.fixture.end() });
        const i64 need = c.need(path);
        const i64 room = CCanvas::kProgramReserveBytes + CCanvas::GetPaintingTouchedBytes(c.width, c.height) + need - mine;
        std::unique_ptr<CImage> image(path.empty() ? new CImage(c.width, c.height) : nullptr);
        ASSERT_TRUE(!image || image->hasPixels);
        CProjectInfo fromImage(c.width, c.height, vCString("Picture"), vCString(), nullptr);
        fromImage.image = image.get();
        for (const bool inside : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (inside ? ", just inside" : ", just outside"));
            u32 answer = 0;
            {
                AvailableMemory machine(env.temp, room + (inside ? kStep : -kStep));
                answer = path.empty() ? backbone.HandleMessage(kNewPainting, nullptr, i64(intptr_t(&fromImage)), 1)
                                      : Send(kOpen, path, "Other");
            }
            if (!inside) {
                EXPECT_EQ(answer, 5u) << "let in with " << kStep << " bytes too little";
                ExpectThePaintingInHand();
                continue;
            }
            EXPECT_EQ(answer, 0u) << "refused with " << kStep << " bytes to spare";
            EXPECT_EQ(backbone.PaintingWidth(), c.width);
            ASSERT_EQ(Send(kOpen, own, "Mine"), 0u);
        }
    }
}

}
