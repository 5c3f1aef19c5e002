/*
 * Runs the pane that shows a small picture of the painting above the buttons for moving, zooming,
 * rotating, tracing and the menu. Setup wires the widgets; after that the pane is driven by
 * OnMessage. A new painting goes through LayOut, which fits the thumbnail to the painting's
 * proportions, resizes the widgets around it and redraws their frames, and then through
 * RefreshPreview. Strokes and undo only ask the application to draw one layer into the preview
 * again. Sizes and requests travel as addresses of local variables, and paintingSize remembers
 * what the pane was last laid out for.
 */
#include "Interface/Panes/Canvas/CVL2CanvasPicker.h"

#include <algorithm>
#include <cmath>

#include "Document/Canvas/CProjectInfo.h"
#include "Document/Layers/CLayer.h"
#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2Button.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Interface/Popups/CVL2PopupManager.h"
#include "Interface/Popups/CVL2PopupMenu.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/ImageSlice.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace {

// Message parameters are 64-bit numbers, so a variable is passed by its address. The callers here
// pass locals, which are valid only until the send returns.
i64 Address(const void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

CImWidget* AsImageWidget(CWidget* widget)
{
    return widget && widget->GetWidgetType() == kImWidgetType ? static_cast<CImWidget*>(widget) : nullptr;
}

// Draws a pooled picture into the widget's own image in three slices
// across, its middle tiled: 24 when either image is missing.
eResult SliceInto(CWidget* widget, u32 imageID)
{
    CImWidget* holder = AsImageWidget(widget);
    CImage* source = CImage::GetPooledFromRes(imageID);
    CImage* image = holder ? holder->GetImage() : nullptr;
    if (!source || !image)
        return eCreateFailed;
    // Both pictures are unpacked before the slicing works on their pixels, and the target is
    // cleared so that nothing of its former contents remains.
    source->Decompress();
    image->Decompress();
    image->Clear();
    if (eResult result = StretchThreeSlice(image, source, 1, 1); result != eSuccess)
        return result;
    holder->RefreshEffects(0);
    return holder->Invalidate(0);
}

}

CVL2CanvasPicker::CVL2CanvasPicker()
{
    resourceID = kResourceID;
    handleWidgetID = kHandleID;
    kind = kWidgetType;
    closedPos = CFloatPoint(0.0f, -3.0f);
    openPos = CFloatPoint(0.0f, kTuckedY);
    modal = 0;
}

CVL2CanvasPicker::~CVL2CanvasPicker()
{
    // The pane owns the controls in its list. AddButton puts only attached ones there and deletes
    // the others itself.
    for (CVL2Control* button : buttons)
        delete button;
    buttons.RemoveAll();
}

// ---- building ----

eResult CVL2CanvasPicker::Setup()
{
    CWidget* frame = root->FindByID(kFrameID);
    CWidget* tab = root->FindByID(kTabID);
    CWidget* thumbnail = root->FindByID(kThumbnailID);
    if (!frame || !tab || !thumbnail)
        return eResNotFound;
    frame->SetOpaqueThreshold(250);
    handle->SetLButtonDownProc(OnHandlePress, this);
    vHeartbeatDemand::AddResting(OnFrameHeartbeat);
    tab->SetHeartbeatProc(OnFrameHeartbeat, this);
    tab->SetLButtonDownProc(OnFramePress, this);
    // Both heights are the rest position, so the tab stands still until something gives the step
    // another target.
    auto* slide = new CTimeStep(f32(kTabRestY), f32(kTabRestY), kTabInterval, 1.0f, 0);
    if (!slide)
        return eCreateFailed;
    tab->SetUserObject(0, slide);
    for (u32 id : { kMoveButtonID, kZoomButtonID, kRotateButtonID, kTracingButtonID, kMenuButtonID })
        AddButton(id);
    preview = thumbnail;
    // Centred until the first painting lays the pane out.
    if (CWidget* parent = root->GetParent())
        root->SetX(parent->GetWidth() / 2 - root->GetWidth() / 2, 0);
    return eSuccess;
}

// A button that cannot be made or attached is left out.
void CVL2CanvasPicker::AddButton(u32 id)
{
    CWidget* widget = root->FindByID(id);
    if (!widget)
        return;
    auto* button = new CVL2Button;
    if (!button)
        return;
    if (id == kTracingButtonID)
        button->hoverOpacity = kTracingHover;
    // Add runs only after Attach succeeded. Either failure deletes the button, so the list holds
    // no half-made control.
    if (button->Attach(widget, this, nullptr, id) != eSuccess || buttons.Add(button) != eSuccess) {
        delete button;
        return;
    }
}

// ---- layout ----

i32 CVL2CanvasPicker::ThumbnailWidth(i32 width, i32 height)
{
    // Without this test a painting of 0 by 0 would give 0 / 0, a NaN that passes through the clamp
    // and has no valid conversion to an integer.
    if (height == 0)
        return 0;
    // The width follows the painting's proportions at a fixed height: 1600 by 800 gives twice the
    // thumbnail height, then held between the narrowest and the widest allowed.
    const f64 wide = std::round(f64(width) / (f64(height) / f64(kThumbnailHeight)));
    return i32(std::clamp(wide, f64(kNarrowestThumbnail), f64(kWidestThumbnail)));
}

// A painting without height has no proportions to follow: the pane stays
// as it was laid out.
eResult CVL2CanvasPicker::LayOut(const CProjectInfo* project)
{
    if (!project)
        return eBadParameter;
    // The same size needs no new layout but still counts as success, so OnMessage goes on to
    // refresh the preview for the new painting.
    if (project->width == paintingSize.x && project->height == paintingSize.y)
        return eSuccess;
    if (project->height == 0)
        return eSuccess;
    CIntPoint size(ThumbnailWidth(project->width, project->height), kThumbnailHeight);
    // The application hears the size before any widget changes. If it refuses, the pane stays as
    // it was, and paintingSize too, so the next message tries again.
    if (u32 answer = SendToApp(kThumbnailSizeMessage, this, Address(&size)); answer != eSuccess)
        return eResult(answer);
    thumbnailSize = size;
    CWidget* frame = root->FindByID(kFrameID);
    if (!frame)
        return eResNotFound;
    // Taken before the root gets its new width; afterwards the old middle could no longer be read
    // from its rectangle.
    const i32 centre = (root->rect.left + root->rect.right) >> 1;
    frame->SetSize(size.x + kFrameExtraWidth, size.y + kFrameExtraHeight, 0);
    // The root's size is derived from the frame's, so the frame must be sized first.
    root->SetSize(frame->GetWidth() + kRootExtraWidth, frame->GetHeight() + kRootExtraHeight, 0);
    if (CWidget* parent = root->GetParent())
        root->SetX(LaidOutX(parent->GetWidth(), centre), 0);
    if (CWidget* tab = root->FindByID(kTabID)) {
        tab->SetY(kTabRestY, 0);
        tab->SetSize(size, 0);
    }
    if (preview) {
        preview->SetY(kThumbnailY, 0);
        preview->SetSize(size, 0);
    }
    // Comes after the resizing, because the slices are drawn to fit the pictures' new sizes.
    if (eResult result = DrawFrames(); result != eSuccess)
        return result;
    // Stored only now: LaidOutX reads the old value to tell the first painting from later ones,
    // and a failure above must not make this size look laid out.
    paintingSize = CIntPoint(project->width, project->height);
    CIntPoint rootSize(root->GetWidth(), root->GetHeight());
    return eResult(SendToApp(kPickerSizeMessage, this, Address(&rootSize)));
}

// A new painting centres the pane. The start-up's first painting comes
// after the preferences put the pane where it stood at the last quit (Setup
// centred it otherwise): its middle stays there, inside the window. The
// pane tree keeps the pane clear of the menu bar, which is centred at the
// top as well: the frame and all it holds stand below the bar's rows.
i32 CVL2CanvasPicker::LaidOutX(i32 parentWidth, i32 centre) const
{
    const i32 width = root->GetWidth();
    // A size of -1, -1 means that no painting has been laid out yet.
    if (paintingSize != CIntPoint(-1, -1))
        return parentWidth / 2 - width / 2;
    const i32 x = centre - width / 2;
    // In a window 1000 wide, a pane of 300 with its middle at 950 would start at 800 and is held
    // at 700. The clamp needs its lower limit not above its upper one, hence the test for a window
    // narrower than the pane.
    return parentWidth >= width ? std::clamp(x, 0, parentWidth - width) : x;
}

eResult CVL2CanvasPicker::DrawFrames()
{
    CWidget* frame = root->FindByID(kFrameID);
    // A missing frame makes SliceInto fail, so past this point the frame can be used without a
    // test of its own.
    if (eResult result = SliceInto(frame, kFrameImageID); result != eSuccess)
        return result;
    if (CWidget* grip = frame->FindByID(kHandleID)) {
        if (eResult result = SliceInto(grip, kHandleImageID); result != eSuccess)
            return result;
    }
    if (CWidget* strip = root->FindByID(kStripID)) {
        // The strip takes its new width before it is sliced, so that the tiled middle fills it.
        strip->SetWidth(frame->GetWidth() - kStripInset, 0);
        if (eResult result = SliceInto(strip, kStripImageID); result != eSuccess)
            return result;
    }
    return eSuccess;
}

// A resize tells of its new painting without naming it: the painting is
// then the application's current one.
const CProjectInfo* CVL2CanvasPicker::NewPaintingOf(i64 param)
{
    if (param)
        return reinterpret_cast<const CProjectInfo*>(intptr_t(param));
    // Stays null when the query leaves it unset; LayOut then answers eBadParameter.
    CProjectInfo* current = nullptr;
    QueryApp(kProjectInfoMessage, this, Address(&current));
    return current;
}

void CVL2CanvasPicker::SendPreview(i32 layer, u32 whole)
{
    // The request names the widget to draw into, the layer and whether the whole picture is
    // wanted. RefreshPreview asks with layer -1 and whole set, the stroke and undo messages with
    // their layer and whole 0.
    CLayerImageTarget target { AsImageWidget(preview), layer, whole, {} };
    if (!target.widget)
        return;
    SendToApp(kLayerPreviewMessage, this, Address(&target));
}

void CVL2CanvasPicker::DrawDirty()
{
    if (CDVXBackdrop* backdrop = Backdrop())
        backdrop->Blit();
}

void CVL2CanvasPicker::RefreshPreview(u32 redraw)
{
    if (!preview)
        return;
    SendPreview(-1, 1);
    if (redraw)
        DrawDirty();
}

void CVL2CanvasPicker::ShowTracingLabel(u32 loaded, u32 redraw)
{
    CWidget* button = root->FindByID(kTracingButtonID);
    CWidget* label = button ? button->FindByID(kTracingLabelID) : nullptr;
    if (!label || label->GetWidgetType() != kTxWidgetType)
        return;
    // The label's string has two fields: 0 while no tracing is loaded, 1 when one is.
    static_cast<CTxWidget*>(label)->SetText(InterfaceString(kTracingLabelID, loaded ? 1 : 0), 1, 0);
    if (redraw)
        DrawDirty();
}

void CVL2CanvasPicker::HighlightViewTool(u32 tool, u32 redraw)
{
    // At most one button is lit. Another tool, such as a brush, matches none of them, so the loop
    // clears every highlight.
    const u32 lit = tool == kMoveTool ? kMoveButtonID
        : tool == kZoomTool           ? kZoomButtonID
        : tool == kRotateTool         ? kRotateButtonID
                                      : kNoID;
    for (CVL2Control* button : buttons) {
        if (button->controlID == lit)
            button->SetHighlight(1, 1, 0);
        else
            button->ClearHighlight();
    }
    if (redraw)
        DrawDirty();
}

// ---- messages ----

u32 CVL2CanvasPicker::OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet)
{
    switch (messageID) {
    case kNewPaintingMessage:
        if (LayOut(NewPaintingOf(param)) == eSuccess)
            RefreshPreview(0);
        else
            ShowInterfaceError(eCreateFailed, kLayoutFailedText);
        // Answers eHandled even when the layout failed and the error was shown.
        return eHandled;
    case kStrokeEndedMessage: {
        const i32 layer = i32(param);
        // A stroke on a layer that is not the active one leaves the preview alone; -1 passes
        // whichever layer is active.
        if (preview && (layer == -1 || layer == QueryActiveLayer())) {
            SendPreview(layer, 0);
            DrawDirty();
        }
        return eSuccess;
    }
    case kUndoTouchedLayerMessage:
        // Unlike a stroke, an undo may touch a layer that is not active, so the layer is not
        // compared here.
        SendPreview(i32(param), 0);
        DrawDirty();
        return eSuccess;
    case kLayersChangedMessage:
    case kActiveLayerChangedMessage:
        // These messages refresh the preview only when isSet is given, and without drawing the
        // window at once.
        if (isSet)
            RefreshPreview(0);
        return eSuccess;
    case kSelectToolMessage:
        HighlightViewTool(u32(param), 1);
        return eSuccess;
    case kTracingLoadedAsMessage:
    case kTracingPlacedMessage:
        ShowTracingLabel(1, 0);
        return eSuccess;
    case kRemoveTracingMessage:
        ShowTracingLabel(0, 0);
        return eSuccess;
    case kBackdropResizedMessage: {
        // The parameter is the address of the backdrop's size before the change, and null is
        // passed over.
        const auto* previous = reinterpret_cast<const CIntPoint*>(intptr_t(param));
        if (previous)
            OnBackdropResized(*previous, 0);
        return eSuccess;
    }
    case kButtonClickedMessage:
        // The sender is looked up among the pane's own buttons by address, so a click from another
        // control is ignored and no cast of the sender is needed.
        for (CVL2Control* button : buttons) {
            if (button == sender)
                return OnButtonClicked(button);
        }
        return eSuccess;
    case kPopupChoiceMessage: {
        CDVXBackdrop* backdrop = Backdrop();
        if (!sender || !backdrop || !backdrop->popupManager)
            return eSuccess;
        // Only a menu the popup manager holds is accepted as the sender, and the loop supplies it
        // with its proper type.
        for (CVL2PopupMenu* menu : backdrop->popupManager->menus) {
            if (menu == sender)
                return OnPopupChoice(menu, u32(param));
        }
        return eSuccess;
    }
    default:
        return eSuccess;
    }
}
