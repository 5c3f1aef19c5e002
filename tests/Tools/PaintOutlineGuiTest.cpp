// The brush outlines of the paint tools in a real window under the X server,
// drawn by the cursor overlay over a canvas view: the palette knife's ring
// and short blade while hovering and only its long blade while pressing, the
// roller's rectangle while pressing, the airbrush's spray ellipse thrown
// aside by a tilted pen, and the oil brush's ellipse. Each is found in the
// pixels (the view drawn with and without the outline) where its shape says
// it lies, and the window's screenshot equals the root's offscreen image.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../Vorlik/Widgets/WindowShots.h"
#include "Document/Canvas/CCanvas.h"
#include "Document/Render/CVL3Renderer.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/Overlay/CVL2CursorManager.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/App/CAppMac.h"
#include "Vorlik/FileIO/vAppFolders.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/Backends/vWindowGtk.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/TabletIO/PressureCurve.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CMacWindow.h"
#include "support/ShellCommands.h"
#include "support/SyntheticPen.h"
#include "support/document/RecordingBackbone.h"

namespace {

const char* const kOutlineWindowTitle = "Paint Outline Window";
// Where the canvas view lies in the root.
const CIntPoint kViewOrigin(60, 40);
// Half the outline's tube and a pixel of rounding.
constexpr f64 kBand = 2.75 + 1.0;
// The drag's six moves and then up to six seconds of 60 ms ticks for the
// outline to follow them.
constexpr i32 kFollowTicks = 6 + 100;

bool PumpMainLoopUntil(const std::function<bool()>& done, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void Pump(int ms)
{
    PumpMainLoopUntil([] { return false; }, ms);
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

CWidget* Place(CWidget* owner, i32 x, i32 y, i32 w, i32 h)
{
    CWidget* widget = new CWidget;
    widget->SetPosition(x, y, 0);
    widget->SetSize(w, h, 0);
    widget->SetVisible(1, 0);
    owner->AddChild(widget, 0);
    return widget;
}

// The view's pixels the outline changed, relative to a centre in the root.
struct Outline {
    std::vector<CFloatPoint> points;
    // Pixels of the window's screenshot that differ from the offscreen image.
    int shotDiffers { -1 };

    f64 MaxDistance() const
    {
        f64 m = 0;
        for (const CFloatPoint& p : points)
            m = std::max(m, std::hypot(f64(p.x), f64(p.y)));
        return m;
    }
    CFloatPoint Centroid() const
    {
        f64 sx = 0, sy = 0;
        for (const CFloatPoint& p : points) {
            sx += p.x;
            sy += p.y;
        }
        f64 n = std::max<f64>(1, f64(points.size()));
        return { f32(sx / n), f32(sy / n) };
    }
    // Points farther than `band` from the line through the centre along
    // (cos a, sin a).
    i32 OffLine(f64 a, f64 band) const
    {
        i32 n = 0;
        for (const CFloatPoint& p : points)
            n += std::fabs(-std::sin(a) * p.x + std::cos(a) * p.y) > band;
        return n;
    }
    // The direction of the points' main axis through the centre.
    f64 Axis() const
    {
        f64 xx = 0, yy = 0, xy = 0;
        for (const CFloatPoint& p : points) {
            xx += f64(p.x) * p.x;
            yy += f64(p.y) * p.y;
            xy += f64(p.x) * p.y;
        }
        return 0.5 * std::atan2(2 * xy, xx - yy);
    }
};

// A canvas view off the root's origin showing a 400 × 300 canvas at zoom 1
// from the view's corner, the real tools and the cursor overlay. The view
// draws the overlay's outline over the painting and hands hovers to it.
class OutlineApp final : public CApp {
public:
    eResult InitInstance(const vCString&) override
    {
        auto* root = new CBackdrop;
        root->name.Set(kOutlineWindowTitle);
        CWidget* parent = Place(root, kViewOrigin.x, kViewOrigin.y, 500, 400);
        view = Place(parent, 0, 0, 500, 400);
        eResult result = renderer.SetupLights();
        backbone.renderer = &renderer;
        backbone.colour = 0xFF305A8Cu;
        canvas.SetBackbone(&backbone);
        SetToolBackbone(&backbone);
        if (result == eSuccess)
            result = canvas.Init();
        if (result == eSuccess)
            result = canvas.SetSize(400, 300);
        if (result == eSuccess)
            result = canvas.InsertLayer(0);
        if (result == eSuccess)
            result = canvas.AttachView(view);
        if (result != eSuccess)
            return result;
        canvas.viewRect = CIntRect(0, 0, 400, 300);
        view->SetRenderProc(&OutlineApp::RenderView, this);
        view->SetMouseMoveProc(&OutlineApp::HoverView, this);
        overlay.HandleMessage(kCanvasCreatedMessage, nullptr, i64(intptr_t(&canvas)), 1);
        CVL2CursorManager::Install(&overlay);
        result = CreateMainWindow(root, 0xFFFFFFFF, 6, CFloatPoint(640.0f, 480.0f), CFloatPoint(-1.0f, -1.0f), nullptr, 1);
        Enable();
        return result;
    }
    ~OutlineApp() override
    {
        CVL2CursorManager::Install(nullptr);
        SetToolBackbone(nullptr);
        canvas.currentTool = nullptr;
    }

    void UseTool(i32 id, f32 size)
    {
        tool.reset(static_cast<CToolBase*>(MakeTool(id)));
        tool->SetSize(size);
        canvas.currentTool = tool.get();
    }

    // The painting, then the outline over it unless the view's own draw
    // pass already put it there.
    static eResult RenderView(void* context, CWidget* widget, const CIntRect& clip, CImage* target, u32 opacity)
    {
        auto* app = static_cast<OutlineApp*>(context);
        app->overlay.drawn = 0;
        eResult result = CCanvas::ViewRenderProc(&app->canvas, widget, clip, target, opacity);
        if (result != eSuccess || app->overlay.drawn || !target)
            return result;
        CIntRect area = clip;
        if (area.Intersect(CIntRect(-target->offsetX, -target->offsetY, target->width - target->offsetX,
                target->height - target->offsetY)))
            app->overlay.DrawBrushOutline(area, target);
        return eSuccess;
    }

    // A hover goes to the tool, then its outline follows the pointer as the
    // tool took it in: the airbrush keeps the pen's sample, the others the
    // point their head heads for.
    static eResult HoverView(void* context, CWidget* widget, vHandled* handled, CIntPoint* point)
    {
        auto* app = static_cast<OutlineApp*>(context);
        eResult result = CCanvas::MouseMoveProc(&app->canvas, widget, handled, point);
        if (!app->tool || app->canvas.strokeRunning)
            return result;
        CStrokeSample sample = app->tool->toolID == kToolAirbrush ? app->tool->lastInput : app->tool->dabSamples[0];
        app->overlay.UpdateCursor(app->view, &sample, 1);
        app->view->Invalidate(1);
        return result;
    }

    CWidget* view { nullptr };
    RecordingBackbone backbone;
    CVL3Renderer renderer;
    CVL2CursorManager overlay;
    CCanvas canvas;
    std::unique_ptr<CToolBase> tool;
};

class PaintOutlineWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
        vPlatform::Install(&platform);
        vInputRouter::Get().Reset();
        SetAppFolders(vCString(VELMORA_BINARY_DIR "/Velmora 2.app/Contents/"), vCString(VELMORA_BINARY_DIR "/"));
        SetPressureBias(0.5f);
        RegisterTools();
        app = new OutlineApp;
        ASSERT_EQ(app->Start(vCString("")), eSuccess);
        platform.StartHeartbeat(&CAppMac::HeartbeatTimerProc, app);
        ASSERT_TRUE(PumpMainLoopUntil([&] {
            id = Trimmed(RunCommand(std::string("xdotool search --onlyvisible --name ") + Quote(kOutlineWindowTitle)
                + " 2>/dev/null | head -n 1"));
            return !id.empty();
        }, 5000));
        Pump(300);
    }
    void TearDown() override
    {
        RunCommand("xdotool mouseup 1 >/dev/null 2>&1");
        UseGdkLayout();
        SetEraserInProximity(0);
        platform.StopHeartbeat();
        delete app;
        Pump(50);
        vInputRouter::Get().Reset();
        vPlatform::Install(nullptr);
    }

    CBackdrop* Root() { return CAppBase::GetMainWindow()->GetRootWidget(); }
    GtkWidget* Area()
    {
        auto* window = static_cast<CMacWindow*>(CAppBase::GetMainWindow());
        return static_cast<vWindowGtk*>(window->GetHost())->GetContentWidget();
    }
    void MoveTo(CIntPoint rootPoint)
    {
        Root()->RootToScreen(rootPoint);
        RunCommand("xdotool mousemove " + std::to_string(rootPoint.x) + " " + std::to_string(rootPoint.y)
            + " >/dev/null 2>&1");
    }
    // The overlay's outline centre in the root.
    CFloatPoint OutlineCentre() const
    {
        CFloatPoint c = app->overlay.state.point.position;
        return { c.x + f32(kViewOrigin.x), c.y + f32(kViewOrigin.y) };
    }
    // The outline has come at least three quarters of the way from the
    // press to the last move.
    bool OutlineFollowed(CIntPoint from, CIntPoint to) const
    {
        CFloatPoint c = OutlineCentre();
        f64 whole = std::hypot(f64(to.x - from.x), f64(to.y - from.y));
        return std::hypot(f64(c.x) - from.x, f64(c.y) - from.y) >= 0.75 * whole;
    }
    bool OutlineAt(CIntPoint rootPoint)
    {
        CFloatPoint c = OutlineCentre();
        return app->overlay.state.toolID == app->tool->toolID && std::fabs(c.x - f32(rootPoint.x)) < 0.01f
            && std::fabs(c.y - f32(rootPoint.y)) < 0.01f;
    }

    // The whole view redrawn and shown; the window's screenshot against the
    // root's image (and kept as <build>/paint_outline_<name>.png); then the pixels around `centre` that differ from the
    // view drawn without the outline.
    Outline Capture(const std::string& name, CFloatPoint centre, i32 reach)
    {
        CBackdrop* root = Root();
        app->view->Invalidate(1);
        Pump(250);
        Outline out;
        out.shotDiffers = DifferingPixels(id, root->offscreen);
        // Kept in the build tree for a person to look at.
        RunCommand("import -window " + id + " " + Quote(std::string(VELMORA_BINARY_DIR) + "/paint_outline_" + name + ".png")
            + " >/dev/null 2>&1");
        const CIntRect area(i32(centre.x) - reach, i32(centre.y) - reach, i32(centre.x) + reach, i32(centre.y) + reach);
        std::vector<CPixel> with;
        for (i32 y = area.top; y < area.bottom; ++y)
            for (i32 x = area.left; x < area.right; ++x)
                with.push_back(root->offscreen.PixelRow(y)[x]);
        u32 force = app->overlay.state.force;
        app->overlay.state.force = 1;
        EXPECT_EQ(root->RenderRect(area), eSuccess);
        app->overlay.state.force = force;
        size_t i = 0;
        for (i32 y = area.top; y < area.bottom; ++y)
            for (i32 x = area.left; x < area.right; ++x, ++i)
                if (with[i] != root->offscreen.PixelRow(y)[x])
                    out.points.push_back({ f32(x + 0.5 - centre.x), f32(y + 0.5 - centre.y) });
        root->InvalidateRect(area, 1);
        Pump(100);
        return out;
    }

    // Presses the left button at `from`, moves the pointer by `step` a few
    // times while the stroke runs, then calls `check` with the button still
    // down and lets go.
    void PressAndDrag(CIntPoint from, CIntPoint step, const std::function<void()>& check)
    {
        MoveTo(from);
        Pump(150);
        struct Script {
            PaintOutlineWindow* self;
            CIntPoint from;
            CIntPoint at;
            CIntPoint step;
            std::function<void()> check;
            i32 tick { 0 };
            bool done { false };
        } script { this, from, from, step, check };
        guint source = g_timeout_add(60, [](gpointer data) -> gboolean {
            auto* s = static_cast<Script*>(data);
            if (!s->self->app->canvas.strokeRunning && s->tick == 0)
                return G_SOURCE_CONTINUE;
            if (++s->tick <= 6) {
                s->at = CIntPoint(s->at.x + s->step.x, s->at.y + s->step.y);
                s->self->MoveTo(s->at);
                return G_SOURCE_CONTINUE;
            }
            // A loaded X server may deliver the moves well after they were
            // sent: the outline is judged once it has followed most of the
            // drag, not at a fixed time after the last move.
            if (!s->self->OutlineFollowed(s->from, s->at) && s->tick <= kFollowTicks)
                return G_SOURCE_CONTINUE;
            s->check();
            RunCommand("xdotool mouseup 1 >/dev/null 2>&1");
            s->done = true;
            return G_SOURCE_REMOVE;
        }, &script);
        RunCommand("xdotool mousedown 1 >/dev/null 2>&1");
        bool finished = PumpMainLoopUntil([&] { return script.done && !app->canvas.strokeRunning; }, 15000);
        // The script lives on this frame: it must not outlast it.
        if (!script.done)
            g_source_remove(source);
        ASSERT_TRUE(finished) << "the stroke never ran its course";
    }

    vPlatformGtk platform;
    OutlineApp* app { nullptr };
    std::string id;
};

}

// Hovering shows the knife's ring of 0.9 R with a blade of ±0.6 R across
// it; pressing leaves only the blade, grown to ±R.
TEST_F(PaintOutlineWindow, TheKnifeShowsRingAndShortBladeThenTheLongBlade)
{
    app->UseTool(kToolPaletteKnife, 0.5f);
    const CIntPoint pointer(260, 190);
    MoveTo(CIntPoint(pointer.x - 30, pointer.y - 12));
    Pump(150);
    MoveTo(pointer);
    ASSERT_TRUE(PumpMainLoopUntil([&] { return OutlineAt(pointer); }, 5000)) << "the outline never reached the pointer";
    const f64 R = app->overlay.state.radius;
    ASSERT_GT(R, 12.0);
    Outline hover = Capture("knife_hover", CFloatPoint(f32(pointer.x), f32(pointer.y)), i32(R) + 8);
    EXPECT_EQ(hover.shotDiffers, 0);
    i32 ring = 0, inside = 0, beyond = 0;
    std::vector<CFloatPoint> blade;
    for (const CFloatPoint& p : hover.points) {
        f64 d = std::hypot(f64(p.x), f64(p.y));
        ring += std::fabs(d - 0.9 * R) <= 1.0;
        beyond += d > 0.9 * R + kBand;
        if (d < 0.9 * R - kBand) {
            ++inside;
            blade.push_back(p);
        }
    }
    EXPECT_GT(ring, i32(2 * M_PI * 0.9 * R)) << "the ring is drawn all round";
    EXPECT_EQ(beyond, 0);
    ASSERT_GT(inside, i32(R)) << "a blade lies inside the ring";
    Outline bladeOnly { blade };
    EXPECT_LE(bladeOnly.MaxDistance(), 0.6 * R + kBand) << "the hovering blade is the short one";
    EXPECT_GE(bladeOnly.MaxDistance(), 0.6 * R - 1.0);
    EXPECT_EQ(bladeOnly.OffLine(bladeOnly.Axis(), kBand), 0) << "the blade is straight through the centre";

    Outline press;
    f64 pressRadius = 0;
    PressAndDrag(pointer, CIntPoint(9, 4), [&] {
        ASSERT_EQ(app->overlay.state.down, 1u);
        pressRadius = app->overlay.state.radius;
        press = Capture("knife_press", OutlineCentre(), i32(pressRadius) + 8);
    });
    ASSERT_GT(pressRadius, 12.0);
    EXPECT_EQ(press.shotDiffers, 0);
    ASSERT_GT(press.points.size(), size_t(2 * pressRadius)) << "a blade shows while pressing";
    EXPECT_EQ(press.OffLine(press.Axis(), kBand), 0) << "no ring: only the blade";
    // The blade lies across the way the knife is dragged.
    EXPECT_NEAR(std::fabs(std::remainder(press.Axis() - std::atan2(4.0, 9.0), M_PI)), M_PI / 2, 0.1);
    std::printf("knife R %.2f ring %d inside %d blade %.2f; pressing %zu pixels, axis %.3f, reach %.2f\n", R, ring, inside,
        bladeOnly.MaxDistance(), press.points.size(), press.Axis(), press.MaxDistance());
    EXPECT_GE(press.MaxDistance(), pressRadius - 1.0) << "the pressing blade is the long one";
    EXPECT_LE(press.MaxDistance(), pressRadius + kBand);
}

// Pressing shows the roller's rectangle: its outline lies along four sides
// turned with the stroke, long sides ±R, short ones ±D.
TEST_F(PaintOutlineWindow, TheRollerShowsItsRectangleWhilePressing)
{
    app->UseTool(kToolRoller, 0.08f);
    Outline press;
    f64 R = 0, D = 0, rotation = 0;
    PressAndDrag(CIntPoint(200, 180), CIntPoint(10, 3), [&] {
        ASSERT_EQ(app->overlay.state.down, 1u);
        R = app->overlay.state.radius;
        D = app->overlay.state.depthRadius;
        rotation = app->overlay.state.rotation;
        press = Capture("roller_press", OutlineCentre(), i32(std::hypot(R, D)) + 8);
    });
    ASSERT_GT(R, 12.0);
    EXPECT_EQ(press.shotDiffers, 0);
    // Each point in the rectangle's own frame: the long sides run across
    // the stroke.
    const f64 turn = M_PI / 2 - rotation;
    i32 off = 0, longSides = 0, shortSides = 0;
    for (const CFloatPoint& p : press.points) {
        f64 u = std::cos(turn) * p.x + std::sin(turn) * p.y;
        f64 v = -std::sin(turn) * p.x + std::cos(turn) * p.y;
        bool onLong = std::fabs(std::fabs(u) - D) <= kBand && std::fabs(v) <= R + kBand;
        bool onShort = std::fabs(std::fabs(v) - R) <= kBand && std::fabs(u) <= D + kBand;
        off += !onLong && !onShort;
        longSides += onLong && std::fabs(v) < R - kBand;
        shortSides += onShort && std::fabs(u) < D - kBand;
    }
    // The roller's long sides lie across the way it is dragged.
    EXPECT_NEAR(std::fabs(std::remainder(press.Axis() - std::atan2(3.0, 10.0), M_PI)), M_PI / 2, 0.1);
    std::printf("roller R %.2f D %.2f rotation %.3f: %zu outline pixels, axis %.3f\n", R, D, rotation, press.points.size(), press.Axis());
    EXPECT_EQ(off, 0) << "outline pixels off the rectangle";
    EXPECT_GT(longSides, i32(2 * R)) << "both long sides are drawn";
    if (D > 2 * kBand) {
        EXPECT_GT(shortSides, i32(D)) << "the short sides are drawn";
    }
}

// A tilted pen throws the airbrush's spray ellipse aside, along the way
// the outline is turned, and stretches it that way; an upright pen keeps
// it centred.
TEST_F(PaintOutlineWindow, TheAirbrushSprayEllipseLeansWithThePen)
{
    app->UseTool(kToolAirbrush, 0.25f);
    GtkWidget* area = Area();
    UsePenLayout(eDeviceKind::kPen);
    struct Lean {
        f64 tiltX, tiltY;
    };
    const Lean leans[] = { { 0.0, 0.0 }, { 0.6, 0.3 } };
    std::vector<Outline> shots;
    std::vector<f64> tilts, rotations, radii;
    for (const Lean& lean : leans) {
        const CIntPoint pointer(250, 200);
        for (i32 i = 0; i < 6; ++i) {
            f64 x = pointer.x - 5 + i, y = pointer.y;
            SendPointerEvent(area, GDK_MOTION_NOTIFY, x, y, { x, y, 0.0, lean.tiltX, lean.tiltY });
            Pump(30);
        }
        ASSERT_TRUE(PumpMainLoopUntil([&] { return app->overlay.state.toolID == kToolAirbrush; }, 3000));
        const f64 R = app->overlay.state.radius;
        ASSERT_GT(R, 12.0);
        tilts.push_back(app->overlay.state.point.tilt);
        rotations.push_back(app->overlay.state.rotation);
        radii.push_back(R);
        shots.push_back(Capture(shots.empty() ? "airbrush_upright" : "airbrush_tilted", OutlineCentre(), i32(3 * R) + 8));
        EXPECT_EQ(shots.back().shotDiffers, 0);
        ASSERT_GT(shots.back().points.size(), size_t(2 * M_PI * 0.5 * R));
    }
    // Upright: a round band of radius 0.9 R about the pen.
    EXPECT_GT(tilts[0], 0.95);
    CFloatPoint c0 = shots[0].Centroid();
    EXPECT_LT(std::hypot(c0.x, c0.y), 1.0);
    for (const CFloatPoint& p : shots[0].points)
        EXPECT_NEAR(std::hypot(p.x, p.y), 0.9 * radii[0], kBand);
    // Tilted: the band's centre moves 1.2 (1 − t) × 0.9 R along the turn.
    const f64 t = tilts[1], rho = rotations[1], r = 0.9 * radii[1];
    EXPECT_LT(t, 0.8);
    CFloatPoint c1 = shots[1].Centroid();
    const f64 shift = 1.2 * (1.0 - t) * r;
    EXPECT_NEAR(c1.x, shift * std::cos(rho), 0.1 * shift + 1.0);
    EXPECT_NEAR(c1.y, shift * std::sin(rho), 0.1 * shift + 1.0);
    // The pen's lean as GDK gave it (x and y tilt) turns the outline a
    // quarter turn past the lean's angle.
    EXPECT_NEAR(std::remainder(rho - (M_PI / 2 + std::atan2(leans[1].tiltY, leans[1].tiltX)), 2 * M_PI), 0.0, 0.02);
    // Longer along the lean than across it.
    f64 along = 0, across = 0;
    for (const CFloatPoint& p : shots[1].points) {
        along = std::max(along, std::fabs(std::cos(rho) * (p.x - c1.x) + std::sin(rho) * (p.y - c1.y)));
        across = std::max(across, std::fabs(-std::sin(rho) * (p.x - c1.x) + std::cos(rho) * (p.y - c1.y)));
    }
    EXPECT_GT(along, 1.2 * across);
    std::printf("airbrush t %.3f rho %.3f shift %.2f centroid %.2f,%.2f along %.2f across %.2f\n", t, rho, shift, c1.x, c1.y, along, across);
}

// The oil brush's ellipse sits on the pointer with semi-axes 0.9 R and
// 0.9 D, and turns as the hover changes direction.
TEST_F(PaintOutlineWindow, TheOilBrushEllipseFollowsTheHover)
{
    app->UseTool(kToolOil, 0.4f);
    struct Move {
        CIntPoint from, to;
    };
    const Move moves[] = { { CIntPoint(200, 200), CIntPoint(250, 200) }, { CIntPoint(300, 150), CIntPoint(300, 200) } };
    std::vector<f64> axes;
    for (const Move& m : moves) {
        for (i32 i = 0; i <= 5; ++i) {
            MoveTo(CIntPoint(m.from.x + (m.to.x - m.from.x) * i / 5, m.from.y + (m.to.y - m.from.y) * i / 5));
            Pump(40);
        }
        ASSERT_TRUE(PumpMainLoopUntil([&] { return OutlineAt(m.to); }, 5000)) << "the outline never reached the pointer";
        const f64 R = app->overlay.state.radius, D = app->overlay.state.depthRadius;
        ASSERT_GT(R, 12.0);
        Outline shot = Capture(&m == moves ? "oil_across" : "oil_down", CFloatPoint(f32(m.to.x), f32(m.to.y)), i32(std::max(R, D)) + 8);
        EXPECT_EQ(shot.shotDiffers, 0);
        ASSERT_GT(shot.points.size(), size_t(2 * M_PI * 0.9 * std::min(R, D)));
        CFloatPoint c = shot.Centroid();
        EXPECT_LT(std::hypot(c.x, c.y), 1.0);
        for (const CFloatPoint& p : shot.points) {
            f64 d = std::hypot(p.x, p.y);
            EXPECT_GE(d, 0.9 * std::min(R, D) - kBand);
            EXPECT_LE(d, 0.9 * std::max(R, D) + kBand);
        }
        std::printf("oil R %.2f D %.2f axis %.3f\n", R, D, shot.Axis());
        axes.push_back(shot.Axis());
        if (std::fabs(R - D) < 4.0)
            axes.pop_back();
    }
    // A long ellipse turns a quarter turn between a hover along x and one
    // along y.
    if (axes.size() == 2) {
        f64 turned = std::fabs(std::remainder(axes[1] - axes[0], M_PI));
        EXPECT_NEAR(turned, M_PI / 2, 0.15);
    }
}

// Hovering shows a plain ring of 0.9 R on the pointer for the crayon,
// chalk, eraser, ink pen and tube; the pencil shows the cross pointer and
// no outline at all.
TEST_F(PaintOutlineWindow, RingToolsShowRingsAndThePencilTheCross)
{
    const i32 rings[] = { kToolCrayon, kToolChalk, kToolEraser, kToolPen, kToolTube };
    CIntPoint pointer(240, 180);
    for (i32 toolID : rings) {
        SCOPED_TRACE(toolID);
        app->UseTool(toolID, 0.6f);
        pointer = CIntPoint(pointer.x + 7, pointer.y + 3);
        MoveTo(CIntPoint(pointer.x - 20, pointer.y));
        Pump(100);
        MoveTo(pointer);
        ASSERT_TRUE(PumpMainLoopUntil([&] { return OutlineAt(pointer); }, 5000)) << "the outline never reached the pointer";
        const f64 R = app->overlay.state.radius;
        ASSERT_GT(R, 8.0);
        Outline shot = Capture("ring_" + std::to_string(toolID), CFloatPoint(f32(pointer.x), f32(pointer.y)), i32(R) + 8);
        EXPECT_EQ(shot.shotDiffers, 0);
        i32 onRing = 0, off = 0;
        for (const CFloatPoint& p : shot.points) {
            f64 d = std::hypot(f64(p.x), f64(p.y));
            onRing += std::fabs(d - 0.9 * R) <= 1.0;
            off += std::fabs(d - 0.9 * R) > kBand;
        }
        EXPECT_GT(onRing, i32(2 * M_PI * 0.9 * R)) << "the ring is drawn all round";
        EXPECT_EQ(off, 0) << "pixels off the ring";
        CFloatPoint c = shot.Centroid();
        EXPECT_LT(std::hypot(c.x, c.y), 1.0);
    }

    app->UseTool(kToolPencil, 0.6f);
    MoveTo(CIntPoint(pointer.x + 20, pointer.y));
    Pump(100);
    MoveTo(CIntPoint(pointer.x + 40, pointer.y));
    ASSERT_TRUE(PumpMainLoopUntil([&] { return app->overlay.lastID == kPointerCross; }, 5000)) << "no cross for the pencil";
    Outline shot = Capture("pencil", CFloatPoint(f32(pointer.x + 40), f32(pointer.y)), 40);
    EXPECT_EQ(shot.shotDiffers, 0);
    EXPECT_TRUE(shot.points.empty()) << "the pencil shows no outline";
}
