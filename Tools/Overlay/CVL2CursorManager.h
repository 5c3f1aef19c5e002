#pragma once

#include <cstring>

#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/CStrokeSample.h"
#include "Document/View/vCCursorOverlay.h"
#include "Vorlik/Core/vCCmdTarget.h"

class CBackdrop;
class CWidget;
class CCanvas;
class CImage;
class CToolBase;

constexpr vMessageID kCanvasCreatedMessage = 0xFF001007;
constexpr vMessageID kPointerIDQueryMessage = 0xFF00102F;
constexpr vMessageID kPointerModeMessage = 0xFF001030;
constexpr vMessageID kPointerShapeMessage = 0xFF001031;

// Pointer ids of the root widget's pointer images.
constexpr i32 kPointerOutline = -2;
constexpr i32 kPointerNone = -1;
constexpr i32 kPointerHidden = 0;
constexpr i32 kPointerCross = 34;
constexpr i32 kPointerCrossAlt = 41;
constexpr i32 kPointerMove = 36;
constexpr i32 kPointerRotate = 37;
constexpr i32 kPointerZoom = 38;

// Which pointer shows over the canvas, and the current tool's footprint
// drawn as a lit tube where the system pointer is hidden. The main root
// widget owns one, installs it (Install) and passes it its messages, the
// controller's 0xFF001007 among them; the canvas view's draw pass asks it
// to draw, the stroke engine and the view's hover ask it to update.
class CVL2CursorManager : public vCCmdTarget, public vCCursorOverlay {
public:
    // What the outline showed last: the sample in view coordinates, the
    // tool shown (-1 for none), and how it was sized and turned.
    struct COutlineState {
        CStrokePoint point;
        i32 toolID { -1 };
        u32 force { 0 };
        u32 down { 0 };
        f32 rotation { 0.0f };
        f32 zoom { 1.0f };
        f32 radius { 0.0f };
        f32 depthRadius { 0.0f };
        // Compared as thirteen words, as it is stored.
        bool operator==(const COutlineState& other) const { return memcmp(this, &other, sizeof other) == 0; }
    };

    static_assert(sizeof(COutlineState) == 52);

    void SetPointerMode(u32 mode) { pointerMode = mode; }
    void SetPointerShape(u32 shape) { pointerShape = shape; }
    u32 HandleMessage(vMessageID message, vCCmdTarget* sender, i64 param, u32 isSet) override;

    // The pointer id over the canvas view for the buttons and keys held now.
    i32 CanvasPointerID() const;
    // The tool whose outline shows: the eraser while the pen's eraser end
    // is near, else the current tool.
    CToolBase* ShownTool() const;
    // Works out the outline for the sample (the tool's head when null);
    // false when no outline can show (no canvas or tool, pointer mode, or
    // a radius under 8 pixels unless forced).
    bool ComputeOutline(const CStrokeSample* sample, bool force, COutlineState* out) const;
    // Stores the outline for the next draw; false as ComputeOutline.
    bool UpdateOutline(const CStrokeSample* sample, bool force, u32 blit = 0);
    // Chooses the pointer for the widget under the pointer (null when it
    // left every widget) and moves the outline to the sample, or to the
    // tool's head without one. The main root widget shows the pointer
    // image of lastID (none for -2, its own for 0 and the crosses).
    void UpdateCursor(vCCmdTarget* widget, const CStrokeSample* sample, u32 blit) override;
    // The pointer id the view target answers for the widget (-1 when
    // nobody does).
    i32 QueryPointerID(vCCmdTarget* widget);
    // Makes this overlay the one the stroke engine updates and the canvas
    // view draws and asks; null takes it out again (before it goes).
    static void Install(CVL2CursorManager* overlay);
    // Draws the stored outline into the view image within clip.
    void DrawBrushOutline(const CIntRect& clip, CImage* view) override;
    u32 GetPointerShape() const override { return pointerShape; }
    // The view pixels the state's outline may touch, margin included;
    // empty when it draws nothing.
    static CIntRect OutlineBounds(const COutlineState& outline);

    u32 pointerMode { 0 };
    u32 pointerShape { 0 };
    CCanvas* canvas { nullptr };
    i32 lastID { kPointerNone };
    COutlineState state;
    u32 lastDown { 0 };
    u32 drawn { 0 };
    // 1 once a sample of the pointer over the canvas view came since it
    // last arrived there.
    u32 pointerSampled { 0 };
    CFloatPoint corners[4];
    // The segment being drawn, relative to the centre.
    CFloatPoint segment[2];

    // Where a pixel lies across a curve's tube: its signed distance s from
    // the curve (in the band while |s| <= 2.75) and the unit vector (ux,
    // uy) away from the curve that tilts its surface.
    struct CTubePoint {
        f32 s;
        f32 ux;
        f32 uy;
    };

private:
    i32 Cross() const { return pointerShape ? kPointerCrossAlt : kPointerCross; }
    // Takes the outline off: its area is redrawn without it, and no
    // outline shows until the next update computes one.
    void EraseOutline(u32 blit = 0);
    // Redraws the view where the outline lies (or lay).
    void InvalidateOutline(const COutlineState& outline);
    CWidget* View() const;
    // The root widget whose pointer images show over the view.
    CBackdrop* Root() const;
    using TubeShape = bool (*)(const CVL2CursorManager& self, f32 dx, f32 dy, CTubePoint* out);
    // Paints the tube of one shape over the pixels within reach of the
    // centre, inside clip.
    void DrawTube(const CIntRect& clip, CImage* view, f32 reach, TubeShape shape);
    void DrawSegment(const CIntRect& clip, CImage* view, CFloatPoint a, CFloatPoint b);
    // The blade line's direction, (-cos ρ, sin ρ) for the rotation ρ.
    CFloatPoint BladeDirection() const;
};
