// The canvas's view commands: redraws, the stroke started from the pen,
// zoom steps, fitting the painting in the view and deleting a layer.

#include <algorithm>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/vCBackboneServices.h"
#include "Document/Canvas/vCToolServices.h"
#include "Document/Layers/CLayer.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCProgress.h"
#include "Vorlik/TabletIO/CTabletState.h"
#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Core/CBackdropLocker.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Widgets/CWindowBase.h"

void CCanvas::MarkModified()
{
    SendToApp(kPaintingModifiedMessage, this, 0);
}

void CCanvas::Refresh(bool blit)
{
    if (viewWidget && !viewRect.IsEmpty())
        RedrawViewRect(viewRect, false);
    if (blit)
        BlitView();
}

// The stroke loop started from the pen's place, when it lies over the
// display widget; a mouse answers 1 at once.
eResult CCanvas::StartStrokeAtPen()
{
    CWidget* parent = viewWidget ? viewWidget->GetParent() : nullptr;
    if (!parent)
        return eSuccess;
    CStrokePoint sample;
    if (GetPointerFilteredSample(PointerState(), sample) != 0)
        return eResult(1);
    CIntPoint p(RoundFloatToInt(sample.position.x), RoundFloatToInt(sample.position.y));
    CIntPoint inParent = p;
    parent->RootToLocal(inParent);
    if (parent->GetWidgetAt(inParent) != viewWidget)
        return eSuccess;
    viewWidget->RootToLocal(p);
    uintptr_t handled = 0;
    return TrackStroke(viewWidget, &handled, &p);
}

eResult CCanvas::StepZoom(bool zoomIn)
{
    static const f32 steps[] = { 0.05f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f };
    f32 next = zoom;
    if (zoomIn) {
        for (f32 s : steps)
            if (s > zoom) {
                next = s;
                break;
            }
    } else {
        for (f32 s : steps)
            if (s < zoom && s <= 7.0f)
                next = s;
    }
    if (next != zoom)
        SendToApp(kZoomMessage, this, i64(reinterpret_cast<intptr_t>(&next)));
    return eSuccess;
}

eResult CCanvas::RenderWholeAndRefresh()
{
    if (displayImage && viewWidget && GetRenderer()) {
        eResult result = Render(displayImage, true, -1);
        if (result != eSuccess)
            return result;
        Refresh(true);
    }
    return eSuccess;
}

// The whole painting in the view, at most 1:1, unturned and unmirrored,
// its zoom and place sent through the controller.
eResult CCanvas::FitView()
{
    CWidget* parent = viewWidget ? viewWidget->GetParent() : nullptr;
    if (!parent || width < 1 || height < 1)
        return eSuccess;
    {
        // The zoom and the place arrive one after the other; neither alone
        // is shown.
        CBackdrop* root = dynamic_cast<CBackdrop*>(viewWidget->GetRoot());
        CWindowBase* window = CAppBase::GetMainWindow();
        CBackdropLocker frozen(root ? root : window ? window->GetRootWidget() : nullptr);
        UpdateViewArea(false);
        f32 z = std::min({ 1.0f, f32(viewWidget->GetHeight()) / f32(height), f32(viewWidget->GetWidth()) / f32(width) });
        SetRotation(0.0f, false);
        CIntPoint topLeft(RoundFloatToInt((f32(parent->GetWidth()) - f32(width) * z) / 2.0f),
            RoundFloatToInt((f32(parent->GetHeight()) - f32(height) * z) / 2.0f));
        SendToApp(kZoomMessage, this, i64(reinterpret_cast<intptr_t>(&z)));
        SendToApp(kViewPositionMessage, this, i64(reinterpret_cast<intptr_t>(&topLeft)));
        flipHorizontal = flipVertical = 0;
    }
    viewWidget->Blit();
    return eSuccess;
}

eResult CCanvas::DeleteLayerWithUndo(i32 index)
{
    if (layers.count < 2)
        return eSuccess;
    vCProgress progress(100, vCString(), 0);
    i32 clamped = ClampIndex(index);
    // Without its record the deleted layer could not come back: refuse.
    eResult recorded = backbone ? backbone->RecordLayer(clamped, layers[clamped], &progress) : eSuccess;
    if (recorded != eSuccess)
        return recorded;
    MarkModified();
    RemoveLayer(clamped);
    NotifyLayersChanged();
    return eSuccess;
}
