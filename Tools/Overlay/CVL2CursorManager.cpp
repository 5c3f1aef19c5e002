/*
 * Chooses between a pointer image and a drawn tool outline, and keeps the outline current.
 * UpdateCursor gets a pointer id through the message chain; if it is the outline, UpdateOutline
 * has ComputeOutline turn the sample into a COutlineState, stores it in state and asks for the old
 * and new areas to be redrawn. Painting is a separate step: DrawBrushOutline reads state and gives
 * DrawTube a shape function for each curve. A set state.force marks the stored outline as erased,
 * and lastID holds the pointer chosen last, so that a change can be told from a repeat.
 */
#include "Tools/Overlay/CVL2CursorManager.h"

#include <algorithm>
#include <cmath>

#include "Document/Canvas/CCanvas.h"
#include "Document/Render/CVL3Renderer.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/Base/ToolHooks.h"
#include "Vorlik/Core/CFloatVector3.h"
#include "Vorlik/Core/MathUtils.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/TabletIO/PressureCurve.h"
#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Widgets/CWindowBase.h"

namespace {
// Half the width of the tube, in view pixels.
constexpr f32 kTube = 2.75f;

bool IsRingTool(i32 id)
{
    return id == kToolCrayon || id == kToolChalk || id == kToolPen || id == kToolEraser || id == kToolTube;
}

// Bends s by k, with both ends fixed: k of 0.5 changes nothing, and s of 0.5 comes out as k
// itself. For s = 0.5 and k = 0.25 the divisor is (4 - 2) * 0.5 + 1 = 2, which gives 0.25.
f32 Bias(f32 s, f32 k)
{
    // Written as a negation so that NaN lands here too; the curve's limit for k at zero is a step
    // at s = 1.
    if (!(k > 0.0f))
        return s >= 1.0f ? 1.0f : 0.0f;
    f32 d = (1.0f / k - 2.0f) * (1.0f - s) + 1.0f;
    return d > 0.0f ? s / d : 1.0f;
}
}

u32 CVL2CursorManager::HandleMessage(vMessageID message, vCCmdTarget* sender, i64 param, u32 isSet)
{
    void* data = reinterpret_cast<void*>(param);
    switch (message) {
    case kCanvasCreatedMessage:
        canvas = static_cast<CCanvas*>(data);
        break;
    case kPointerModeMessage:
    case kPointerShapeMessage: {
        if (!data)
            break;
        // Both messages share one path: isSet copies the caller's value into the field, otherwise
        // the field is copied out to the caller.
        u32& field = message == kPointerModeMessage ? pointerMode : pointerShape;
        if (isSet)
            field = *static_cast<u32*>(data);
        else
            *static_cast<u32*>(data) = field;
        break;
    }
    case kPointerIDQueryMessage:
        // Only the canvas view's pointer is this overlay's to choose.
        if (canvas && data && sender && sender == View())
            *static_cast<i32*>(data) = CanvasPointerID();
        break;
    default:
        break;
    }
    return 0;
}

CToolBase* CVL2CursorManager::ShownTool() const
{
    if (!canvas)
        return nullptr;
    // The eraser wins only if the canvas has one; otherwise the current tool stays, even with the
    // eraser end near.
    vCToolServices* tool = EraserInProximity && canvas->eraserTool ? canvas->eraserTool : canvas->currentTool;
    return static_cast<CToolBase*>(tool);
}

i32 CVL2CursorManager::CanvasPointerID() const
{
    vCAppServices* app = GetAppServices();
    bool left = app && app->IsLButtonDown() && !app->IsControlDown();
    // Control with the left button counts as the right button, so one press never sets both left
    // and right through the same button.
    bool right = app && (app->IsRButtonDown() || (app->IsLButtonDown() && app->IsControlDown()));
    bool any = left || right;
    i32 id = pointerMode ? Cross() : kPointerOutline;
    CToolBase* tool = ShownTool();
    switch (tool ? tool->toolID : 0) {
    case kToolPencil:
    case kToolSampler:
        id = Cross();
        break;
    case kToolMove:
        // A drag with these tools hides the pointer, and releasing the button brings the tool's
        // own image back.
        id = any ? kPointerHidden : kPointerMove;
        break;
    case kToolRotate:
        id = any ? kPointerHidden : kPointerRotate;
        break;
    case kToolZoom:
        id = any ? kPointerHidden : kPointerZoom;
        break;
    case kToolGlitter:
    case kToolAirbrush:
        if (left)
            id = Cross();
        break;
    default:
        break;
    }
    // Comes after the switch so that Option overrides the tool's choice: with the move tool
    // dragging, hidden becomes the cross. The right button is tested last and hides the pointer
    // even then.
    if (app && app->IsOptionDown())
        id = Cross();
    return right ? kPointerHidden : id;
}

// Starts from a copy of state, so an early return leaves the last outline in out, with the tool
// set to -1 if there is none. Otherwise the steps are size, then angle, then conversion to view
// pixels. Although const here, it briefly changes the tool's headTravel and sets the global
// pressure response.
bool CVL2CursorManager::ComputeOutline(const CStrokeSample* sample, bool force, COutlineState* out) const
{
    CToolBase* tool = ShownTool();
    *out = state;
    if (!canvas || (pointerMode && !force))
        return false;
    if (!tool) {
        out->toolID = -1;
        return false;
    }
    vCAppServices* app = GetAppServices();
    u32 down = app && app->IsLButtonDown() && !app->IsControlDown() ? 1 : 0;
    CStrokeSample s = sample ? *sample : tool->CurrentHead().sample;
    CFloatPoint direction = tool->CurrentHead().direction;
    // Must run before the next line, which reads the global response that this call sets for the
    // shown tool.
    SetToolPressureResponse(tool->GetPressureResponse());
    f32 b = Bias(ToolPressureResponse, PressureBias);
    f32 gn;
    if (tool->toolID == kToolOil)
        gn = b < 0.5f ? 1.4f * b + 0.05f : std::min(1.0f, 0.75f + 0.25f * (2.0f * b - 1.0f));
    else
        gn = b < 0.5f ? 1.9f * b + 0.05f : std::min(1.224f, 1.0f + 2.74f * (2.0f * b - 1.0f));
    f32 travel = tool->headTravel;
    // GetDabSize is asked with a long travel unless an oil stroke is already more than 1 along.
    // The real value goes back right after the call, since the stroke depends on it.
    if (tool->toolID == kToolOil && !(down && travel > 1.0f))
        tool->headTravel = 10000.0f;
    f32 size = tool->GetDabSize(std::clamp(gn, 0.0f, 1.0f));
    tool->headTravel = travel;
    f32 zoom = canvas->zoom;
    f32 radius = zoom * size * 0.5f;
    f32 t = s.point.tilt;
    bool pressing = down && travel > 0.0f;
    // Once these tools are pressed and moving, a tilt of 1 sends them into the next branch, so
    // that they turn with the stroke instead of the pen.
    if (pressing && (tool->toolID == kToolRoller || tool->toolID == kToolPaletteKnife || tool->toolID == kToolOil))
        t = 1.0f;
    f32 angle = s.point.tiltDirection;
    if (t > 0.95f) {
        // Angles are in turns. atan2 gives -0.5 to 0.5, so the sum lies between 0.25 and 1.25 and
        // one subtraction is enough to wrap it. A stroke along +x gives 0.75, which becomes a
        // rotation of 1.5π below.
        angle = f32(std::atan2(direction.y, direction.x) / (2.0 * M_PI) + 0.75);
        if (angle > 1.0f)
            angle -= 1.0f;
    }
    if (tool->toolID == kToolGlitter || tool->toolID == kToolAirbrush) {
        // The property lowers the highest tilt the outline can have, which keeps the ellipse drawn
        // out even for an upright pen: a value of 0.8 caps tilt at 0.5.
        s.point.tilt = std::min(1.0f - tool->GetProperty(3000000172u) / 1.6f, t);
        if (t > 0.95f)
            angle += tool->mirrored ? 0.75f : 0.25f;
    }
    // The angle can reach 1.75 after the quarter turns above, and fmod keeps the sign, so a
    // negative result is lifted by a full turn: 1.75 gives -π/2, then 3π/2.
    f64 rotation = std::fmod((1.5 - f64(angle)) * 2.0 * M_PI, 2.0 * M_PI);
    if (rotation < 0.0)
        rotation += 2.0 * M_PI;
    out->point = s.point;
    // Canvas cells to the view widget's pixels, where the outline is drawn.
    canvas->CanvasToView(out->point.position);
    // Below 8 pixels the tool becomes -1, which makes the result false unless forced, and
    // UpdateCursor falls back to the cross.
    out->toolID = radius < 8.0f ? -1 : tool->toolID;
    out->force = force ? 1 : 0;
    out->down = down;
    out->rotation = std::isfinite(rotation) ? f32(rotation) : 0.0f;
    out->zoom = zoom;
    out->radius = radius;
    out->depthRadius = radius * tool->GetHeadDepth();
    return out->toolID != -1 || force;
}

namespace {
// The one overlay that UpdateInstalled forwards to. The tool updater takes a plain function, which
// carries no object of its own.
CVL2CursorManager* installedOverlay = nullptr;

void UpdateInstalled(CCanvas* canvas, const CStrokeSample* sample, u32 blit)
{
    if (installedOverlay && canvas)
        installedOverlay->UpdateCursor(canvas->viewWidget, sample, blit);
}
}

void CVL2CursorManager::Install(CVL2CursorManager* overlay)
{
    installedOverlay = overlay;
    SetToolCursorUpdater(overlay ? UpdateInstalled : nullptr);
    SetCursorOverlay(overlay);
}

CWidget* CVL2CursorManager::View() const
{
    return canvas ? canvas->viewWidget : nullptr;
}

CBackdrop* CVL2CursorManager::Root() const
{
    // The cast fails if the view's topmost widget is not a CBackdrop; the main window's root then
    // stands in. The result can still be null, so callers test it.
    CBackdrop* root = View() ? dynamic_cast<CBackdrop*>(View()->GetRoot()) : nullptr;
    if (!root) {
        CWindowBase* window = CAppBase::GetMainWindow();
        root = window ? window->GetRootWidget() : nullptr;
    }
    return root;
}

// Must cover every pixel that DrawBrushOutline can touch for the same state, or remains of the old
// outline would stay in the view. A ring with radius 20 at (100, 50) reaches 18 + 5.75 = 23.75,
// giving the box 76, 26, 124, 74.
CIntRect CVL2CursorManager::OutlineBounds(const COutlineState& outline)
{
    const f32 R = outline.radius, D = outline.depthRadius;
    f32 reach;
    switch (outline.toolID) {
    case kToolOil:
        reach = 0.9f * std::max(R, D);
        break;
    case kToolPaletteKnife:
        reach = R;
        break;
    case kToolRoller:
        // The distance from the centre to a corner of the pressed roller's rectangle, which holds
        // at any rotation.
        reach = std::sqrt(R * R + D * D);
        break;
    case kToolGlitter:
    case kToolAirbrush:
        // The spray ellipse stands off centre. At tilt 0 its far end lies about 1.2 + 1.03 = 2.23
        // radii away, so three radii cover it.
        reach = 0.9f * R * 3.0f;
        break;
    default:
        if (!IsRingTool(outline.toolID))
            return CIntRect();
        reach = 0.9f * R;
        break;
    }
    // The tube's half width and its margin, and a pixel for rounding.
    reach += 3.75f + 2.0f;
    const CFloatPoint c = outline.point.position;
    // Negated comparisons also catch NaN, and the limit keeps the casts to i32 below within range.
    if (!(std::fabs(c.x) < 1.0e6f) || !(std::fabs(c.y) < 1.0e6f) || !(reach < 1.0e6f))
        return CIntRect();
    return CIntRect(i32(std::floor(c.x - reach)), i32(std::floor(c.y - reach)), i32(std::ceil(c.x + reach)),
        i32(std::ceil(c.y + reach)));
}

void CVL2CursorManager::InvalidateOutline(const COutlineState& outline)
{
    CWidget* view = View();
    CIntRect area = OutlineBounds(outline);
    if (!view || area.IsEmpty())
        return;
    // A ring is redrawn as strips of rows around its band (3.25 pixels
    // each side, and a pixel for rounding), not its whole box: the inside
    // of a large ring stays as it is.
    const f32 ringRadius = 0.9f * outline.radius;
    // Below 16 pixels the hole saves little, so the box is redrawn whole, as it is for shapes that
    // are not rings.
    if (!IsRingTool(outline.toolID) || ringRadius < 16.0f) {
        view->RedrawRect(area, 0);
        return;
    }
    const f32 outer = ringRadius + 3.25f + 1.5f, inner = ringRadius - 3.25f - 1.5f;
    const CFloatPoint c = outline.point.position;
    constexpr i32 kStripRows = 8;
    for (i32 top = area.top; top < area.bottom; top += kStripRows) {
        i32 bottom = std::min(top + kStripRows, area.bottom);
        // The rows' offsets from the centre, nearest and farthest.
        f32 d0 = f32(top) - c.y, d1 = f32(bottom) - c.y;
        // Zero when the strip contains the centre row, where the ring is widest.
        f32 near = d0 <= 0.0f && d1 >= 0.0f ? 0.0f : std::min(std::fabs(d0), std::fabs(d1));
        f32 far = std::max(std::fabs(d0), std::fabs(d1));
        if (near >= outer)
            continue;
        // The nearest row is the widest, so it sets the strip's outer ends. The skip above keeps
        // the root's argument positive.
        f32 half = std::sqrt(outer * outer - near * near);
        i32 left = i32(std::floor(c.x - half)), right = i32(std::ceil(c.x + half)) + 1;
        // The farthest row already lies beyond the hole, so part of the strip has no gap and it is
        // redrawn in one piece.
        if (far >= inner) {
            view->RedrawRect(CIntRect(left, top, right, bottom), 0);
            continue;
        }
        // Rows that cross the hole: the two pieces of band beside it.
        f32 hole = std::sqrt(inner * inner - far * far);
        // The farthest row has the narrowest hole, so its width suits every row of the strip. For
        // a ring of 100 and rows 40 to 48 from the centre, the outer half width is 96.8 and the
        // hole's 82.3, which leaves about 15 pixels on each side.
        i32 holeLeft = i32(std::ceil(c.x - hole)), holeRight = i32(std::floor(c.x + hole));
        view->RedrawRect(CIntRect(left, top, std::max(left, holeLeft), bottom), 0);
        view->RedrawRect(CIntRect(std::min(right, holeRight), top, right, bottom), 0);
    }
}

void CVL2CursorManager::EraseOutline(u32 blit)
{
    if (!state.force)
        InvalidateOutline(state);
    // Setting force stops DrawBrushOutline from drawing and makes a second erase skip the redraw.
    // It also makes the state differ from the next unforced outline, so that UpdateOutline redraws
    // even if nothing else changed.
    state.force = 1;
    if (blit && View())
        View()->Blit();
}

// The view target passes the question on to the panes and at last to
// this overlay, which answers for the canvas view; a pane answers for its
// own widgets. Without a view target only the overlay is asked.
i32 CVL2CursorManager::QueryPointerID(vCCmdTarget* widget)
{
    // Stays -1 if no handler writes an answer.
    i32 id = kPointerNone;
    vCCmdTarget* view = GetViewTarget();
    (view ? view : this)->HandleMessage(kPointerIDQueryMessage, widget, i64(reinterpret_cast<intptr_t>(&id)), 0);
    return id;
}

// Runs in order: pointer gone, pointer id, outline, hidden, plain image. Each stage either returns
// or leaves id for the next. A change away from the outline erases it before any other pointer is
// set.
void CVL2CursorManager::UpdateCursor(vCCmdTarget* widget, const CStrokeSample* sample, u32 blit)
{
    vCAppServices* app = GetAppServices();
    if (!app || !app->HasMainWindow())
        return;
    CBackdrop* root = Root();
    if (!widget) {
        // Nothing is under the pointer, so both the outline and the widget cursor go and the
        // system's own cursor takes over.
        if (lastID == kPointerOutline)
            EraseOutline(1);
        lastID = kPointerNone;
        pointerSampled = 0;
        if (app->IsWidgetCursorShown())
            app->HideWidgetCursor();
        if (!app->GetSystemCursorVisible())
            app->UseSystemCursor();
        return;
    }
    // During a stroke only calls that carry a sample count; others would move the outline off the
    // stroke.
    if (!sample && canvas && canvas->strokeRunning)
        return;
    i32 id = QueryPointerID(widget);
    // The outline stands where the pointer is over the canvas, which only a
    // sample of it says: until one came since the pointer arrived (at the
    // start, the pointer still), the tool's head is not where the pointer is,
    // and the system pointer stays.
    if (widget != View())
        pointerSampled = 0;
    else if (sample)
        pointerSampled = 1;
    // Returns with lastID untouched, so the pointer already showing stays until a sample comes.
    if (id == kPointerOutline && !pointerSampled && lastID != kPointerOutline)
        return;
    if (lastID == kPointerOutline && id != kPointerOutline) {
        EraseOutline(blit);
        state.toolID = id;
    }
    if (id == kPointerNone) {
        if (lastID != kPointerNone && root)
            root->SetCursorWidget(nullptr, CIntPoint(0, 0));
        lastID = kPointerNone;
        lastDown = 0;
        return;
    }
    if (id == kPointerOutline) {
        if (UpdateOutline(sample, false, blit)) {
            // The hiding calls are made once, on the change to the outline; the test after them
            // hides the pointer again if something has since shown it.
            if (lastID != kPointerOutline) {
                app->HideWidgetCursor();
                app->HideSystemCursor();
            }
            if (root && (app->GetSystemCursorVisible() || app->IsWidgetCursorShown()))
                root->HideCursor();
            lastID = kPointerOutline;
            return;
        }
        // The outline is wanted but cannot show, for instance because zooming out took it below 8
        // pixels. It is erased and the cross is used, going on through the code below.
        if (lastID == kPointerOutline)
            EraseOutline(blit);
        lastDown = 0;
        id = Cross();
    }
    if (id == kPointerHidden) {
        if (root)
            root->HideCursor();
        lastID = kPointerHidden;
        return;
    }
    // drawn tells whether the last draw pass painted a tube, so an outline still in the view goes
    // even if lastID no longer names it.
    if (drawn)
        EraseOutline(blit);
    if (id != lastID) {
        lastID = id;
        if (root && root->SetCursorByID(u32(id)) == eSuccess)
            root->ShowCursor();
    }
}

bool CVL2CursorManager::UpdateOutline(const CStrokeSample* sample, bool force, u32 blit)
{
    COutlineState old = state;
    COutlineState next;
    // Must come before state is overwritten, because ComputeOutline begins from the stored state.
    bool shown = ComputeOutline(sample, force, &next);
    // The old outline's area is redrawn without it, the new one's with it;
    // an unchanged outline redraws nothing.
    if (!(next == old) || force) {
        // The outline may still be settling after the pointer's last move.
        vHeartbeatDemand::Keep();
        // An erased outline had its area redrawn by EraseOutline already.
        if (!old.force)
            InvalidateOutline(old);
        state = next;
        InvalidateOutline(state);
    }
    // Comes after both areas have been marked, so the view shows the move in one step.
    if (blit && View())
        View()->Blit();
    lastDown = next.down;
    // Clears the erased mark so that DrawBrushOutline may draw, including after a forced update,
    // whose state carries force = 1.
    state.force = 0;
    return shown;
}

// Visits each pixel of the clipped box and asks shape for its signed distance from the curve.
// Pixels within 2.75 of it are lightened, shaded as the surface of a round tube and blended back.
// The canvas must exist, which DrawBrushOutline checks first.
void CVL2CursorManager::DrawTube(const CIntRect& clip, CImage* view, f32 reach, TubeShape shape)
{
    CVL3Renderer* renderer = canvas->GetRenderer();
    const CFloatPoint c = state.point.position;
    CIntRect box(RoundFloatToInt(c.x - reach - kTube - 1.0f), RoundFloatToInt(c.y - reach - kTube - 1.0f),
        RoundFloatToInt(c.x + reach + kTube + 2.0f), RoundFloatToInt(c.y + reach + kTube + 2.0f));
    if (!box.Intersect(clip))
        return;
    CImNav nav(view, &box);
    if (!nav.pixels)
        return;
    // Scales the distance so that the tube's width spans -π/2 to π/2: the normal faces straight
    // out at the middle and lies flat at the edges.
    const f32 k = f32(M_PI / 2.0) / kTube;
    const CPixel whitener = 0x80F0F0FF;
    for (i32 y = 0; y < nav.height; ++y) {
        CPixel* row = reinterpret_cast<CPixel*>(nav.Row(y));
        for (i32 x = 0; x < nav.width; ++x) {
            CTubePoint t;
            // Shapes take offsets from the centre, measured at the middle of the pixel. The
            // negated test also drops a NaN distance.
            if (!shape(*this, f32(box.left + x) + 0.5f - c.x, f32(box.top + y) + 0.5f - c.y, &t)
                || !(std::fabs(t.s) <= kTube))
                continue;
            SinCosEntry sc = LookupSinCos(k * t.s);
            // Works on a copy, so the pixel itself changes only in the last blend, by the edge
            // amount.
            CPixel light = row[x];
            BlendPixelOverOpaque(&light, &whitener);
            if (renderer) {
                CFloatVector3 normal;
                normal.Set(t.ux * sc.sin, t.uy * sc.sin, -sc.cos);
                light = renderer->ShadeCell(normal, light, 255);
            }
            // Full strength until one pixel from the edge, then a linear fade that smooths it: a
            // distance of 1.75 gives 255, and 2.25 about half.
            u32 amount = u32(std::min(255, RoundFloatToInt((kTube - std::fabs(t.s)) * 255.0f)));
            BlendPixel(&row[x], amount, &light);
        }
    }
    drawn = 1;
}

namespace {
bool RingShape(const CVL2CursorManager& self, f32 dx, f32 dy, CVL2CursorManager::CTubePoint* out)
{
    // The distance from the centre less the ring's radius: negative inside, positive outside. At
    // the centre itself the direction is left at zero to avoid dividing by zero.
    f32 d = std::sqrt(dx * dx + dy * dy);
    *out = { d - 0.9f * self.state.radius, d > 0.0f ? dx / d : 0.0f, d > 0.0f ? dy / d : 0.0f };
    return true;
}

// Across a segment: the distance from its nearest point, signed by the side.
bool SegmentShape(const CVL2CursorManager& self, f32 dx, f32 dy, CVL2CursorManager::CTubePoint* out)
{
    CFloatPoint a = self.segment[0], b = self.segment[1];
    CFloatPoint ab = b - a, ap { dx - a.x, dy - a.y };
    f32 length2 = ab.x * ab.x + ab.y * ab.y;
    // Clamping to the ends makes round caps: for a segment from (0, 0) to (10, 0), the point (12,
    // 0) is measured from (10, 0) and lies 2 away. A segment of no length is treated as a point.
    f32 t = length2 > 0.0f ? std::clamp((ap.x * ab.x + ap.y * ab.y) / length2, 0.0f, 1.0f) : 0.0f;
    CFloatPoint off { ap.x - ab.x * t, ap.y - ab.y * t };
    f32 d = std::sqrt(off.x * off.x + off.y * off.y);
    f32 side = ab.x * ap.y - ab.y * ap.x < 0.0f ? -1.0f : 1.0f;
    *out = { side * d, d > 0.0f ? off.x / d : 0.0f, d > 0.0f ? off.y / d : 0.0f };
    return true;
}

// Works in polar form, where the ellipse's radius at angle theta is a * b / sqrt(w). With a = 18,
// b = 9 and theta 0, w is 324, so rho is 9 and the band runs from 6.25 to 11.75.
bool OilEllipseShape(const CVL2CursorManager& self, f32 dx, f32 dy, CVL2CursorManager::CTubePoint* out)
{
    f32 a = 0.9f * self.state.radius, b = 0.9f * self.state.depthRadius;
    f32 theta = std::atan2(-dx, dy) + self.state.rotation - f32(M_PI);
    f32 bs = b * std::sin(theta), ac = a * std::cos(theta);
    f32 w = bs * bs + ac * ac;
    // w is zero when the ellipse has no size, and the divisions below need it positive.
    if (!(w > 0.0f))
        return false;
    f32 d2 = dx * dx + dy * dy;
    f32 inner = ((a - kTube) * (a - kTube) * bs * bs + (b - kTube) * (b - kTube) * ac * ac) / w;
    f32 outer = ((a + kTube) * (a + kTube) * bs * bs + (b + kTube) * (b + kTube) * ac * ac) / w;
    if (d2 < inner || d2 > outer)
        return false;
    f32 d = std::sqrt(d2);
    f32 rho = std::sqrt(a * a * b * b / w);
    *out = { std::clamp(d - rho, -kTube, kTube), d > 0.0f ? dx / d : 0.0f, d > 0.0f ? dy / d : 0.0f };
    return true;
}

// Uses the same measure as CSprayEllipse in the airbrush, here in view pixels and at 0.9 of the
// radius. At tilt 1 it is a circle about the head; at tilt 0 the centre moves 1.2 r ahead and the
// half width shrinks to r / 1.5.
bool SprayShape(const CVL2CursorManager& self, f32 dx, f32 dy, CVL2CursorManager::CTubePoint* out)
{
    f32 tilt = self.state.point.tilt;
    f32 r = 0.9f * self.state.radius;
    f32 cr = std::cos(self.state.rotation), sr = std::sin(self.state.rotation);
    f32 along = dx * cr + dy * sr - 1.2f * (1.0f - tilt) * r;
    f32 across = (-dx * sr + dy * cr) * (1.5f - 0.5f * tilt);
    f32 measure = across * across + along * along * (0.0625f * tilt + 0.9375f);
    if (measure < (r - kTube) * (r - kTube) || measure > (r + kTube) * (r + kTube))
        return false;
    f32 rho = std::sqrt(measure);
    // Lit from the other side: the normal leans toward the centre.
    *out = { rho - r, rho > 0.0f ? -dx / rho : 0.0f, rho > 0.0f ? -dy / rho : 0.0f };
    return true;
}
}

CFloatPoint CVL2CursorManager::BladeDirection() const
{
    return { -std::cos(state.rotation), std::sin(state.rotation) };
}

// A shape function receives only the manager, so the ends travel through the segment member and
// must be set before DrawTube runs. Both are relative to the outline's centre.
void CVL2CursorManager::DrawSegment(const CIntRect& clip, CImage* view, CFloatPoint a, CFloatPoint b)
{
    segment[0] = a;
    segment[1] = b;
    f32 reach = std::max(std::max(std::fabs(a.x), std::fabs(a.y)), std::max(std::fabs(b.x), std::fabs(b.y)));
    DrawTube(clip, view, reach, SegmentShape);
}

void CVL2CursorManager::DrawBrushOutline(const CIntRect& clip, CImage* view)
{
    // Cleared before any return, so it reports this pass alone; DrawTube sets it again.
    drawn = 0;
    // Nothing while the view is being zoomed, turned or panned by a drag.
    if (!canvas || !view || pointerMode || state.force || canvas->rotateAboutWindow || state.toolID < kToolOil
        || state.toolID > kToolRoller)
        return;
    const f32 R = state.radius, D = state.depthRadius;
    const bool down = state.down != 0;
    const CFloatPoint blade = BladeDirection();
    auto bladeLine = [&](f32 half) {
        DrawSegment(clip, view, { -blade.x * half, -blade.y * half }, { blade.x * half, blade.y * half });
    };
    switch (state.toolID) {
    case kToolOil:
        DrawTube(clip, view, 0.9f * std::max(R, D), OilEllipseShape);
        break;
    case kToolPaletteKnife:
        // A lifted knife shows a ring with a short blade mark inside; a pressed one shows the
        // blade alone at its full length.
        if (!down)
            DrawTube(clip, view, 0.9f * R, RingShape);
        bladeLine(down ? R : 0.6f * R);
        break;
    case kToolRoller:
        if (!down) {
            DrawTube(clip, view, 0.9f * R, RingShape);
            bladeLine(0.6f * R);
        } else {
            // The rectangle (±D, ±R) turned by π/2 − ρ, as four sides.
            f32 turn = f32(M_PI / 2.0) - state.rotation;
            f32 ct = std::cos(turn), st = std::sin(turn);
            CFloatPoint local[4] = { { D, -R }, { D, R }, { -D, R }, { -D, -R } };
            for (i32 i = 0; i < 4; ++i) {
                CFloatPoint p = local[i];
                corners[i] = { p.x * ct - p.y * st, p.x * st + p.y * ct };
            }
            // Needs all four corners ready, as each side runs to the next one and the last closes
            // on the first.
            for (i32 i = 0; i < 4; ++i)
                DrawSegment(clip, view, corners[i], corners[(i + 1) % 4]);
        }
        break;
    case kToolGlitter:
    case kToolAirbrush:
        DrawTube(clip, view, 0.9f * R * 3.0f, SprayShape);
        break;
    default:
        if (IsRingTool(state.toolID))
            DrawTube(clip, view, 0.9f * R, RingShape);
        break;
    }
}
