/*
 * Runs the modal pane in which the user adjusts the tracing image: its mode, opacity and
 * placement, with a preview. The image and its settings stay with the application; the pane
 * queries them whenever it draws and sends each change as a message, and the messages about the
 * image or its placement make it draw again. Setup must come first, because it attaches the
 * controls and adds up the layout width from which the frame is sized at each showing. Showing the
 * pane sends the docked panes a shown flag of 0, and hiding it sends 1.
 */
#include "Interface/Panes/Canvas/CVL2TraceControls.h"

#include <algorithm>
#include <cmath>

#include "Document/Canvas/CProjectInfo.h"
#include "Document/Controller/FileChoosers.h"
#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2Button.h"
#include "Interface/Controls/CVL2FreeButton.h"
#include "Interface/Controls/CVL2RadialControl.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Interface/Panes/Canvas/TracingPreview.h"
#include "Interface/Popups/CVL2PopupManager.h"
#include "Interface/Popups/CVL2PopupMenu.h"
#include "Tools/Overlay/CVL2CursorManager.h"
#include "Vorlik/Core/CBackdropLocker.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFTypeList.h"
#include "Vorlik/FileIO/vCFileDlg.h"
#include "Vorlik/FileIO/vFileFailureWatch.h"
#include "Vorlik/Imaging/Filters/ImageResample.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/ImageSlice.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectGradient.h"
#include "Vorlik/Widgets/Effects/EffectDrawing.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

namespace {

constexpr i32 kReturnKey = 13;
constexpr i32 kEscapeKey = 27;
// Room round the preview and the controls inside the frame, and between
// the preview and the buttons.
constexpr i32 kFrameMargin = 30;
constexpr i32 kButtonGap = 10;
// The dial is counted this much narrower than it is: one 60 wide adds 53 to the layout width.
constexpr i32 kOpacityOverlap = 7;
constexpr i32 kSpacerGap = 4;
constexpr i32 kControlsSlack = 40;

i64 Address(const void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

// Setup stores the highlight's time step in user slot 0 of the done bar; the result is null if the
// bar or the step is absent.
CTimeStep* BarStep(CWidget* bar) { return bar ? static_cast<CTimeStep*>(bar->GetUserObject(0)) : nullptr; }

}

CVL2TraceControls::CVL2TraceControls()
{
    resourceID = kResourceID;
    kind = kWidgetType;
    modal = 1;
}

CVL2TraceControls::~CVL2TraceControls()
{
    // The array holds plain pointers, so each control is deleted by hand before the array is
    // emptied.
    for (i32 i = 0; i < controls.count; ++i)
        delete controls[i];
    controls.RemoveAll();
}

// Searches by control id and returns null if no such control was attached, which callers have to
// check.
CVL2Control* CVL2TraceControls::FindControl(u32 id) const
{
    for (i32 i = 0; i < controls.count; ++i) {
        if (controls[i]->controlID == id)
            return controls[i];
    }
    return nullptr;
}

// The control is the pane's once attached; a failure deletes it.
eResult CVL2TraceControls::AttachControl(CVL2Control* control, CWidget* widget, void* param)
{
    return CVL2Control::AttachInto(controls, control, widget, this, param);
}

// The two text buttons take the wider one's width, so they line up beside
// the preview; the opacity dial and the spacer add theirs.
eResult CVL2TraceControls::SetUpButtons()
{
    i32 widest = 0;
    vCArray<CVL2Control*> textButtons;
    // A text button that is missing or fails to attach is skipped and does not stop the setup.
    for (u32 id : { kModeButtonID, kNewImageButtonID }) {
        CWidget* widget = root->FindByID(id);
        if (!widget || AttachControl(new CVL2FreeButton, widget, nullptr) != eSuccess)
            continue;
        // A successful attach appends the control to the list, so the last entry is the one just
        // made.
        textButtons.Add(controls[controls.count - 1]);
        widest = std::max(widest, widget->GetWidth());
    }
    // This needs a second pass because the widest width is known only after both buttons are
    // measured. With widths 90 and 120, the first is widened to 120 and has its look rebuilt.
    for (i32 i = 0; i < textButtons.count; ++i) {
        CWidget* widget = textButtons[i]->widget;
        if (widget->GetWidth() != widest) {
            widget->SetWidth(widest, 0);
            textButtons[i]->UpdateLook(0);
        }
    }
    // Assigned, not added, so the sum starts afresh on each call. With a widest button of 120, a
    // dial of 60 and a spacer of 10 it ends as 120 + 53 + 14 + 40 = 227.
    layoutWidth = widest;
    if (CWidget* widget = root->FindByID(kOpacityControlID)) {
        auto* dial = new CVL2RadialControl;
        u32 label = kOpacityLabelText;
        if (!dial || dial->Attach(widget, this, &label) != eSuccess) {
            // Until the list has taken the dial nobody else owns it, so both failure paths delete
            // it here.
            delete dial;
            return eCreateFailed;
        }
        dial->live = 0;
        if (controls.Add(dial) != eSuccess) {
            delete dial;
            return eCreateFailed;
        }
        layoutWidth += widget->GetWidth() - kOpacityOverlap;
    }
    if (CWidget* spacer = root->FindByID(kSpacerID))
        layoutWidth += spacer->GetWidth() + kSpacerGap;
    // These two buttons add nothing to the layout width. If either is missing, UpdateDragButtons
    // leaves the other one alone.
    for (u32 id : { kMoveButtonID, kScaleButtonID }) {
        if (CWidget* widget = root->FindByID(id))
            AttachControl(new CVL2Button, widget, nullptr);
    }
    layoutWidth += kControlsSlack;
    return eSuccess;
}

// Hooks up the handlers, the controls and the done bar's highlight. The preview frame and the done
// bar are required, and setup fails without either.
eResult CVL2TraceControls::Setup()
{
    root->SetKeyDownProc(OnRootKey, this);
    root->SetMessageProc(OnRootMessage, this);
    CWidget* preview = root->FindByID(kPreviewFrameID);
    if (!preview)
        return eResNotFound;
    preview->SetLButtonDownProc(OnPreviewDown, this);
    if (eResult result = SetUpButtons(); result != eSuccess)
        return result;
    CWidget* bar = root->FindByID(kDoneBarID);
    if (!bar)
        return eResNotFound;
    auto* step = new CTimeStep(0.0f, 0.0f, 1.0f, 1.0f, 1);
    if (!step)
        return eCreateFailed;
    // The slot's old object is deleted before the new step goes in, so that replacing it does not
    // leak.
    delete bar->GetUserObject(0);
    if (!bar->SetUserObject(0, step)) {
        // The bar did not take the step, so it still belongs to this method.
        delete step;
        return eCreateFailed;
    }
    vHeartbeatDemand::AddResting(OnButtonHeartbeat);
    bar->SetHeartbeatProc(OnButtonHeartbeat, this);
    bar->SetLButtonDownProc(OnButtonDown, this);
    return eSuccess;
}

// The frame is redrawn only when the preview's size changes its width; its
// highlight stays over the done bar.
eResult CVL2TraceControls::FitFrame(i32 previewWidth)
{
    CWidget* frame = root->FindByID(kFrameID);
    if (!frame || frame->GetWidgetType() != kImWidgetType)
        return eResNotFound;
    // The layout width already covers everything beside the preview. A preview of 300 with a
    // layout width of 227 asks for a frame of 527; if it has that width already, nothing is
    // redrawn.
    if (previewWidth + layoutWidth == frame->GetWidth())
        return eSuccess;
    // The root is wider than the frame by the margin: 557 for a frame of 527.
    root->SetWidth(previewWidth + layoutWidth + kFrameMargin, 0);
    CImage* nineSlice = CImage::GetPooledFromRes(kFrameImageID);
    if (!nineSlice)
        return eResNotFound;
    auto* framed = static_cast<CImWidget*>(frame);
    // Redrawn from the nine-slice image, so the corners keep their shape while the middle
    // stretches to the new width.
    if (CImage* picture = framed->GetImage()) {
        if (eResult result = StretchNineSlice(picture, nineSlice, 1); result != eSuccess)
            return result;
    }
    framed->RefreshEffects(0);
    CWidgetEffectBase* highlight = frame->GetEffect2(kHighlightSlot);
    // A frame without a highlight effect is complete at this point, not an error.
    if (!highlight)
        return eSuccess;
    // The type is tested first because the static cast checks nothing itself.
    if (highlight->GetEffectType() == kGradientEffectType)
        static_cast<CWidgetEffectGradient*>(highlight)->blend = eEffectBlendMultiply;
    frame->UpdateEffect(highlight, 0);
    CWidget* bar = root->FindByID(kDoneBarID);
    // The masked area runs from the top of the root down to the done bar, over the full width.
    // Without a bar its height is 0.
    return highlight->MaskRect(CIntRect(0, 0, root->GetWidth(), bar ? bar->rect.top : 0), 0);
}

// Prepares the pane for a new showing: sizes are settled first, then the highlights and the dial,
// and the preview is drawn last.
eResult CVL2TraceControls::OnShowing(u32, u32, i64)
{
    CDVXBackdrop* backdrop = Backdrop();
    CBackdropLocker frozen(backdrop);
    CIntPoint size;
    // The size comes first because the rest of the layout depends on it; if the query fails, no
    // widget has been changed yet.
    if (u32 answer = QueryApp(kPreviewSizeMessage, this, Address(&size)); answer != eSuccess)
        return eResult(answer);
    CWidget* preview = root->FindByID(kPreviewFrameID);
    if (!preview)
        return eResNotFound;
    // This has to precede the loop below, which places the buttons from the preview's right edge.
    // An edge at 330 puts them at x 340, with their own y kept.
    preview->SetSize(size, 0);
    for (u32 id : { kModeButtonID, kNewImageButtonID }) {
        if (CVL2Control* button = FindControl(id))
            button->widget->SetPosition(preview->rect.right + kButtonGap, button->widget->rect.top, 0);
    }
    if (eResult result = FitFrame(size.x); result != eSuccess)
        return result;
    ResetHighlights();
    // Full opacity is what the dial shows if the query gives no answer.
    f32 opacity = 1.0f;
    QueryApp(kTracingOpacityMessage, this, Address(&opacity));
    // The value is handed straight to the dial, so it shows the application's opacity and not the
    // one left from the last showing.
    if (CVL2Control* dial = FindControl(kOpacityControlID))
        dial->HandleMessage(kControlValueMessage, this, Address(&opacity), 1);
    // 0 asks for the docked panes to be hidden; OnHiding sends 1 to bring them back. The answer
    // also becomes the result of this method.
    u32 shown = 0;
    u32 answer = SendToView(kDockedPanesShownMessage, this, Address(&shown));
    if (answer == eSuccess) {
        // Drawn while the root is briefly visible, so that the show
        // transition's picture holds the preview.
        root->SetVisible(1, 0);
        // DrawPreview returns at once while the root is invisible, so this call works only between
        // the two SetVisible calls. The 0 leaves out the blit.
        DrawPreview(0);
        root->SetVisible(0, 0);
    }
    return eResult(answer);
}

eResult CVL2TraceControls::OnHiding(u32, u32, i64)
{
    CBackdropLocker frozen(Backdrop());
    u32 shown = 1;
    return eResult(SendToView(kDockedPanesShownMessage, this, Address(&shown)));
}

u32 CVL2TraceControls::QueryMode(u32& mode)
{
    // Set before the query, so a caller that ignores a failure still reads mode 0.
    mode = 0;
    return QueryApp(kTracingModeMessage, this, Address(&mode));
}

// Handles the application's news about the image as well as the events of the pane's own controls
// and menus. Messages it does not know are answered with success.
u32 CVL2TraceControls::OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet)
{
    switch (messageID) {
    // The image replaced (by any command) or loaded, or its placement.
    case kTracingReplacedMessage:
    case kLoadTracingImageMessage:
    case kTracingRemovedMessage:
    case kTracingModeMessage:
    case kTracingScaleMessage:
    case kTracingOffsetMessage:
        // The parameter is not used: DrawPreview asks for the whole state again, so one path
        // serves all of these messages.
        return DrawPreview(1);
    case kControlValueChangedMessage: {
        // Only the opacity dial's own changes are passed on; the parameter must then point to the
        // new value as an f32.
        CVL2Control* dial = FindControl(kOpacityControlID);
        if (!dial || sender != dial || !param)
            return eSuccess;
        f32 opacity = *reinterpret_cast<const f32*>(param);
        return SendToApp(kTracingOpacityMessage, this, Address(&opacity));
    }
    case kButtonClickedMessage:
        // The sender is matched by address against the pane's own controls. This gives a typed
        // pointer without a cast and ignores clicks from elsewhere.
        for (i32 i = 0; i < controls.count; ++i) {
            if (controls[i] == sender)
                return OnClicked(controls[i]);
        }
        return eSuccess;
    case kPopupChoiceMessage:
        if (CDVXBackdrop* backdrop = Backdrop(); backdrop && backdrop->popupManager) {
            // The sender must be one of the menus the popup manager currently lists; otherwise the
            // choice is dropped.
            for (CVL2PopupMenu* menu : backdrop->popupManager->menus) {
                if (menu == sender)
                    return OnMenuChoice(menu, u32(param));
            }
        }
        return eSuccess;
    case kPointerIDQueryMessage:
        // With isSet at 0 this is a query, and the parameter is the address of an i32.
        if (!isSet)
            AnswerPointer(sender, reinterpret_cast<i32*>(param));
        return eSuccess;
    default:
        return eSuccess;
    }
}

// Sets the move and scale buttons to suit the mode. A caller that knows the mode passes it, and -1
// makes this method ask the application.
u32 CVL2TraceControls::UpdateDragButtons(i32 mode)
{
    CVL2Control* move = FindControl(kMoveButtonID);
    CVL2Control* scale = FindControl(kScaleButtonID);
    if (!move || !scale)
        return eSuccess;
    if (mode == -1) {
        u32 asked = 0;
        if (u32 answer = QueryMode(asked); answer != eSuccess)
            return answer;
        mode = i32(asked);
    }
    // Dragging applies only to the placed and tiled modes. In the others both buttons are unlit
    // and disabled, but dragMode is kept, so the same choice lights up when such a mode returns.
    if (mode != i32(kPlacedMode) && mode != i32(kTiledMode)) {
        for (CVL2Control* button : { move, scale }) {
            button->SetHighlight(0, 1, 0);
            button->SetEnabled(0, 0, 1);
        }
        return eSuccess;
    }
    move->SetEnabled(1, 0, 1);
    scale->SetEnabled(1, 0, 1);
    // With no choice made yet, moving is the default.
    if (dragMode == kNoDrag)
        dragMode = kMoveDrag;
    CVL2Control* lit = dragMode == kMoveDrag ? move : scale;
    CVL2Control* unlit = dragMode == kMoveDrag ? scale : move;
    lit->SetHighlight(1, 1, 0);
    unlit->ClearHighlight();
    return eSuccess;
}

// Rebuilds the preview from the application's current image, mode, scale and offset. With a
// nonzero redraw the root is blitted at the end; OnShowing passes 0.
u32 CVL2TraceControls::DrawPreview(u32 redraw)
{
    // A hidden pane skips the work, because OnShowing draws the preview anew at the next showing.
    if (!root || !root->IsVisible())
        return eSuccess;
    CImage* image = nullptr;
    // A failed image query ends quietly with success, whereas failures of the queries below are
    // returned to the caller.
    if (QueryApp(kTracingImageMessage, this, Address(&image)) != eSuccess)
        return eSuccess;
    CProjectInfo* painting = nullptr;
    u32 mode = 0;
    f32 scale = kNaturalScale;
    CIntPoint offset;
    // All the settings are read before any widget is touched, so a failed query leaves the old
    // preview as it was.
    if (u32 answer = QueryApp(kProjectInfoMessage, this, Address(&painting)); answer != eSuccess)
        return answer;
    if (u32 answer = QueryMode(mode); answer != eSuccess)
        return answer;
    if (u32 answer = QueryApp(kTracingScaleMessage, this, Address(&scale)); answer != eSuccess)
        return answer;
    if (u32 answer = QueryApp(kTracingOffsetMessage, this, Address(&offset)); answer != eSuccess)
        return answer;
    CWidget* frame = root->FindByID(kPreviewFrameID);
    if (!frame)
        return eSuccess;
    const i32 w = frame->GetWidth();
    const i32 h = frame->GetHeight();
    CWidget* shown = frame->FindByID(kPreviewImageID);
    // An image without pixels counts as no image at all.
    if (!image || !image->pixels) {
        if (shown)
            shown->SetVisible(0, 0);
        // Nothing to move or scale: the drags are off whatever the mode.
        UpdateDragButtons(0);
        if (redraw)
            root->Blit();
        return eSuccess;
    }
    if (!shown || shown->GetWidgetType() != kImWidgetType)
        return eSuccess;
    auto* preview = static_cast<CImWidget*>(shown);
    preview->SetVisible(1, 0);
    // Modes 1 and 2 get a rectangle fitted within the frame. In the other modes the preview fills
    // the whole frame from its top-left corner.
    if (mode == 1 || mode == 2) {
        CIntRect fitted = FitTracingPreview(mode, w, h, image->width, image->height);
        preview->SetSize(fitted.right - fitted.left, fitted.bottom - fitted.top, 0);
        preview->SetPosition(fitted.left, fitted.top, 0);
    } else {
        preview->SetSize(w, h, 0);
        preview->SetPosition(0, 0, 0);
    }
    CImage* into = preview->GetImage();
    if (into) {
        // This comes before the drawing calls below, which write into this picture.
        into->Decompress();
        CTracingPreviewPlace place;
        const i32 paintingWidth = painting ? painting->width : 0;
        if (mode == kPlacedMode || mode == kTiledMode) {
            // If no placement can be worked out, nothing is drawn and the picture keeps its
            // earlier contents.
            if (PlaceTracingPreview(scale, offset, paintingWidth, w, h, image->width, image->height, place)) {
                if (mode == kPlacedMode)
                    DrawPlacedTracing(into, image, place);
                else
                    DrawTiledTracing(into, image, place);
            }
        } else {
            // No rectangle is passed here: the fitting for modes 1 and 2 lies in the widget size
            // and position set above.
            ScaleImage(into, image, 1);
        }
    }
    // The mode is already known, so passing it on saves a second query.
    UpdateDragButtons(i32(mode));
    preview->Invalidate(0);
    if (redraw)
        root->Blit();
    return eSuccess;
}

// The new image keeps the scale and offset the user set.
eResult CVL2TraceControls::ChooseImage()
{
    vCFRef file;
    vCFTypeList types;
    types.AddGroup(eFileTypeImageFlag);
    types.AddTypes(eFileTypeAllImages, eFileTypeLastIndex);
    // The last type in the list is preselected: with 8 entries that is index 7.
    types.SetSelected(types.GetCount() - 1);
    eResult chosen = OpenFileDialogIn(kTracingChooser, file, &types);
    // This result ends the command without a message, while any other failure of the dialog is
    // shown to the user.
    if (chosen == eHandled)
        return eSuccess;
    if (chosen != eSuccess) {
        ShowInterfaceError(chosen, kDialogFailedText);
        return eSuccess;
    }
    {
        // The inner block releases the lock before the root is blitted below.
        CBackdropLocker frozen(Backdrop());
        // Created before the load so that it is in place when the file is opened; its error goes
        // into the message shown on failure.
        vFileFailureWatch watch;
        if (u32 loaded = SendToApp(kLoadTracingImageMessage, this, Address(&file)); loaded != eSuccess) {
            ShowImageOpenError(eResult(loaded), kLoadFailedText, file, watch.GetError());
            return eSuccess;
        }
        // Sent only after a successful load, so a failed one leaves the visibility unchanged. The
        // 1 turns the image on, where the menu's toggle sends 2.
        SendToApp(kTracingVisibilityMessage, this, 1);
    }
    root->Blit();
    return eSuccess;
}

// The control must not be null; OnMessage passes only entries of the pane's own list.
u32 CVL2TraceControls::OnClicked(CVL2Control* control)
{
    switch (control->controlID) {
    case kNewImageButtonID:
        if (CDVXBackdrop* backdrop = Backdrop())
            return backdrop->LoadTracingImage();
        return eSuccess;
    case kMoveButtonID:
        // The choice is stored first because UpdateDragButtons reads it to decide which button to
        // light.
        dragMode = kMoveDrag;
        return UpdateDragButtons(-1);
    case kScaleButtonID:
        dragMode = kScaleDrag;
        return UpdateDragButtons(-1);
    case kModeButtonID:
        return OpenModeMenu();
    default:
        return eSuccess;
    }
}

// The current mode is ticked; the reset means nothing outside the placed
// and tiled modes.
eResult CVL2TraceControls::OpenModeMenu()
{
    CDVXBackdrop* backdrop = Backdrop();
    CVL2Control* button = FindControl(kModeButtonID);
    if (!backdrop || !backdrop->popupManager || !button)
        return eSuccess;
    u32 mode = 0;
    if (u32 answer = QueryMode(mode); answer != eSuccess)
        return eResult(answer);
    vCArray<u32> ticked;
    vCArray<u32> disabled;
    // The mode items have consecutive ids, so mode 2 ticks kFirstModeItem + 2. A mode outside the
    // known range ticks nothing.
    if (mode < kModeCount)
        ticked.Add(kFirstModeItem + mode);
    if (mode < kPlacedMode)
        disabled.Add(kResetItem);
    // The button's bottom-right corner, in its parent's coordinates until the parent converts it
    // to the root's.
    CIntPoint corner(button->widget->rect.right, button->widget->rect.bottom);
    if (CWidget* parent = button->widget->GetParent())
        parent->LocalToRoot(corner);
    return backdrop->popupManager->Open(this, kModeMenuID, kModeButtonID, &corner, 2, &disabled, &ticked);
}

u32 CVL2TraceControls::OnMenuChoice(CVL2PopupMenu* sender, u32 item)
{
    // This item value stands for no choice, so it is dropped before the menus are told apart.
    if (!sender || item == 0xFFFFFFFFu)
        return eSuccess;
    const u32 menu = sender->menuID;
    if (menu == kModeMenuID) {
        if (item >= kFirstModeItem && item < kFirstModeItem + kModeCount) {
            // Reverses the sum made in OpenModeMenu: kFirstModeItem + 2 gives mode 2 again.
            u32 mode = item - kFirstModeItem;
            return SendToApp(kTracingModeMessage, this, Address(&mode));
        }
        if (item != kResetItem)
            return eSuccess;
        // The reset sends two messages, first the natural scale and then a zero offset. If the
        // scale is refused, the offset is not sent. The lock covers only the scale message.
        f32 scale = kNaturalScale;
        {
            CBackdropLocker frozen(Backdrop());
            if (u32 answer = SendToApp(kTracingScaleMessage, this, Address(&scale)); answer != eSuccess)
                return answer;
        }
        CIntPoint origin(0, 0);
        return SendToApp(kTracingOffsetMessage, this, Address(&origin));
    }
    if (menu != kTracingMenuID)
        return eSuccess;
    switch (item) {
    case kChooseItem:
        return ChooseImage();
    case kRemoveItem:
        return SendToApp(kTracingRemovedMessage, this, 0);
    case kToggleItem:
        return SendToApp(kTracingVisibilityMessage, this, 2);
    case kTracingColourItem: {
        u32 flag = 0;
        if (u32 answer = QueryApp(kTracingColourMessage, this, Address(&flag)); answer != eSuccess)
            return answer;
        // The application is sent the opposite of what it just answered; any nonzero flag turns
        // into 0.
        flag = flag == 0 ? 1 : 0;
        return SendToApp(kTracingColourMessage, this, Address(&flag));
    }
    default:
        return eSuccess;
    }
}

// Clears what the pointer lit during the last showing, so that the pane opens with no highlight
// left over.
eResult CVL2TraceControls::ResetHighlights()
{
    CWidget* bar = root ? root->FindByID(kDoneBarID) : nullptr;
    if (CTimeStep* step = BarStep(bar)) {
        // Start, value and target are all set to 0, so the restarted step has no old fade left to
        // finish.
        step->start = step->value = step->target = 0.0f;
        step->timer.Start();
        step->active = 1;
    }
    if (CWidget* frame = root ? root->FindByID(kFrameID) : nullptr) {
        if (CWidgetEffectBase* highlight = frame->GetEffect2(kHighlightSlot))
            highlight->SetOpacityValue(0, 0);
    }
    for (i32 i = 0; i < controls.count; ++i)
        controls[i]->ResetHighlight();
    return eSuccess;
}

eResult CVL2TraceControls::OnRootKey(void* context, CWidget* widget, vHandled* handled, i32 key)
{
    auto* pane = static_cast<CVL2TraceControls*>(context);
    // Each key is claimed, including those that do nothing here, so none is left unhandled.
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    // Return and Escape do the same, since changes were sent as they were made and there is
    // nothing left to confirm or cancel.
    if (key == kReturnKey || key == kEscapeKey)
        return pane->Hide(1, 1, 0);
    return eSuccess;
}

// Acts as a button: the press is followed until release, and the pane closes only if the pointer
// is then over the bar.
eResult CVL2TraceControls::OnButtonDown(void* context, CWidget* bar, vHandled* handled, CIntPoint*)
{
    auto* pane = static_cast<CVL2TraceControls*>(context);
    if (handled)
        *handled = reinterpret_cast<vHandled>(bar);
    CDVXBackdrop* backdrop = Backdrop();
    vCAppServices* app = GetAppServices();
    if (!backdrop || !app)
        return eSuccess;
    // The bar is modal for the length of the press, and the matching pop must follow the loop.
    // Yield lets the program carry on while the button is held.
    backdrop->PushModalWidget(bar);
    while (app->IsLButtonDown())
        app->Yield();
    backdrop->PopModalWidget();
    // Read after the release, so sliding off the bar before letting go cancels the click.
    if (backdrop->GetRollover() != bar)
        return eSuccess;
    pane->SendToView(kPlaySoundMessage, pane, kSoundButton);
    return pane->Hide(1, 1, kDoneBarID);
}

// The done bar's highlight follows the pointer; the heartbeat also keeps
// the pointer's shape current over the canvas while the pane is up.
eResult CVL2TraceControls::OnButtonHeartbeat(void* context, CWidget* bar)
{
    auto* pane = static_cast<CVL2TraceControls*>(context);
    CDVXBackdrop* backdrop = Backdrop();
    if (!backdrop || !pane->root)
        return eSuccess;
    if (pane->root->IsVisible())
        backdrop->cursorManager.UpdateCursor(pane->root, nullptr, 1);
    CTimeStep* step = BarStep(bar);
    CWidget* frame = bar->GetParent();
    CWidgetEffectBase* highlight = frame ? frame->GetEffect2(kHighlightSlot) : nullptr;
    // The cursor update above runs even if the bar has no step or its frame no highlight.
    if (!step || !highlight)
        return eSuccess;
    const bool over = backdrop->GetRollover() == bar;
    const f32 target = over ? kHighlightOn : 0.0f;
    if (step->target != target) {
        // A fade that is turned round starts from where it stands. If the pointer leaves while the
        // value has risen to 40, the fall begins at 40 and does not jump to the full value first.
        step->start = step->active ? step->GetValue() : step->value;
        step->target = target;
        step->interval = over ? kHighlightRise : kHighlightFall;
        step->timer.Start();
        step->active = 1;
    }
    const f32 value = step->active ? step->GetValue() : step->value;
    // The opacity is unsigned, so the sign is removed before the cast; otherwise a value of -1
    // would become 4294967295.
    const u32 opacity = u32(std::abs(RoundWidgetValue(value)));
    // The effect is touched only when the rounded opacity differs, which spares a redraw on beats
    // that change nothing visible.
    if (opacity != highlight->GetOpacity())
        highlight->SetOpacityValue(opacity, 1);
    // The demand for heartbeats is renewed only while the fade is still running.
    if (step->active)
        vHeartbeatDemand::Keep();
    return eSuccess;
}
