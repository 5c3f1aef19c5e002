/*
 * Runs the pane where the size, paper and optional image of a new painting are chosen, and has the
 * painting made. Setup builds the controls on the widget tree once, and OnShowing then refreshes
 * the values, layout, preview canvases and presets at each showing. Controls report through
 * OnMessage, while the root, the button bar and the size fields call static functions that get the
 * pane as their context. The choice in progress lives in the two size fields, paper and imagePath,
 * which CreatePainting packs into a CProjectInfo and sends to the application. OnShowing keeps the
 * painting's modified flag in the backdrop, and Cancel sends it back.
 */
#include "Interface/Panes/Paper/CNewFile.h"

#include <algorithm>

#include "Document/Canvas/CProjectInfo.h"
#include "Document/Canvas/CProxyCanvas.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Document/Layers/CLayer.h"
#include "Document/Presets/CCanvasInfo.h"
#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2Button.h"
#include "Interface/Controls/CVL2FreeButton.h"
#include "Interface/Controls/CVL2RadialControl.h"
#include "Interface/Controls/CVL2TextEdit.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Interface/Panes/Base/ConfirmBar.h"
#include "Interface/Panes/Colour/CVL2FloatingColour.h"
#include "Interface/Panes/Paper/CVL2GrainPicker.h"
#include "Interface/Panes/Paper/PresetGrid.h"
#include "Interface/Panes/Paper/PreviewCanvas.h"
#include "Tools/Base/ToolHooks.h"
#include "Vorlik/Core/CBackdropLocker.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/ImageSlice.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectGradient.h"
#include "Vorlik/Widgets/Effects/EffectDrawing.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"

namespace {

constexpr i32 kReturnKey = 13;
constexpr i32 kEscapeKey = 27;
constexpr i32 kTabKey = 9;

// A downcast checked by the widget's type. Null and widgets of another kind both give null, so one
// test of the result is enough for the caller.
CImWidget* AsImage(CWidget* widget)
{
    return widget && widget->GetWidgetType() == kImWidgetType ? static_cast<CImWidget*>(widget) : nullptr;
}

// Holds a side between kSmallestSide and kLargestSide, both allowed. Anything at or under the
// smallest, zero and negative numbers included, becomes the smallest.
i32 ClampSide(i32 value)
{
    if (value < CNewFile::kSmallestSide + 1)
        return CNewFile::kSmallestSide;
    return std::min(value, CNewFile::kLargestSide);
}

// Lines up the middles of the two widgets. Positions are taken from rect.left, so both must have
// the same parent. With a button at 100, 40 wide, and a label 60 wide, the label goes to 100 + 20
// - 30 = 90. A missing widget is ignored.
void CentreOn(CWidget* label, CWidget* on)
{
    if (label && on)
        label->SetX(on->rect.left + on->GetWidth() / 2 - label->GetWidth() / 2, 0);
}

}

CNewFile::CNewFile()
{
    resourceID = kResourceID;
}

// The pane owns what is deleted here. The size fields are not in the controls list and so need
// their own deletes, while widgets such as the panels are left alone. The preview canvas may
// already be null after OnHiding, which delete accepts.
CNewFile::~CNewFile()
{
    delete imagePath;
    delete paper;
    for (CVL2Control* control : controls)
        delete control;
    delete widthField;
    delete heightField;
    DeletePresets();
    delete previewCanvas;
    delete thumbnailCanvas;
}

// Gives the first control attached under the id, or null when there is none, as after a failed
// attach. The two size fields are never found here, since they are kept outside the list.
CVL2Control* CNewFile::FindControl(u32 id) const
{
    for (CVL2Control* control : controls) {
        if (control->controlID == id)
            return control;
    }
    return nullptr;
}

CWidgetEffectGradient* CNewFile::BarHighlight(u32 slot) const { return ConfirmBarHighlight(buttonBar, slot); }

// ---- building ----

eResult CNewFile::Setup()
{
    // The pane passes itself as the context, which the static callbacks cast back to CNewFile.
    root->SetKeyDownProc(OnRootKey, this);
    root->SetMessageProc(OnRootMessage, this);
    paper = new CCanvasInfo;
    if (!paper)
        return eCreateFailed;
    paper->paperName = vCString(kDefaultGrain);
    // The image is not kept. The call checks that the frame picture can be had before any panel is
    // framed.
    if (!CImage::GetPooledFromRes(kFrameImageID))
        return eCreateFailed;
    buttonBar = root->FindByID(kButtonBarID);
    if (eResult result = SetUpButtonBar(); result != eSuccess)
        return result;
    presetPanel = root->FindByID(kPresetPanelID);
    // Tested at once because the lines below call the panel directly.
    if (!presetPanel)
        return eResNotFound;
    // The height is settled before FramePanel runs, so the frame goes onto a surface of the right
    // size.
    if (CImWidget* surface = AsImage(presetPanel))
        surface->SetSize(presetPanel->GetWidth(), kPresetPanelHeight, 0);
    paperPanel = root->FindByID(kPaperPanelID);
    sizePanel = root->FindByID(kSizePanelID);
    imagePanel = root->FindByID(kImagePanelID);
    for (CWidget* panel : { presetPanel, paperPanel, sizePanel, imagePanel }) {
        if (eResult result = FramePanel(panel); result != eSuccess)
            return result;
    }
    previewWidget = AsImage(presetPanel->FindByID(kPreviewID));
    // The full width is kept because LayOut may narrow the panel for one showing and needs the
    // original to widen it again.
    presetsWidth = presetPanel->GetWidth();
    // What the panel has beyond the preview's width. With a panel of 600 and a preview of 560 this
    // is 40, so a panel narrowed to 400 gets a preview of 360.
    previewMargins = previewWidget ? presetsWidth - previewWidget->GetWidth() : 0;
    if (eResult result = SetUpPaperControls(); result != eSuccess)
        return result;
    if (eResult result = SetUpSizeFields(); result != eSuccess)
        return result;
    SetUpImagePanel();
    return SetUpPresetButtons();
}

// Create lights the right half, Cancel the left.
eResult CNewFile::SetUpButtonBar()
{
    if (eResult result = SetUpConfirmBar(buttonBar); result != eSuccess)
        return result;
    vHeartbeatDemand::AddResting(OnButtonBarHeartbeat);
    buttonBar->SetHeartbeatProc(OnButtonBarHeartbeat, this);
    // The bar is a single widget with two halves, so one press handler serves both and tells them
    // apart by the pointer's x.
    buttonBar->SetLButtonDownProc(OnButtonBarDown, this);
    return eSuccess;
}

// The pane is passed as the control's target, and its clicks are sorted in OnMessage by the id
// given here. The param is a pair of picture ids for the invert button and null for the others.
eResult CNewFile::AttachFreeButton(CWidget* widget, void* param, u32 id)
{
    if (!widget)
        return eCreateFailed;
    return CVL2Control::AttachInto(controls, new CVL2FreeButton, widget, this, param, id);
}

// The dial's id doubles as its label and is handed over by address. A missing widget gives
// eResNotFound, while an attach that fails gives eCreateFailed whatever its own code was.
eResult CNewFile::AttachDial(u32 id)
{
    CWidget* widget = paperPanel->FindByID(id);
    if (!widget)
        return eResNotFound;
    u32 label = id;
    if (CVL2Control::AttachInto(controls, new CVL2RadialControl, widget, this, &label, id) != eSuccess)
        return eCreateFailed;
    return eSuccess;
}

eResult CNewFile::SetUpPaperControls()
{
    // Both buttons are required: a missing widget ends the setup with an error. A missing label is
    // tolerated, because CentreOn skips it.
    for (u32 id : { kColourButtonID, kGrainButtonID }) {
        CWidget* widget = paperPanel->FindByID(id);
        if (!widget)
            return eResNotFound;
        if (eResult result = CVL2Control::AttachInto(controls, new CVL2Button, widget, this, nullptr, id);
            result != eSuccess)
            return result;
        CentreOn(paperPanel->FindByID(id == kColourButtonID ? kColourLabelID : kGrainLabelID), widget);
    }
    for (u32 id : { kDepthDialID, kScaleDialID, kOpacityDialID, kValueDialID }) {
        if (eResult result = AttachDial(id); result != eSuccess)
            return result;
    }
    CWidget* depth = paperPanel->FindByID(kDepthDialID);
    CWidget* invert = paperPanel->FindByID(kInvertButtonID);
    // AttachDial has already found the depth dial by now, so what this really catches is a missing
    // invert button, which fails the setup.
    if (!depth || !invert)
        return depth ? eCreateFailed : eSuccess;
    // Placed from the dial's left edge, not from its middle: with the dial at 100 the button
    // starts at 92.
    invert->SetX(depth->rect.left - 8, 0);
    u32 pictures[2] = { kInvertNormalPicture, kInvertLitPicture };
    return AttachFreeButton(invert, pictures, kInvertButtonID) == eSuccess ? eSuccess : eCreateFailed;
}

eResult CNewFile::SetUpSizeField(CVL2TextEdit*& field, u32 id, u32 labelID, i32 value)
{
    // Stored in the member before anything can fail, so the destructor frees the field even when a
    // later step returns an error.
    field = new CVL2TextEdit;
    if (!field)
        return eCreateFailed;
    CWidget* widget = sizePanel->FindByID(id);
    if (!widget)
        return eResNotFound;
    if (eResult result = field->Attach(widget, this, nullptr); result != eSuccess)
        return result;
    field->SetDigitsOnly(1, 0);
    CTxEdWidget* edit = field->GetTextWidget();
    if (!edit)
        return eResNotFound;
    // These handlers come before the edit widget's own. OnFieldClick and OnFieldKey pass on what
    // they do not deal with, so ordinary typing and caret placing still work.
    edit->SetLButtonDownProc(OnFieldClick, this);
    edit->SetKeyDownProc(OnFieldKey, this);
    edit->SetCanGetFocus(0);
    SetFieldNumber(field, value, 0);
    // Fields start 5 right of the panel's middle and labels end 10 left of the field, which lines
    // up both rows. In a panel 300 wide the field stands at 155, and a label 60 wide at 85.
    widget->SetX(sizePanel->GetWidth() / 2 + 5, 0);
    if (CWidget* label = sizePanel->FindByID(labelID))
        label->SetX(widget->rect.left - label->GetWidth() - 10, 0);
    return eSuccess;
}

eResult CNewFile::SetUpSizeFields()
{
    // The window's size is a first value for both fields. OnShowing replaces it with the current
    // painting's size when there is one.
    if (eResult result = SetUpSizeField(widthField, kWidthFieldID, kWidthLabelID, root->GetWidth());
        result != eSuccess)
        return result;
    if (eResult result = SetUpSizeField(heightField, kHeightFieldID, kHeightLabelID, root->GetHeight());
        result != eSuccess)
        return result;
    SetUpSizeButtons();
    return eSuccess;
}

// The two size buttons take the wider one's width and sit side by side in
// the middle.
void CNewFile::SetUpSizeButtons()
{
    CWidget* window = sizePanel->FindByID(kWindowSizeID);
    CWidget* image = sizePanel->FindByID(kImageSizeID);
    for (CWidget* widget : { window, image }) {
        // The result is not checked here. A failed attach shows up below, where FindControl gives
        // null and the buttons keep their places.
        if (widget)
            AttachFreeButton(widget, nullptr, widget->resourceID);
    }
    CVL2Control* windowButton = FindControl(kWindowSizeID);
    CVL2Control* imageButton = FindControl(kImageSizeID);
    if (!window || !image || !windowButton || !imageButton)
        return;
    // With widths of 90 and 120 both become 120. In a parent 400 wide the pair takes 250, so the
    // first starts at 200 - 125 = 75 and the second at 195 + 10 = 205.
    const i32 w = std::max(window->GetWidth(), image->GetWidth());
    for (CVL2Control* button : { windowButton, imageButton }) {
        if (button->widget->GetWidth() == w)
            continue;
        if (CImWidget* surface = AsImage(button->widget))
            surface->SetSize(w, button->widget->GetHeight(), 0);
        // The surface has just changed size, so the button's look has to be brought up to date.
        button->UpdateLook(0);
    }
    window->SetX(window->GetParent()->GetWidth() / 2 - (2 * w + 10) / 2, 0);
    image->SetX(window->rect.right + 10, 0);
}

void CNewFile::SetUpImagePanel()
{
    // The button ends 5 left of the panel's middle and the name starts 5 right of it. In a panel
    // 300 wide, a button 80 wide goes to 65 and the name to 155.
    if (CWidget* button = imagePanel->FindByID(kImageButtonID)) {
        if (AttachFreeButton(button, nullptr, kImageButtonID) == eSuccess)
            button->SetX(imagePanel->GetWidth() / 2 - button->GetWidth() - 5, 0);
    }
    if (CWidget* name = imagePanel->FindByID(kImageNameID))
        name->SetX(imagePanel->GetWidth() / 2 + 5, 0);
}

eResult CNewFile::SetUpPresetButtons()
{
    // These buttons are optional: a missing one is skipped, attach failures are not passed on, and
    // the setup goes on.
    for (u32 id : { kPreviousPageID, kNextPageID, kSavePresetID }) {
        CWidget* widget = presetPanel->FindByID(id);
        if (!widget)
            continue;
        AttachFreeButton(widget, nullptr, id);
    }
    return eSuccess;
}

// ---- messages ----

u32 CNewFile::OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32)
{
    // Only the controls send clicks and values.
    CVL2Control* control = nullptr;
    // Only a click leaves this switch with a control in hand, to be sorted by control id further
    // down. The other messages are answered inside it.
    switch (messageID) {
    case kButtonClickedMessage:
        control = static_cast<CVL2Control*>(sender);
        break;
    case kButtonRightClickedMessage:
        return u32(OnPresetMenu(static_cast<CVL2Control*>(sender)));
    case kControlValueChangedMessage:
        control = static_cast<CVL2Control*>(sender);
        // The parameter is the address of the new f32 value, so a null one is answered with 0
        // before it is read.
        return control && param ? u32(OnPaperValue(control->controlID, *reinterpret_cast<const f32*>(intptr_t(param))))
                                : 0;
    case kPopupChoiceMessage:
        return u32(OnPopupChoice(sender, param));
    case kButtonPressedMessage:
        return OnColourPress(static_cast<CVL2Control*>(sender));
    case CVL2FloatingColour::kColourMessage:
        // The colour sits in the low 32 bits of the parameter, and the mask drops whatever the
        // upper half holds.
        return u32(SetPaperColour(u32(param & 0xFFFFFFFF)));
    case kGrainChosenMessage:
        return param ? u32(SetPaperName(*reinterpret_cast<const vCString*>(intptr_t(param)))) : 0;
    default:
        return 0;
    }
    if (!control)
        return 0;
    switch (control->controlID) {
    case kPreviousPageID:
        return u32(TurnPage(0, 1));
    case kNextPageID:
        return u32(TurnPage(1, 1));
    case kSavePresetID:
        return u32(SavePreset());
    case kInvertButtonID:
        return u32(ToggleInversion());
    case kWindowSizeID:
        SetFieldNumber(widthField, root->GetWidth(), 1);
        SetFieldNumber(heightField, root->GetHeight(), 1);
        return 0;
    case kImageSizeID:
        // The fields stay as they are only when both sides are negative, which is how the absence
        // of an image size is told.
        if (imageSize.x >= 0 || imageSize.y >= 0) {
            SetFieldNumber(widthField, imageSize.x, 1);
            SetFieldNumber(heightField, imageSize.y, 1);
        }
        return 0;
    case kImageButtonID:
        // One button does both jobs: while an image is held a click lets go of it, otherwise a
        // click asks for one.
        return u32(imagePath ? ForgetImage(1) : ChooseImage());
    case kGrainButtonID: {
        CDVXBackdrop* backdrop = Backdrop();
        CWidget* grain = control->widget;
        if (!backdrop || !backdrop->grainPicker || !grain)
            return 0;
        // A widget's rect is in its parent's coordinates, so the parent makes the conversion to
        // the root's. The picker gets the address of this local, which is valid only while Show
        // runs.
        CIntPoint at(grain->rect.left, grain->rect.top);
        grain->GetParent()->LocalToRoot(at);
        return u32(backdrop->grainPicker->Show(1, 1, i64(reinterpret_cast<intptr_t>(&at)), this));
    }
    default:
        break;
    }
    // Preset cells have no case of their own above. They are known by the resource id their
    // widgets share, and ChoosePreset gets the control to tell which one was clicked.
    if (control->widget && control->widget->resourceID == kCellButtonID)
        return u32(ChoosePreset(control));
    return 0;
}

// The palette opens on the press and runs the press on itself as the
// pick: 2 tells the button the press is over.
u32 CNewFile::OnColourPress(CVL2Control* control)
{
    CDVXBackdrop* backdrop = Backdrop();
    // A press on any other control answers eSuccess, so that its button carries on with the press
    // as usual.
    if (!control || control->controlID != kColourButtonID || !paper || !backdrop)
        return eSuccess;
    // A copy, because the palette takes an address. The colour picked comes back to OnMessage as
    // kColourMessage and goes through SetPaperColour.
    u32 colour = paper->paperColour;
    backdrop->ShowFloatingColour(control->widget, &colour, this);
    return eHandled;
}

// ---- showing and hiding ----

eResult CNewFile::OnShowing(u32, u32 redraw, i64)
{
    // The painting's modified flag is put aside for Cancel to send back. A query that fails counts
    // as not modified.
    u32 modified = 0;
    if (QueryApp(kModifiedFlagMessage, this, i64(reinterpret_cast<intptr_t>(&modified))) != 0)
        modified = 0;
    CDVXBackdrop* backdrop = Backdrop();
    if (backdrop)
        backdrop->savedModified = modified;
    if (!paper && !(paper = new CCanvasInfo))
        return eCreateFailed;
    // The paper travels in the sender's place and is filled by the query. Any answer but 0 stops
    // the showing.
    if (QueryApp(kLayerPaperInfoMessage, SenderFromCanvasInfo(paper), -1) != 0)
        return eBadParameter;
    // Grain and opacity are set after the query, which would otherwise overwrite them. The other
    // paper values stay as the query left them.
    paper->paperName = vCString(kDefaultGrain);
    paper->paperOpacity = 255;
    // An image chosen at an earlier showing is not carried over to this one.
    ForgetImage(0);
    CProjectInfo* current = nullptr;
    // Without a current painting the fields keep the numbers they had.
    if (QueryApp(kProjectInfoMessage, this, i64(reinterpret_cast<intptr_t>(&current))) == 0 && current) {
        SetFieldNumber(widthField, current->width, 0);
        SetFieldNumber(heightField, current->height, 0);
    }
    ResetHighlights();
    if (!CImage::GetPooledFromRes(kFrameImageID))
        return eCreateFailed;
    // Comes before LayOut, which works from the root's width and height.
    if (eResult result = CoverWindow(); result != eSuccess)
        return result;
    // The layout gives the preview its width, and the preview canvas takes it.
    if (eResult result = LayOut(); result != eSuccess)
        return result;
    if (previewWidget) {
        const i32 width = previewWidget->GetWidth();
        if (eResult result = RemakePreviewCanvas(previewCanvas, width, previewWidget->GetHeight(), this);
            result != eSuccess)
            return result;
    }
    // The cells have a fixed size, so unlike the preview canvas this one does not depend on the
    // layout.
    if (eResult result = RemakePreviewCanvas(thumbnailCanvas, kCellWidth, kCellHeight, this); result != eSuccess)
        return result;
    UpdateImageOption(1);
    SyncPaperControls(1);
    DrawPaperSwatch(0);
    // OnHiding deletes the presets, so they are loaded at each showing. The grid and then its
    // first page are built on them, in that order.
    LoadPresets();
    if (eResult result = BuildPresetGrid(); result != eSuccess)
        return result;
    FillPresetPage(0);
    // The width field is offered as the one to take the focus, or null when it was never made.
    CTxEdWidget* focus = widthField ? widthField->GetTextWidget() : nullptr;
    return ShowItself(redraw, focus);
}

eResult CNewFile::OnHiding(u32, u32 redraw, i64)
{
    // Presets and the preview canvas are held only while the pane is up, and OnShowing makes them
    // again. The pointer is cleared because the destructor deletes it too. The thumbnail canvas is
    // kept.
    DeletePresets();
    delete previewCanvas;
    previewCanvas = nullptr;
    return HideItself(redraw);
}

void CNewFile::ResetHighlights() { ResetConfirmBar(buttonBar); }

// The panels stand one under the other, centred on the window, where it
// is tall enough. In a shorter window the presets stand right of the
// others, narrowed to two cells a row where the window is too narrow for
// them at full width; should even that not fit, the block keeps to the
// window's top left corner, where the size and Create are.
eResult CNewFile::LayOut()
{
    const i32 w = root->GetWidth();
    const i32 h = root->GetHeight();
    // Both distances are read from data words on the root widget, not from constants in the code.
    const i32 gap = i32(root->GetUserData(kPanelGapWord));
    const i32 edge = i32(root->GetUserData(kWindowEdgeWord));
    CWidget* const others[] = { sizePanel, imagePanel, paperPanel, buttonBar };
    i32 side = 0;
    i32 sideWidth = 0;
    for (CWidget* panel : others) {
        // The gap is added before each panel but the first. Four panels 100 high with a gap of 10
        // give a side of 430.
        side += panel->GetHeight() + (side ? gap : 0);
        sideWidth = std::max(sideWidth, panel->GetWidth());
    }
    // With a side of 430, a gap of 10, presets 300 high and an edge of 20, one column needs 430 +
    // 10 + 300 + 40 = 780. A window 800 high gets one column, one 768 high gets two.
    const bool oneColumn = side + gap + presetPanel->GetHeight() + 2 * edge <= h;
    // Starts from the full width kept by Setup, not the panel's present one, so presets narrowed
    // at an earlier showing grow back when there is room.
    i32 width = presetsWidth;
    // The minimum keeps the narrow width from ever being wider than the full one.
    if (!oneColumn && sideWidth + gap + presetsWidth + 2 * edge > w)
        width = std::min(i32(presetPanel->GetUserData(kNarrowPresetsWord)), presetsWidth);
    // Has to come before the placing below, which reads the preset panel's width.
    if (eResult result = SizePresetPanel(width); result != eSuccess)
        return result;
    if (oneColumn) {
        i32 y = h / 2 - (side + gap + presetPanel->GetHeight()) / 2;
        for (CWidget* panel : { sizePanel, imagePanel, presetPanel, paperPanel, buttonBar }) {
            panel->SetPosition(w / 2 - panel->GetWidth() / 2, y, 0);
            panel->SendToBack(0);
            y = panel->rect.bottom + gap;
        }
        return eSuccess;
    }
    const i32 blockWidth = sideWidth + gap + presetPanel->GetWidth();
    const i32 blockHeight = std::max(side, presetPanel->GetHeight());
    // In a window 700 wide a block of 800 would start at -50; the maximum puts it at 0, so the
    // overhang falls on the right.
    const i32 left = std::max((w - blockWidth) / 2, 0);
    const i32 top = std::max((h - blockHeight) / 2, 0);
    // The lower of the two columns is centred on the higher: in a block 500 high a side of 430
    // starts 35 further down.
    i32 y = top + (blockHeight - side) / 2;
    for (CWidget* panel : others) {
        panel->SetPosition(left + sideWidth / 2 - panel->GetWidth() / 2, y, 0);
        panel->SendToBack(0);
        y = panel->rect.bottom + gap;
    }
    presetPanel->SetPosition(left + sideWidth + gap, top + (blockHeight - presetPanel->GetHeight()) / 2, 0);
    presetPanel->SendToBack(0);
    return eSuccess;
}

// The frame is drawn again at a new width; the preview keeps its margins
// and the cells are made again for the columns the width holds.
eResult CNewFile::SizePresetPanel(i32 width)
{
    CImWidget* surface = AsImage(presetPanel);
    if (!surface)
        return eResNotFound;
    // At an unchanged width the frame, the cells and the page are left as they are.
    if (surface->GetWidth() == width)
        return eSuccess;
    // The surface is about to be resized and framed again, so a compressed image is unpacked
    // first.
    if (CImage* image = surface->GetImage(); image && image->IsCompressed())
        image->Decompress();
    if (eResult result = surface->SetSize(width, surface->GetHeight(), 0); result != eSuccess)
        return result;
    if (eResult result = FramePanel(presetPanel); result != eSuccess)
        return result;
    if (previewWidget) {
        if (eResult result = previewWidget->SetSize(width - previewMargins, previewWidget->GetHeight(), 0);
            result != eSuccess)
            return result;
    }
    // Another number of columns moves presets to other pages, so the old page number would no
    // longer mean the same cells.
    page = 0;
    return CPresetGrid::Fit(presetPanel, thumbnails, 0, { kCellColumns, 0, 0, 0, 0 }, this);
}

// ---- create and cancel ----

eResult CNewFile::CreatePainting()
{
    // A pane that was not fully set up does nothing and reports no error.
    if (!paper || !widthField || !heightField)
        return eSuccess;
    const vCString widthText = widthField->GetTextWidget()->GetText();
    const vCString heightText = heightField->GetTextWidget()->GetText();
    if (!widthText.IsInteger() || !heightText.IsInteger())
        return eBadParameter;
    // Clamped here as well as in ClampField, since Create can be chosen while a field still holds
    // a number that has not been through it.
    const i32 w = ClampSide(widthText.ToLong());
    const i32 h = ClampSide(heightText.ToLong());
    const vCString path = imagePath ? imagePath->GetFullPath() : vCString();
    CDVXBackdrop* backdrop = Backdrop();
    eResult result;
    {
        // The inner scope lets go of the locker before the alert or the closing Blit, and keeps
        // the sending and the hiding together under it.
        CBackdropLocker locker(backdrop);
        CProjectInfo info(w, h, InterfaceString(kNameText), path, paper);
        // The info lives on the stack and is valid only during this call. The pane hides on
        // success alone, so after a failure the user's choices are still there to change.
        result = eResult(SendToApp(kNewPaintingMessage, this, i64(reinterpret_cast<intptr_t>(&info))));
        if (result == eSuccess)
            Hide(0, 1, 0);
    }
    if (result != eSuccess) {
        // Where the painting in hand was given up for a painting that could
        // not be made whole, the alert says it was closed.
        auto* controller = dynamic_cast<CDVXBackbone*>(GetAppTarget());
        // The cast gives null when the target is of another type, and the alert is then shown
        // without the word about a closed painting.
        ShowNewPaintingError(result, kCreateFailedText, controller && controller->NewLeftStandIn());
        if (backdrop)
            backdrop->Blit();
        return result;
    }
    SendToView(kPlaySoundMessage, this, kSoundPromptCloses);
    if (backdrop)
        backdrop->Blit();
    return eSuccess;
}

// Sends back the modified flag that OnShowing put aside, so opening and leaving the pane does not
// change it. If the application refuses, its code is returned and the pane stays open.
eResult CNewFile::Cancel()
{
    CDVXBackdrop* backdrop = Backdrop();
    u32 modified = backdrop ? backdrop->savedModified : 0;
    if (u32 answer = SendToApp(kModifiedFlagMessage, this, i64(reinterpret_cast<intptr_t>(&modified))); answer != 0)
        return eResult(answer);
    SendToView(kPlaySoundMessage, this, kSoundPromptCloses);
    return Hide(0, 1, 0);
}

// ---- callbacks ----

eResult CNewFile::OnRootKey(void* context, CWidget* widget, vHandled* handled, i32 key)
{
    auto* pane = static_cast<CNewFile*>(context);
    // Set for any key, not just the two acted on, so a key that reaches the root is reported as
    // taken.
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    if (key == kReturnKey)
        pane->CreatePainting();
    else if (key == kEscapeKey)
        pane->Cancel();
    return eSuccess;
}

// A size field shows a size a painting may have as soon as it is left.
eResult CNewFile::OnRootMessage(void* context, CWidget*, vMessageID messageID, vCCmdTarget* sender, i64)
{
    auto* pane = static_cast<CNewFile*>(context);
    if (messageID != CTxEdWidget::kFocusLostMessage || !sender)
        return eSuccess;
    for (CVL2TextEdit* field : { pane->widthField, pane->heightField }) {
        // The sender arrives as the base class, so the edit widget is cast to it before the two
        // are compared. Other text widgets that lose the focus match neither field.
        if (field && static_cast<vCCmdTarget*>(field->GetTextWidget()) == sender)
            pane->ClampField(field);
    }
    return eSuccess;
}

void CNewFile::ClampField(CVL2TextEdit* field)
{
    const i32 value = field->GetTextWidget()->GetText().ToLong();
    const i32 clamped = ClampSide(value);
    // A number in range is left untouched. The text is written again when the number was moved
    // into range or when the text was no integer to begin with.
    if (clamped != value || !field->GetTextWidget()->GetText().IsInteger())
        SetFieldNumber(field, clamped, 1);
}

// A missing field, or one without its edit widget, is ignored, so callers pass the members without
// testing them.
void CNewFile::SetFieldNumber(CVL2TextEdit* field, i32 value, u32 redraw)
{
    CTxEdWidget* edit = field ? field->GetTextWidget() : nullptr;
    if (!edit)
        return;
    vCString text;
    text.SetFromLong(value);
    edit->SetText(text, 1, redraw);
}

eResult CNewFile::OnButtonBarDown(void* context, CWidget* bar, vHandled* handled, CIntPoint*)
{
    auto* pane = static_cast<CNewFile*>(context);
    if (handled)
        *handled = reinterpret_cast<vHandled>(bar);
    CIntPoint at;
    // HoldPress supplies the point by which the half is judged. When it gives false the press is
    // dropped and neither half acts.
    if (!CVL2Control::HoldPress(bar, false, at))
        return eSuccess;
    if (!OnConfirmingHalf(bar, at.x))
        pane->Cancel();
    else
        pane->CreatePainting();
    return eSuccess;
}

// The half under the pointer lights up; both go dark when it leaves.
eResult CNewFile::OnButtonBarHeartbeat(void*, CWidget* bar)
{
    StepConfirmBar(bar);
    return eSuccess;
}

eResult CNewFile::OnFieldClick(void* context, CWidget* field, vHandled* handled, CIntPoint* local)
{
    auto* edit = static_cast<CTxEdWidget*>(field);
    // A field that has the focus handles the click itself. The first click on one without it takes
    // the focus and selects the whole number, so that typing replaces it.
    if (edit->HasFocus())
        return edit->OnLButtonDown(handled, local);
    (void)context;
    if (handled)
        *handled = reinterpret_cast<vHandled>(field);
    field->RequestFocus(0);
    edit->SelectAll(1);
    return eSuccess;
}

// Return leaves the field first, so a size typed in is seen before it makes
// a painting; Escape leaves it and cancels at once, as it does anywhere in
// the pane. Tab goes to the other field.
eResult CNewFile::OnFieldKey(void* context, CWidget* field, vHandled* handled, i32 key)
{
    auto* pane = static_cast<CNewFile*>(context);
    auto* edit = static_cast<CTxEdWidget*>(field);
    if (key == kReturnKey || key == kEscapeKey) {
        if (handled)
            *handled = reinterpret_cast<vHandled>(field);
        // Moving the focus to the root makes the field report its loss, and OnRootMessage then
        // clamps the number. A second Return goes to the root, where OnRootKey makes the painting.
        pane->root->RequestFocus(0);
        if (key == kEscapeKey)
            pane->Cancel();
        return eSuccess;
    }
    if (key == kTabKey) {
        if (handled)
            *handled = reinterpret_cast<vHandled>(field);
        // From the width field Tab goes to the height field, and otherwise to the width field, so
        // repeated presses go back and forth.
        CVL2TextEdit* other = pane->widthField && pane->widthField->GetTextWidget() == edit ? pane->heightField
                                                                                            : pane->widthField;
        if (CTxEdWidget* next = other ? other->GetTextWidget() : nullptr) {
            next->RequestFocus(0);
            next->SelectAll(1);
        }
        return eSuccess;
    }
    return edit->OnKeyDown(handled, key);
}
