// The preview canvas: sample strokes painted by the real tools into a canvas
// of its own, which leave the controller's colour, the tool's state and the
// painting's undo as they were, and show through the widget's image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Document/Canvas/CProxyCanvas.h"
#include "Document/Canvas/ToolFactory.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Document/Render/CVL3Renderer.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/TabletIO/PressureCurve.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "support/ManualClock.h"
#include "support/ProbeTool.h"
#include "support/document/RecordingBackbone.h"
#include "support/widgets/TestRootWidget.h"

namespace {

constexpr u32 kColourMessage = 0xF1000002;

// A probe that logs every stroke call: the sample, what the controller's
// colour and the tool's mirrored flag were then; the call numbered failAt
// (0 the first, 11 the last) answers failure.
class PreviewProbe : public ProbeTool {
public:
    struct Call {
        CStrokePoint point;
        CPixel colour;
        f32 value;
        u32 mirrored;
        u32 words[2];
    };
    explicit PreviewProbe(i32 id, RecordingBackbone* backbone)
        : ProbeTool(id)
        , backbone(backbone)
    {
    }
    u32 HandleMessage(vMessageID message, vCCmdTarget* sender, i64 param, u32 isSet) override
    {
        if (message == kColourMessage)
            toldColours.push_back(u32(param));
        return ProbeTool::HandleMessage(message, sender, param, isSet);
    }
    u32 Log(const CStrokePoint* point)
    {
        calls.push_back({ *point, backbone->colour, backbone->colourValue, mirrored, { randomState[0], randomState[1] } });
        return i32(calls.size()) - 1 == failAt ? failure : 0;
    }
    u32 BeginStroke(CCanvas* canvas, CStrokeContext* target, const CStrokePoint* point) override
    {
        u32 r = Log(point);
        return r ? r : ProbeTool::BeginStroke(canvas, target, point);
    }
    u32 ContinueStroke(CCanvas* canvas, CStrokeContext* target, const CStrokePoint* point, u32 filter) override
    {
        u32 r = Log(point);
        return r ? r : ProbeTool::ContinueStroke(canvas, target, point, filter);
    }
    u32 EndStroke(CCanvas* canvas, CStrokeContext* target, const CStrokePoint* point) override
    {
        u32 r = Log(point);
        return r ? r : ProbeTool::EndStroke(canvas, target, point);
    }

    RecordingBackbone* backbone;
    std::vector<Call> calls;
    std::vector<u32> toldColours;
    i32 failAt { -1 };
    u32 failure { 0x4321 };
};

CImage* MaskImage(i32 w, i32 h, u32 leftAlpha, u32 rightAlpha)
{
    CImage* image = new CImage(w, h);
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x)
            image->PixelRow(y)[x] = CPixel(((x < w / 2 ? leftAlpha : rightAlpha) << 24) | 0x808080u);
    return image;
}

// A preview canvas in a widget of its own under a windowless root, with the
// controller standing in, the real renderer and the real tools.
class ProxyCanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTools();
        SetToolBackbone(&backbone);
        ASSERT_EQ(renderer.SetupLights(), eSuccess);
        backbone.renderer = &renderer;
        backbone.colour = CPixel(0xFF123456);
        backbone.colourValue = 0.37f;
        savedResponse = ToolPressureResponse;
        SetToolPressureResponse(0.25f);
    }
    void TearDown() override
    {
        canvas.reset();
        root.reset();
        SetToolBackbone(nullptr);
        SetToolPressureResponse(savedResponse);
    }
    // Attaches a canvas to a w × h widget whose image is opaque on its left
    // half and clear on its right.
    void Attach(i32 w, i32 h, u32 rightAlpha = 0)
    {
        root = std::make_unique<TestRootWidget>(w + 20, h + 20, CPixel(0xFF0000FF));
        widget = new CImWidget;
        widget->visible = 1;
        widget->axisX.size = f32(w);
        widget->axisY.size = f32(h);
        ASSERT_EQ(widget->SetImage(MaskImage(w, h, 255, rightAlpha), 0, 0), eSuccess);
        ASSERT_EQ(root->AddChild(widget, 0), eSuccess);
        canvas = std::make_unique<CProxyCanvas>();
        canvas->SetBackbone(&backbone);
        ASSERT_EQ(canvas->Init(), eSuccess);
        ASSERT_EQ(canvas->AttachView(widget), eSuccess);
        ASSERT_EQ(canvas->LayerCount(), 1);
        ASSERT_EQ(canvas->width, w);
        ASSERT_EQ(canvas->height, h);
    }
    // Every id asked for here is a tool the maker knows: none may be missing.
    std::unique_ptr<CToolBase> Tool(i32 id)
    {
        std::unique_ptr<CToolBase> tool(static_cast<CToolBase*>(MakeTool(id)));
        if (!tool)
            ADD_FAILURE() << "the tool maker makes no tool " << id;
        return tool;
    }
    // Each tool that paints, the sampler and the view tools left out, made
    // afresh for the body.
    template<typename Body>
    void ForEachPaintTool(Body body)
    {
        for (i32 id = 4900; id <= 4915; ++id) {
            if (id == 4909 || (id >= 4910 && id <= 4912))
                continue;
            SCOPED_TRACE(id);
            auto tool = Tool(id);
            ASSERT_TRUE(tool);
            body(id, tool.get());
        }
    }
    CPaintCell Cell(i32 x, i32 y)
    {
        CPaintCellNav reader(static_cast<const CPaintCellMap*>(canvas->GetLayer(0)->GetCellMap()));
        reader.MoveTo(x, y);
        const CPaintCell* c = reader.NextCell(true);
        return c ? *c : CPaintCell {};
    }
    std::vector<u32> DisplayPixels()
    {
        std::vector<u32> out;
        CImage* image = canvas->displayImage;
        for (i32 y = 0; y < image->height; ++y)
            for (i32 x = 0; x < image->width; ++x)
                out.push_back(u32(image->PixelRow(y)[x]));
        return out;
    }
    void ExpectControllerAsItWas()
    {
        EXPECT_EQ(u32(backbone.colour), 0xFF123456u);
        EXPECT_FLOAT_EQ(backbone.colourValue, 0.37f);
    }

    ManualClock clock;
    RecordingBackbone backbone;
    CVL3Renderer renderer;
    std::unique_ptr<TestRootWidget> root;
    CImWidget* widget { nullptr };
    std::unique_ptr<CProxyCanvas> canvas;
    f32 savedResponse { 0.5f };
};

}

TEST_F(ProxyCanvasTest, ChalkPreviewRepeatsAndLeavesTheChalkAsItWas)
{
    Attach(90, 130);
    auto chalk = Tool(4903);
    chalk->randomState[0] = 987654321u;
    chalk->randomState[1] = 55u;
    chalk->mirrored = 1;
    canvas->currentTool = chalk.get();
    std::vector<u32> blank = DisplayPixels();
    ASSERT_EQ(canvas->DrawToolPreview(0), eSuccess);
    std::vector<u32> first = DisplayPixels();
    ASSERT_EQ(canvas->DrawToolPreview(1), eSuccess);
    EXPECT_EQ(DisplayPixels(), first) << "the second preview differs from the first";
    EXPECT_NE(first, blank) << "the chalk left nothing";
    EXPECT_EQ(chalk->randomState[0], 987654321u);
    EXPECT_EQ(chalk->randomState[1], 55u);
    EXPECT_EQ(chalk->mirrored, 1u);
    ExpectControllerAsItWas();
    EXPECT_FLOAT_EQ(ToolPressureResponse, 0.25f);
    // No undo record was opened, written or committed.
    EXPECT_TRUE(backbone.calls.empty());
}

TEST_F(ProxyCanvasTest, StateComesBackOnEveryPath)
{
    Attach(90, 130);
    // Every stroke call fails in turn, then none does, for a tool and for
    // the pencil, which is mirrored and black while it previews.
    for (i32 id : { 4903, 4901 }) {
        for (i32 failAt = -1; failAt < CProxyCanvas::kSampleCount; ++failAt) {
            SCOPED_TRACE(testing::Message() << "tool " << id << " failing at " << failAt);
            PreviewProbe probe(id, &backbone);
            probe.failAt = failAt;
            probe.mirrored = 7;
            probe.randomState[0] = 11;
            probe.randomState[1] = 22;
            CStrokePoint before;
            before.position = { 3.0f, 4.0f };
            before.pressure = 0.5f;
            probe.SetStrokePoint(before);
            probe.pressureResponse = 0.6f;
            canvas->currentTool = &probe;
            eResult answer = canvas->DrawToolPreview(0);
            EXPECT_EQ(answer, failAt < 0 ? eSuccess : eResult(probe.failure));
            ASSERT_EQ(i32(probe.calls.size()), failAt < 0 ? 12 : failAt + 1);
            for (const PreviewProbe::Call& call : probe.calls) {
                EXPECT_EQ(u32(call.colour), id == 4901 ? 0xFF000000u : 0xFF6070A0u);
                EXPECT_EQ(call.value, 0.0f);
                EXPECT_EQ(call.mirrored, id == 4901 ? 1u : 0u);
            }
            EXPECT_EQ(probe.calls[0].words[0], 1u);
            EXPECT_EQ(probe.calls[0].words[1], 0u);
            ExpectControllerAsItWas();
            EXPECT_EQ(probe.toldColours,
                (std::vector<u32> { id == 4901 ? 0xFF000000u : 0xFF6070A0u, 0xFF123456u }));
            EXPECT_EQ(probe.mirrored, 7u);
            EXPECT_EQ(probe.randomState[0], 11u);
            EXPECT_EQ(probe.randomState[1], 22u);
            CStrokePoint after;
            ASSERT_TRUE(probe.GetStrokePoint(after));
            EXPECT_EQ(after.position.x, 3.0f);
            EXPECT_EQ(after.position.y, 4.0f);
            EXPECT_EQ(after.pressure, 0.5f);
            EXPECT_EQ(probe.lastInput.corner, 0u);
            EXPECT_FLOAT_EQ(ToolPressureResponse, 0.25f);
        }
    }
    EXPECT_TRUE(backbone.calls.empty());
}

TEST_F(ProxyCanvasTest, SampleStrokeRunsAlongItsLine)
{
    Attach(90, 130);
    PreviewProbe probe(4903, &backbone);
    probe.pressureResponse = 0.4f;
    canvas->currentTool = &probe;
    ASSERT_EQ(canvas->DrawToolPreview(0), eSuccess);
    ASSERT_EQ(probe.calls.size(), 12u);
    // From (68, 25) towards (10, 120); base pressure min(1, 1.5 r) + 0.2.
    const f64 t[] = { 0, 0, 3, 7, 15, 20, 50, 77, 94, 98, 100, 102 };
    const f64 factor[] = { 1, 1, 1, 1, 1, 1, 0.8, 0.6, 0.4, 0.25, 0.1, 0.1 };
    for (size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const CStrokePoint& p = probe.calls[i].point;
        EXPECT_NEAR(p.position.x, 68 - 0.58 * t[i], 1e-4);
        EXPECT_NEAR(p.position.y, 25 + 0.95 * t[i], 1e-4);
        // Under the previewed tool's own response, not the painting's.
        EXPECT_FLOAT_EQ(p.pressure, ApplyPressureCurve(PressureCurveValue(PressureBias, 0.4f), f32(0.8 * factor[i])));
        EXPECT_EQ(p.tilt, 1.0f);
        EXPECT_EQ(p.tiltDirection, 0.0f);
        EXPECT_EQ(p.penFlag, 0u);
    }
    // The knife's line holds x at 40 up to t = 20.
    PreviewProbe knife(4905, &backbone);
    canvas->currentTool = &knife;
    ASSERT_EQ(canvas->DrawToolPreview(0), eSuccess);
    ASSERT_EQ(knife.calls.size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(knife.calls[i].point.position.x, t[i] <= 20 ? 40.0 : 40 - 0.1 * t[i], 1e-4);
        EXPECT_NEAR(knife.calls[i].point.position.y, 1.2 * t[i], 1e-4);
    }
}

namespace {
std::vector<CStrokePoint> g_crayonSamples;
std::vector<u32> g_crayonColours;
RecordingBackbone* g_crayonBackbone = nullptr;

class CrayonProbe : public PreviewProbe {
public:
    CrayonProbe()
        : PreviewProbe(4902, g_crayonBackbone)
    {
    }
    ~CrayonProbe() override
    {
        for (const Call& c : calls) {
            g_crayonSamples.push_back(c.point);
            g_crayonColours.push_back(u32(c.colour));
        }
        for (u32 told : toldColours)
            g_crayonColours.push_back(told);
    }
};

vCToolServices* MakeCrayonProbe(i32 id)
{
    return id == 4902 ? new CrayonProbe : nullptr;
}
}

TEST_F(ProxyCanvasTest, CrayonScribbleRunsPastTheBottomAndComesBackAsAnImage)
{
    Attach(150, 120);
    g_crayonSamples.clear();
    g_crayonColours.clear();
    g_crayonBackbone = &backbone;
    SetToolMaker(&MakeCrayonProbe);
    CImage out(150, 120);
    const u32 colour = 0xFF30C040;
    ASSERT_EQ(canvas->DrawCrayonPreview(CFloatPoint(100.0f, 10.0f), &out, &colour), eSuccess);
    RegisterTools();
    ASSERT_EQ(g_crayonSamples.size(), 12u);
    EXPECT_NEAR(g_crayonSamples[0].position.x, 100.0, 1e-4);
    EXPECT_NEAR(g_crayonSamples[0].position.y, 10.0, 1e-4);
    EXPECT_NEAR(g_crayonSamples[10].position.x, 42.0, 1e-3);
    EXPECT_NEAR(g_crayonSamples[10].position.y, 170.0, 1e-3);
    EXPECT_NEAR(g_crayonSamples[11].position.x, 40.84, 1e-3);
    EXPECT_NEAR(g_crayonSamples[11].position.y, 173.2, 1e-3);
    // Base pressure min(1, 1.5 r), no lift: the probe's response is 0.5.
    EXPECT_FLOAT_EQ(g_crayonSamples[0].pressure, ApplyPressureCurve(PressureCurveValue(PressureBias, 0.5f), 0.75f));
    // Painted in the caller's colour, told once, not told back.
    ASSERT_EQ(g_crayonColours.size(), 13u);
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(g_crayonColours[i], colour);
    EXPECT_EQ(g_crayonColours[12], colour);
    ExpectControllerAsItWas();
    EXPECT_FLOAT_EQ(ToolPressureResponse, 0.25f);
    ASSERT_EQ(out.width, 150);
    ASSERT_EQ(out.height, 120);
    EXPECT_EQ(std::memcmp(out.PixelRow(60), canvas->displayImage->PixelRow(60), 150 * 4), 0);
    EXPECT_TRUE(backbone.calls.empty());
}

TEST_F(ProxyCanvasTest, RealCrayonScribbleShowsOnTheCanvasOnly)
{
    Attach(150, 120);
    std::vector<u32> blank = DisplayPixels();
    CImage out(150, 120);
    ASSERT_EQ(canvas->DrawCrayonPreview(CFloatPoint(100.0f, 10.0f), &out, nullptr), eSuccess);
    EXPECT_NE(DisplayPixels(), blank);
    // Crayon paint lies along the line, not far off it.
    i32 near = 0, far = 0;
    for (i32 y = 0; y < 120; ++y)
        for (i32 x = 0; x < 150; ++x) {
            if (PixelAlpha(Cell(x, y).colour) == 0)
                continue;
            f64 lineX = 100 - 0.58 * (y - 10) / 1.6;
            (std::fabs(x - lineX) < 30 ? near : far)++;
        }
    EXPECT_GT(near, 50);
    EXPECT_EQ(far, 0);
    ExpectControllerAsItWas();
}

TEST_F(ProxyCanvasTest, PrefillGivesEachToolWhatItWorksOn)
{
    Attach(60, 50);
    // The knife and the smudge: a wet ridge over the first 30 rows.
    for (i32 id : { 4905, 4907 }) {
        SCOPED_TRACE(id);
        PreviewProbe probe(id, &backbone);
        canvas->currentTool = &probe;
        ASSERT_EQ(canvas->PrefillPreview(), eSuccess);
        for (i32 row = 0; row < 50; ++row) {
            CPaintCell c = Cell(row % 60, row);
            if (row >= 30) {
                EXPECT_EQ(u32(c.colour), 0u) << row;
                continue;
            }
            f64 ridge = 16.0 * std::sin(M_PI * row / 30.0);
            EXPECT_EQ(c.thickness, u16(std::floor(ridge + 0.5))) << row;
            EXPECT_EQ(u32(c.colour), 0xFF6070A0u);
            EXPECT_EQ(c.wetness, 65535);
            EXPECT_EQ(c.gloss, 255);
            EXPECT_EQ(c.valueLevel, 0);
        }
        EXPECT_EQ(Cell(0, 15).thickness, 16);
        EXPECT_EQ(Cell(59, 15).thickness, 16);
        EXPECT_EQ(Cell(30, 0).thickness, 0);
    }
    // The eraser: a flat tint, the preview colour's channels moved toward
    // black by 160/255 with alpha 110.
    auto eraser = Tool(4906);
    canvas->currentTool = eraser.get();
    ASSERT_EQ(canvas->PrefillPreview(), eSuccess);
    auto toward = [](u32 c) { return u32(std::lround(c * (255.0 - 160.0) / 255.0)); };
    u32 tint = (110u << 24) | toward(0x60) << 16 | toward(0x70) << 8 | toward(0xA0);
    EXPECT_EQ(tint, 0x6E242A3Cu);
    for (CIntPoint p : { CIntPoint(0, 0), CIntPoint(59, 49), CIntPoint(31, 7) }) {
        CPaintCell c = Cell(p.x, p.y);
        EXPECT_EQ(u32(c.colour), tint);
        EXPECT_EQ(c.thickness, 0);
        EXPECT_EQ(c.wetness, 0);
        EXPECT_EQ(c.gloss, 0);
        EXPECT_EQ(c.valueLevel, 0);
    }
    // Any other tool: an empty layer.
    auto chalk = Tool(4903);
    canvas->currentTool = chalk.get();
    ASSERT_EQ(canvas->PrefillPreview(), eSuccess);
    EXPECT_EQ(u32(Cell(31, 7).colour), 0u);
}

TEST_F(ProxyCanvasTest, EraserTakesPaintOutOfTheTintAndThePencilPaintsBlack)
{
    Attach(90, 130);
    auto eraser = Tool(4906);
    canvas->currentTool = eraser.get();
    ASSERT_EQ(canvas->DrawToolPreview(0), eSuccess);
    i32 erased = 0;
    for (i32 y = 0; y < 130; ++y)
        for (i32 x = 0; x < 90; ++x)
            erased += PixelAlpha(Cell(x, y).colour) < 110;
    EXPECT_GT(erased, 100);
    EXPECT_EQ(u32(Cell(89, 0).colour), 0x6E242A3Cu) << "the corner away from the line keeps the tint";

    auto pencil = Tool(4901);
    canvas->currentTool = pencil.get();
    ASSERT_EQ(canvas->DrawToolPreview(0), eSuccess);
    i32 painted = 0;
    for (i32 y = 0; y < 130; ++y)
        for (i32 x = 0; x < 90; ++x) {
            CPaintCell c = Cell(x, y);
            if (PixelAlpha(c.colour) == 0)
                continue;
            ++painted;
            EXPECT_EQ(u32(c.colour) & 0xFFFFFF, 0u) << x << "," << y;
        }
    EXPECT_GT(painted, 50);
    EXPECT_EQ(pencil->mirrored, 0u);
    ExpectControllerAsItWas();
    EXPECT_TRUE(backbone.calls.empty());
}

TEST_F(ProxyCanvasTest, PreviewShowsThroughTheWidgetsImage)
{
    Attach(90, 130, 0);
    root->RenderDirty();
    auto pencil = Tool(4901);
    canvas->currentTool = pencil.get();
    ASSERT_EQ(canvas->DrawToolPreview(1), eSuccess);
    root->RenderDirty();
    // Left half: the display image over the root's blue; right half: the
    // mask's clear alpha lets nothing through.
    i32 dark = 0;
    for (i32 y = 0; y < 130; ++y)
        for (i32 x = 0; x < 90; ++x) {
            CPixel shown = root->WindowPixel(x, y);
            if (x < 45) {
                u32 want = u32(canvas->displayImage->PixelRow(y)[x]) & 0xFFFFFF;
                EXPECT_EQ(u32(shown) & 0xFFFFFF, want) << x << "," << y;
                dark += (u32(shown) & 0xFF) < 0x40;
            } else {
                EXPECT_EQ(u32(shown), 0xFF0000FFu) << x << "," << y;
            }
        }
    EXPECT_GT(dark, 5) << "the pencil line shows on the left half";
}

TEST_F(ProxyCanvasTest, DrawPreviewMovesTowardTheImageByTheMasksAlpha)
{
    Attach(8, 4);
    ASSERT_EQ(widget->SetImage(MaskImage(8, 4, 128, 0), 0, 0), eSuccess);
    CImNav(canvas->displayImage).Fill(CPixel(0xFF204060));
    CImage target(8, 4);
    CImNav(&target).Fill(CPixel(0x80A0C0E0));
    ASSERT_EQ(CProxyCanvas::DrawPreview(canvas.get(), widget, CIntRect(0, 0, 8, 4), &target, 255), eSuccess);
    // d + floor((s - d + 1) × n / 256), the target keeping its alpha; a
    // whole 255 copies the image's pixel.
    auto move = [](i32 d, i32 s, i32 n) { return u32(d + i32(std::floor((s - d + 1) * n / 256.0))); };
    u32 mixed = 0x80000000u | move(0xA0, 0x20, 128) << 16 | move(0xC0, 0x40, 128) << 8 | move(0xE0, 0x60, 128);
    EXPECT_EQ(u32(target.PixelRow(2)[1]), mixed);
    EXPECT_EQ(u32(target.PixelRow(2)[6]), 0x80A0C0E0u);
    ASSERT_EQ(widget->SetImage(MaskImage(8, 4, 255, 0), 0, 0), eSuccess);
    ASSERT_EQ(CProxyCanvas::DrawPreview(canvas.get(), widget, CIntRect(0, 0, 8, 4), &target, 255), eSuccess);
    EXPECT_EQ(u32(target.PixelRow(0)[0]), 0xFF204060u);
    EXPECT_EQ(u32(target.PixelRow(0)[7]), 0x80A0C0E0u);
}

TEST_F(ProxyCanvasTest, RenderPreviewRedrawsToTheEdgeAfterTheRect)
{
    Attach(40, 40);
    root->renderOnBlit = 0;
    root->dirty.Clear();
    CIntRect rect(10, 10, 20, 20);
    ASSERT_EQ(canvas->RenderPreview(&rect), eSuccess);
    EXPECT_EQ(rect, CIntRect(10, 10, 21, 21));
    std::vector<CIntRect> dirty = root->DirtyRects();
    ASSERT_EQ(dirty.size(), 1u);
    EXPECT_EQ(dirty[0], CIntRect(10, 10, 21, 21));
    EXPECT_EQ(canvas->RenderPreview(nullptr), eBadParameter);
}

TEST_F(ProxyCanvasTest, KeepsNoUndoAndAnswersOnlyItsOwnMessages)
{
    Attach(40, 40);
    EXPECT_EQ(canvas->BeginPaintUndo(), eSuccess);
    CIntRect all(0, 0, 40, 40);
    CStrokeContext context;
    EXPECT_EQ(canvas->SaveUndoRect(&context, &all), eSuccess);
    EXPECT_EQ(canvas->CommitUndo(), eSuccess);
    EXPECT_TRUE(backbone.calls.empty());

    // Tracing, layer and view commands do nothing here.
    u32 word = 1234;
    for (vMessageID id : { 0xFF001003u, 0xFF00002Du, 0xFF000030u, 0xFF001038u, 0xFF000017u }) {
        EXPECT_EQ(canvas->HandleMessage(id, nullptr, i64(intptr_t(&word)), 1), 0u) << std::hex << id;
        EXPECT_EQ(word, 1234u);
    }
    // The paper colour is layer 0's.
    u32 paper = 0xFF102030;
    canvas->HandleMessage(0xFF000022, nullptr, i64(intptr_t(&paper)), 1);
    EXPECT_EQ(canvas->GetLayer(0)->GetPaperColour(), 0xFF102030u);
    u32 read = 0;
    canvas->HandleMessage(0xFF000022, nullptr, i64(intptr_t(&read)), 0);
    EXPECT_EQ(read, 0xFF102030u);
    canvas->HandleMessage(0xFF000021, nullptr, i64(intptr_t(&word)), 0);
    EXPECT_EQ(word, 0u);

    // Any non-zero proxy flag takes the controller's tool.
    auto chalk = Tool(4903);
    backbone.tool = chalk.get();
    for (u32 flag : { 1u, 2u }) {
        canvas->SetProxy(flag);
        canvas->currentTool = nullptr;
        canvas->HandleMessage(0xFF000036, nullptr, 4903, 1);
        EXPECT_EQ(canvas->currentTool, chalk.get()) << flag;
        canvas->HandleMessage(0xFF000037, nullptr, 0, 1);
        EXPECT_EQ(canvas->currentTool, nullptr) << flag;
    }
    canvas->SetProxy(0);
    canvas->HandleMessage(0xFF000036, nullptr, 4903, 1);
    EXPECT_EQ(canvas->currentTool, nullptr);
}

TEST_F(ProxyCanvasTest, NothingToPreviewOrNoPaperChangesNothing)
{
    Attach(40, 40);
    canvas->currentTool = nullptr;
    EXPECT_EQ(canvas->DrawToolPreview(0), eSuccess);
    EXPECT_EQ(canvas->AttachView(nullptr), eBadParameter);
    // A canvas whose blank paper was never made, on a layer without paper.
    CProxyCanvas bare;
    bare.SetBackbone(&backbone);
    CImWidget* other = new CImWidget;
    other->axisX.size = 30;
    other->axisY.size = 30;
    ASSERT_EQ(other->SetImage(MaskImage(30, 30, 255, 255), 0, 0), eSuccess);
    ASSERT_EQ(root->AddChild(other, 0), eSuccess);
    // Its first render finds no paper to light either; the layer is made.
    bare.AttachView(other);
    ASSERT_EQ(bare.LayerCount(), 1);
    ASSERT_EQ(bare.GetLayer(0)->GetPaperImage(), nullptr);
    PreviewProbe probe(4903, &backbone);
    probe.mirrored = 3;
    bare.currentTool = &probe;
    EXPECT_EQ(bare.DrawToolPreview(0), eOutOfMemory);
    EXPECT_TRUE(probe.calls.empty());
    EXPECT_EQ(probe.mirrored, 3u);
    ExpectControllerAsItWas();
}

TEST_F(ProxyCanvasTest, EveryPaintToolComesBackAsItWas)
{
    Attach(90, 130);
    ForEachPaintTool([&](i32 id, CToolBase* tool) {
        tool->randomState[0] = 0xDEADBEEF;
        tool->randomState[1] = 0x01234567;
        tool->mirrored = 1;
        // Not a whole float: only the word itself comes back exactly.
        tool->SetPaintedLengthWord(123456789u);
        canvas->currentTool = tool;
        EXPECT_EQ(canvas->DrawToolPreview(0), eSuccess);
        EXPECT_EQ(tool->randomState[0], 0xDEADBEEFu);
        EXPECT_EQ(tool->randomState[1], 0x01234567u);
        EXPECT_EQ(tool->mirrored, 1u);
        if (id == 4900) {
            EXPECT_EQ(tool->GetPaintedLengthWord(), 123456789u);
        }
        ExpectControllerAsItWas();
    });
    EXPECT_TRUE(backbone.calls.empty());
}

TEST_F(ProxyCanvasTest, KnifePushesTheRidgeDownItsLine)
{
    auto knife = Tool(4905);
    ASSERT_TRUE(knife);
    Attach(90, 130);
    canvas->currentTool = knife.get();
    ASSERT_EQ(canvas->DrawToolPreview(0), eSuccess);
    // Away from the line the ridge stands as laid: 16 high at row 15.
    EXPECT_EQ(Cell(85, 15).thickness, 16);
    EXPECT_EQ(u32(Cell(85, 15).colour), 0xFF6070A0u);
    // Below the ridge the paint it carried lies in a band centred on the
    // knife's line (x 40, then drifting left by 0.1 a step), as wide as the
    // blade and nowhere else; the lifting end (past t = 94) is left out.
    i32 rows = 0;
    for (i32 y = 32; y < 113; ++y) {
        i32 lo = 1000, hi = -1;
        for (i32 x = 0; x < 90; ++x)
            if (PixelAlpha(Cell(x, y).colour) != 0) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        if (hi < 0)
            continue;
        ++rows;
        f64 t = y / 1.2;
        f64 lineX = t <= 20 ? 40.0 : 40.0 - 0.1 * t;
        EXPECT_NEAR((lo + hi) / 2.0, lineX, 3.0) << "row " << y;
        EXPECT_LT(hi - lo, 70) << "row " << y;
    }
    EXPECT_GT(rows, 60);
    for (i32 x = 0; x < 90; ++x)
        EXPECT_EQ(PixelAlpha(Cell(x, 125).colour), 0u) << x;
    ExpectControllerAsItWas();
    EXPECT_TRUE(backbone.calls.empty());
}

// Every tool that paints leaves its mark on the sample, in the tool picker's
// 84 x 104. The roller at its starting size is a head of 3 + 397 x 0.5 cells,
// more than twice the sample's width, with a first load of a fifth of the
// colour's alpha: it washes the whole sample evenly and faintly, a stroke
// without an edge, which the eye takes for an empty sample.
TEST_F(ProxyCanvasTest, EveryPaintToolsSampleShows)
{
    Attach(84, 104);
    ForEachPaintTool([&](i32 id, CToolBase* tool) {
        canvas->currentTool = tool;
        ASSERT_EQ(canvas->PrefillPreview(), eSuccess);
        std::vector<u32> prefilled = DisplayPixels();
        ASSERT_EQ(canvas->DrawToolPreview(0), eSuccess);
        std::vector<u32> sampled = DisplayPixels();
        size_t changed = 0;
        i32 most = 0;
        for (size_t i = 0; i < sampled.size(); ++i) {
            changed += sampled[i] != prefilled[i];
            for (u32 shift : { 0u, 8u, 16u })
                most = std::max(most, std::abs(i32((sampled[i] >> shift) & 255) - i32((prefilled[i] >> shift) & 255)));
        }
        EXPECT_GT(changed, 200u);
        if (id == 4915) {
            EXPECT_GT(changed, sampled.size() * 99 / 100);
            EXPECT_LT(most, 32);
        }
    });
}
