#include "Interface/Panes/Canvas/CVL2CanvasPicker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2Control.h"
#include "Interface/Panes/Colour/CColPick.h"
#include "Interface/Panes/Menus/CVL2MenuBar.h"
#include "Interface/Panes/Tools/CVL2ToolPicker.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Widgets/CWidget.h"

namespace {

i32 RootWidth(const CVL2Pane* pane) { return pane && pane->root ? pane->root->GetWidth() : 0; }

}

i32 CVL2CanvasPicker::LeftNeighbourWidth() const
{
    CDVXBackdrop* backdrop = Backdrop();
    return backdrop ? RootWidth(backdrop->toolPicker) : 0;
}

i32 CVL2CanvasPicker::RightNeighbourWidth() const
{
    CDVXBackdrop* backdrop = Backdrop();
    return backdrop ? RootWidth(backdrop->colourPicker) : 0;
}

// ---- the window's resize ----

// The pane's middle keeps its share of the window's width, but the pane
// never covers the tool picker or the colour picker. A window that had no
// width gives no share: the pane stays where it is.
void CVL2CanvasPicker::OnBackdropResized(const CIntPoint& previousSize, u32 redraw)
{
    CDVXBackdrop* backdrop = Backdrop();
    if (!backdrop || previousSize.x == 0)
        return;
    const i32 left = LeftNeighbourWidth();
    const i32 right = backdrop->GetWidth() - RightNeighbourWidth() - root->GetWidth();
    const i32 centre = (root->rect.left + root->rect.right) >> 1;
    const f32 share = f32(backdrop->GetWidth()) * f32(centre) / f32(previousSize.x);
    const i32 newCentre = RoundFloatToInt(share);
    i32 x = std::min(newCentre - root->GetWidth() / 2, right);
    x = std::max(x, left);
    root->SetX(x, redraw);
}

// ---- tucking away ----

// The pane tree puts the frame below the menu bar's rows. Tucked away under
// the shown bar, the pane rises as far as a pane at the window's top edge
// does, so the handle and the strip below it stay in sight under the bar;
// with the bar tucked away or hidden nothing stands in front of the frame,
// and the pane rises further by the frame's drop in the tree, leaving in
// sight only what a pane at the top edge would.
f32 CVL2CanvasPicker::TuckedY() const
{
    CDVXBackdrop* backdrop = Backdrop();
    const CVL2Pane* bar = backdrop ? backdrop->menuBar : nullptr;
    if (bar && bar->root && bar->root->IsVisible() && !bar->open)
        return kTuckedY;
    const CWidget* frame = root ? root->FindByID(kFrameID) : nullptr;
    if (!frame)
        return kTuckedY;
    i32 drop = 0;
    for (const CWidget* w = frame; w && w != root; w = w->GetParent())
        drop += w->rect.top;
    return kTuckedY - f32(std::max(drop, 0));
}

eResult CVL2CanvasPicker::OnOpenChanging(u32 isOpen, u32)
{
    if (isOpen)
        openPos.y = TuckedY();
    return eSuccess;
}

void CVL2CanvasPicker::FollowMenuBar(u32 animate)
{
    if (!root)
        return;
    const f32 y = TuckedY();
    if (y == openPos.y)
        return;
    openPos.y = y;
    if (open)
        SetOpen(1, animate);
}

// ---- the handle ----

// Dragged, the pane may reach 15 pixels over either neighbour.
i32 CVL2CanvasPicker::DragLimit(i32 wanted, i32 dx) const
{
    CDVXBackdrop* backdrop = Backdrop();
    if (!backdrop)
        return wanted;
    if (dx < 0)
        return std::max(wanted, LeftNeighbourWidth() - kDragOverlap);
    if (dx > 0)
        return std::min(wanted, backdrop->GetWidth() - RightNeighbourWidth() - root->GetWidth() + kDragOverlap);
    return wanted;
}

// As the menu bar's handle: a press that stays within 4 pixels sideways and
// comes up over the handle (grown by 4) opens or closes the pane; beyond
// that the pane follows the pointer sideways within its limits.
eResult CVL2CanvasPicker::OnHandlePress(void* context, CWidget* widget, vHandled* handled, CIntPoint*)
{
    auto* pane = static_cast<CVL2CanvasPicker*>(context);
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    pane->TrackHandlePress(widget, 0);
    return eSuccess;
}

void CVL2CanvasPicker::DragHandleBy(i32 dx)
{
    root->SetX(DragLimit(root->rect.left + dx, dx), 1);
}

// ---- the thumbnail's tab ----

// The tab slides down while the pointer rests on it and back when it leaves.
eResult CVL2CanvasPicker::OnFrameHeartbeat(void*, CWidget* widget)
{
    auto* slide = static_cast<CTimeStep*>(widget->GetUserObject(0));
    CDVXBackdrop* backdrop = Backdrop();
    if (!slide || !backdrop)
        return eSuccess;
    const f32 target = f32(backdrop->GetRollover() == widget ? kTabRaisedY : kTabRestY);
    if (target != slide->target)
        RetargetTrack(slide, target);
    const i32 y = RoundFloatToInt(TrackValue(slide));
    if (y != widget->rect.top)
        widget->SetY(y, 1);
    if (slide->active)
        vHeartbeatDemand::Keep();
    return eSuccess;
}

// A press on the tab does nothing but keep the press to itself until the
// button comes up.
eResult CVL2CanvasPicker::OnFramePress(void*, CWidget* widget, vHandled* handled, CIntPoint*)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    CDVXBackdrop* backdrop = Backdrop();
    if (backdrop)
        backdrop->PushModalWidget(widget);
    vCAppServices* app = GetAppServices();
    while (app && app->IsLButtonDown())
        app->Yield();
    if (backdrop)
        backdrop->PopModalWidget();
    return eSuccess;
}
