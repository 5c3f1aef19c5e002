#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Document/Canvas/CProjectInfo.h"
#include "Document/Cells/CResizeParams.h"
#include "Document/Cells/CellArithmetic.h"
#include "Document/Layers/CLayer.h"
#include "Document/Render/CVL3Renderer.h"
#include "Document/View/ViewFixture.h"
#include "support/CappedHooks.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

namespace {

class MessageLog : public vCCmdTarget {
public:
    struct Entry {
        vMessageID id;
        i64 param;
        u32 isSet;
        f32 value;
    };
    std::vector<Entry> entries;
    CIntPoint place;
    vCCmdTarget* forward { nullptr };
    u32 HandleMessage(vMessageID id, vCCmdTarget* sender, i64 param, u32 isSet) override
    {
        f32 value = id == kZoomMessage ? *reinterpret_cast<const f32*>(intptr_t(param)) : 0.0f;
        if (id == kViewPositionMessage && isSet)
            place = *reinterpret_cast<const CIntPoint*>(intptr_t(param));
        entries.push_back({ id, param, isSet, value });
        return forward ? forward->HandleMessage(id, sender, param, isSet) : 0;
    }
    int Count(vMessageID id) const
    {
        int n = 0;
        for (const Entry& e : entries)
            n += e.id == id;
        return n;
    }
};

class CanvasCommands : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        vCCmdTarget::SetAppTarget(&app);
        vCCmdTarget::SetViewTarget(&viewLog);
    }
    void TearDown() override
    {
        vCCmdTarget::SetAppTarget(nullptr);
        vCCmdTarget::SetViewTarget(nullptr);
        CCanvas::SetMaxCanvasArea(0);
    }
    void Layers(i32 w, i32 h, i32 n)
    {
        Show(w, h, 10, 10);
        for (i32 i = 0; i < n; ++i)
            ASSERT_EQ(canvas.InsertLayer(i), eSuccess);
    }
    std::vector<CPaintCell> Cells(i32 layer)
    {
        std::vector<CPaintCell> out;
        CPaintCellNav nav(canvas.GetLayer(layer)->GetCellMap());
        for (i32 y = 0; y < canvas.height; ++y)
            for (i32 x = 0; x < canvas.width; ++x) {
                nav.MoveTo(x, y);
                const CPaintCell* c = nav.CurrentCell(true);
                out.push_back(c ? *c : CPaintCell {});
            }
        return out;
    }
    void SetCells(i32 layer, const std::vector<CPaintCell>& cells)
    {
        CPaintCellNav nav(canvas.GetLayer(layer)->GetCellMap());
        for (i32 y = 0; y < canvas.height; ++y)
            for (i32 x = 0; x < canvas.width; ++x) {
                nav.MoveTo(x, y);
                nav.SetCell(&cells[size_t(y * canvas.width + x)]);
            }
    }
    static CImage* Noise(i32 w, i32 h, u32 seed)
    {
        CImage* image = new CImage;
        EXPECT_EQ(image->SetSize(w, h), eSuccess);
        for (i32 y = 0; y < h; ++y)
            for (i32 x = 0; x < w; ++x) {
                seed = seed * 1664525u + 1013904223u;
                image->PixelRow(y)[x] = 0xFF000000u | (seed >> 8);
            }
        return image;
    }

    MessageLog app;
    MessageLog viewLog;
};

bool SameCells(const CPaintCell& a, const CPaintCell& b)
{
    return a.colour == b.colour && a.thickness == b.thickness && a.wetness == b.wetness && a.gloss == b.gloss
        && a.valueLevel == b.valueLevel;
}

}

// The zoom steps, in and out, asked of the controller.
TEST_F(CanvasCommands, ZoomStepsGoThroughTheController)
{
    Layers(50, 40, 1);
    struct Case {
        f32 from;
        bool in;
        f32 to;
    };
    for (Case c : { Case { 0.3f, true, 0.5f }, Case { 8, true, 0 }, Case { 7.5f, false, 7 }, Case { 9, false, 7 },
             Case { 0.05f, false, 0 }, Case { 1, false, 0.75f } }) {
        app.entries.clear();
        canvas.zoom = c.from;
        ASSERT_EQ(canvas.HandleMessage(c.in ? 0xFF000026 : 0xFF000025, nullptr, 0, 1), 0u);
        if (c.to == 0) {
            EXPECT_EQ(app.Count(kZoomMessage), 0) << c.from;
        } else {
            ASSERT_EQ(app.Count(kZoomMessage), 1) << c.from;
            EXPECT_FLOAT_EQ(app.entries.back().value, c.to);
        }
    }
}

// The active layer: its current value changes and tells nothing; another
// value tells the view.
TEST_F(CanvasCommands, ActiveLayerTellsTheViewOnlyOfAChange)
{
    Layers(50, 40, 3);
    canvas.activeLayer = 1;
    i32 value = 1;
    canvas.HandleMessage(kActiveLayerMessage, nullptr, i64(intptr_t(&value)), 1);
    EXPECT_EQ(viewLog.Count(kActiveLayerChangedMessage), 0);
    value = 7;
    canvas.HandleMessage(kActiveLayerMessage, nullptr, i64(intptr_t(&value)), 1);
    EXPECT_EQ(canvas.activeLayer, 2);
    ASSERT_EQ(viewLog.Count(kActiveLayerChangedMessage), 1);
    EXPECT_EQ(viewLog.entries.back().param, 2);
}

// Showing the tracing image with 2 toggles it through the controller;
// opacity set while hidden redraws nothing, the mode redraws.
TEST_F(CanvasCommands, TracingSettingsRefreshOnlyWhatShows)
{
    Layers(50, 40, 1);
    canvas.tracingImage = Noise(8, 8, 1);
    app.forward = &canvas;
    canvas.HandleMessage(kTracingVisibleMessage, nullptr, 2, 1);
    ASSERT_EQ(app.Count(kTracingVisibleMessage), 1);
    EXPECT_EQ(app.entries.back().param, 1);
    EXPECT_EQ(canvas.tracingVisible, 1u);
    canvas.HandleMessage(kTracingVisibleMessage, nullptr, 0, 1);
    EXPECT_EQ(canvas.tracingVisible, 0u);
    root.renderOnBlit = 0;
    root.dirty.Clear();
    f32 opacity = 0.7f;
    canvas.HandleMessage(0xFF000032, nullptr, i64(intptr_t(&opacity)), 1);
    EXPECT_FLOAT_EQ(canvas.tracingOpacity, 0.7f);
    EXPECT_TRUE(root.dirty.IsEmpty());
    u32 mode = 3;
    canvas.HandleMessage(0xFF000031, nullptr, i64(intptr_t(&mode)), 1);
    EXPECT_EQ(canvas.tracingMode, 3u);
    EXPECT_FALSE(root.dirty.IsEmpty());
}

// Blend modes travel as labels; a value that is no label sets mode 0.
TEST_F(CanvasCommands, BlendModesTravelAsLabels)
{
    Layers(20, 20, 2);
    struct {
        i32 layer;
        u32 value;
    } record { 1, 3000000219u + 7 };
    canvas.HandleMessage(0xFF001015, nullptr, i64(intptr_t(&record)), 1);
    EXPECT_EQ(canvas.GetLayer(1)->GetBlendMode(), 7u);
    for (u32 bad : { 3000000219u + 26, 12u, 3000000218u }) {
        record.value = bad;
        canvas.HandleMessage(0xFF001015, nullptr, i64(intptr_t(&record)), 1);
        EXPECT_EQ(canvas.GetLayer(1)->GetBlendMode(), 0u) << bad;
    }
    record.value = 0;
    canvas.GetLayer(1)->SetBlendMode(4);
    canvas.HandleMessage(0xFF001015, nullptr, i64(intptr_t(&record)), 0);
    EXPECT_EQ(record.value, 3000000219u + 4);
}

// A new painting without a preset takes the default paper on one layer,
// zoom 1 and no turn.
TEST_F(CanvasCommands, ANewPaintingTakesTheDefaultPaper)
{
    Layers(20, 20, 3);
    canvas.zoom = 2;
    canvas.rotation = 0.3f;
    CProjectInfo project(120, 90, vCString("x"), vCString(), nullptr);
    ASSERT_EQ(canvas.SetupFromProject(&project), eSuccess);
    ASSERT_EQ(canvas.LayerCount(), 1);
    CLayer* layer = canvas.GetLayer(0);
    EXPECT_EQ(layer->GetPaperColour(), 0xFFFFFFFAu);
    EXPECT_FLOAT_EQ(layer->GetGrainScale(), 0.5f);
    EXPECT_FLOAT_EQ(layer->GetGrainDepth(), 0.5f);
    EXPECT_FLOAT_EQ(layer->paperGloss, 0.3f);
    EXPECT_FLOAT_EQ(layer->paperOpacity, 1.0f);
    EXPECT_EQ(canvas.width, 120);
    EXPECT_EQ(canvas.displayImage->width, 120);
    EXPECT_FLOAT_EQ(canvas.zoom, 1);
    EXPECT_FLOAT_EQ(canvas.rotation, 0);
    EXPECT_EQ(canvas.tracingMode, 1u);
    EXPECT_EQ(app.Count(kRemoveTracingMessage), 1);
    CProjectInfo defaults;
    EXPECT_EQ(defaults.width, 800);
    EXPECT_EQ(defaults.height, 600);
    EXPECT_TRUE(defaults.name == "%%%");
}

// Sizes with a side below 1 or over 32000 answer 6, areas over the limit
// answer 5; either way the painting stays as it was.
TEST_F(CanvasCommands, RefusedSizesKeepThePainting)
{
    Layers(30, 20, 2);
    CCanvas::SetMaxCanvasArea(5000);
    struct Case {
        i32 w, h;
        eResult result;
    };
    for (Case c : { Case { 0, 50, eBadParameter }, Case { 50, 0, eBadParameter }, Case { -3, -3, eBadParameter },
             Case { 32001, 1, eBadParameter }, Case { 100, 51, eOutOfMemory } }) {
        CProjectInfo project(c.w, c.h, vCString("x"), vCString(), nullptr);
        EXPECT_EQ(canvas.SetupFromProject(&project), c.result) << c.w << "x" << c.h;
        EXPECT_EQ(canvas.SetupSize(c.w, c.h), c.result);
        CResizeParams params { c.w, c.h, 0, {}, 0 };
        EXPECT_EQ(canvas.ResizeCanvas(&params, true), c.result);
        EXPECT_EQ(canvas.LayerCount(), 2);
        EXPECT_EQ(canvas.width, 30);
        EXPECT_EQ(canvas.displayImage->height, 20);
    }
    CProjectInfo fits(100, 50, vCString("x"), vCString(), nullptr);
    EXPECT_EQ(canvas.SetupFromProject(&fits), eSuccess);
}

// Deleting a layer and resizing the canvas refuse when their undo record
// cannot be written.
TEST_F(CanvasCommands, DeleteAndResizeNeedTheirRecords)
{
    Layers(30, 20, 3);
    backbone.failing = "layer";
    EXPECT_NE(canvas.HandleMessage(0xFF00100E, nullptr, 1, 1), 0u);
    EXPECT_EQ(canvas.LayerCount(), 3);
    backbone.failing = "";
    EXPECT_EQ(canvas.HandleMessage(0xFF00100E, nullptr, 1, 1), 0u);
    EXPECT_EQ(canvas.LayerCount(), 2);
    backbone.failing = "resize";
    CResizeParams params { 60, 40, 1, {}, 0 };
    EXPECT_NE(canvas.ResizeCanvas(&params, true), eSuccess);
    EXPECT_EQ(canvas.width, 30);
    backbone.failing = "";
    EXPECT_EQ(canvas.ResizeCanvas(&params, true), eSuccess);
    EXPECT_EQ(canvas.width, 60);
    EXPECT_EQ(canvas.displayImage->width, 60);
}

// SetupSize lets the painting cover the view at most at 1:1.
TEST_F(CanvasCommands, SetupSizeCoversTheView)
{
    view->axisX.size = 1000;
    view->axisY.size = 700;
    ASSERT_EQ(view->UpdateLayout(0), eSuccess);
    Layers(40, 30, 1);
    ASSERT_EQ(canvas.SetupSize(4000, 3000), eSuccess);
    EXPECT_FLOAT_EQ(canvas.zoom, 0.25f);
}

// A paste of the canvas's size copies cell for cell in every mode, and
// its record holds the old paint: restoring the record restores the layer
// exactly.
TEST_F(CanvasCommands, APasteIsRecordedAndCopiesCellForCell)
{
    Layers(40, 30, 1);
    std::vector<CPaintCell> old(size_t(40 * 30));
    for (size_t i = 0; i < old.size(); i += 3)
        old[i] = CPaintCell { 0x80102030u + u32(i), u16(i * 7), u16(i), u8(i), u8(i * 3) };
    for (u32 mode = 0; mode < 5; ++mode) {
        SetCells(0, old);
        backbone.calls.clear();
        std::vector<CPaintCell> recorded;
        backbone.onSaveRect = [&](const CIntRect&) { recorded = Cells(0); };
        CImage* image = Noise(40, 30, 9 + mode);
        ASSERT_EQ(canvas.PasteImageIntoLayer(image, mode), eSuccess);
        ASSERT_GE(backbone.calls.size(), 3u);
        EXPECT_EQ(backbone.calls[0].name, "begin");
        EXPECT_EQ(backbone.calls[1].name, "rect");
        EXPECT_EQ(backbone.calls[1].rect, CIntRect(0, 0, 40, 30));
        EXPECT_EQ(backbone.calls[2].name, "commit");
        std::vector<CPaintCell> now = Cells(0);
        for (i32 y = 0; y < 30; ++y)
            for (i32 x = 0; x < 40; ++x)
                EXPECT_EQ(now[size_t(y * 40 + x)].colour, image->PixelRow(y)[x]) << mode;
        delete image;
        // Undo puts the recorded cells back: they are the old paint.
        ASSERT_EQ(recorded.size(), old.size());
        SetCells(0, recorded);
        std::vector<CPaintCell> undone = Cells(0);
        for (size_t i = 0; i < old.size(); ++i)
            ASSERT_TRUE(SameCells(undone[i], old[i])) << mode << " cell " << i;
    }
}

// A paste over a layer painted all over, where the image leaves the last
// tiles the paste walks empty (a fitted band, a centred small image, a
// same-size image transparent at its end): those tiles are dropped while
// nothing still holds them, and the layer is the image where it lies and
// empty elsewhere, each tile kept holding paint.
TEST_F(CanvasCommands, APasteOverPaintDropsTheTilesItEmpties)
{
    struct Case {
        u32 mode;
        i32 imageWidth, imageHeight;
        CIntRect image;
    };
    const Case cases[] = {
        { 1, 300, 50, CIntRect(0, 75, 300, 125) },
        { 3, 100, 60, CIntRect(100, 70, 200, 130) },
        { 0, 300, 200, CIntRect(0, 0, 300, 120) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Layers(300, 200, 1);
        SetCells(0, std::vector<CPaintCell>(size_t(300 * 200), CPaintCell { 0xFF405060u, 900, 0, 20, 0 }));
        CImage* image = Noise(c.imageWidth, c.imageHeight, 5 + c.mode);
        // The same-size image is clear below the band it paints.
        for (i32 y = c.image.Height(); y < c.imageHeight; ++y)
            std::fill_n(image->PixelRow(y), c.imageWidth, CPixel(0));
        ASSERT_EQ(canvas.PasteImageIntoLayer(image, c.mode), eSuccess);
        delete image;
        std::vector<CPaintCell> now = Cells(0);
        std::vector<bool> painted(size_t(3 * 2), false);
        for (i32 y = 0; y < 200; ++y)
            for (i32 x = 0; x < 300; ++x) {
                const bool inside = x >= c.image.left && x < c.image.right && y >= c.image.top && y < c.image.bottom;
                const bool empty = IsEmptyPaintCell(now[size_t(y * 300 + x)]);
                ASSERT_EQ(empty, !inside) << x << "," << y;
                if (!empty)
                    painted[size_t((y >> 7) * 3 + (x >> 7))] = true;
            }
        const CPaintCellMap* map = canvas.GetLayer(0)->GetCellMap();
        for (i32 row = 0; row < 2; ++row)
            for (i32 column = 0; column < 3; ++column)
                EXPECT_EQ(map->PeekTile(row * map->TilesPerRow() + column) != nullptr, painted[size_t(row * 3 + column)])
                    << "tile " << column << "," << row;
    }
}

// A paste that runs out of memory part way (tiles capped at 5 of the 48 the
// image needs), in each mode that fills the layer: answered 5 after the
// refusals of one tile, the layer's paint as it was and nothing recorded.
TEST_F(CanvasCommands, APasteShortOfMemoryLeavesTheLayerAndItsHistory)
{
    Layers(1024, 768, 1);
    std::vector<CPaintCell> old(size_t(1024 * 768));
    for (size_t i = 0; i < old.size(); i += 7)
        old[i] = CPaintCell { 0xC0203040u + u32(i & 0xFF), u16(i & 0x3FF), 0, u8(i), 0 };
    SetCells(0, old);
    for (u32 mode : { 0u, 2u, 4u }) {
        SCOPED_TRACE(mode);
        CImage* image = Noise(mode == 0 ? 1024 : 512, mode == 0 ? 768 : 300, 11 + mode);
        backbone.calls.clear();
        {
            CappedHooks hooks(CPaintCellMap::BytesForTiles(5) + CPaintCellMap::kTileBytes / 2);
            EXPECT_EQ(canvas.PasteImageIntoLayer(image, mode), eOutOfMemory);
            EXPECT_LE(hooks.refused, 4);
        }
        delete image;
        EXPECT_TRUE(backbone.calls.empty()) << backbone.calls[0].name;
        std::vector<CPaintCell> now = Cells(0);
        for (size_t i = 0; i < old.size(); ++i)
            ASSERT_TRUE(SameCells(now[i], old[i])) << "cell " << i;
    }
}

// Fitted, an image twice as wide as tall fills a centred band of half the
// square canvas's height; the rest stays empty.
TEST_F(CanvasCommands, AFittedWideImageFillsACentredBand)
{
    Layers(64, 64, 1);
    CImage* image = Noise(32, 16, 4);
    ASSERT_EQ(canvas.PasteImageIntoLayer(image, 1), eSuccess);
    delete image;
    std::vector<CPaintCell> now = Cells(0);
    for (i32 y = 0; y < 64; ++y) {
        bool inBand = y >= 16 && y < 48;
        for (i32 x = 0; x < 64; x += 9)
            EXPECT_EQ(PixelAlpha(now[size_t(y * 64 + x)].colour) != 0, inBand) << x << "," << y;
    }
}

// The stretch paste at integer factors against Pillow's reduce.
TEST_F(CanvasCommands, StretchPasteAgreesWithPillowReduce)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    TempFolder temp;
    for (i32 factor : { 2, 3 }) {
        Layers(30, 20, 1);
        CImage* image = Noise(30 * factor, 20 * factor, 21);
        std::string raw;
        for (i32 y = 0; y < image->height; ++y)
            for (i32 x = 0; x < image->width; ++x) {
                CPixel p = image->PixelRow(y)[x];
                raw += char(PixelRed(p));
                raw += char(PixelGreen(p));
                raw += char(PixelBlue(p));
            }
        std::string in = temp.Write("in.rgb", raw);
        std::string out = RunPythonCode(R"(
import sys
from PIL import Image
f = int(sys.argv[2])
im = Image.frombytes('RGB', (30 * f, 20 * f), open(sys.argv[1], 'rb').read())
sys.stdout.write(im.reduce(f).tobytes().hex())
)",
            { in, std::to_string(factor) });
        ASSERT_EQ(canvas.PasteImageIntoLayer(image, 0), eSuccess);
        delete image;
        ASSERT_EQ(out.size(), size_t(30 * 20 * 6));
        std::vector<CPaintCell> now = Cells(0);
        for (size_t i = 0; i < now.size(); ++i) {
            CPixel p = now[i].colour;
            for (int ch = 0; ch < 3; ++ch) {
                i32 want = std::stoi(out.substr(i * 6 + size_t(ch) * 2, 2), nullptr, 16);
                i32 got = ch == 0 ? i32(PixelRed(p)) : ch == 1 ? i32(PixelGreen(p)) : i32(PixelBlue(p));
                EXPECT_NEAR(got, want, 1) << factor << " cell " << i << " channel " << ch;
            }
        }
    }
}

// Only bare names may name a paper file in the "Canvases" folder.
TEST_F(CanvasCommands, PaperFilesAreNamedByBareNamesOnly)
{
    struct Case {
        const char* name;
        bool bare;
    };
    for (Case c : { Case { "Rough Linen.png", true }, Case { "grain", true }, Case { "", false }, Case { ".", false },
             Case { "..", false }, Case { "../secret", false }, Case { "a/b.png", false }, Case { "x:y", false },
             Case { "/etc/passwd", false }, Case { "tab\there", false } })
        EXPECT_EQ(CCanvas::IsBarePaperName(vCString(c.name)), c.bare) << c.name;
}

// The fit asks the controller for a zoom that shows the whole painting at
// most 1:1 and a place that centres it, and clears the turn and mirrors.
TEST_F(CanvasCommands, TheFitCentresTheWholePainting)
{
    Layers(1600, 300, 1);
    canvas.rotation = 0.2f;
    canvas.flipVertical = 1;
    ASSERT_EQ(canvas.HandleMessage(0xFF00103E, nullptr, 0, 1), 0u);
    ASSERT_EQ(app.Count(kZoomMessage), 1);
    EXPECT_FLOAT_EQ(app.entries[0].value, 0.5f);
    ASSERT_EQ(app.Count(kViewPositionMessage), 1);
    EXPECT_EQ(app.place, CIntPoint((800 - 800) / 2, (600 - 150) / 2));
    EXPECT_FLOAT_EQ(canvas.rotation, 0);
    EXPECT_EQ(canvas.flipVertical, 0u);
}

// Drying takes all layers only for a parameter of -1 in all 64 bits; a
// low word of -1 alone is a layer index, clamped.
TEST_F(CanvasCommands, DryingAllLayersNeedsMinusOneInAllBits)
{
    Layers(8, 8, 3);
    auto wetAll = [&] {
        for (i32 l = 0; l < 3; ++l) {
            std::vector<CPaintCell> cells(64, CPaintCell { 0xFF112233u, 100, 40000, 0, 0 });
            SetCells(l, cells);
        }
    };
    wetAll();
    canvas.HandleMessage(0xFF001008, nullptr, i64(0xFFFFFFFFll), 1);
    EXPECT_EQ(Cells(0)[5].wetness, 0);
    EXPECT_EQ(Cells(1)[5].wetness, 40000);
    EXPECT_EQ(Cells(2)[5].wetness, 40000);
    wetAll();
    canvas.HandleMessage(0xFF001008, nullptr, -1, 1);
    for (i32 l = 0; l < 3; ++l)
        EXPECT_EQ(Cells(l)[5].wetness, 0) << l;
}

// The paper image query writes through the slot carried as the sender:
// the layer at the low word, or the active layer for a negative high word.
TEST_F(CanvasCommands, PaperImageQueryWritesThroughItsSlot)
{
    Layers(8, 8, 2);
    CImage8 first, second;
    canvas.GetLayer(0)->paperImage = &first;
    canvas.GetLayer(1)->paperImage = &second;
    canvas.activeLayer = 1;
    CImage8* slot = nullptr;
    canvas.HandleMessage(0xFF00100A, PaperImageSlotAsSender(&slot), 0, 0);
    EXPECT_EQ(slot, &first);
    canvas.HandleMessage(0xFF00100A, PaperImageSlotAsSender(&slot), i64(0x8000000000000000ull), 0);
    EXPECT_EQ(slot, &second);
    canvas.GetLayer(0)->paperImage = nullptr;
    canvas.GetLayer(1)->paperImage = nullptr;
}

// The tracing image painted tiled at scale 0.5 repeats at one pixel per
// cell, its centre on the canvas's centre moved by the offset, as wet
// paint, after the layer went into one record.
TEST_F(CanvasCommands, PaintingTheTracingImageTilesItAroundTheCentre)
{
    Layers(40, 30, 1);
    canvas.tracingImage = Noise(8, 6, 17);
    canvas.tracingMode = 4;
    canvas.tracingScale = 0.5f;
    canvas.tracingOffset = CIntPoint(2, 1);
    ASSERT_EQ(canvas.HandleMessage(0xFF00003A, nullptr, 0, 1), 0u);
    ASSERT_GE(backbone.calls.size(), 3u);
    EXPECT_EQ(backbone.calls[1].rect, CIntRect(0, 0, 40, 30));
    std::vector<CPaintCell> now = Cells(0);
    for (i32 y = 0; y < 30; ++y)
        for (i32 x = 0; x < 40; ++x) {
            i32 ix = ((x - 20 - 2 + 4) % 8 + 8) % 8;
            i32 iy = ((y - 15 - 1 + 3) % 6 + 6) % 6;
            const CPaintCell& c = now[size_t(y * 40 + x)];
            EXPECT_EQ(c.colour, canvas.tracingImage->PixelRow(iy)[ix]) << x << "," << y;
            EXPECT_EQ(c.wetness, 65535);
        }
}

// A layer rendered into a new image of the canvas's size leaves the whole
// canvas marked dirty; without a renderer no image is handed out. A new
// thumbnail size resizes every layer's thumbnail.
TEST_F(CanvasCommands, LayerImagesAndThumbnailSizes)
{
    Layers(24, 16, 2);
    CLayerImageRequest request { 1, nullptr, 0 };
    canvas.HandleMessage(0xFF001014, nullptr, i64(intptr_t(&request)), 1);
    EXPECT_EQ(request.image, nullptr);
    CVL3Renderer renderer;
    ASSERT_EQ(renderer.SetupLights(), eSuccess);
    backbone.renderer = &renderer;
    canvas.ResetDirtySpans();
    canvas.HandleMessage(0xFF001014, nullptr, i64(intptr_t(&request)), 1);
    ASSERT_NE(request.image, nullptr);
    EXPECT_EQ(request.image->width, 24);
    EXPECT_EQ(request.image->height, 16);
    EXPECT_EQ(canvas.dirtyRowMin, 0);
    EXPECT_EQ(canvas.dirtyRowMax, 15);
    EXPECT_EQ(canvas.rowMaxX.data[9], 23);
    delete request.image;
    CIntPoint old = CLayer::displaySize;
    CIntPoint size(30, 20);
    canvas.HandleMessage(0xFF001023, nullptr, i64(intptr_t(&size)), 1);
    for (i32 l = 0; l < 2; ++l) {
        EXPECT_EQ(canvas.GetLayer(l)->GetDisplayImage()->width, 30);
        EXPECT_EQ(canvas.GetLayer(l)->GetDisplayImage()->height, 20);
    }
    CLayer::displaySize = old;
    backbone.renderer = nullptr;
}

// 0xFF001024 updates the thumbnail of the layer the target names by index,
// the active one for -1, and nothing for an index outside the list.
TEST_F(CanvasCommands, ThumbnailRefreshPicksTheLayerByIndex)
{
    Layers(30, 20, 3);
    CLayer::layersChanged = 0;
    canvas.SetActiveLayer(1);
    for (i32 i = 0; i < 3; ++i) {
        ASSERT_EQ(canvas.GetLayer(i)->ResizeImage(15, 10), eSuccess);
        canvas.GetLayer(i)->dirtyRect = CIntRect(0, 0, 30, 20);
    }
    CImWidget widget;
    ASSERT_EQ(widget.SetSize(15, 10, 0), eSuccess);
    CLayerImageTarget target { &widget, -1, 0, {} };
    EXPECT_EQ(canvas.HandleMessage(0xFF001024, nullptr, i64(intptr_t(&target)), 1), 0u);
    EXPECT_TRUE(canvas.GetLayer(1)->dirtyRect.IsEmpty());
    EXPECT_FALSE(canvas.GetLayer(0)->dirtyRect.IsEmpty());
    EXPECT_EQ(target.drawnRect, CIntRect(0, 0, 15, 10));
    for (i32 index : { 3, -2 }) {
        CLayerImageTarget outside { &widget, index, 0, {} };
        EXPECT_EQ(canvas.HandleMessage(0xFF001024, nullptr, i64(intptr_t(&outside)), 1), 0u);
        EXPECT_TRUE(outside.drawnRect.IsEmpty()) << index;
    }
    target.layerIndex = 2;
    EXPECT_EQ(canvas.HandleMessage(0xFF001024, nullptr, i64(intptr_t(&target)), 1), 0u);
    EXPECT_TRUE(canvas.GetLayer(2)->dirtyRect.IsEmpty());
    EXPECT_FALSE(canvas.GetLayer(0)->dirtyRect.IsEmpty());
}
