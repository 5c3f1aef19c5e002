#pragma once

#include "Interface/Panes/Base/CVL2Pane.h"
#include "Vorlik/Core/vCArray.h"

class CProxyCanvas;
class CTxWidget;
class CVL2Control;
class CWidget;
class vCString;

// The docked pane at the top left from which the user chooses the paint
// tool and sizes its brush: a button per tool, a small canvas on which the
// current tool paints a sample stroke, the size in percent and two buttons
// that step it. A sideways drag on the sample resizes the brush, a click on
// it opens the text prompt for the size.
//
// The pane never changes a tool itself: it sends the select-tool and size
// commands to the application target and shows what comes back through the
// main root widget, so the keys and the other panes move it as well. It
// keeps no copy of the size; it asks the controller whenever it needs it.
class CVL2ToolPicker : public CVL2Pane {
public:
    static constexpr u32 kResourceID = 100700;
    static constexpr u32 kHandleID = 100703;
    static constexpr u32 kFirstToolButtonID = 100731;
    static constexpr u32 kLastToolButtonID = 100742;
    static constexpr u32 kPreviewID = 100770;
    static constexpr u32 kSizeUpID = 100775;
    static constexpr u32 kSizeDownID = 100776;
    static constexpr u32 kSizeLabelID = 100779;
    static constexpr u32 kSizePromptID = 3000000187u;
    static constexpr i32 kToolButtonCount = 12;
    // The pointer shape over the sample stroke.
    static constexpr u32 kPreviewPointer = 31;
    // A press that stays within this many pixels sideways is a click.
    static constexpr i32 kClickSlack = 2;
    // Two pixels of drag per step of 0.04.
    static constexpr f32 kDragStep = 0.04f;
    static constexpr f32 kRepeatStep = 0.01f;
    // The size buttons step at once, again after 340 ms, then after pauses
    // 20 ms shorter each time, down to none.
    static constexpr f32 kFirstRepeatDelay = 340.0f;
    static constexpr f32 kRepeatPause = 260.0f;
    static constexpr f32 kRepeatSpeedUp = 20.0f;
    // What a typed size may be, in percent.
    static constexpr i64 kLargestTypedPercent = 500;

    // The controls of the twelve tool buttons, then of size up and down.
    vCArray<CVL2Control*> toolButtons;
    // The one control on the sample stroke's widget.
    vCArray<CVL2Control*> previewControls;
    CProxyCanvas* preview { nullptr };
    // Both belong to the widget tree.
    CWidget* previewWidget { nullptr };
    CTxWidget* sizeLabel { nullptr };

    CVL2ToolPicker();
    ~CVL2ToolPicker() override;

    // 22 when a widget of the tree is missing, 24 when a control or the
    // canvas cannot be made; the canvas's own failures are passed on.
    eResult Setup() override;
    u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;

    // Paints the current tool's sample stroke again; 22 without a canvas.
    eResult RefreshPreview(u32 redraw);
    // The size label and buttons show only for a tool that lists
    // properties.
    eResult UpdateSizeControls();
    // Shows size in percent, at least 1%; -1 asks the controller first.
    eResult ShowSize(f32 size, u32 redraw);
    // Holds the tool's button highlighted and lets the others go.
    eResult ShowTool(i32 tool);
    u32 OnButtonClicked(CVL2Control* control);
    u32 OnButtonPressed(CVL2Control* control);
    // The press on the sample stroke: a drag resizes, a click asks.
    u32 TrackPreviewPress();
    // Steps the size while a size button is held.
    u32 RepeatSizeStep(u32 increase, CWidget* widget);

    // The tool a button selects, or -1; the button of a tool, or -1.
    static i32 ToolOfButton(u32 widgetID);
    static i32 ButtonOfTool(i32 tool);
    // The size label's text for a size: percent, half away from zero, at
    // least 1.
    static vCString SizeText(f32 size);
    // The size a drag gives, from the size at its start and the pixels
    // moved since it began.
    static f32 DraggedSize(f32 startSize, i32 moved);

    // The preferences' accessors of the pane through the root: its root
    // (null without the pane), its open flag, and opening it at once.
    static CWidget* PreferenceRoot(CDVXBackdrop& backdrop);
    static u32 PreferenceIsOpen(CDVXBackdrop& backdrop);
    static void PreferenceOpen(CDVXBackdrop& backdrop);

private:
    eResult AttachButton(u32 id, vCArray<CVL2Control*>& into);
    eResult MakePreview();
    u32 QuerySize(f32& size);
    u32 SendSize(f32 size);
    u32 OnTypedSize(const vCString* typed);
    void OpenSizePrompt(f32 startSize);
    CIntPoint PointerInPreview() const;
};
