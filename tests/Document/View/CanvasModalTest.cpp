#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Document/Render/CVL3Renderer.h"
#include "Document/View/vCCursorOverlay.h"
#include "Vorlik/Core/CStrokeSample.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "support/document/RecordingBackbone.h"
#include "support/document/RoundDabTool.h"
#include "support/document/ScriptedPointer.h"
#include "support/document/StrokePlayer.h"

namespace {

constexpr i32 kParentX = 40;
constexpr i32 kParentY = 30;

CWidget* Place(CWidget* owner, i32 x, i32 y, i32 w, i32 h, u32 resourceID = 0)
{
    CWidget* widget = new CWidget;
    widget->visible = 1;
    widget->resourceID = resourceID;
    widget->axisX.position = f32(x);
    widget->axisY.position = f32(y);
    widget->axisX.size = f32(w);
    widget->axisY.size = f32(h);
    EXPECT_EQ(owner->AddChild(widget, 0), eSuccess);
    return widget;
}

StrokePlayer Drag(f64 x0, f64 y0, f64 x1, f64 y1)
{
    std::ostringstream text;
    text << "velmora-stroke 1\nspace window\nstrokes 1\ndown 0 " << x0 << " " << y0 << " -1 0 0 0\nmove 5 " << x1 << " "
         << y1 << " -1 0 0 0\nmove 9 " << x1 << " " << y1 << " -1 0 0 0\nup 12 " << x1 << " " << y1 << " -1 0 0 0\n";
    StrokePlayer player;
    std::istringstream in(text.str());
    EXPECT_TRUE(player.Parse(in)) << player.error;
    return player;
}

// The application target: answers the tool-list query with its own list
// and keeps the colours and colour values it is sent.
class ToolListTarget : public vCCmdTarget {
public:
    vCArray<vCToolServices*> tools;
    std::vector<u32> colours;
    std::vector<f32> values;
    // Whether the root's blits were frozen when each message came.
    CBackdrop* root { nullptr };
    std::vector<u32> frozenAt;
    u32 HandleMessage(vMessageID id, vCCmdTarget*, i64 param, u32 isSet) override
    {
        if (root)
            frozenAt.push_back(root->IsBlitFrozen());
        if (id == 0xFF00103F && !isSet && param)
            *reinterpret_cast<vCArray<vCToolServices*>**>(intptr_t(param)) = &tools;
        if (id == kColourChangedMessage)
            colours.push_back(u32(param));
        if (id == 0xFF001045)
            values.push_back(*reinterpret_cast<const f32*>(intptr_t(param)));
        return 0;
    }
};

class SamplerStandIn : public RoundDabTool {
public:
    f32 layerOnly { 0 };
    f32 lit { 1 };
    f32 GetProperty(u32 id) const override { return id == 3000000183u ? layerOnly : id == 3000000184u ? lit : 0.0f; }
};

class ShapeOverlay : public vCCursorOverlay {
public:
    u32 shape { 0 };
    std::vector<vCCmdTarget*> updates;
    void UpdateCursor(vCCmdTarget* widget, const CStrokeSample*, u32) override { updates.push_back(widget); }
    void DrawBrushOutline(const CIntRect&, CImage*) override { }
    u32 GetPointerShape() const override { return shape; }
};

// A canvas in a display widget off the origin of a real root widget, with
// the pointer scripted: the drags' modal pushes and the pointer choices are
// the root's own.
class CanvasModal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(root.SetSize(1000, 800, 0), eSuccess);
        parent = Place(&root, kParentX, kParentY, 800, 600);
        view = Place(parent, 0, 0, 800, 600);
        canvas.SetBackbone(&backbone);
        backbone.renderer = &renderer;
        ASSERT_EQ(canvas.Init(), eSuccess);
        ASSERT_EQ(canvas.SetSize(300, 200), eSuccess);
        ASSERT_EQ(canvas.InsertLayer(0), eSuccess);
        canvas.viewWidget = view;
        view->SetRenderProc(&CCanvas::ViewRenderProc, &canvas);
        view->SetOpaqueThreshold(1);
        canvas.viewRect = CIntRect(5, 5, 305, 205);
        canvas.currentTool = &tool;
        vCCmdTarget::SetAppTarget(&app);
        pointer.onYield = [this] { tops.push_back(root.GetModalTop()); };
    }
    void TearDown() override
    {
        vCCmdTarget::SetAppTarget(nullptr);
        SetCursorOverlay(nullptr);
    }
    eResult LeftDrag(const StrokePlayer& player)
    {
        pointer.Script(player);
        CIntPoint local(i32(player.samples[0].x) - kParentX, i32(player.samples[0].y) - kParentY);
        uintptr_t handled = 0;
        return canvas.TrackStroke(view, &handled, &local);
    }

    CBackdrop root;
    CWidget* parent { nullptr };
    CWidget* view { nullptr };
    RecordingBackbone backbone;
    CVL3Renderer renderer;
    CCanvas canvas;
    ToolListTarget app;
    ScriptedPointer pointer;
    SamplerStandIn tool;
    std::vector<CWidget*> tops;
};

}

// Every drag that is not painting holds the display widget on the root's
// modal stack while it runs, and takes it off however it ends.
TEST_F(CanvasModal, DragsHoldTheViewModal)
{
    struct Case {
        const char* what;
        u32 toolID;
        bool right;
        bool option;
    };
    for (Case c : { Case { "right drag", 4905, true, false }, Case { "right click", 4905, true, false },
             Case { "zoom tool", 4912, false, false }, Case { "rotate tool", 4911, false, false },
             Case { "move tool", 4910, false, false }, Case { "sampler", 4909, false, false },
             Case { "option", 4905, false, true } }) {
        tops.clear();
        canvas.viewRect = CIntRect(5, 5, 305, 205);
        canvas.rotation = 0.0f;
        tool.toolID = c.toolID;
        pointer.option = c.option;
        bool click = std::string(c.what) == "right click";
        StrokePlayer player = Drag(200, 150, click ? 201 : 260, click ? 151 : 190);
        if (c.right) {
            pointer.Script(player, true);
            uintptr_t handled = 0;
            ASSERT_EQ(CCanvas::RButtonDownProc(&canvas, view, &handled, nullptr), eSuccess);
        } else {
            ASSERT_EQ(LeftDrag(player), eSuccess);
        }
        ASSERT_FALSE(tops.empty()) << c.what;
        for (CWidget* top : tops)
            EXPECT_EQ(top, view) << c.what;
        EXPECT_EQ(root.GetModalTop(), nullptr) << c.what;
        EXPECT_EQ(canvas.rotateAboutWindow, 0u) << c.what;
    }
    // A paint stroke keeps the modal stack as it is.
    tops.clear();
    tool.toolID = 4905;
    pointer.option = false;
    ASSERT_EQ(LeftDrag(Drag(200, 150, 260, 190)), eSuccess);
    for (CWidget* top : tops)
        EXPECT_EQ(top, nullptr);
}

// The stroke loop shows the cross pointer the user chose, by the root's
// pointer ids; the drags ask the overlay to bring the pointer up to date.
TEST_F(CanvasModal, StrokesShowTheChosenCross)
{
    // The root's pointer list owns its pointers.
    CWidget* cross = new CWidget;
    CWidget* crossAlt = new CWidget;
    cross->resourceID = 34;
    crossAlt->resourceID = 41;
    ASSERT_EQ(root.AddCursor(cross, CIntPoint(8, 8)), eSuccess);
    ASSERT_EQ(root.AddCursor(crossAlt, CIntPoint(8, 8)), eSuccess);
    ShapeOverlay overlay;
    SetCursorOverlay(&overlay);
    ASSERT_EQ(LeftDrag(Drag(200, 150, 220, 160)), eSuccess);
    EXPECT_EQ(root.GetCursorWidget(), cross);
    overlay.shape = 1;
    ASSERT_EQ(LeftDrag(Drag(200, 150, 220, 160)), eSuccess);
    EXPECT_EQ(root.GetCursorWidget(), crossAlt);

    overlay.updates.clear();
    tool.toolID = 4912;
    ASSERT_EQ(LeftDrag(Drag(200, 150, 220, 160)), eSuccess);
    ASSERT_FALSE(overlay.updates.empty());
    EXPECT_EQ(overlay.updates.front(), view);
}

// The sampler asks the controller for the tool list and picks as the
// sampler tool says: from the active layer's cells with its value level
// when unlit, the lit painting otherwise; off the painting it takes the
// screen's colour.
TEST_F(CanvasModal, TheSamplerFollowsTheSamplerToolsOptions)
{
    canvas.InsertLayer(1);
    canvas.SetActiveLayer(1);
    CPaintCellNav nav(canvas.GetLayer(1)->GetCellMap());
    CPaintCell cell { 0xFF336699u, 40, 0, 0, 51 };
    for (i32 y = 100; y < 140; ++y) {
        nav.MoveTo(140, y);
        for (i32 x = 140; x < 200; ++x)
            nav.SetCell(&cell);
    }
    nav.Unlock();
    app.tools.Add(&tool);
    tool.toolID = 4909;
    tool.layerOnly = 1;
    tool.lit = 0;
    // Root (200, 150) is view (160, 120), cell (155, 115).
    ASSERT_EQ(LeftDrag(Drag(200, 150, 210, 155)), eSuccess);
    ASSERT_FALSE(app.colours.empty());
    EXPECT_EQ(app.colours.front(), 0xFF336699u);
    ASSERT_FALSE(app.values.empty());
    EXPECT_FLOAT_EQ(app.values.front(), 51.0f / 255.0f);

    // Lit: no colour value goes out.
    app.colours.clear();
    app.values.clear();
    tool.lit = 1;
    ASSERT_EQ(LeftDrag(Drag(200, 150, 210, 155)), eSuccess);
    EXPECT_FALSE(app.colours.empty());
    EXPECT_TRUE(app.values.empty());

    // Dragged off the painting onto the root's ground: its pixel.
    app.colours.clear();
    root.SetBackColour(0xFF123456u, 0);
    ASSERT_EQ(root.RenderRect(CIntRect(0, 0, 1000, 800)), eSuccess);
    ASSERT_EQ(LeftDrag(Drag(200, 150, 950, 750)), eSuccess);
    ASSERT_FALSE(app.colours.empty());
    EXPECT_EQ(app.colours.back(), u32(root.GetPixel(CIntPoint(950, 750))));
}

// The fit sends its zoom and its place one after the other while the root
// shows nothing, and lets it show again afterwards.
TEST_F(CanvasModal, TheFitFreezesTheRootsBlits)
{
    app.root = &root;
    EXPECT_EQ(canvas.HandleMessage(0xFF00103E, nullptr, 0, 1), 0u);
    ASSERT_EQ(app.frozenAt.size(), 2u) << "zoom and place";
    EXPECT_EQ(app.frozenAt, std::vector<u32>({ 1, 1 }));
    EXPECT_EQ(root.IsBlitFrozen(), 0u);
}
