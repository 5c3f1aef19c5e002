#include "Interface/CDVXBackdrop.h"

#include "Interface/Panes/Base/CVL2Pane.h"
#include "Interface/Panes/Base/RightEdgePanes.h"

#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vHeartbeatDemand.h"

namespace {

CIntRect InRootCoordinates(const CWidget* widget)
{
    CIntRect r = widget->rect;
    if (const CWidget* parent = widget->GetParent())
        parent->LocalToRoot(r);
    return r;
}

bool InSubtree(const CWidget* widget, const CWidget* subtree)
{
    return widget && (widget == subtree || widget->HasAncestor(subtree));
}

void RestartFade(CTimeStep* fade, f32 from, f32 to)
{
    fade->start = fade->value = from;
    fade->target = to;
    fade->active = 1;
    fade->timer.Start();
}

}

// A docked entry keeps its place (the lists run in step with the panes)
// but no longer names the widget.
void CDVXBackdrop::ForgetSubtree(CWidget* subtree)
{
    CBackdrop::ForgetSubtree(subtree);
    if (InSubtree(canvasWidget, subtree))
        canvasWidget = nullptr;
    if (InSubtree(hintWidget, subtree))
        hintWidget = nullptr;
    for (CWidget*& root : dockedRoots) {
        if (InSubtree(root, subtree))
            root = nullptr;
    }
    for (i32 i = strokeHiddenRoots.count - 1; i >= 0; --i) {
        if (InSubtree(strokeHiddenRoots[i], subtree))
            strokeHiddenRoots.RemoveAt(i, 1);
    }
    // A pane whose tree is gone has no root: it shows and hides nothing.
    for (CVL2Pane* pane : panes) {
        if (InSubtree(pane->handle, subtree))
            pane->handle = nullptr;
        if (InSubtree(pane->root, subtree))
            pane->root = nullptr;
    }
}

// What the pen must not pass under: the pane's rectangle, or for the
// canvas picker the strip it shows and 10 pixels round it. In root
// coordinates.
CIntRect CDVXBackdrop::PaneCanvasArea(CWidget* root) const
{
    CIntRect area = InRootCoordinates(root);
    if (root->resourceID != kCanvasPickerID)
        return area;
    CWidget* strip = root->FindByID(kCanvasPickerStripID);
    if (!strip)
        return area;
    CIntRect r = InRootCoordinates(strip);
    return CIntRect(r.left - kCanvasPickerMargin, r.top - kCanvasPickerMargin, r.right + kCanvasPickerMargin,
        r.bottom + kCanvasPickerMargin);
}

void CDVXBackdrop::OnStrokeBegin()
{
    if (!canvasWidget)
        return;
    paneCanvasAreas.RemoveAll();
    CIntRect canvasArea = InRootCoordinates(canvasWidget);
    CIntPoint canvasCorner(canvasArea.left, canvasArea.top);
    for (CWidget* root : dockedRoots) {
        CIntRect area;
        if (root) {
            area = PaneCanvasArea(root);
            area.Intersect(canvasArea);
            area -= canvasCorner;
        }
        // Without room the later panes are not looked at; the stroke goes
        // on.
        if (paneCanvasAreas.Add(area) != eSuccess)
            return;
    }
}

// Runs for every sample of a stroke: rectangle tests and nothing else.
void CDVXBackdrop::OnStrokeSample(const CIntPoint& point)
{
    if (panesHidden)
        return;
    for (i32 index = paneCanvasAreas.count - 1; index >= 0; --index) {
        const CIntRect& area = paneCanvasAreas.data[index];
        // A pane that misses the canvas covers nothing of it.
        if (!area.IsEmpty() && area.Contains(point))
            HideDockedPaneAt(index);
    }
}

void CDVXBackdrop::HideDockedPaneAt(i32 index)
{
    if (index < 0 || index >= dockedRoots.count)
        return;
    CWidget* root = dockedRoots[index];
    if (!root || !root->IsVisible())
        return;
    root->SetVisible(0, 0);
    strokeHiddenRoots.Add(root);
}

void CDVXBackdrop::ShowStrokeHiddenPanes()
{
    for (CWidget* root : strokeHiddenRoots)
        root->SetVisible(1, 0);
    strokeHiddenRoots.RemoveAll();
    Blit();
}

void CDVXBackdrop::HideAllPanes(u32 redraw)
{
    if (panesHidden)
        return;
    panesHidden = 1;
    for (CVL2Pane* pane : dockedPanes) {
        if (!pane->IsVisible())
            continue;
        pane->root->SetVisible(0, 0);
        hiddenPanes.Add(pane);
    }
    if (hintWidget) {
        hintWidget->SetVisible(1, 0);
        hintWidget->SetOpacity(255, 0);
        if (CTimeStep* fade = static_cast<CTimeStep*>(hintWidget->GetUserObject(0)))
            RestartFade(fade, kHintFadeStart, 0.0f);
    }
    if (redraw)
        Blit();
}

void CDVXBackdrop::ShowAllPanes(u32 redraw)
{
    if (!panesHidden)
        return;
    panesHidden = 0;
    // A pane with nothing to show stays hidden.
    for (CVL2Pane* pane : hiddenPanes) {
        if (pane->root && pane->HasContent())
            pane->root->SetVisible(1, 0);
    }
    hiddenPanes.RemoveAll();
    // The tool controls may have grown while hidden.
    KeepSwatchesBelowToolControls(*this, 0);
    if (hintWidget) {
        hintWidget->SetVisible(0, 0);
        if (CTimeStep* fade = static_cast<CTimeStep*>(hintWidget->GetUserObject(0)))
            RestartFade(fade, 0.0f, 0.0f);
    }
    if (redraw)
        Blit();
}

void CDVXBackdrop::ToggleAllPanes(u32 redraw)
{
    if (panesHidden)
        ShowAllPanes(redraw);
    else
        HideAllPanes(redraw);
}

// The hint stays at full strength while the fade is above 255, then its
// opacity follows the fade down and it goes at 0.
eResult CDVXBackdrop::OnHintHeartbeat(void*, CWidget* widget)
{
    CTimeStep* fade = widget ? static_cast<CTimeStep*>(widget->GetUserObject(0)) : nullptr;
    if (!fade)
        return eSuccess;
    f32 value = fade->active ? fade->GetValue() : fade->value;
    if (fade->active)
        vHeartbeatDemand::Keep();
    i32 n = RoundFloatToInt(value);
    if (n <= 0) {
        if (widget->IsVisible())
            widget->SetVisible(0, 1);
    } else if (n <= 254) {
        if (u32(n) != widget->GetOpacity())
            widget->SetOpacity(u32(n), 1);
    }
    return eSuccess;
}
