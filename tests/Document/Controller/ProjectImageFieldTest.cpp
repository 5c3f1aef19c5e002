#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Controller/ControllerSupport.h"
#include "Document/Canvas/CLayerPair.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Document/Presets/CCanvasInfo.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Widgets/CWidget.h"
#include "support/CappedHooks.h"
#include "support/CellFixtures.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/WholeFiles.h"
#include "support/document/AvailableMemory.h"

// Paintings the program wrote, then one image field changed by a script:
// a tracing or paper image whose header claims a size no decoder takes, or
// more than its field could hold, a tracing JPEG in place of the PNG whose
// frame claims such a size, or a paper image that does not decode.
// Each opens whole under its own name, says once what it could not show and
// why, and writes the field back as it read it.

using cell_fixtures::SupportScript;

namespace project_image_field {

constexpr vMessageID kSave = 0xFF000003;
constexpr vMessageID kOpen = 0xFF000004;
constexpr vMessageID kUndo = 0xFF000007;
constexpr u32 kTracingTag = 0xFF003011;
constexpr i32 kLayers = 3;

using Bytes = std::vector<u8>;

struct Field {
    u32 tag;
    Bytes payload;
};

// The fields of a run of tagged fields.
std::vector<Field> Fields(const Bytes& bytes, size_t at, size_t end)
{
    std::vector<Field> fields;
    while (at + 12 <= end) {
        u32 tag = 0;
        i64 length = 0;
        memcpy(&tag, &bytes[at], 4);
        memcpy(&length, &bytes[at + 4], 8);
        if (length <= 0 || u64(length) > end - at - 12)
            break;
        fields.push_back({ tag, Bytes(bytes.begin() + i64(at) + 12, bytes.begin() + i64(at) + 12 + length) });
        at += 12 + size_t(length);
    }
    return fields;
}

// The painting file's fields, after its two lines and version word.
std::vector<Field> FileFields(const std::string& path)
{
    Bytes bytes = ReadFileBytes(path);
    size_t at = 0;
    for (i32 line = 0; line < 2 && at < bytes.size(); ++line) {
        while (at < bytes.size() && bytes[at] != '\n')
            ++at;
        at += 2;
    }
    return Fields(bytes, at + 4, bytes.size());
}

Bytes TracingField(const std::string& path)
{
    for (const Field& field : FileFields(path))
        if (field.tag == kTracingTag)
            return field.payload;
    return {};
}

// Each layer record's paper image field, in order (empty for none).
std::vector<Bytes> PaperFields(const std::string& path)
{
    std::vector<Bytes> papers;
    for (const Field& field : FileFields(path)) {
        if (field.tag != kLayerRecordTag)
            continue;
        papers.emplace_back();
        for (const Field& inner : Fields(field.payload, 0, field.payload.size()))
            if (inner.tag == kLayerPaperImageTag && papers.back().empty())
                papers.back() = inner.payload;
    }
    return papers;
}

Bytes CellBytes(CLayer* layer)
{
    CPaintCellNav nav(static_cast<const CPaintCellMap*>(layer->GetCellMap()));
    Bytes bytes;
    for (i32 y = 0; y < nav.height; ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < nav.width; ++x) {
            CPaintCell* c = nav.NextCell(true);
            CPaintCell cell = c ? *c : CPaintCell {};
            const u8* p = reinterpret_cast<const u8*>(&cell);
            bytes.insert(bytes.end(), p, p + sizeof(CPaintCell));
        }
    }
    return bytes;
}

void Paint(CLayer* layer, u32 seed)
{
    CPaintCellNav nav(layer->GetCellMap());
    for (i32 y = 0; y < nav.height; y += 3) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < nav.width; ++x) {
            CPaintCell c { 0xFF000000u | (u32(x) * 2654435761u ^ seed * 40503u ^ u32(y)), u16(1 + (x + y) % 500),
                u16(seed), u8(x), u8(y) };
            nav.SetCell(&c);
        }
    }
}

CImage8* Grain(u32 seed, i32 side = 48)
{
    CImage8* image = new CImage8(side, side - 8);
    for (i32 i = 0; i < side * (side - 8); ++i)
        image->pixels[i] = u8((i * 29 + seed * 53) & 0xFF);
    return image;
}

CImage* Tracing()
{
    CImage* image = new CImage(64, 48);
    for (i32 y = 0; y < 48; ++y)
        for (i32 x = 0; x < 64; ++x)
            image->PixelRow(y)[x] = CPixel(0xFF000000u | u32(x * 3) << 16 | u32(y * 5) << 8 | 0x21);
    return image;
}

class ProjectImageFieldTest : public ::testing::Test {
protected:
    std::unique_ptr<CDVXBackbone> MakeBackbone(i32 width, i32 height)
    {
        auto backbone = std::make_unique<CDVXBackbone>();
        vCCmdTarget::SetAppTarget(backbone.get());
        EXPECT_EQ(backbone->Init(), eSuccess);
        CProjectInfo info(width, height, vCString("Painting"), vCString(), nullptr);
        backbone->HandleMessage(0xFF000002, nullptr, i64(intptr_t(&info)), 1);
        views.push_back(std::make_unique<CWidget>());
        EXPECT_EQ(backbone->canvas->AttachView(views.back().get()), eSuccess);
        return backbone;
    }

    static u32 Send(CDVXBackbone& backbone, vMessageID id, const std::string& path)
    {
        vCCmdTarget::SetAppTarget(&backbone);
        CProjectInfo info;
        info.name = vCString("Changed");
        vCString text;
        text.SetFromUtf8(path.c_str());
        info.path.SetFullPath(text);
        return backbone.HandleMessage(id, nullptr, i64(intptr_t(&info)), 1);
    }

    // A painting of three painted layers, each with its own paper image
    // (the second's `paperSide` wide), and a tracing image, as the program
    // writes it.
    std::string Written(i32 paperSide = 48)
    {
        auto backbone = MakeBackbone(300, 200);
        CCanvas* canvas = backbone->canvas;
        for (i32 i = 1; i < kLayers; ++i)
            EXPECT_EQ(canvas->InsertLayer(i), eSuccess);
        for (i32 i = 0; i < kLayers; ++i) {
            Paint(canvas->GetLayer(i), u32(i + 1));
            canvas->GetLayer(i)->SetPaperImage(Grain(u32(i + 1), i == 1 ? paperSide : 48));
        }
        canvas->SetTracingImage(Tracing());
        const std::string path = env.temp.Path("written.vlm");
        EXPECT_EQ(Send(*backbone, kSave, path), 0u);
        for (i32 i = 0; i < kLayers; ++i)
            written.push_back(CellBytes(canvas->GetLayer(i)));
        return path;
    }

    std::string Changed(const std::string& source, const std::string& where, const std::string& change)
    {
        const std::string path = env.temp.Path("changed.vlm");
        int status = -1;
        std::string text
            = RunPythonScript(SupportScript("image_field_change.py"), { source, path, where, change }, &status);
        EXPECT_EQ(status, 0) << text;
        return path;
    }

    // Opens the changed painting: it must open whole, as it was written.
    std::unique_ptr<CDVXBackbone> OpenWhole(const std::string& path)
    {
        auto backbone = MakeBackbone(70, 50);
        EXPECT_EQ(Send(*backbone, kOpen, path), 0u);
        EXPECT_FALSE(backbone->OpenLeftStandIn());
        EXPECT_EQ(backbone->PaintingWidth(), 300);
        EXPECT_EQ(backbone->canvas->LayerCount(), kLayers);
        for (i32 i = 0; i < kLayers && i < backbone->canvas->LayerCount(); ++i)
            EXPECT_EQ(CellBytes(backbone->canvas->GetLayer(i)), written[size_t(i)]) << "layer " << i;
        return backbone;
    }

    // Painted and saved over its file, and to a copy, the painting keeps
    // every image field as it read them.
    void ExpectSavedBack(CDVXBackbone& backbone, const std::string& path)
    {
        const Bytes tracing = TracingField(path);
        const std::vector<Bytes> papers = PaperFields(path);
        ASSERT_EQ(papers.size(), size_t(kLayers));
        Paint(backbone.canvas->GetLayer(0), 77);
        backbone.HandleMessage(0xFF00000D, nullptr, 0, 1);
        ASSERT_EQ(Send(backbone, kSave, path), 0u);
        const std::string copy = env.temp.Path("copy.vlm");
        ASSERT_EQ(Send(backbone, kSave, copy), 0u);
        for (const std::string& saved : { path, copy }) {
            EXPECT_EQ(TracingField(saved), tracing);
            EXPECT_EQ(PaperFields(saved), papers);
        }
        EXPECT_EQ(CellBytes(backbone.canvas->GetLayer(0)), [&] {
            auto reader = MakeBackbone(70, 50);
            EXPECT_EQ(Send(*reader, kOpen, copy), 0u);
            return CellBytes(reader->canvas->GetLayer(0));
        }());
    }

    ControllerEnvironment env;
    std::vector<std::unique_ptr<CWidget>> views;
    std::vector<Bytes> written;
};

struct Change {
    const char* name;
    const char* where;
    const char* change;
};

// The open's measure takes no header's word for a size the decoder will
// refuse or the field's bytes cannot hold: on a machine of 400 MB free,
// each of these paintings opens whole instead of being refused as memory,
// says its image is damaged (not short of memory), and a save writes the
// field back byte for byte. A JPEG's header is read as its decoder reads
// it, whatever format the field holds.
TEST_F(ProjectImageFieldTest, AnImpossibleHeaderIsNotTakenForMemory)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    const Change changes[] = {
        { "the tracing width's top bit flipped", "tracing", "flip-width" },
        { "a tracing image claiming 100000 x 100000", "tracing", "claim=100000x100000" },
        // Within the decoder's sides and budget, but 484 MB decoded from a
        // field of a few kilobytes no deflate stream could give.
        { "a tracing image claiming 11000 x 11000", "tracing", "claim=11000x11000" },
        { "a tracing JPEG claiming 60000 x 60000", "tracing", "jpeg=60000x60000" },
        // Within the sides, past the pixel budget.
        { "a tracing JPEG claiming 20000 x 20000", "tracing", "jpeg=20000x20000" },
        { "a paper image claiming 200000 x 200000", "paper=1", "claim=200000x200000" },
        { "a paper image claiming 100000 x 100000", "paper=2", "claim=100000x100000" },
        { "a paper image claiming 20000 x 20000", "paper=0", "claim=20000x20000" },
    };
    const std::string source = Written();
    AvailableMemory machine(env.temp, i64(400) << 20);
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        const std::string path = Changed(source, c.where, c.change);
        auto backbone = OpenWhole(path);
        const COpenFindings& found = backbone->OpenFindings();
        const bool tracing = std::string(c.where) == "tracing";
        EXPECT_EQ(found.tracingUnshown, tracing ? eInvalidFile : eSuccess);
        EXPECT_EQ(found.paperUnshown, tracing ? eSuccess : eInvalidFile);
        EXPECT_EQ(backbone->canvas->tracingImage == nullptr, tracing);
        ExpectSavedBack(*backbone, path);
    }
}

// A layer's paper image that does not decode leaves the layer its own
// paper, but the layer keeps the field: the open says so once, with the
// reason, and saves, a layer's undo record, its duplicate and a resize of
// the painting all keep it byte for byte; a paper chosen afterwards
// replaces it.
TEST_F(ProjectImageFieldTest, APaperImageThatDoesNotDecodeIsKeptAndSaidOnce)
{
    SKIP_IF_MISSING(MissingPython());
    const Change changes[] = {
        { "1 KB of noise", "paper=1", "noise=1024" },
        { "a PNG cut in half", "paper=1", "cut" },
        { "a header claiming 20000 x 20000", "paper=1", "claim=20000x20000" },
    };
    const std::string source = Written();
    const std::vector<Bytes> original = PaperFields(source);
    ASSERT_EQ(original.size(), size_t(kLayers));
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        const std::string path = Changed(source, c.where, c.change);
        const std::vector<Bytes> papers = PaperFields(path);
        ASSERT_NE(papers[1], original[1]);
        auto backbone = OpenWhole(path);
        EXPECT_EQ(backbone->OpenFindings().paperUnshown, eInvalidFile);
        EXPECT_EQ(backbone->OpenFindings().tracingUnshown, eSuccess);
        EXPECT_NE(backbone->canvas->tracingImage, nullptr);
        CLayer* layer = backbone->canvas->GetLayer(1);
        ASSERT_NE(layer->unshownPaper, nullptr);
        EXPECT_EQ(Bytes(layer->unshownPaper->data, layer->unshownPaper->data + layer->unshownPaper->count), papers[1]);
        ExpectSavedBack(*backbone, path);

        CCanvas* canvas = backbone->canvas;
        ASSERT_EQ(canvas->DeleteLayerWithUndo(1), eSuccess);
        ASSERT_EQ(canvas->LayerCount(), kLayers - 1);
        backbone->HandleMessage(kUndo, nullptr, 0, 1);
        ASSERT_EQ(canvas->LayerCount(), kLayers);
        CLayerPair pair { 1, 3 };
        ASSERT_EQ(canvas->DuplicateLayer(&pair, true), eSuccess);
        CResizeParams resize { 320, 210, 0, CIntPoint(), 0 };
        ASSERT_EQ(backbone->HandleMessage(0xFF00104D, nullptr, i64(intptr_t(&resize)), 1), 0u);
        const std::string copy = env.temp.Path("kept.vlm");
        ASSERT_EQ(Send(*backbone, kSave, copy), 0u);
        const std::vector<Bytes> kept = PaperFields(copy);
        ASSERT_EQ(kept.size(), size_t(kLayers + 1));
        EXPECT_EQ(kept[0], papers[0]);
        EXPECT_EQ(kept[1], papers[1]);
        EXPECT_EQ(kept[2], papers[2]);
        EXPECT_EQ(kept[3], papers[1]);

        canvas->GetLayer(1)->SetPaperImage(Grain(9));
        ASSERT_EQ(Send(*backbone, kSave, copy), 0u);
        const Bytes chosen = PaperFields(copy)[1];
        EXPECT_FALSE(chosen.empty());
        EXPECT_NE(chosen, papers[1]);
        auto reader = MakeBackbone(70, 50);
        ASSERT_EQ(Send(*reader, kOpen, copy), 0u);
        EXPECT_EQ(reader->OpenFindings().paperUnshown, eInvalidFile) << "the duplicate still holds it";
        EXPECT_EQ(reader->canvas->GetLayer(1)->unshownPaper, nullptr);
    }
}

// Memory refused while a layer's paper image is decoded is told as memory,
// not as damage, and the field is kept: given the memory, the saved
// painting shows it.
TEST_F(ProjectImageFieldTest, APaperImageWithoutMemoryIsToldAsMemoryAndKept)
{
    // 3000 x 2992 grey pixels take 9 MB decoded.
    const std::string path = Written(3000);
    const std::vector<Bytes> papers = PaperFields(path);
    ASSERT_EQ(papers.size(), size_t(kLayers));
    auto backbone = MakeBackbone(70, 50);
    {
        CappedHooks hooks(i64(6) << 20);
        ASSERT_EQ(Send(*backbone, kOpen, path), 0u);
        EXPECT_GT(hooks.refused, 0);
    }
    EXPECT_EQ(backbone->canvas->LayerCount(), kLayers);
    EXPECT_EQ(backbone->OpenFindings().paperUnshown, eOutOfMemory);
    ASSERT_NE(backbone->canvas->GetLayer(1)->unshownPaper, nullptr);
    const std::string copy = env.temp.Path("copy.vlm");
    ASSERT_EQ(Send(*backbone, kSave, copy), 0u);
    EXPECT_EQ(PaperFields(copy), papers);
    auto reader = MakeBackbone(70, 50);
    ASSERT_EQ(Send(*reader, kOpen, copy), 0u);
    EXPECT_EQ(reader->OpenFindings().paperUnshown, eSuccess);
    ASSERT_NE(reader->canvas->GetLayer(1)->GetPaperImage(), nullptr);
    EXPECT_EQ(reader->canvas->GetLayer(1)->GetPaperImage()->width, 3000);
}

// A layer's paper settings read and applied again (as the paper pane does
// when only its gloss changes) hand the layer back the paper it shows: no
// new paper, so the paper image field it kept stays with it.
TEST_F(ProjectImageFieldTest, PaperSettingsChangedKeepThePaperImageField)
{
    SKIP_IF_MISSING(MissingPython());
    const std::string path = Changed(Written(), "paper=0", "cut");
    const Bytes field = PaperFields(path)[0];
    auto backbone = OpenWhole(path);
    CLayer* layer = backbone->canvas->GetLayer(0);
    ASSERT_NE(layer->unshownPaper, nullptr);
    // The program's new painting gives its first layer the built-in paper,
    // which this test's bundle lacks: a grain stands in for it.
    ASSERT_EQ(layer->GetPaperImage(), nullptr);
    layer->paperImage = Grain(5);
    CCanvasInfo info;
    ASSERT_EQ(layer->ExchangePaperInfo(&info, 0), eSuccess);
    info.paperGloss = 0.75f;
    ASSERT_EQ(layer->ExchangePaperInfo(&info, 1), eSuccess);
    EXPECT_EQ(layer->GetPaperGloss(), 0.75f);
    const std::string copy = env.temp.Path("gloss.vlm");
    ASSERT_EQ(Send(*backbone, kSave, copy), 0u);
    EXPECT_EQ(PaperFields(copy)[0], field);
}

// Paper image fields that will not decode are kept whole, so the open's
// measure counts their bytes: on a machine of 128 MB free the painting opens
// as written, and with 40 MB of noise in each of its three paper fields it
// is refused for the memory before the painting in hand is given up.
TEST_F(ProjectImageFieldTest, KeptPaperFieldsCountInTheMeasure)
{
    SKIP_IF_MISSING(MissingPython());
    std::string path = Written();
    AvailableMemory machine(env.temp, i64(128) << 20);
    OpenWhole(path);
    for (i32 layer = 0; layer < kLayers; ++layer) {
        const std::string changed = Changed(path, "paper=" + std::to_string(layer), "noise=40000000");
        path = env.temp.Path("noise" + std::to_string(layer) + ".vlm");
        std::filesystem::rename(changed, path);
    }
    auto backbone = MakeBackbone(70, 50);
    EXPECT_EQ(Send(*backbone, kOpen, path), u32(eOutOfMemory));
    EXPECT_FALSE(backbone->OpenLeftStandIn());
    EXPECT_EQ(backbone->PaintingWidth(), 70);
}

}
