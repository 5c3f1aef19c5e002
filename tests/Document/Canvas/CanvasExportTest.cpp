/*
 * Checks that a layered painting exports to image files with the right pixels, that the renderer
 * finds its paper in the built resource files, and that one layer can be rendered alone without
 * losing its settings. The export tests write to a memory stream. Where pixels matter, the bytes
 * go through a temporary file to a Pillow script, and what it reads is compared with a separate
 * render or with the display image. Those tests are skipped when Pillow is missing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "Document/Layers/CLayer.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/Core/vCResourceDirectory.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "support/CellFixtures.h"
#include "support/FakeAppServices.h"
#include "support/Oracles.h"
#include "support/PaintedCanvas.h"
#include "support/ResourceFiles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

using canvas_fixtures::MakeTarget;
using canvas_fixtures::PaintedCanvas;

namespace {

// A default value, with an empty format and zero sizes, means the script failed. Callers assert on
// the format or the byte count before they index the pixels.
struct Opened {
    std::string format;
    i32 width { 0 };
    i32 height { 0 };
    std::vector<u8> rgba;
};

// What Pillow reads from the exported bytes.
Opened OpenWithPillow(const std::vector<u8>& bytes, const std::string& name, bool checkPng)
{
    TempFolder folder;
    std::string file = folder.Path(name), out = folder.Path("pixels.rgba");
    WriteFileBytes(file, bytes);
    // pngcheck is an extra check that runs only where the tool is available. A complaint from it
    // fails the test but does not stop the pixel comparison.
    if (checkPng && OracleAvailable(MissingTool("pngcheck"))) {
        int status = -1;
        std::string said = RunCommand("pngcheck " + Quote(file) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << said;
    }
    int status = -1;
    // The script prints the format, width and height as words on its output and leaves the raw
    // pixels in the second file.
    std::istringstream said(RunPythonScript(cell_fixtures::SupportScript("export_check.py"), { file, out }, &status));
    Opened opened;
    if (status != 0)
        return opened;
    said >> opened.format >> opened.width >> opened.height;
    opened.rgba = ReadFileBytes(out);
    return opened;
}

// The bytes are returned whatever the result is, so a test can also see that a refused export
// wrote nothing.
std::vector<u8> Export(CCanvas& canvas, i32 type, eResult* result)
{
    vCMemFile stream;
    *result = canvas.ExportImage(&stream, type);
    return cell_fixtures::StreamBytes(stream);
}

// The painting: a bottom layer whose paper shows only partly, so nothing
// is opaque, with paint on both layers. A lossy format gets broad soft
// dabs, whose edges its 8 × 8 blocks can follow.
void PaintScene(PaintedCanvas& p, bool lossy)
{
    // The fixed seed gives the same dabs on every run, so a failure can be repeated.
    std::mt19937 random(31);
    p.canvas.GetLayer(0)->paperOpacity = 0.4f;
    p.canvas.GetLayer(0)->paperColour = 0xFFF4EEDD;
    if (!lossy) {
        p.RandomDabs(40, random);
        return;
    }
    p.Dab(0, 20, 20, 24, 0xFF8A6A50, 60, 0);
    p.Dab(1, 44, 30, 22, 0xC0708AA0, 40, 0);
}

i32 ChannelError(CPixel want, const u8* rgba, u32 channel)
{
    // The file's bytes run red, green, blue, alpha, while PixelChannel numbers blue 0 and red 2.
    // Byte 0 is therefore compared with channel 2, and alpha keeps its place.
    static const u32 order[4] = { 2, 1, 0, 3 };
    // Both sides become signed before the subtraction. Unsigned, 10 - 12 would wrap to a huge
    // number instead of an error of 2.
    return std::abs(i32(PixelChannel(want, order[channel])) - i32(rgba[channel]));
}

}

TEST(CanvasExport, EveryFormatOpensWithThePaintingsPixels)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    FakeAppServices app;
    struct Case {
        i32 type;
        const char* name;
        const char* format;
        bool overPaper;
        // Zero or more limits the worst error of a single channel. A negative value limits the
        // mean instead: -2 allows a mean error of 2 over 64 * 48 * 3 = 9216 samples, a total of
        // 18432.
        i32 tolerance;
    } cases[] = { { 3, "out.bmp", "BMP", true, 0 }, { 4, "out.jpg", "JPEG", true, -2 },
        { 5, "out.png", "PNG", false, 0 }, { 6, "out.psd", "PSD", false, 0 } };
    for (const Case& c : cases) {
        PaintedCanvas p(64, 48, 2);
        PaintScene(p, c.type == 4);
        // What the file should hold, rendered apart.
        std::unique_ptr<CImage> want(MakeTarget(p.canvas));
        CLayer* base = p.canvas.GetLayer(0);
        if (c.overPaper) {
            // The expected image for a format without transparency needs opaque paper. The opacity
            // goes back to 0.4 before the export, so the export has to make the paper opaque by
            // itself, and the check after it shows that it restored the layer.
            base->paperOpacity = 1.0f;
            ASSERT_EQ(p.renderer.RenderRegion(want.get(), &p.canvas, true, -1, nullptr), eSuccess);
            base->paperOpacity = 0.4f;
        } else {
            // The paper keeps its 0.4 opacity here, and the comparison below includes alpha.
            ASSERT_EQ(p.renderer.RenderRegion(want.get(), &p.canvas, true, -2, nullptr), eSuccess);
        }
        eResult result = eGenericFailure;
        std::vector<u8> bytes = Export(p.canvas, c.type, &result);
        ASSERT_EQ(result, eSuccess) << c.name;
        EXPECT_EQ(base->paperOpacity, 0.4f);
        Opened opened = OpenWithPillow(bytes, c.name, c.type == 5);
        ASSERT_EQ(opened.format, c.format);
        ASSERT_EQ(opened.width, 64);
        ASSERT_EQ(opened.height, 48);
        // The loops index up to byte (47 * 64 + 63) * 4 + 3 = 12287, so a short buffer must stop
        // the test here.
        ASSERT_EQ(opened.rgba.size(), size_t(64 * 48 * 4));
        i64 total = 0;
        i32 worst = 0;
        // Alpha is left out for the formats drawn over paper, and they are judged by their three
        // colour channels.
        for (i32 y = 0; y < 48; ++y)
            for (i32 x = 0; x < 64; ++x)
                for (u32 ch = 0; ch < (c.overPaper ? 3u : 4u); ++ch) {
                    i32 e = ChannelError(want->PixelRow(y)[x], &opened.rgba[size_t(y * 64 + x) * 4], ch);
                    total += e;
                    worst = std::max(worst, e);
                }
        if (c.tolerance < 0)
            EXPECT_LE(f64(total) / (64 * 48 * 3), f64(-c.tolerance)) << c.name;
        else
            EXPECT_LE(worst, c.tolerance) << c.name;
        // The display shows the normal painting again afterwards.
        std::unique_ptr<CImage> shown(MakeTarget(p.canvas));
        ASSERT_EQ(p.renderer.RenderRegion(shown.get(), &p.canvas, true, -1, nullptr), eSuccess);
        for (i32 y = 0; y < 48; ++y)
            for (i32 x = 0; x < 64; ++x)
                ASSERT_EQ(p.canvas.displayImage->PixelRow(y)[x], shown->PixelRow(y)[x]);
    }
}

TEST(CanvasExport, AnOpaqueBottomLayerWritesTheDisplayAsItIs)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    FakeAppServices app;
    PaintedCanvas p(32, 20, 2);
    CImage& display = *p.canvas.displayImage;
    // The gradient goes straight into the display image and not onto the layers. An export that
    // rendered the layers again would lose it, so matching pixels prove that the display was
    // copied. The largest values, 31 * 8 = 248 and 19 * 12 = 228, fit in a byte.
    for (i32 y = 0; y < 20; ++y)
        for (i32 x = 0; x < 32; ++x)
            display.PixelRow(y)[x] = MakePixel(255, u32(x * 8), u32(y * 12), 77);
    // Cleared so that the check below sees only what the export itself broadcasts.
    app.broadcasts.clear();
    eResult result = eGenericFailure;
    std::vector<u8> bytes = Export(p.canvas, 5, &result);
    ASSERT_EQ(result, eSuccess);
    EXPECT_TRUE(app.broadcasts.empty());
    Opened opened = OpenWithPillow(bytes, "shown.png", true);
    ASSERT_EQ(opened.rgba.size(), size_t(32 * 20 * 4));
    for (i32 y = 0; y < 20; ++y)
        for (i32 x = 0; x < 32; ++x)
            for (u32 ch = 0; ch < 4; ++ch)
                ASSERT_EQ(ChannelError(display.PixelRow(y)[x], &opened.rgba[size_t(y * 32 + x) * 4], ch), 0);
}

// With nothing visible a BMP or JPEG would be empty: the export refuses,
// so the caller keeps the old file.
TEST(CanvasExport, NothingVisibleIsRefusedForOpaqueFormats)
{
    FakeAppServices app;
    PaintedCanvas p(16, 16, 2);
    // The two layers are hidden in different ways, one by its flag and one by zero opacity, and
    // the export has to treat both as invisible.
    p.canvas.GetLayer(0)->visible = 0;
    p.canvas.GetLayer(1)->opacity = 0.0f;
    for (i32 type : { 3, 4 }) {
        eResult result = eSuccess;
        std::vector<u8> bytes = Export(p.canvas, type, &result);
        EXPECT_EQ(result, eBadParameter);
        EXPECT_TRUE(bytes.empty());
    }
}

TEST(CanvasResources, RendererPaperAndProgressTitleAreBuilt)
{
    FakeAppServices app;
    {
        // Without a resource file the renderer still sets up.
        CVL3Renderer bare;
        EXPECT_EQ(bare.SetupLights(), eSuccess);
        EXPECT_EQ(bare.paper, nullptr);
        EXPECT_EQ(bare.lights.count, 2);
    }
    vCFile resources, strings;
    ASSERT_EQ(resource_files::OpenFile(resources, resource_files::BuiltResourcesFolder() / "system.vrf"), eSuccess);
    ASSERT_EQ(resource_files::OpenFile(strings, resource_files::BuiltResourcesFolder() / "system.vsf"), eSuccess);
    vCResourceDirectory directory;
    ASSERT_EQ(directory.Build(&resources), eSuccess);
    // The application borrows pointers to these locals. It is declared first and outlives them, so
    // the pointers are cleared at the end of the test.
    app.resourceFile = &resources;
    app.resourceDirectory = &directory;
    std::unique_ptr<vCStringTable> table(vCStringTable::Create(false));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Load(&strings, false), eSuccess);
    app.stringTable = table.get();
    EXPECT_GT(table->GetString(kExportProgressStringID).length, 0);

    CVL3Renderer renderer;
    ASSERT_EQ(renderer.SetupLights(), eSuccess);
    ASSERT_NE(renderer.paper, nullptr);
    // The paper comes from the pool and the renderer does not own it, so the renderer must not
    // delete it.
    EXPECT_EQ(renderer.ownsPaper, 0u);
    EXPECT_TRUE(renderer.paper->pooled);
    EXPECT_EQ(renderer.paper->bitsPerPixel, 8);
    EXPECT_GT(renderer.paper->width, 0);
    EXPECT_GT(renderer.paper->height, 0);
    app.stringTable = nullptr;
    app.resourceDirectory = nullptr;
    app.resourceFile = nullptr;
}

// A single layer rendered to an image shows it visible, fully opaque and,
// when asked, on opaque paper; its own settings come back unchanged.
TEST(CanvasRender, LayerToImageRestoresTheLayer)
{
    PaintedCanvas p(40, 30, 3);
    std::mt19937 random(3);
    p.RandomDabs(20, random);
    CLayer* layer = p.canvas.GetLayer(1);
    // Each of these three settings would change the picture if the render used it as it stands.
    layer->visible = 0;
    layer->opacity = 0.3f;
    layer->paperOpacity = 0.2f;
    std::unique_ptr<CImage> got(MakeTarget(p.canvas)), want(MakeTarget(p.canvas));
    CLayerImageRequest request { 7, got.get(), 1 };
    request.layer = 1;
    ASSERT_EQ(p.canvas.RenderLayerToImage(&request), eSuccess);
    EXPECT_EQ(layer->visible, 0u);
    EXPECT_EQ(layer->opacity, 0.3f);
    EXPECT_EQ(layer->paperOpacity, 0.2f);
    // The expected image is made by setting by hand what the call has to apply by itself. This
    // comes after the checks above, which need the layer's own values.
    layer->visible = 1;
    layer->opacity = 1.0f;
    layer->paperOpacity = 1.0f;
    ASSERT_EQ(p.renderer.RenderRegion(want.get(), &p.canvas, true, 1, nullptr), eSuccess);
    for (i32 y = 0; y < 30; ++y)
        for (i32 x = 0; x < 40; ++x)
            ASSERT_EQ(got->PixelRow(y)[x], want->PixelRow(y)[x]) << x << "," << y;
    // An index past the top is brought back into the list.
    request.layer = 9;
    ASSERT_EQ(p.canvas.RenderLayerToImage(&request), eSuccess);
    // With three layers, index 9 becomes 2, and the corrected index is written back into the
    // caller's request.
    EXPECT_EQ(request.layer, 2);
}
