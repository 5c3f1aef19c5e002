#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Controller/ControllerSupport.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CPaintCellSlab.h"
#include "Document/Cells/CellTransfer.h"
#include "Document/Controller/ProjectMeasure.h"
#include "Document/Layers/CLayer.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Platform/MemoryRoom.h"
#include "Vorlik/Widgets/CWidget.h"
#include "support/BoundedChild.h"
#include "support/CappedHooks.h"
#include "support/CellFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/MemoryCaps.h"
#include "support/Oracles.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ShellCommands.h"
#include "support/WholeFiles.h"
#include "support/document/AvailableMemory.h"
#include "support/widgets/TestRootWidget.h"

using cell_fixtures::SupportScript;

namespace project_file {

constexpr vMessageID kNewPainting = 0xFF000002;
constexpr vMessageID kSave = 0xFF000003;
constexpr vMessageID kOpen = 0xFF000004;
constexpr vMessageID kProjectInfoQuery = 0xFF000005;

// A tool whose settings block is its id, its size and one more word, so a
// round trip shows that each block reached its own tool.
class SettingsTool final : public vCToolServices {
public:
    explicit SettingsTool(i32 id)
        : id(id)
        , size(0.25f + 0.01f * f32(id - 4900))
    {
    }
    u32 HandleMessage(vMessageID, vCCmdTarget*, i64, u32) override { return 0; }
    u32 GetToolID() const override { return u32(id); }
    void ResetStrokeCount() override { }
    void MarkDirty() override { }
    void SetStrokeCount(u32 count) override { strokes = count; }
    void SetSize(f32 s) override { size = s; }
    f32 GetPressureResponse() const override { return 0.5f; }
    void SetPressureResponse(f32) override { }
    bool IsCleanable() const override { return false; }
    bool GetReloadOnColour() const override { return false; }
    void SetReloadOnColour(bool) override { }
    u32 GetMirrored() const override { return 0; }
    void SetMirrored(u32) override { }
    f32 GetPaintedLength() const override { return 0; }
    void SetPaintedLength(f32) override { }
    f32 GetProperty(u32) const override { return 0; }
    eResult SaveSettings(vCStream* stream) override
    {
        eResult result = stream->WriteLong(id);
        if (result == eSuccess)
            result = stream->WriteFloat(size);
        return result == eSuccess ? stream->WriteLong(extra) : result;
    }
    eResult LoadSettings(vCStream* stream) override
    {
        i32 readID = 0;
        eResult result = stream->ReadLong(readID);
        if (result == eSuccess && readID != id)
            return eInvalidFile;
        if (result == eSuccess)
            result = stream->ReadFloat(size);
        if (result == eSuccess)
            result = stream->ReadLong(extra);
        ++loads;
        return result;
    }
    u32 PrepareStroke(CCanvas*, const CStrokePoint*) override { return 0; }
    u32 BeginStroke(CCanvas*, CStrokeContext*, const CStrokePoint*) override { return 0; }
    u32 ContinueStroke(CCanvas*, CStrokeContext*, const CStrokePoint*, u32) override { return 0; }
    u32 EndStroke(CCanvas*, CStrokeContext*, const CStrokePoint*) override { return 0; }

    i32 id;
    f32 size;
    i32 extra { 0 };
    u32 strokes { 0 };
    i32 loads { 0 };
};

vCToolServices* MakeSettingsTool(i32 id)
{
    return new SettingsTool(id);
}

vCString Text(const std::string& utf8)
{
    vCString text;
    text.SetFromUtf8(utf8.c_str());
    return text;
}

SettingsTool* Tool(CDVXBackbone& backbone, i32 id)
{
    return static_cast<SettingsTool*>(backbone.FindTool(id));
}

// Paint on most cells, different for every seed, every channel used.
void FillPaint(CLayer* layer, u32 seed)
{
    CPaintCellNav nav(layer->GetCellMap());
    for (i32 y = 0; y < nav.height; ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < nav.width; ++x) {
            u32 h = (u32(x) * 73856093u) ^ (u32(y) * 19349663u) ^ (seed * 83492791u);
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            if (h % 7 == 0) {
                nav.SetCell(nullptr);
                continue;
            }
            CPaintCell c { 0x10000000u | (h & 0xEFFFFFFFu), u16(1 + h % 900), u16(h >> 7), u8(h >> 3), u8(h >> 11) };
            nav.SetCell(&c);
        }
    }
}

// Every cell's ten bytes, empty cells as zeroes.
std::vector<u8> CellBytes(CLayer* layer)
{
    CPaintCellNav nav(static_cast<const CPaintCellMap*>(layer->GetCellMap()));
    std::vector<u8> bytes;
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

CImage8* GrainImage(u32 seed)
{
    CImage8* image = new CImage8(32, 24);
    for (i32 i = 0; i < 32 * 24; ++i)
        image->pixels[i] = u8((i * 37 + seed * 11) & 0xFF);
    return image;
}

CImage* TracingImage()
{
    CImage* image = new CImage(40, 30);
    for (i32 y = 0; y < 30; ++y)
        for (i32 x = 0; x < 40; ++x)
            image->PixelRow(y)[x] = CPixel(0xFF000000u | u32(x * 5) << 16 | u32(y * 7) << 8 | 0x33);
    return image;
}

// How many pixels of two images of one size differ (all of them when the
// sizes differ).
i64 DifferingPixels(const CImage* a, const CImage* b)
{
    if (a->width != b->width || a->height != b->height)
        return i64(a->width) * a->height + 1;
    i64 differing = 0;
    for (i32 y = 0; y < a->height; ++y)
        for (i32 x = 0; x < a->width; ++x)
            differing += u32(a->PixelRow(y)[x]) != u32(b->PixelRow(y)[x]);
    return differing;
}

// A root without a window that keeps, at each Blit, a copy of the display
// image of the canvas it watches: what the view is about to show.
class DisplayWatchingRoot : public TestRootWidget {
public:
    DisplayWatchingRoot()
        : TestRootWidget(600, 400)
    {
    }
    void Blit() override
    {
        if (canvas && canvas->displayImage && canvas->displayImage->pixels) {
            shown.push_back(std::make_unique<CImage>(canvas->displayImage->width, canvas->displayImage->height));
            for (i32 y = 0; y < canvas->displayImage->height; ++y)
                std::memcpy(shown.back()->PixelRow(y), canvas->displayImage->PixelRow(y),
                    size_t(canvas->displayImage->width) * sizeof(CPixel));
        }
        TestRootWidget::Blit();
    }

    CCanvas* canvas { nullptr };
    std::vector<std::unique_ptr<CImage>> shown;
};

CWidget* PlaceChild(CWidget* owner, i32 w, i32 h)
{
    CWidget* widget = new CWidget;
    widget->visible = 1;
    widget->axisX.size = f32(w);
    widget->axisY.size = f32(h);
    EXPECT_EQ(owner->AddChild(widget, 0), eSuccess);
    return widget;
}

// A parsed listing of the independent reader: its lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

i32 CountPrefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    i32 n = 0;
    for (const std::string& l : lines)
        n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
}

std::string FieldLine(u32 tag)
{
    return "field " + std::to_string(tag) + " ";
}

class ProjectFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetToolMaker(&MakeSettingsTool);
        cache = env.temp.MakeFolder("cache");
        cacheVariable.Set(cache);
    }
    void TearDown() override
    {
        cacheVariable.Restore();
        vCCmdTarget::SetAppTarget(nullptr);
        for (CImage8* paper : pooledPapers)
            delete paper;
    }

    std::unique_ptr<CDVXBackbone> MakeBackbone(i32 width, i32 height)
    {
        auto backbone = std::make_unique<CDVXBackbone>();
        vCCmdTarget::SetAppTarget(backbone.get());
        EXPECT_EQ(backbone->Init(), eSuccess);
        CProjectInfo info(width, height, vCString("Painting"), vCString(), nullptr);
        // Without a view the new painting is made but answered 6; once the
        // view is there, the painting draws into it and later ones pass.
        backbone->HandleMessage(kNewPainting, nullptr, i64(intptr_t(&info)), 1);
        views.push_back(std::make_unique<CWidget>());
        EXPECT_EQ(backbone->canvas->AttachView(views.back().get()), eSuccess);
        EXPECT_EQ(backbone->PaintingWidth(), width);
        return backbone;
    }

    static u32 Send(CDVXBackbone& backbone, vMessageID id, const std::string& path, const char* name = "Saved")
    {
        vCCmdTarget::SetAppTarget(&backbone);
        CProjectInfo info;
        info.name = vCString(name);
        if (!path.empty())
            info.path.SetFullPath(Text(path));
        return backbone.HandleMessage(id, nullptr, i64(intptr_t(&info)), 1);
    }

    std::string Parse(const std::string& path, const std::string& dump = "")
    {
        int status = -1;
        std::vector<std::string> args { path };
        if (!dump.empty())
            args.push_back(dump);
        std::string text = RunPythonScript(SupportScript("project_file.py"), args, &status);
        EXPECT_EQ(status, 0) << text;
        return text;
    }

    std::string Fixture(const std::string& kind, const std::vector<std::string>& arguments = {})
    {
        std::string path = env.temp.Path(kind + ".vlm");
        int status = -1;
        std::vector<std::string> args { kind, path };
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::string text = RunPythonScript(SupportScript("project_fixture.py"), args, &status);
        EXPECT_EQ(status, 0) << text;
        return path;
    }

    // A painting of four layers: private and shared paper, a negative
    // grain depth, blend modes, a hidden layer; the active and second
    // layers, tracing settings and image, swatches and a chosen tool with
    // changed settings.
    void Decorate(CDVXBackbone& backbone)
    {
        CCanvas* canvas = backbone.canvas;
        for (i32 i = 1; i < 4; ++i)
            ASSERT_EQ(canvas->InsertLayer(i), eSuccess);
        CImage8* shared = GrainImage(7);
        shared->pooled = 1;
        pooledPapers.push_back(shared);
        for (i32 i = 0; i < 4; ++i) {
            CLayer* layer = canvas->GetLayer(i);
            FillPaint(layer, u32(i + 1));
            layer->SetBlendMode(u32(i * 3));
            layer->SetOpacity(1.0f - 0.2f * f32(i));
            layer->SetPaperColour(0xFF000000u | u32(0x102030 * (i + 1)));
        }
        canvas->GetLayer(0)->SetPaperImage(GrainImage(1));
        canvas->GetLayer(1)->SetPaperImage(shared);
        canvas->GetLayer(2)->SetPaperImage(shared);
        canvas->GetLayer(2)->SetGrainDepth(-0.375f);
        canvas->GetLayer(3)->SetVisible(0);
        canvas->SetActiveLayer(2);
        canvas->SetSecondLayerIndex(1);
        canvas->tracingVisible = 1;
        canvas->tracingOption = 3;
        canvas->tracingMode = 4;
        canvas->tracingOpacity = 0.625f;
        canvas->tracingScale = 1.75f;
        canvas->tracingValue = -0.5f;
        canvas->tracingOffset = CIntPoint(-12, 34);
        canvas->SetTracingImage(TracingImage());
        canvas->zoom = 3.0f;
        canvas->rotation = 0.25f;
        backbone.swatches.Add(CPixel(0xFF6060FF));
        backbone.swatches.Add(CPixel(0x00FFFFFF));
        backbone.swatches.Add(CPixel(0x80102030));
        backbone.currentColour = CPixel(0xFF204060);
        backbone.currentColourValue = 0.375f;
        backbone.HandleMessage(0xFF000036, nullptr, 4903, 1);
        Tool(backbone, 4903)->size = 2.5f;
        Tool(backbone, 4903)->extra = 77;
        Tool(backbone, 4914)->extra = -5;
    }

    // Opens the file into paintings that held other lit paint, one of the
    // opened size (whose display keeps its memory) and one of another; in a
    // view of the given size. The display must then be the opened painting's
    // whole render, as a render into a fresh image gives: nothing of the
    // painting before, no memory never written. Opened with the renderer
    // set aside, nothing is lit and the display holds zeroes only.
    void ExpectOpenedDisplay(const std::string& path, i32 width, i32 height, CIntPoint view = CIntPoint(0, 0))
    {
        for (bool lit : { true, false }) {
            for (i32 widthBefore : { width, width + 17 }) {
                SCOPED_TRACE((lit ? "lit, " : "unlit, ") + std::to_string(widthBefore) + " wide before");
                auto reader = MakeBackbone(widthBefore, height);
                if (view.x > 0)
                    views.back()->SetSize(view.x, view.y, 0);
                CCanvas* canvas = reader->canvas;
                FillPaint(canvas->GetLayer(0), 99);
                ASSERT_EQ(canvas->Render(canvas->displayImage, true, -1), eSuccess);
                CVL3Renderer* renderer = reader->renderer;
                if (!lit)
                    reader->renderer = nullptr;
                u32 answer = Send(*reader, kOpen, path);
                reader->renderer = renderer;
                ASSERT_EQ(answer, 0u);
                ASSERT_EQ(reader->PaintingWidth(), width);
                CImage fresh(width, height);
                if (lit) {
                    ASSERT_EQ(canvas->Render(&fresh, true, -1), eSuccess);
                }
                EXPECT_EQ(DifferingPixels(canvas->displayImage, &fresh), 0);
            }
        }
    }

    ControllerEnvironment env;
    std::vector<std::unique_ptr<CWidget>> views;
    std::string cache;
    ScopedEnvironmentVariable cacheVariable { "XDG_CACHE_HOME" };
    std::vector<CImage8*> pooledPapers;
};

// A painting the program saved, its layers' settings then changed beyond
// their ranges by the independent patcher, opens with each at the nearer
// end of its range (an opacity of 1e9 overflowed the renderer's tables as
// the open drew the painting), and a save writes those values.
TEST_F(ProjectFileTest, SettingsBeyondTheirRangesOpenAtTheNearerEnd)
{
    SKIP_IF_MISSING(MissingPython());
    auto first = MakeBackbone(90, 70);
    Decorate(*first);
    const std::string saved = env.temp.Path("ranges.vlm");
    ASSERT_EQ(Send(*first, kSave, saved), 0u);
    const std::vector<std::vector<std::string>> patches = {
        { "layer=1", "opacity=1e9", "paper=1e9" },
        { "layer=2", "mode=2147483647", "gloss=-1e9", "scale=max" },
        { "layer=3", "level=3.4e38", "depth=-max", "opacity=-1e-07" },
    };
    for (std::vector<std::string> patch : patches) {
        patch.insert(patch.begin(), { saved, saved });
        int status = -1;
        RunPythonScript(SupportScript("layer_patch.py"), patch, &status);
        ASSERT_EQ(status, 0);
    }
    auto check = [](CCanvas* canvas) {
        ASSERT_EQ(canvas->LayerCount(), 4);
        EXPECT_EQ(canvas->GetLayer(1)->opacity, 1.0f);
        EXPECT_EQ(canvas->GetLayer(1)->paperOpacity, 1.0f);
        EXPECT_EQ(canvas->GetLayer(2)->blendMode, 0u);
        EXPECT_EQ(canvas->GetLayer(2)->paperGloss, 0.0f);
        EXPECT_EQ(canvas->GetLayer(2)->grainScale, 1.0f);
        EXPECT_EQ(canvas->GetLayer(3)->paperValueLevel, 1.0f);
        EXPECT_EQ(canvas->GetLayer(3)->grainDepth, -1.0f);
        EXPECT_EQ(canvas->GetLayer(3)->opacity, 0.0f);
    };
    auto opened = MakeBackbone(60, 60);
    ASSERT_EQ(Send(*opened, kOpen, saved, "Ranges"), 0u);
    check(opened->canvas);
    EXPECT_EQ(CellBytes(opened->canvas->GetLayer(2)), CellBytes(first->canvas->GetLayer(2)));
    const std::string again = env.temp.Path("ranges-again.vlm");
    ASSERT_EQ(Send(*opened, kSave, again), 0u);
    auto reread = MakeBackbone(60, 60);
    ASSERT_EQ(Send(*reread, kOpen, again), 0u);
    check(reread->canvas);
}

TEST_F(ProjectFileTest, SavedPaintingOpensWithEveryCellAndSetting)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    auto first = MakeBackbone(120, 90);
    Decorate(*first);
    const std::string saved = env.temp.Path("first.vlm");
    ASSERT_EQ(Send(*first, kSave, saved), 0u);
    EXPECT_EQ(first->IsModified(), 0u);

    auto second = MakeBackbone(60, 60);
    ASSERT_EQ(Send(*second, kOpen, saved, "Reopened"), 0u);
    CCanvas* a = first->canvas;
    CCanvas* b = second->canvas;
    ASSERT_EQ(b->LayerCount(), 4);
    EXPECT_EQ(second->PaintingWidth(), 120);
    EXPECT_EQ(second->PaintingHeight(), 90);
    for (i32 i = 0; i < 4; ++i) {
        CLayer* la = a->GetLayer(i);
        CLayer* lb = b->GetLayer(i);
        EXPECT_EQ(CellBytes(la), CellBytes(lb)) << "layer " << i;
        EXPECT_EQ(lb->GetBlendMode(), la->GetBlendMode());
        EXPECT_EQ(lb->GetOpacity(), la->GetOpacity());
        EXPECT_EQ(lb->GetVisible(), la->GetVisible());
        EXPECT_EQ(lb->GetPaperColour(), la->GetPaperColour());
        EXPECT_EQ(lb->GetGrainDepth(), la->GetGrainDepth());
        ASSERT_EQ(lb->GetPaperImage() != nullptr, la->GetPaperImage() != nullptr) << i;
        if (la->GetPaperImage()) {
            EXPECT_EQ(memcmp(lb->GetPaperImage()->pixels, la->GetPaperImage()->pixels, 32 * 24), 0);
        }
    }
    EXPECT_EQ(b->activeLayer, 2);
    EXPECT_EQ(b->secondLayer, 1);
    EXPECT_EQ(b->tracingVisible, 1u);
    EXPECT_EQ(b->tracingOption, 3u);
    EXPECT_EQ(b->tracingMode, 4u);
    EXPECT_EQ(b->tracingOpacity, 0.625f);
    EXPECT_EQ(b->tracingScale, 1.75f);
    EXPECT_EQ(b->tracingValue, -0.5f);
    EXPECT_EQ(b->tracingOffset.x, -12);
    EXPECT_EQ(b->tracingOffset.y, 34);
    ASSERT_NE(b->tracingImage, nullptr);
    ASSERT_EQ(b->tracingImage->width, 40);
    EXPECT_EQ(memcmp(b->tracingImage->pixels, a->tracingImage->pixels, 40 * 30 * 4), 0);
    ASSERT_EQ(second->swatches.count, 3);
    EXPECT_EQ(u32(second->swatches[2]), 0x80102030u);
    EXPECT_EQ(u32(second->currentColour), 0xFF204060u);
    ASSERT_NE(second->currentTool, nullptr);
    EXPECT_EQ(second->currentTool->GetToolID(), 4903u);
    EXPECT_EQ(Tool(*second, 4903)->size, 2.5f);
    EXPECT_EQ(Tool(*second, 4903)->extra, 77);
    EXPECT_EQ(Tool(*second, 4914)->extra, -5);
    // The view is fitted afresh, not taken from the file.
    EXPECT_EQ(b->rotation, 0.0f);
    EXPECT_NE(b->zoom, 3.0f);
    // The painting keeps the name the open was given, and its file.
    EXPECT_TRUE(second->projectInfo.name == "Reopened");
    EXPECT_TRUE(second->projectInfo.path.GetFullPath() == Text(saved));
    EXPECT_EQ(second->IsModified(), 0u);

    // Saved again under the first name, the reopened painting gives the
    // same bytes; so does a save of the first painting once more.
    const std::string again = env.temp.Path("again.vlm");
    ASSERT_EQ(Send(*second, kSave, again), 0u);
    const std::string twice = env.temp.Path("twice.vlm");
    ASSERT_EQ(Send(*first, kSave, twice), 0u);
    EXPECT_EQ(ReadFileBytes(saved), ReadFileBytes(twice));
    std::vector<std::string> one = Lines(Parse(saved));
    std::vector<std::string> two = Lines(Parse(again));
    // The preview is the lit screen image, which the reopened painting
    // has drawn and the first never did; everything else is equal.
    auto withoutPreview = [](std::vector<std::string> lines) {
        std::vector<std::string> kept;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind(FieldLine(0xFF003081), 0) == 0 || lines[i].rfind("png 4278202497", 0) == 0
                || lines[i].rfind("end ", 0) == 0)
                continue;
            kept.push_back(lines[i]);
        }
        return kept;
    };
    EXPECT_EQ(withoutPreview(one), withoutPreview(two));
}

// The painting an open replaces leaves its memory to the layers read: none
// of its cells may show through, in the painting or in the tiles' cells
// past its edge, and what is left over is freed when the open ends. The
// same file opened over a blank painting is the reference.
TEST_F(ProjectFileTest, OpeningOverAPaintedCanvasKeepsNothingOfIt)
{
    auto first = MakeBackbone(700, 300);
    ASSERT_EQ(first->canvas->InsertLayer(1), eSuccess);
    // Patches with cells that hold only thickness or gloss: their tiles are
    // made by a later channel than the colour's, whose cells stay unwritten.
    cell_fixtures::PaintPatches(*first->canvas->GetLayer(0)->GetCellMap(), 3, 0.4);
    cell_fixtures::PaintPatches(*first->canvas->GetLayer(1)->GetCellMap(), 4, 0.2);
    const std::string saved = env.temp.Path("patches.vlm");
    ASSERT_EQ(Send(*first, kSave, saved), 0u);

    auto blank = MakeBackbone(60, 60);
    ASSERT_EQ(Send(*blank, kOpen, saved), 0u);
    auto painted = MakeBackbone(1500, 1000);
    for (i32 i = 1; i < 3; ++i)
        ASSERT_EQ(painted->canvas->InsertLayer(i), eSuccess);
    const CPaintCell stale { 0xFF5A5A5A, 0x5A5A, 0x5A5A, 0x5A, 0x5A };
    for (i32 i = 0; i < 3; ++i) {
        CPaintCellNav all(painted->canvas->GetLayer(i)->GetCellMap());
        FillCells(all, stale);
    }
    ASSERT_EQ(Send(*painted, kOpen, saved), 0u);
    EXPECT_EQ(CPaintCellSlab::CountSpares(), 0);
    ASSERT_EQ(painted->canvas->LayerCount(), 2);
    for (i32 i = 0; i < 2; ++i) {
        EXPECT_EQ(CellBytes(painted->canvas->GetLayer(i)), CellBytes(blank->canvas->GetLayer(i))) << "layer " << i;
        // Tile by tile, margins included, as compacting and copying see them.
        CPaintCellMap* want = blank->canvas->GetLayer(i)->GetCellMap();
        CPaintCellMap* got = painted->canvas->GetLayer(i)->GetCellMap();
        ASSERT_EQ(got->TileCount(), want->TileCount());
        EXPECT_GT(got->CountTiles(), 0);
        for (i32 t = 0; t < got->TileCount(); ++t) {
            const CPaintCellMap::CPaintCellTile* a = want->PeekTile(t);
            const CPaintCellMap::CPaintCellTile* b = got->PeekTile(t);
            ASSERT_EQ(a != nullptr, b != nullptr) << "layer " << i << " tile " << t;
            if (a) {
                ASSERT_EQ(memcmp(a->pixels, b->pixels, size_t(CPaintCellMap::kTileBytes)), 0)
                    << "layer " << i << " tile " << t;
            }
        }
    }
}

TEST_F(ProjectFileTest, FileHoldsTheFieldsInTheirOrder)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    auto backbone = MakeBackbone(120, 90);
    Decorate(*backbone);
    const std::string path = env.temp.Path("layout.vlm");
    ASSERT_EQ(Send(*backbone, kSave, path, "Blue Hills"), 0u);
    std::vector<std::string> lines = Lines(Parse(path));
    ASSERT_GE(lines.size(), 3u);
    // "Quillmoor Project file. " and "Velmora", each with LF CR.
    EXPECT_EQ(lines[0], "lines 5175696c6c6d6f6f722050726f6a6563742066696c652e200a0d 56656c6d6f72610a0d");
    EXPECT_EQ(lines[1], "version " + std::to_string(0x00020500));
    std::vector<u32> order;
    for (const std::string& l : lines)
        if (l.rfind("field ", 0) == 0)
            order.push_back(u32(std::stoul(l.substr(6))));
    std::vector<u32> expected { 0xFF003002, 0xFF003081 };
    for (i32 i = 0; i < 15; ++i)
        expected.push_back(0xFF003082);
    for (u32 tag : { 0xFF003003u, 0xFF00308Eu, 0xFF003004u, 0xFF003083u, 0xFF003084u, 0xFF003085u })
        expected.push_back(tag);
    for (i32 i = 0; i < 4; ++i)
        expected.push_back(0xFF003086);
    for (u32 tag : { 0xFF00308Bu, 0xFF00308Cu, 0xFF00300Fu, 0xFF003010u, 0xFF003012u, 0xFF003090u, 0xFF003091u,
             0xFF003092u, 0xFF003093u, 0xFF003011u, 0xFF00308Fu })
        expected.push_back(tag);
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(Has(lines, "document Blue Hills 120 90"));
    EXPECT_TRUE(Has(lines, "swatches 3 FF6060FF 00FFFFFF 80102030"));
    EXPECT_TRUE(Has(lines, "png " + std::to_string(0xFF003011u) + " 40 30 RGBA"));
    // Shared or private, each layer with paper carries its own copy.
    EXPECT_EQ(CountPrefix(lines, "layer 1 "), 3);
    EXPECT_EQ(CountPrefix(lines, "layer 0 "), 1);
    EXPECT_EQ(lines.back(), "end " + std::to_string(ReadFileBytes(path).size()) + " "
            + std::to_string(ReadFileBytes(path).size()));
}

TEST_F(ProjectFileTest, PreviewLongerSideIsAtMostTwoHundred)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    struct Case {
        i32 width, height;
        const char* preview;
    };
    const Case cases[] = { { 1600, 1200, "200 150" }, { 150, 100, "150 100" }, { 2000, 50, "200 5" } };
    for (const Case& k : cases) {
        auto backbone = MakeBackbone(k.width, k.height);
        FillPaint(backbone->canvas->GetLayer(0), 3);
        const std::string path = env.temp.Path("preview.vlm");
        ASSERT_EQ(Send(*backbone, kSave, path), 0u);
        const std::string dump = env.temp.Path("field");
        std::vector<std::string> lines = Lines(Parse(path, dump));
        EXPECT_TRUE(Has(lines, "png " + std::to_string(0xFF003081u) + " " + k.preview + " RGBA"))
            << k.width << " x " << k.height;
        if (OracleAvailable(MissingTool("pngcheck"))) {
            int status = -1;
            std::string out = RunCommand(
                "pngcheck " + Quote(dump + std::to_string(0xFF003081u) + ".png") + " 2>&1", &status);
            EXPECT_EQ(status, 0) << out;
        }
    }
}

TEST_F(ProjectFileTest, FieldsWithNothingToHoldAreLeftOut)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    auto backbone = MakeBackbone(80, 60);
    CCanvas* canvas = backbone->canvas;
    for (i32 i = 1; i < 3; ++i)
        ASSERT_EQ(canvas->InsertLayer(i), eSuccess);
    CImage8* shared = GrainImage(3);
    shared->pooled = 1;
    pooledPapers.push_back(shared);
    for (i32 i = 0; i < 3; ++i)
        canvas->GetLayer(i)->SetPaperImage(shared);
    backbone->HandleMessage(0xFF000037, nullptr, 0, 1);
    ASSERT_EQ(canvas->tracingImage, nullptr);
    ASSERT_EQ(backbone->swatches.count, 0);
    const std::string path = env.temp.Path("bare.vlm");
    ASSERT_EQ(Send(*backbone, kSave, path), 0u);
    std::vector<std::string> lines = Lines(Parse(path));
    EXPECT_EQ(CountPrefix(lines, FieldLine(0xFF003011)), 0);
    EXPECT_EQ(CountPrefix(lines, FieldLine(0xFF00308F)), 0);
    EXPECT_EQ(CountPrefix(lines, FieldLine(0xFF003004)), 0);
    EXPECT_EQ(CountPrefix(lines, "layer 1 "), 3);

    // And the bare file opens to the same bare painting.
    auto reader = MakeBackbone(60, 60);
    reader->swatches.Add(CPixel(0xFF010203));
    ASSERT_EQ(Send(*reader, kOpen, path), 0u);
    EXPECT_EQ(reader->canvas->LayerCount(), 3);
    EXPECT_EQ(reader->canvas->tracingImage, nullptr);
}

TEST_F(ProjectFileTest, OlderFilesOpenIntoTheirOneLayer)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    struct Case {
        const char* kind;
        i32 tool;
    };
    // Tool index 6 is the palette knife; 9 is past the table, the oil.
    for (const Case& k : { Case { "dravemox", 4905 }, Case { "velmora-older", 4900 } }) {
        auto backbone = MakeBackbone(100, 100);
        ASSERT_EQ(Send(*backbone, kOpen, Fixture(k.kind)), 0u) << k.kind;
        ASSERT_EQ(backbone->PaintingWidth(), 60);
        ASSERT_NE(backbone->currentTool, nullptr);
        EXPECT_EQ(backbone->currentTool->GetToolID(), u32(k.tool)) << k.kind;
        EXPECT_EQ(Tool(*backbone, k.tool)->size, 2.5f);
        EXPECT_EQ(u32(backbone->currentColour), 0xFF123456u);
        CLayer* layer = backbone->canvas->GetLayer(0);
        EXPECT_EQ(layer->GetPaperColour(), 0xFFEEDDCCu);
        EXPECT_EQ(layer->GetGrainDepth(), 1.0f);
        EXPECT_EQ(layer->GetPaperGloss(), 0.0f);
        std::vector<u8> bytes = CellBytes(layer);
        auto cell = [&](i32 x, i32 y) {
            CPaintCell c;
            memcpy(&c, &bytes[size_t(y * 60 + x) * sizeof(CPaintCell)], sizeof c);
            return c;
        };
        EXPECT_EQ(cell(1, 1).thickness, 256);
        EXPECT_EQ(cell(2, 2).thickness, 0);
        EXPECT_EQ(cell(5, 7).thickness, 0x0909 / 3);
        EXPECT_EQ(cell(4, 6).colour, 0xFF040640u);
        // Where the colour image is clear the cell keeps what the relief
        // gave it and takes the clear pixel's colour.
        EXPECT_EQ(cell(5, 6).colour >> 24, 0u);
        EXPECT_EQ(cell(9, 3).gloss, 36);
        EXPECT_EQ(cell(0, 3).gloss, 0);
    }
}

// Every tool index of the older format's table, and values past both of its
// ends, which select the oil. Another tool is selected first, so that a field
// left unread cannot pass for the oil.
TEST_F(ProjectFileTest, OlderToolIndicesSelectTheToolsOfTheirTable)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    struct Case {
        i32 index;
        i32 tool;
    };
    const Case cases[] = { { 0, 4900 }, { 1, 4901 }, { 2, 4900 }, { 3, 4903 }, { 4, 4902 }, { 5, 4906 },
        { 6, 4905 }, { 7, 4904 }, { 8, 4900 }, { 9, 4900 }, { -1, 4900 }, { INT32_MIN, 4900 },
        { INT32_MAX, 4900 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        auto backbone = MakeBackbone(100, 100);
        const i32 other = c.tool == 4906 ? 4901 : 4906;
        backbone->HandleMessage(0xFF000036, nullptr, other, 1);
        ASSERT_NE(backbone->currentTool, nullptr);
        ASSERT_EQ(backbone->currentTool->GetToolID(), u32(other));
        ASSERT_EQ(Send(*backbone, kOpen, Fixture("older-tool=" + std::to_string(c.index))), 0u);
        ASSERT_EQ(backbone->PaintingWidth(), 60);
        ASSERT_NE(backbone->currentTool, nullptr);
        EXPECT_EQ(backbone->currentTool->GetToolID(), u32(c.tool));
    }
}

TEST_F(ProjectFileTest, DamagedHeadersAndDocumentsLeaveThePaintingAlone)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    CCanvas::SetMaxCanvasArea(4000000);
    struct Case {
        const char* kind;
        u32 answer;
    };
    // A first or second line that cannot be read answers 1, a wrong one 17.
    // A second document record and a layer record that runs past the end
    // of the file are seen before anything is read.
    const Case cases[] = { { "empty", 1 }, { "one-line", 1 }, { "other-product", 17 }, { "no-space", 17 },
        { "doc-49x600", 17 },
        { "doc-800x32001", 17 }, { "no-document", 17 }, { "doc-huge", 5 }, { "layer-first", 17 },
        { "many-layers", 17 }, { "two-documents", 17 }, { "broken-layer", 17 } };
    auto backbone = MakeBackbone(70, 50);
    FillPaint(backbone->canvas->GetLayer(0), 9);
    const std::string own = env.temp.Path("own.vlm");
    ASSERT_EQ(Send(*backbone, kSave, own, "Mine"), 0u);
    backbone->HandleMessage(0xFF00000D, nullptr, 0, 1);
    const std::vector<u8> cells = CellBytes(backbone->canvas->GetLayer(0));
    for (const Case& k : cases) {
        EXPECT_EQ(Send(*backbone, kOpen, Fixture(k.kind)), k.answer) << k.kind;
        EXPECT_EQ(backbone->PaintingWidth(), 70) << k.kind;
        EXPECT_EQ(CellBytes(backbone->canvas->GetLayer(0)), cells) << k.kind;
        EXPECT_TRUE(backbone->projectInfo.path.GetFullPath() == Text(own)) << k.kind;
        EXPECT_TRUE(backbone->projectInfo.name == "Mine");
        EXPECT_EQ(backbone->IsModified(), 1u);
    }
    CCanvas::SetMaxCanvasArea(0);
}

// What a failed open must leave once the painting in hand was given up: a
// new untitled painting the size of that one, of one empty layer, with no
// file and no changes, and none of the half-read file's layers or memory.
void ExpectStandIn(CDVXBackbone& backbone, i32 width, i32 height)
{
    EXPECT_TRUE(backbone.OpenLeftStandIn());
    EXPECT_EQ(backbone.PaintingWidth(), width);
    EXPECT_EQ(backbone.PaintingHeight(), height);
    ASSERT_EQ(backbone.canvas->LayerCount(), 1);
    EXPECT_EQ(backbone.canvas->GetLayer(0)->GetCellMap()->CountSlabs(), 0);
    EXPECT_EQ(CPaintCellSlab::CountSpares(), 0);
    EXPECT_TRUE(backbone.projectInfo.name == "Untitled");
    EXPECT_TRUE(backbone.projectInfo.path.GetFullPath().IsEmpty());
    EXPECT_EQ(backbone.IsModified(), 0u);
}

TEST_F(ProjectFileTest, LaterFailuresLeaveANewUntitledPaintingInPlaceOfTheHalfReadOne)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    struct Case {
        const char* kind;
        u32 answer;
    };
    // Channel blocks of another size in a second layer record, an older
    // image of the wrong size: each found once the painting was replaced.
    for (const Case& k : { Case { "wrong-channel-size", 16 }, Case { "older-wrong-size", 17 } }) {
        SCOPED_TRACE(k.kind);
        auto backbone = MakeBackbone(70, 50);
        FillPaint(backbone->canvas->GetLayer(0), 3);
        const std::string own = env.temp.Path("own.vlm");
        ASSERT_EQ(Send(*backbone, kSave, own), 0u);
        const std::string fixture = Fixture(k.kind);
        const std::string before = ReadFileText(fixture);
        EXPECT_EQ(Send(*backbone, kOpen, fixture), k.answer);
        ExpectStandIn(*backbone, 70, 50);
        // So the next save asks where to go rather than overwrite a file.
        EXPECT_EQ(Send(*backbone, kSave, ""), 2u);
        EXPECT_EQ(ReadFileText(fixture), before);
        // The next open that works is no stand-in.
        EXPECT_EQ(Send(*backbone, kOpen, own), 0u);
        EXPECT_FALSE(backbone->OpenLeftStandIn());
    }
}

// A painting that repeats its layer record more often than it may have
// layers (1500 wholly painted layers of 512 × 384: 17 MB of file, 3 GB of
// paint) is refused before a layer is made, the painting in hand kept; in a
// child with 256 MB to spare the refusal takes well under two seconds of
// processor time. Within the memory a painting may take, as many layers as
// it holds paint for are read and one more is refused.
TEST_F(ProjectFileTest, RepeatedLayerRecordsAreRefusedBeforeTheyAreRead)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    auto backbone = MakeBackbone(70, 50);
    const std::string own = env.temp.Path("own.vlm");
    ASSERT_EQ(Send(*backbone, kSave, own, "Mine"), 0u);
    const std::string repeated = Fixture("repeated-layers", { "1500", "512", "384" });
    EXPECT_EQ(Send(*backbone, kOpen, repeated), 17u);
    EXPECT_EQ(backbone->PaintingWidth(), 70);
    EXPECT_EQ(backbone->canvas->LayerCount(), 1);
    EXPECT_TRUE(backbone->projectInfo.path.GetFullPath() == Text(own));
    BoundedOutcome child = RunBounded([&] { return Send(*backbone, kOpen, repeated) == 17u ? 0 : 1; }, u64(256) << 20);
    ASSERT_TRUE(child.ran);
    EXPECT_EQ(child.status, 0) << "not refused within 256 MB";
    EXPECT_LT(child.cpuSeconds, 2.0);

    // 100 × 80 cells, one tile a painted layer, on a machine whose memory
    // holds the painting and four such tiles: four layers are read, and a
    // fifth is refused for memory, not as a file this program cannot read.
    CCanvas::SetMaxCanvasArea((100 * 80 * 22 + 4 * CPaintCellMap::kTileBytes) / 32 + 1);
    EXPECT_EQ(Send(*backbone, kOpen, Fixture("repeated-layers", { "4", "100", "80" })), 0u);
    EXPECT_EQ(backbone->canvas->LayerCount(), 4);
    EXPECT_EQ(Send(*backbone, kOpen, Fixture("repeated-layers", { "5", "100", "80" })), 5u);
    EXPECT_EQ(backbone->canvas->LayerCount(), 4);
    EXPECT_EQ(backbone->PaintingWidth(), 100);
    CCanvas::SetMaxCanvasArea(0);
    // Past a thousand layer records a file is no painting, whatever they hold.
    EXPECT_EQ(Send(*backbone, kOpen, Fixture("many-layers")), 17u);
    EXPECT_EQ(backbone->PaintingWidth(), 100);
}

// The paint a file needs is measured against the memory the program can
// get now, and what giving up the painting in hand gives back, not against
// all the memory the machine has: thirty painted layers (21 tiles each) are
// refused before anything is read where the machine has a megabyte too
// little for them, the painting in hand kept; with a megabyte to spare they
// open; and once a painting holds them, the same file opens again within
// what that painting gives back, or is refused a megabyte short of it. The
// machine's available memory is memory: what the slabs and the display
// take once written counts against it, not the address space they map.
TEST_F(ProjectFileTest, PaintIsMeasuredAgainstTheMemoryTheProgramCanGet)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    constexpr i32 kWidth = 896, kHeight = 384, kLayers = 30;
    const std::string flood = Fixture("repeated-layers", { std::to_string(kLayers), std::to_string(kWidth),
                                                             std::to_string(kHeight) });
    const i64 tiles = ((kWidth + 127) / 128) * ((kHeight + 127) / 128);
    // As the slabs' pages are written, huge pages included.
    const i64 paint = kLayers * CProjectMeasure::TilesNeed(tiles).memory;
    ASSERT_GE(paint, kLayers * tiles * CPaintCellMap::kTileBytes);
    const i64 fixed = CCanvas::kProgramReserveBytes + CCanvas::GetPaintingTouchedBytes(kWidth, kHeight);
    constexpr i64 kMegabyte = i64(1) << 20;

    auto backbone = MakeBackbone(70, 50);
    FillPaint(backbone->canvas->GetLayer(0), 5);
    const std::string own = env.temp.Path("own.vlm");
    ASSERT_EQ(Send(*backbone, kSave, own, "Mine"), 0u);
    const std::vector<u8> cells = CellBytes(backbone->canvas->GetLayer(0));
    const i64 mine = HeldByPainting(backbone->canvas).memory;
    {
        AvailableMemory machine(env.temp, fixed + paint - mine - kMegabyte);
        EXPECT_EQ(Send(*backbone, kOpen, flood), 5u);
    }
    EXPECT_FALSE(backbone->OpenLeftStandIn());
    EXPECT_EQ(backbone->PaintingWidth(), 70);
    ASSERT_EQ(backbone->canvas->LayerCount(), 1);
    EXPECT_EQ(CellBytes(backbone->canvas->GetLayer(0)), cells);
    EXPECT_TRUE(backbone->projectInfo.name == "Mine");
    EXPECT_TRUE(backbone->projectInfo.path.GetFullPath() == Text(own));
    {
        AvailableMemory machine(env.temp, fixed + paint - mine + kMegabyte);
        ASSERT_EQ(Send(*backbone, kOpen, flood), 0u);
    }
    ASSERT_EQ(backbone->canvas->LayerCount(), kLayers);
    const i64 held = HeldByPainting(backbone->canvas).memory;
    EXPECT_GE(held, kLayers * tiles * CPaintCellMap::kTileBytes);
    {
        AvailableMemory machine(env.temp, fixed + paint - held + kMegabyte);
        EXPECT_EQ(Send(*backbone, kOpen, flood), 0u);
    }
    ASSERT_EQ(backbone->canvas->LayerCount(), kLayers);
    {
        AvailableMemory machine(env.temp, fixed + paint - HeldByPainting(backbone->canvas).memory - kMegabyte);
        EXPECT_EQ(Send(*backbone, kOpen, flood), 5u);
    }
    EXPECT_FALSE(backbone->OpenLeftStandIn());
    EXPECT_EQ(backbone->canvas->LayerCount(), kLayers);
}

// The address space the process holds, from the kernel's own count.
i64 HeldAddressSpace()
{
    std::string status = ReadFileText("/proc/self/status");
    size_t at = status.find("\nVmSize:");
    return at == std::string::npos ? -1 : std::atoll(status.c_str() + at + 8) * 1024;
}

// The same thirty painted layers, now 1000 × 800 (270 MB of paint), opened
// in a forked copy of the test held to 160 MB of address space beyond what
// it holds (set once running: the address checker's shadow memory rules
// out a limit from the start): refused for the memory before anything is
// read, the painting in hand kept. Read instead, the paint would run out
// of memory, which under the address checker ends the copy.
TEST_F(ProjectFileTest, UnderAnAddressSpaceLimitAPaintingBeyondItIsRefusedBeforeItIsRead)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    const std::string flood = Fixture("repeated-layers", { "30", "1000", "800" });
    auto backbone = MakeBackbone(70, 50);
    FillPaint(backbone->canvas->GetLayer(0), 6);
    const std::string own = env.temp.Path("own.vlm");
    ASSERT_EQ(Send(*backbone, kSave, own, "Mine"), 0u);
    const std::vector<u8> cells = CellBytes(backbone->canvas->GetLayer(0));
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        i64 held = HeldAddressSpace();
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = rlim_t(held + (i64(160) << 20));
        if (held <= 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(10);
        if (GetMemoryRoom() > (i64(160) << 20))
            _exit(11);
        if (Send(*backbone, kOpen, flood) != 5u)
            _exit(12);
        bool kept = !backbone->OpenLeftStandIn() && backbone->PaintingWidth() == 70
            && backbone->canvas->LayerCount() == 1 && CellBytes(backbone->canvas->GetLayer(0)) == cells
            && backbone->projectInfo.name == "Mine" && backbone->projectInfo.path.GetFullPath() == Text(own);
        _exit(kept ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the copy ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: the room ignores it, 12: not refused, 13: not kept";
}

// A painting may have a thousand layers: a file of a thousand layer
// records opens, every one a layer, and one of a thousand and one is no
// painting, refused before the painting in hand is given up.
TEST_F(ProjectFileTest, AThousandLayerRecordsOpenAndOneMoreIsRefused)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    auto backbone = MakeBackbone(70, 50);
    ASSERT_EQ(Send(*backbone, kOpen, Fixture("many-layers", { "1000" })), 0u);
    EXPECT_EQ(backbone->PaintingWidth(), 60);
    EXPECT_EQ(backbone->canvas->LayerCount(), 1000);
    EXPECT_EQ(Send(*backbone, kOpen, Fixture("many-layers", { "1001" })), 17u);
    EXPECT_FALSE(backbone->OpenLeftStandIn());
    EXPECT_EQ(backbone->canvas->LayerCount(), 1000);
}

// The painted cells of a layer, found from its tiles: how many, their
// bounds, and the thickness of the last one.
struct PaintFound {
    i64 cells { 0 };
    CIntRect bounds { INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN };
    u16 thickness { 0 };
};

PaintFound FindPaint(CLayer* layer)
{
    PaintFound found;
    CPaintCellMap* map = layer->GetCellMap();
    for (i32 index = 0; index < map->TileCount(); ++index) {
        CPaintCellMap::CPaintCellTile* tile = map->PeekTile(index);
        if (!tile)
            continue;
        i32 x0 = (index % map->TilesPerRow()) * CPaintCellMap::kTileSide;
        i32 y0 = (index / map->TilesPerRow()) * CPaintCellMap::kTileSide;
        const u8* bytes = static_cast<const u8*>(tile->pixels);
        for (i32 i = 0; i < CPaintCellMap::kTileSide * CPaintCellMap::kTileSide; ++i) {
            CPaintCell c;
            memcpy(&c, bytes + i64(i) * sizeof c, sizeof c);
            if (u32(c.colour) == 0 && c.thickness == 0 && c.wetness == 0 && c.gloss == 0 && c.valueLevel == 0)
                continue;
            i32 x = x0 + i % CPaintCellMap::kTileSide, y = y0 + i / CPaintCellMap::kTileSide;
            ++found.cells;
            found.bounds = CIntRect { std::min(found.bounds.left, x), std::min(found.bounds.top, y),
                std::max(found.bounds.right, x + 1), std::max(found.bounds.bottom, y + 1) };
            found.thickness = c.thickness;
        }
    }
    return found;
}

// A painting of 20 layers, each empty but for a 40 × 40 square, on a
// machine whose memory holds the painting and its paint three times over
// (were every layer painted all over, three layers would fill it), every
// allocation past that memory refused: it opens, every layer as the file
// has it, and the reading takes a small share of what 20 painted layers
// would. Opening it was once refused as no painting at all.
TEST_F(ProjectFileTest, MostlyBlankLayersOpenWithinMemoryFullLayersWouldExceed)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    struct Case {
        i32 layers, width, height;
    };
    for (const Case& c : { Case { 20, 1600, 1200 }, Case { 20, 900, 700 } }) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        auto backbone = MakeBackbone(70, 50);
        const std::string path = Fixture("blank-layers", { std::to_string(c.layers), std::to_string(c.width),
                                                              std::to_string(c.height) });
        const i64 area = i64(c.width) * c.height;
        CCanvas::SetMaxCanvasArea(area);
        const i64 fullLayers = c.layers * area * CPaintCellMap::kCellBytes;
        ASSERT_LT(CCanvas::GetMaxPaintBytes(c.width, c.height), fullLayers / 5);
        u32 answer = 0;
        i64 peak = 0;
        {
            // No more memory than the machine has.
            CappedHooks hooks(area * 32);
            answer = Send(*backbone, kOpen, path);
            peak = hooks.peak;
            EXPECT_EQ(hooks.refused, 0);
        }
        CCanvas::SetMaxCanvasArea(0);
        ASSERT_EQ(answer, 0u);
        EXPECT_LT(peak, fullLayers / 5);
        ASSERT_EQ(backbone->PaintingWidth(), c.width);
        ASSERT_EQ(backbone->canvas->LayerCount(), c.layers);
        for (i32 i = 0; i < c.layers; ++i) {
            SCOPED_TRACE(i);
            // Where the fixture puts layer i's square.
            const i32 x = (i * 997) % (c.width - 40), y = (i * 613) % (c.height - 40);
            PaintFound paint = FindPaint(backbone->canvas->GetLayer(i));
            EXPECT_EQ(paint.cells, 1600);
            EXPECT_TRUE(paint.bounds == CIntRect(x, y, x + 40, y + 40));
            EXPECT_EQ(paint.thickness, 100 + i);
            EXPECT_LE(backbone->canvas->GetLayer(i)->GetCellMap()->CountTiles(), 4);
        }
    }
}

// Thirty records of one layer painted all over (a 896 × 384 painting: 21
// tiles a layer, which fill a layer's first three slabs of 1, 4 and 16
// tiles) take what thirty painted layers take. On a machine whose memory holds ten
// of them the file is refused for memory before anything is read, the
// painting in hand kept; where the machine would hold them but the memory
// runs out while they are read, the reading answers for the memory rather
// than leave layers short of their paint; with the memory they need they
// open, within it.
TEST_F(ProjectFileTest, AFloodOfPaintedLayersOpensWithinItsMemoryOrIsRefusedForIt)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    constexpr i32 kWidth = 896, kHeight = 384, kLayers = 30;
    const std::string flood = Fixture("repeated-layers", { std::to_string(kLayers), std::to_string(kWidth),
                                                             std::to_string(kHeight) });
    const i64 tiles = ((kWidth + 127) / 128) * ((kHeight + 127) / 128);
    const i64 needed = kLayers * tiles * CPaintCellMap::kTileBytes;
    // What the slabs holding those tiles take, their alignment included.
    const i64 slabs = kLayers * CPaintCellMap::BytesForTiles(tiles);
    const i64 painting = i64(kWidth) * kHeight * 32;

    auto backbone = MakeBackbone(70, 50);
    FillPaint(backbone->canvas->GetLayer(0), 4);
    const std::string own = env.temp.Path("own.vlm");
    ASSERT_EQ(Send(*backbone, kSave, own, "Mine"), 0u);
    const std::vector<u8> cells = CellBytes(backbone->canvas->GetLayer(0));
    // Ten painted layers' tiles and the painting itself.
    CCanvas::SetMaxCanvasArea((painting + 10 * tiles * CPaintCellMap::kTileBytes) / 32);
    EXPECT_EQ(Send(*backbone, kOpen, flood), 5u);
    CCanvas::SetMaxCanvasArea(0);
    EXPECT_EQ(backbone->PaintingWidth(), 70);
    EXPECT_EQ(backbone->canvas->LayerCount(), 1);
    EXPECT_EQ(CellBytes(backbone->canvas->GetLayer(0)), cells);
    EXPECT_TRUE(backbone->projectInfo.path.GetFullPath() == Text(own));

    {
        CappedHooks hooks(needed / 2);
        EXPECT_EQ(Send(*backbone, kOpen, flood), 5u);
        EXPECT_GT(hooks.refused, 0);
        // Made within the memory the half-read painting gave back.
        ExpectStandIn(*backbone, 70, 50);
    }

    u32 answer = 0;
    i64 peak = 0;
    {
        CappedHooks hooks(slabs + painting + (i64(48) << 20));
        answer = Send(*backbone, kOpen, flood);
        peak = hooks.peak;
    }
    ASSERT_EQ(answer, 0u);
    EXPECT_LE(peak, slabs + painting + (i64(48) << 20));
    ASSERT_EQ(backbone->canvas->LayerCount(), kLayers);
    for (i32 i = 0; i < kLayers; i += 7) {
        PaintFound paint = FindPaint(backbone->canvas->GetLayer(i));
        EXPECT_EQ(paint.cells, i64(kWidth) * kHeight) << i;
        EXPECT_EQ(paint.thickness, 300) << i;
    }
}

// An older painting whose paint finds no memory for its cells answers for
// the memory instead of passing a painting without its paint for the file.
TEST_F(ProjectFileTest, OlderPaintWithoutMemoryForItsCellsAnswersForIt)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    auto backbone = MakeBackbone(70, 50);
    const std::string older = Fixture("dravemox");
    u32 answer = 0;
    {
        // Room for the painting's images and the files' pictures, not for
        // a tile of cells.
        CappedHooks hooks(CPaintCellMap::kTileBytes - 1);
        answer = Send(*backbone, kOpen, older);
        EXPECT_GT(hooks.refused, 0);
    }
    EXPECT_EQ(answer, 5u);
    ExpectStandIn(*backbone, 70, 50);
    ASSERT_EQ(Send(*backbone, kOpen, older), 0u);
    EXPECT_GT(FindPaint(backbone->canvas->GetLayer(0)).cells, 0);
}

// Paintings the memory check once misjudged, each opened in a forked copy
// of the test held to 256 MB beyond what it holds, by an address space
// limit and by a memory control group of its own: layers whose records hold
// a blank set of channels and then a painted one (the check counted the
// blank set only), an older painting (not measured at all), a tracing image
// of 8000 × 8000 (not counted), a document record alone (not checked).
// Each is refused for the memory before the painting in hand is given up,
// at once; read, it would take the copy past its limit, which ends it.
// A painted layer of 3000 × 2000, or a blank one of 6000 × 5000, maps
// more address space than the limit leaves (its slabs' slack, the undo
// record it may grow to), and is refused there; in the group, which
// charges only the pages written, it opens whole (the check once counted
// its address space against the group).
TEST_F(ProjectFileTest, PaintingsBeyondTheMemoryLeftAreRefusedBeforeTheyAreRead)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    struct Case {
        const char* name;
        std::vector<std::string> fixture;
        // Whether it fits in the group (it opens there, this wide with
        // this many cells painted), not only in the address space.
        bool fitsInGroup { false };
        i32 width { 0 };
        i64 painted { 0 };
    };
    const Case cases[] = {
        { "layers of two channel sets", { "two-set-layers", "12", "2000", "1500" } },
        { "an older painting", { "older-plain", "4000", "3000" } },
        { "a tracing image", { "tracing", "1000", "800", "8000", "8000" } },
        { "one blank layer", { "document", "6000", "5000" }, true, 6000, 0 },
        { "a larger blank layer", { "document", "12000", "9000" } },
        { "a painted layer", { "repeated-layers", "1", "3000", "2000" }, true, 3000, i64(3000) * 2000 },
    };
    auto backbone = MakeBackbone(70, 50);
    FillPaint(backbone->canvas->GetLayer(0), 8);
    const std::string own = env.temp.Path("own.vlm");
    ASSERT_EQ(Send(*backbone, kSave, own, "Mine"), 0u);
    const std::vector<u8> cells = CellBytes(backbone->canvas->GetLayer(0));
    for (const Case& c : cases) {
        const std::string path = Fixture(c.fixture[0], { c.fixture.begin() + 1, c.fixture.end() });
        for (eMemoryCap cap : { eMemoryCap::kAddressSpace, eMemoryCap::kControlGroup }) {
            SCOPED_TRACE(std::string(c.name) + " under " + MemoryCapName(cap));
            const bool opens = c.fitsInGroup && cap == eMemoryCap::kControlGroup;
            CappedOutcome outcome = RunCapped(cap, i64(256) << 20, [&] {
                if (opens) {
                    if (Send(*backbone, kOpen, path) != 0u)
                        return 3;
                    const PaintFound paint = FindPaint(backbone->canvas->GetLayer(0));
                    return backbone->PaintingWidth() == c.width && paint.cells == c.painted ? 0 : 4;
                }
                if (Send(*backbone, kOpen, path) != 5u)
                    return 1;
                bool kept = !backbone->OpenLeftStandIn() && backbone->PaintingWidth() == 70
                    && backbone->canvas->LayerCount() == 1 && CellBytes(backbone->canvas->GetLayer(0)) == cells
                    && backbone->projectInfo.name == "Mine" && backbone->projectInfo.path.GetFullPath() == Text(own);
                return kept ? 0 : 2;
            });
            if (!outcome.capped) {
                std::printf("Skipped under %s: %s\n", MemoryCapName(cap), outcome.why.c_str());
                continue;
            }
            EXPECT_EQ(outcome.signal, 0) << "the copy was ended by a signal";
            EXPECT_EQ(outcome.status, 0) << "1: not refused for the memory, 2: the painting in hand not kept, "
                                            "3: refused though it fits, 4: not read whole";
            EXPECT_LT(outcome.seconds, 60.0);
        }
    }
}

// The payload of the first field with that tag in a project file, or
// nothing.
std::vector<u8> FieldPayload(const std::string& path, u32 tag)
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
            return std::vector<u8>(bytes.begin() + i64(at) + 12, bytes.begin() + i64(at) + 12 + length);
        at += 12 + size_t(length);
    }
    return {};
}

// A tracing image that cannot be shown, because it does not decode or
// because the memory for it is refused, leaves the painting opened under
// its own name without one; the open says why once, and saves write the
// field back as the file held it, byte for byte, with the painting's new
// paint. A tracing image set or removed afterwards replaces it.
TEST_F(ProjectFileTest, ATracingImageThatCannotBeShownIsSavedAsTheFileHeldIt)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    constexpr u32 kTracingTag = 0xFF003011;
    struct Case {
        const char* name;
        std::vector<std::string> fixture;
        // The allocation cap while it opens, 0 for none.
        i64 cap;
        bool outOfMemory;
    };
    const Case cases[] = {
        { "an image cut short", { "300", "200", "900", "700", "cut" }, 0, false },
        // 2000 × 2000 pixels take 16 MB.
        { "memory refused", { "300", "200", "2000", "2000" }, i64(8) << 20, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Fixture("tracing", c.fixture);
        const std::vector<u8> field = FieldPayload(path, kTracingTag);
        ASSERT_GT(field.size(), 100u);
        auto backbone = MakeBackbone(70, 50);
        u32 answer = 0;
        {
            std::unique_ptr<CappedHooks> hooks(c.cap ? new CappedHooks(c.cap) : nullptr);
            answer = Send(*backbone, kOpen, path, "Traced");
            if (hooks) {
                EXPECT_GT(hooks->refused, 0);
            }
        }
        ASSERT_EQ(answer, 0u);
        EXPECT_FALSE(backbone->OpenLeftStandIn());
        EXPECT_EQ(backbone->canvas->tracingImage, nullptr);
        const eResult why = backbone->OpenFindings().tracingUnshown;
        EXPECT_NE(why, eSuccess);
        EXPECT_EQ(why == eOutOfMemory, c.outOfMemory) << why;
        EXPECT_EQ(backbone->PaintingWidth(), 300);
        EXPECT_TRUE(backbone->projectInfo.path.GetFullPath() == Text(path));
        EXPECT_EQ(backbone->IsModified(), 0u);
        // Fields after it were read.
        ASSERT_EQ(backbone->swatches.count, 1);

        FillPaint(backbone->canvas->GetLayer(0), 12);
        backbone->HandleMessage(0xFF00000D, nullptr, 0, 1);
        ASSERT_EQ(Send(*backbone, kSave, path, "Traced"), 0u);
        EXPECT_EQ(FieldPayload(path, kTracingTag), field);
        const std::string copy = env.temp.Path("copy.vlm");
        ASSERT_EQ(Send(*backbone, kSave, copy, "Copy"), 0u);
        EXPECT_EQ(FieldPayload(copy, kTracingTag), field);
        // Read back, the paint is the new one and the field is still kept.
        auto reader = MakeBackbone(70, 50);
        ASSERT_EQ(Send(*reader, kOpen, copy), 0u);
        EXPECT_EQ(CellBytes(reader->canvas->GetLayer(0)), CellBytes(backbone->canvas->GetLayer(0)));
        // Given the memory, the image kept through the save is shown.
        EXPECT_EQ(reader->canvas->tracingImage != nullptr, c.outOfMemory);
        EXPECT_EQ(reader->OpenFindings().tracingUnshown != eSuccess, !c.outOfMemory);

        // A new tracing image takes its place; removed, there is none.
        backbone->HandleMessage(0xFF00002C, nullptr, i64(intptr_t(TracingImage())), 1);
        ASSERT_EQ(Send(*backbone, kSave, copy, "Copy"), 0u);
        std::vector<u8> replaced = FieldPayload(copy, kTracingTag);
        EXPECT_FALSE(replaced.empty());
        EXPECT_NE(replaced, field);
        ASSERT_EQ(Send(*reader, kOpen, path), 0u);
        reader->HandleMessage(0xFF000030, nullptr, 0, 1);
        ASSERT_EQ(Send(*reader, kSave, copy, "Copy"), 0u);
        EXPECT_TRUE(FieldPayload(copy, kTracingTag).empty());
    }
}

// What a layer's tiles take in the address space, measured around filling
// them in a map: never more than the measure a painting is checked with
// (the slabs' blocks as the allocator gives them, each large one aligned
// inside a mapping a huge page larger), which the blocks' own sizes fall
// short of. The heap that holds the tiles' small objects grows by malloc's
// top pad of 128 KB at a time, ahead of them.
TEST_F(ProjectFileTest, TheMeasureOfTilesHoldsWhatTheirSlabsReallyTake)
{
    struct Case {
        i32 width, height;
    };
    // 1, 21 and 192 tiles: a single small slab; slabs of 1, 4 and 16; the
    // first three and three of 64.
    for (const Case& c : { Case { 100, 100 }, Case { 896, 384 }, Case { 2000, 1500 } }) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const i64 tiles = i64((c.width + 127) / 128) * ((c.height + 127) / 128);
        const i64 before = HeldAddressSpace();
        i64 taken = 0;
        {
            CPaintCellMap map(c.width, c.height);
            CPaintCellNav all(&map);
            FillCells(all, CPaintCell { 0xFF102030, 5, 6, 7, 8 });
            ASSERT_EQ(map.CountTiles(), tiles);
            taken = HeldAddressSpace() - before;
            EXPECT_EQ(map.HeldBytes(), CPaintCellMap::BytesForTiles(tiles));
        }
        EXPECT_LE(taken, CProjectMeasure::TilesAddressSpace(tiles) + (i64(132) << 10));
        EXPECT_GE(CProjectMeasure::TilesAddressSpace(tiles), CPaintCellMap::BytesForTiles(tiles));
    }
}

// An older painting whose cells find no memory stops at the first row
// that could not be stored, instead of asking for every later cell's tile
// again: one row's cells are tried at most.
TEST_F(ProjectFileTest, AnOlderPaintingWithoutMemoryStopsAtItsFirstRefusedRow)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    constexpr i32 kWidth = 100, kHeight = 50;
    const std::string older = Fixture("older-plain", { std::to_string(kWidth), std::to_string(kHeight) });
    auto backbone = MakeBackbone(70, 50);
    u32 answer = 0;
    i32 refused = 0;
    {
        // Room for the painting and its images, not for a tile of cells.
        CappedHooks hooks(CPaintCellMap::kTileBytes - 1);
        answer = Send(*backbone, kOpen, older);
        refused = hooks.refused;
    }
    EXPECT_EQ(answer, 5u);
    ExpectStandIn(*backbone, 70, 50);
    EXPECT_GT(refused, 0);
    EXPECT_LE(refused, 4 * kWidth);
}

TEST_F(ProjectFileTest, ARefusedNewPaintingKeepsTheRecordOfTheOneThatStays)
{
    auto backbone = MakeBackbone(70, 50);
    const std::string own = env.temp.Path("own.vlm");
    ASSERT_EQ(Send(*backbone, kSave, own, "Mine"), 0u);
    CCanvas::SetMaxCanvasArea(100000);
    CProjectInfo huge(1000, 1000, vCString("Other"), vCString(), nullptr);
    EXPECT_EQ(backbone->HandleMessage(kNewPainting, nullptr, i64(intptr_t(&huge)), 1), 5u);
    CCanvas::SetMaxCanvasArea(0);
    EXPECT_EQ(backbone->PaintingWidth(), 70);
    EXPECT_TRUE(backbone->projectInfo.name == "Mine");
    EXPECT_TRUE(backbone->projectInfo.path.GetFullPath() == Text(own));
}

TEST_F(ProjectFileTest, UnknownToolBlockIsSkippedAndNonNumbersKeepTheOldValue)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    auto backbone = MakeBackbone(70, 50);
    ASSERT_EQ(Send(*backbone, kOpen, Fixture("tool-4907")), 0u);
    EXPECT_EQ(u32(backbone->currentColour), 0xFF0A0B0Cu);
    EXPECT_EQ(backbone->canvas->tracingOpacity, 0.5f);
    EXPECT_EQ(backbone->canvas->tracingScale, 0.75f);
    for (vCToolServices* tool : backbone->tools)
        EXPECT_EQ(static_cast<SettingsTool*>(tool)->loads, 0);
}

TEST_F(ProjectFileTest, FailedSaveKeepsTheOldFileAndTheRecord)
{
    auto backbone = MakeBackbone(300, 200);
    for (i32 i = 1; i < 3; ++i)
        ASSERT_EQ(backbone->canvas->InsertLayer(i), eSuccess);
    const std::string path = env.temp.Path("kept.vlm");
    ASSERT_EQ(Send(*backbone, kSave, path, "Before"), 0u);
    const std::vector<u8> before = ReadFileBytes(path);
    for (i32 i = 0; i < 3; ++i)
        FillPaint(backbone->canvas->GetLayer(i), u32(i + 20));
    backbone->HandleMessage(0xFF00000D, nullptr, 0, 1);
    const std::string other = env.temp.Path("other.vlm");
    {
        FileSizeLimit limit(before.size() + 4096);
        ASSERT_TRUE(limit.set);
        u32 answer = Send(*backbone, kSave, path, "After");
        EXPECT_EQ(answer, 16u);
        EXPECT_EQ(Send(*backbone, kSave, other, "After"), 16u);
    }
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_FALSE(PathExists(other));
    EXPECT_TRUE(backbone->projectInfo.name == "Before");
    EXPECT_TRUE(backbone->projectInfo.path.GetFullPath() == Text(path));
    EXPECT_EQ(backbone->IsModified(), 1u);
    // Nothing was left beside the file.
    i32 entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(env.temp.Path()))
        entries += entry.path().extension() == ".tmp";
    EXPECT_EQ(entries, 0);
}

TEST_F(ProjectFileTest, DialogPathGoesIntoTheRecordAndCancelWritesNothing)
{
    auto backbone = MakeBackbone(80, 60);
    const std::string folder = env.temp.MakeFolder("picked");
    vPlatformHeadless::DialogAnswer cancel;
    cancel.cancel = true;
    env.platform.QueueDialogAnswer(cancel);
    EXPECT_EQ(Send(*backbone, kSave, ""), 2u);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_TRUE(backbone->projectInfo.path.GetFullPath().IsEmpty());

    vPlatformHeadless::DialogAnswer pick;
    pick.path = folder;
    pick.typedName = "chosen.vlm";
    env.platform.QueueDialogAnswer(pick);
    ASSERT_EQ(Send(*backbone, kSave, ""), 0u);
    const std::string chosen = folder + "/chosen.vlm";
    EXPECT_TRUE(PathExists(chosen));
    CProjectInfo* record = nullptr;
    backbone->HandleMessage(kProjectInfoQuery, nullptr, i64(intptr_t(&record)), 0);
    ASSERT_EQ(record, &backbone->projectInfo);
    EXPECT_TRUE(record->path.GetFullPath() == Text(chosen));
    // The record itself saves without asking again.
    size_t dialogs = env.platform.GetDialogs().size();
    vCCmdTarget::SetAppTarget(backbone.get());
    EXPECT_EQ(backbone->HandleMessage(kSave, nullptr, i64(intptr_t(record)), 1), 0u);
    EXPECT_EQ(env.platform.GetDialogs().size(), dialogs);

    // Opening through the dialog reads the picked file once.
    auto reader = MakeBackbone(90, 90);
    vPlatformHeadless::DialogAnswer open;
    open.path = chosen;
    env.platform.QueueDialogAnswer(open);
    ASSERT_EQ(Send(*reader, kOpen, ""), 0u);
    EXPECT_EQ(reader->PaintingWidth(), 80);
    EXPECT_TRUE(reader->projectInfo.path.GetFullPath() == Text(chosen));
    env.platform.QueueDialogAnswer(cancel);
    EXPECT_EQ(Send(*reader, kOpen, ""), 2u);
    EXPECT_EQ(reader->PaintingWidth(), 80);
}

TEST_F(ProjectFileTest, SaveLeavesADesktopThumbnail)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    auto backbone = MakeBackbone(400, 250);
    FillPaint(backbone->canvas->GetLayer(0), 5);
    backbone->canvas->Render(backbone->canvas->displayImage, true, -1);
    const std::string path = env.temp.Path("with thumb é.vlm");
    ASSERT_EQ(Send(*backbone, kSave, path), 0u);
    const char* check = R"PY(
import hashlib, os, sys, urllib.parse
from PIL import Image
path, cache = sys.argv[1], sys.argv[2]
uri = 'file://' + urllib.parse.quote(path, safe="/&=+$,:@!*'()")
thumb = os.path.join(cache, 'thumbnails', 'normal', hashlib.md5(uri.encode()).hexdigest() + '.png')
img = Image.open(thumb)
img.load()
print(img.size[0], img.size[1], img.info.get('Thumb::URI') == uri,
      img.info.get('Thumb::MTime') == str(int(os.stat(path).st_mtime)), oct(os.stat(thumb).st_mode & 0o777))
)PY";
    int status = -1;
    std::string out = RunPythonCode(check, { path, cache }, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "128 80 True True 0o600\n");
    // A thumbnail that cannot be written (its cache is a file) costs the
    // save nothing.
    const std::string blocked = env.temp.Write("blocked", "a file, not a folder");
    cacheVariable.Set(blocked);
    const std::string second = env.temp.Path("second.vlm");
    EXPECT_EQ(Send(*backbone, kSave, second), 0u);
    EXPECT_TRUE(PathExists(second));
}

TEST_F(ProjectFileTest, OpenedDisplayIsTheWholeRenderOfThePainting)
{
    struct Case {
        const char* name;
        i32 width, height;
        CIntPoint view;
        std::function<void(CDVXBackbone&)> paint;
    };
    const Case cases[] = {
        { "blend modes, papers and a hidden layer", 90, 70, CIntPoint(0, 0),
            [this](CDVXBackbone& backbone) { Decorate(backbone); } },
        { "every layer hidden", 64, 56, CIntPoint(0, 0),
            [](CDVXBackbone& backbone) {
                ASSERT_EQ(backbone.canvas->InsertLayer(1), eSuccess);
                for (i32 i = 0; i < 2; ++i) {
                    FillPaint(backbone.canvas->GetLayer(i), u32(i + 3));
                    backbone.canvas->GetLayer(i)->SetVisible(0);
                }
            } },
        { "see-through paper under a layer of no opacity", 60, 50, CIntPoint(0, 0),
            [](CDVXBackbone& backbone) {
                ASSERT_EQ(backbone.canvas->InsertLayer(1), eSuccess);
                FillPaint(backbone.canvas->GetLayer(0), 5);
                FillPaint(backbone.canvas->GetLayer(1), 6);
                backbone.canvas->GetLayer(0)->SetPaperOpacity(0.0f);
                backbone.canvas->GetLayer(1)->SetOpacity(0.0f);
            } },
        { "smaller than its view", 52, 50, CIntPoint(400, 300),
            [](CDVXBackbone& backbone) { FillPaint(backbone.canvas->GetLayer(0), 8); } },
        { "no paint", 50, 50, CIntPoint(400, 300), [](CDVXBackbone&) { } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto painting = MakeBackbone(c.width, c.height);
        c.paint(*painting);
        const std::string path = env.temp.Path(std::string(c.name) + ".vlm");
        ASSERT_EQ(Send(*painting, kSave, path), 0u);
        ExpectOpenedDisplay(path, c.width, c.height, c.view);
    }
}

// Files made outside: a painting of one blank layer record and one in the
// older format, which lights as it reads.
TEST_F(ProjectFileTest, OpenedDisplayIsTheWholeRenderOfFilesMadeElsewhere)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    for (const char* kind : { "tool-4907", "dravemox" }) {
        SCOPED_TRACE(kind);
        ExpectOpenedDisplay(Fixture(kind), 60, 50, CIntPoint(300, 200));
    }
}

// The view is drawn while the painting is read, before the last whole
// render: each time, the display must hold nothing of the painting it
// replaced nor memory never written; blank, or the finished render.
TEST_F(ProjectFileTest, EveryShowDuringAnOpenIsBlankOrTheFinishedRender)
{
    auto painting = MakeBackbone(120, 90);
    Decorate(*painting);
    const std::string path = env.temp.Path("shown.vlm");
    ASSERT_EQ(Send(*painting, kSave, path), 0u);

    DisplayWatchingRoot root;
    CWidget* view = PlaceChild(PlaceChild(&root, 600, 400), 600, 400);
    CDVXBackbone reader;
    vCCmdTarget::SetAppTarget(&reader);
    ASSERT_EQ(reader.Init(), eSuccess);
    CProjectInfo before(120, 90, vCString("Before"), vCString(), nullptr);
    reader.HandleMessage(kNewPainting, nullptr, i64(intptr_t(&before)), 1);
    ASSERT_EQ(reader.canvas->AttachView(view), eSuccess);
    FillPaint(reader.canvas->GetLayer(0), 99);
    ASSERT_EQ(reader.canvas->Render(reader.canvas->displayImage, true, -1), eSuccess);

    root.canvas = reader.canvas;
    ASSERT_EQ(Send(reader, kOpen, path), 0u);
    root.canvas = nullptr;
    CImage blank(120, 90);
    CImage finished(120, 90);
    ASSERT_EQ(reader.canvas->Render(&finished, true, -1), eSuccess);
    ASSERT_FALSE(root.shown.empty());
    for (size_t i = 0; i < root.shown.size(); ++i) {
        const CImage* shown = root.shown[i].get();
        EXPECT_TRUE(DifferingPixels(shown, &blank) == 0 || DifferingPixels(shown, &finished) == 0)
            << "show " << i << " of " << root.shown.size();
    }
    EXPECT_EQ(DifferingPixels(root.shown.back().get(), &finished), 0);
}

}
