#pragma once

#include "Interface/Panes/Base/CVL2Pane.h"
#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/vCArray.h"

class CVL2Control;
class CVL2PopupMenu;

// The tracing image's settings: a preview of the image as the canvas places
// it, the new-image and display-mode buttons, its opacity, and in the
// placed and tiled modes a drag on the canvas that moves or scales it. The
// image and its placement belong to the canvas; the pane asks for them and
// sends the canvas its settings through the application target, and draws
// its preview again whenever the root passes a change on. While the pane is
// up the docked panes are put away.
class CVL2TraceControls : public CVL2Pane {
public:
    static constexpr u32 kResourceID = 10000;
    static constexpr u32 kFrameID = 10001;
    static constexpr u32 kDoneBarID = 10002;
    static constexpr u32 kPreviewFrameID = 10010;
    static constexpr u32 kPreviewImageID = 10015;
    static constexpr u32 kModeButtonID = 100330;
    static constexpr u32 kNewImageButtonID = 100331;
    static constexpr u32 kOpacityControlID = 100335;
    static constexpr u32 kSpacerID = 100336;
    static constexpr u32 kMoveButtonID = 100340;
    static constexpr u32 kScaleButtonID = 100341;
    static constexpr u32 kOpacityLabelText = 100753;
    static constexpr u32 kFrameImageID = 4151;
    // The display-mode menu (items 3000000156 + mode, then the reset) and
    // the tracing menu nothing here opens, whose items the pane answers.
    static constexpr u32 kModeMenuID = 100321;
    static constexpr u32 kTracingMenuID = 100320;
    static constexpr u32 kFirstModeItem = 3000000156u;
    static constexpr u32 kResetItem = 3000000161u;
    static constexpr u32 kChooseItem = 3000000151u;
    static constexpr u32 kRemoveItem = 3000000152u;
    static constexpr u32 kToggleItem = 3000000153u;
    static constexpr u32 kTracingColourItem = 3000000154u;
    static constexpr u32 kDialogFailedText = 3000000022u;
    static constexpr u32 kLoadFailedText = 3000000023u;
    // The canvas's tracing settings.
    static constexpr vMessageID kTracingImageMessage = 0xFF00002F;
    static constexpr vMessageID kTracingReplacedMessage = 0xFF00002C;
    static constexpr vMessageID kTracingRemovedMessage = 0xFF000030;
    static constexpr vMessageID kTracingModeMessage = 0xFF000031;
    static constexpr vMessageID kTracingOpacityMessage = 0xFF000032;
    static constexpr vMessageID kTracingColourMessage = 0xFF00002E;
    static constexpr vMessageID kPreviewSizeMessage = 0xFF001023;
    static constexpr vMessageID kViewToPaintingMessage = 0xFF00103A;
    static constexpr vMessageID kClickOutsideMessage = 0xF0000005;
    // Modes 3 (placed) and 4 (tiled) take the canvas drags.
    static constexpr u32 kPlacedMode = 3;
    static constexpr u32 kTiledMode = 4;
    static constexpr u32 kModeCount = 5;
    // What a drag on the canvas does.
    static constexpr i32 kNoDrag = 0;
    static constexpr i32 kMoveDrag = 1;
    static constexpr i32 kScaleDrag = 2;
    static constexpr i32 kMovePointer = 36;
    static constexpr i32 kZoomPointer = 38;
    // A pixel of horizontal drag changes the scale by this, within the range.
    static constexpr f32 kScalePerPixel = 0.001f;
    static constexpr f32 kSmallestScale = 0.001f;
    static constexpr f32 kLargestScale = 1.0f;
    static constexpr f32 kNaturalScale = 0.5f;
    // The done bar's highlight: frame effect 1, towards 80 under the pointer.
    static constexpr u32 kHighlightSlot = 1;
    static constexpr f32 kHighlightOn = 80.0f;
    static constexpr f32 kHighlightRise = 2.6f;
    static constexpr f32 kHighlightFall = 3.6f;

    // The pane's controls, owned.
    vCArray<CVL2Control*> controls;
    // The width the controls take beside the preview.
    i32 layoutWidth { 0 };
    i32 dragMode { kNoDrag };

    CVL2TraceControls();
    ~CVL2TraceControls() override;

    eResult Setup() override;
    u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;
    eResult OnShowing(u32 animate, u32 redraw, i64 param) override;
    eResult OnHiding(u32 animate, u32 redraw, i64 param) override;

    // mode -1 asks the canvas.
    u32 UpdateDragButtons(i32 mode);
    u32 DrawPreview(u32 redraw);
    eResult ChooseImage();
    u32 MoveDrag();
    u32 ScaleDrag();
    eResult ResetHighlights();
    u32 OnClicked(CVL2Control* control);
    // A choice from one of the popup manager's menus, told by its list.
    u32 OnMenuChoice(CVL2PopupMenu* sender, u32 item);
    eResult OpenModeMenu();
    // The pointer's id over the canvas while the pane is up (the cursor
    // query), written to *answer only over the canvas in modes 3 and 4.
    void AnswerPointer(vCCmdTarget* sender, i32* answer);

    CVL2Control* FindControl(u32 id) const;

    static eResult OnRootKey(void* context, CWidget* widget, vHandled* handled, i32 key);
    static eResult OnRootMessage(void* context, CWidget* widget, vMessageID messageID, vCCmdTarget* sender,
        i64 param);
    static eResult OnPreviewDown(void* context, CWidget* widget, vHandled* handled, CIntPoint* local);
    static eResult OnButtonHeartbeat(void* context, CWidget* widget);
    static eResult OnButtonDown(void* context, CWidget* widget, vHandled* handled, CIntPoint* local);

private:
    eResult AttachControl(CVL2Control* control, CWidget* widget, void* param);
    eResult SetUpButtons();
    eResult FitFrame(i32 previewWidth);
    u32 QueryMode(u32& mode);
};
