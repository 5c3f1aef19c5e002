#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Document/Layers/CLayer.h"
#include "Document/Render/CVL3Renderer.h"
#include "Vorlik/Core/vCMemFile.h"
#include "support/CellFixtures.h"
#include "support/PaintedCanvas.h"
#include "support/RenderFixtures.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

using canvas_fixtures::MakeTarget;
using canvas_fixtures::PaintedCanvas;
using canvas_fixtures::Pixels;
using cell_fixtures::FillStream;
using cell_fixtures::StreamBytes;
using cell_fixtures::SupportScript;
using Bytes = std::vector<u8>;

namespace {

// A painted layer with a paper of its own over a papered base, as the
// program saves it; each case changes its record with the independent
// patcher, reads it back into the same layer and renders the painting.
class LayerValueRangesTest : public canvas_fixtures::PixelHooksTest {
protected:
    void SetUp() override
    {
        painting.GivePaper(0, 1.0f, 0.5f, 0.5f, 11);
        painting.GivePaper(1, 0.6f, 0.4f, 0.7f, 12);
        CLayer* layer = Layer();
        layer->opacity = 0.8f;
        layer->paperGloss = 0.3f;
        layer->paperValueLevel = 0.2f;
        layer->blendMode = 7;
        painting.Dab(1, 20, 16, 12, 0xFF3060A0, 900, 200);
        painting.Dab(0, 30, 20, 9, 0xFFC08020, 400, 90);
        vCMemFile stream;
        ASSERT_EQ(layer->Save(&stream, nullptr), eSuccess);
        saved = StreamBytes(stream);
    }

    CLayer* Layer() { return painting.canvas.GetLayer(1); }

    Bytes Patched(const std::string& change)
    {
        std::string in = folder.Path("layer.bin"), out = folder.Path("patched.bin");
        WriteFileBytes(in, saved);
        int status = -1;
        RunPythonScript(SupportScript("layer_patch.py"), { in, out, change }, &status);
        EXPECT_EQ(status, 0) << change;
        return ReadFileBytes(out);
    }

    eResult Load(const Bytes& bytes)
    {
        vCMemFile stream;
        FillStream(stream, bytes);
        return Layer()->Load(&stream, INT64_MAX, nullptr);
    }

    std::vector<CPixel> Render()
    {
        std::unique_ptr<CImage> target(MakeTarget(painting.canvas));
        EXPECT_EQ(painting.renderer.RenderRegion(target.get(), &painting.canvas, true, -1, nullptr), eSuccess);
        return Pixels(*target);
    }

    TempFolder folder;
    PaintedCanvas painting { 44, 36, 2 };
    Bytes saved;
};

struct RangeCase {
    const char* change;
    // The setting the case reads back, and what it must read back as.
    std::function<f32(const CLayer&)> read;
    std::function<void(CLayer&, f32)> write;
    f32 expected;
};

f32 Gloss(const CLayer& l) { return l.paperGloss; }
f32 Depth(const CLayer& l) { return l.grainDepth; }
f32 Level(const CLayer& l) { return l.paperValueLevel; }
f32 Scale(const CLayer& l) { return l.grainScale; }
f32 Extra(const CLayer& l) { return l.paperExtra; }
f32 Opacity(const CLayer& l) { return l.opacity; }
f32 Paper(const CLayer& l) { return l.paperOpacity; }
f32 Mode(const CLayer& l) { return f32(l.blendMode); }
void SetGloss(CLayer& l, f32 v) { l.paperGloss = v; }
void SetDepth(CLayer& l, f32 v) { l.grainDepth = v; }
void SetLevel(CLayer& l, f32 v) { l.paperValueLevel = v; }
void SetScale(CLayer& l, f32 v) { l.grainScale = v; }
void SetExtra(CLayer& l, f32 v) { l.paperExtra = v; }
void SetOpacity(CLayer& l, f32 v) { l.opacity = v; }
void SetPaper(CLayer& l, f32 v) { l.paperOpacity = v; }
void SetMode(CLayer& l, f32 v) { l.blendMode = u32(v); }

}

// Every setting of a layer's properties block and its blend mode, just
// outside its range and far outside, is read back at the nearer end of
// the range, and the painting renders as it does with that value: the
// layer is what its file can only have meant, and no value beyond its range
// reaches the renderer's integer tables (an opacity of 1e9 made its 8-bit
// weights overflow).
TEST_F(LayerValueRangesTest, SettingsOutsideTheirRangesAreHeldAtTheNearerEnd)
{
    const std::vector<RangeCase> cases = {
        { "opacity=1.0000002", Opacity, SetOpacity, 1.0f },
        { "opacity=1e9", Opacity, SetOpacity, 1.0f },
        { "opacity=max", Opacity, SetOpacity, 1.0f },
        { "opacity=-1e-07", Opacity, SetOpacity, 0.0f },
        { "opacity=-1e9", Opacity, SetOpacity, 0.0f },
        { "paper=1.0000002", Paper, SetPaper, 1.0f },
        { "paper=1e9", Paper, SetPaper, 1.0f },
        { "paper=-max", Paper, SetPaper, 0.0f },
        { "paper=-0.5", Paper, SetPaper, 0.0f },
        { "gloss=1.5", Gloss, SetGloss, 1.0f },
        { "gloss=1e9", Gloss, SetGloss, 1.0f },
        { "gloss=-1e9", Gloss, SetGloss, 0.0f },
        { "level=1.0000002", Level, SetLevel, 1.0f },
        { "level=max", Level, SetLevel, 1.0f },
        { "level=-2", Level, SetLevel, 0.0f },
        { "scale=1.0000002", Scale, SetScale, 1.0f },
        { "scale=1e9", Scale, SetScale, 1.0f },
        { "scale=-1e9", Scale, SetScale, 0.0f },
        // The depth's sign inverts the grain: held at a relief of one.
        { "depth=1.0000002", Depth, SetDepth, 1.0f },
        { "depth=1e9", Depth, SetDepth, 1.0f },
        { "depth=-max", Depth, SetDepth, -1.0f },
        // A mode beyond the modes renders as the normal one, and is one.
        { "mode=26", Mode, SetMode, 0.0f },
        { "mode=-1", Mode, SetMode, 0.0f },
        { "mode=2147483647", Mode, SetMode, 0.0f },
        { "mode=-2147483648", Mode, SetMode, 0.0f },
        // Inside their ranges values stay as written; the extra paper
        // setting, which nothing draws with, has none.
        { "mode=25", Mode, SetMode, 25.0f },
        { "depth=-0.25", Depth, SetDepth, -0.25f },
        { "extra=1e9", Extra, SetExtra, 1e9f },
    };
    for (const RangeCase& test : cases) {
        SCOPED_TRACE(test.change);
        ASSERT_EQ(Load(Patched(test.change)), eSuccess);
        EXPECT_EQ(test.read(*Layer()), test.expected);
        std::vector<CPixel> read = Render();
        ASSERT_EQ(Load(saved), eSuccess);
        test.write(*Layer(), test.expected);
        EXPECT_TRUE(Render() == read);
    }
}
