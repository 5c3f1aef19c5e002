// The drags on the canvas while the tracing controls are up: in the placed
// and tiled modes a press outside the pane moves the image by whole
// painting pixels or scales it by the pointer's horizontal travel, and the
// pointer over the canvas shows which.
#include "Interface/Panes/Canvas/CVL2TraceControls.h"

#include <algorithm>
#include <cmath>

#include "Interface/CDVXBackdrop.h"
#include "Interface/InterfaceMessages.h"
#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

namespace {

// The root's widget that shows the painting.
constexpr u32 kCanvasDisplayID = 5;

// Packs a variable's address into the i64 message parameter. The callers read their variable
// straight after the call, so it has to outlive the message.
i64 Address(const void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

// Without an application object the result is a default point; without a backdrop the position
// stays in screen coordinates.
CIntPoint MouseInRoot(CDVXBackdrop* backdrop)
{
    vCAppServices* app = GetAppServices();
    CIntPoint at = app ? app->GetMousePosition() : CIntPoint();
    if (backdrop)
        backdrop->ScreenToLocal(at);
    return at;
}

i32 RoundAway(f32 value) { return i32(std::lround(value)); }

}

// The pointer in painting coordinates, as the canvas turns the view's.
static CFloatPoint PointerInPainting(CVL2TraceControls* pane)
{
    CIntPoint at = MouseInRoot(CVL2Pane::Backdrop());
    CFloatPoint point(f32(at.x), f32(at.y));
    // The point goes out in view coordinates and the answer overwrites it in place, so the same
    // variable serves as question and result.
    pane->QueryApp(CVL2TraceControls::kViewToPaintingMessage, pane, Address(&point));
    return point;
}

u32 CVL2TraceControls::MoveDrag()
{
    // The offset the image has before the drag. If the query fails, its code is returned before
    // the modal push, so no drag starts.
    CIntPoint start;
    if (u32 answer = QueryApp(kTracingOffsetMessage, this, Address(&start)); answer != eSuccess)
        return answer;
    CDVXBackdrop* backdrop = Backdrop();
    vCAppServices* app = GetAppServices();
    if (!backdrop || !app)
        return eSuccess;
    const CFloatPoint anchor = PointerInPainting(this);
    CFloatPoint last = anchor;
    // The anchor is rounded once and each later position is rounded separately, which keeps the
    // offset in whole painting pixels.
    const CIntPoint anchorPixel(RoundAway(anchor.x), RoundAway(anchor.y));
    u32 result = eSuccess;
    // Holds the root modal for the length of the drag. Every way out of the loop must reach the
    // pop below, which is why a failed send breaks instead of returning.
    backdrop->PushModalWidget(root);
    while (app->IsLButtonDown()) {
        app->Yield();
        const CFloatPoint at = PointerInPainting(this);
        if (at.x == last.x && at.y == last.y)
            continue;
        // Measured from the start and the anchor, not from the previous step, so rounding errors
        // don't add up. With start.x 10, an anchor at 100.4 (pixel 100) and the pointer at 103.6
        // (pixel 104), the offset is 14.
        CIntPoint offset(start.x + RoundAway(at.x) - anchorPixel.x, start.y + RoundAway(at.y) - anchorPixel.y);
        result = SendToApp(kTracingOffsetMessage, this, Address(&offset));
        if (result != eSuccess)
            break;
        last = at;
    }
    backdrop->PopModalWidget();
    return result;
}

u32 CVL2TraceControls::ScaleDrag()
{
    f32 start = kNaturalScale;
    if (u32 answer = QueryApp(kTracingScaleMessage, this, Address(&start)); answer != eSuccess)
        return answer;
    CDVXBackdrop* backdrop = Backdrop();
    vCAppServices* app = GetAppServices();
    if (!backdrop || !app)
        return eSuccess;
    // Screen coordinates are enough here: only the difference between two positions counts, so
    // nothing is converted to the painting.
    const CIntPoint anchor = app->GetMousePosition();
    CIntPoint last = anchor;
    u32 result = eSuccess;
    backdrop->PushModalWidget(root);
    while (app->IsLButtonDown()) {
        app->Yield();
        const CIntPoint at = app->GetMousePosition();
        if (at == last)
            continue;
        last = at;
        // From a start of 0.5, 120 pixels to the right give 0.62, while 600 would give 1.1 and are
        // held at 1.0. As the travel counts from the anchor, coming back to 400 pixels gives 0.9
        // at once, with no overshoot to undo first.
        f32 scale = std::clamp(start + f32(at.x - anchor.x) * kScalePerPixel, kSmallestScale, kLargestScale);
        result = SendToApp(kTracingScaleMessage, this, Address(&scale));
        if (result != eSuccess)
            break;
    }
    backdrop->PopModalWidget();
    return result;
}

// Each early return leaves *answer as the caller set it, and so does a dragMode of kNoDrag. The
// cheap checks on the pane come first; the hit test and the mode query follow only for a visible
// root that sent the query itself.
void CVL2TraceControls::AnswerPointer(vCCmdTarget* sender, i32* answer)
{
    CDVXBackdrop* backdrop = Backdrop();
    if (!answer || !backdrop || !root || !root->IsVisible() || sender != root)
        return;
    CWidget* under = backdrop->GetWidgetAt(MouseInRoot(backdrop));
    if (!under || under->resourceID != kCanvasDisplayID)
        return;
    u32 mode = 0;
    if (QueryMode(mode) != eSuccess || (mode != kPlacedMode && mode != kTiledMode))
        return;
    if (dragMode == kMoveDrag)
        *answer = kMovePointer;
    else if (dragMode == kScaleDrag)
        *answer = kZoomPointer;
}

// Runs the whole drag inside the handler: MoveDrag and ScaleDrag loop until the button is up, so
// this returns only when the drag has ended. Modes other than placed and tiled return before
// dragMode is looked at.
eResult CVL2TraceControls::OnRootMessage(void* context, CWidget*, vMessageID messageID, vCCmdTarget*, i64)
{
    auto* pane = static_cast<CVL2TraceControls*>(context);
    if (messageID != kClickOutsideMessage)
        return eSuccess;
    u32 mode = 0;
    if (pane->QueryMode(mode) != eSuccess || (mode != kPlacedMode && mode != kTiledMode))
        return eSuccess;
    if (pane->dragMode == kMoveDrag)
        pane->MoveDrag();
    else if (pane->dragMode == kScaleDrag)
        pane->ScaleDrag();
    return eSuccess;
}

// Without an image, a click on the empty preview chooses one; with one the
// preview takes no clicks.
eResult CVL2TraceControls::OnPreviewDown(void* context, CWidget* frame, vHandled* handled, CIntPoint*)
{
    auto* pane = static_cast<CVL2TraceControls*>(context);
    // Claims the press before the image is looked up, so it counts as handled even when an image
    // exists and nothing else happens.
    if (handled)
        *handled = reinterpret_cast<vHandled>(frame);
    CImage* image = nullptr;
    pane->QueryApp(kTracingImageMessage, pane, Address(&image));
    if (image)
        return eSuccess;
    CDVXBackdrop* backdrop = Backdrop();
    vCAppServices* app = GetAppServices();
    if (!backdrop || !app)
        return eSuccess;
    // Waits for the release, so that the place where the button comes up decides, as with a push
    // button: dragging off the frame cancels the choice.
    while (app->IsLButtonDown())
        app->Yield();
    CWidget* under = backdrop->GetWidgetAt(MouseInRoot(backdrop));
    // The hit test may return a widget nested in the frame, so the parents are climbed until the
    // frame or the top is reached.
    for (CWidget* w = under; w; w = w->GetParent()) {
        if (w == frame)
            return pane->ChooseImage();
    }
    return eSuccess;
}
