#pragma once

#include "Vorlik/Core/vCCmdTarget.h"

// The messages the main root widget sends, answers or passes on.

// To the application target (the document controller).
constexpr vMessageID kInitControllerMessage = 0xFF000001;
constexpr vMessageID kNewPaintingMessage = 0xFF000002;
constexpr vMessageID kSavePaintingMessage = 0xFF000003;
constexpr vMessageID kOpenPaintingMessage = 0xFF000004;
constexpr vMessageID kProjectInfoMessage = 0xFF000005;
constexpr vMessageID kUndoMessage = 0xFF000007;
constexpr vMessageID kRedoMessage = 0xFF000008;
constexpr vMessageID kModifiedFlagMessage = 0xFF00000E;
constexpr vMessageID kSelectToolMessage = 0xFF000036;
// Tool settings the controller passes on once set: the pressure curve's
// bias and response, and any other change to the current tool's settings.
constexpr vMessageID kPressureBiasMessage = 0xFF000027;
constexpr vMessageID kToolPressureResponseMessage = 0xFF000028;
constexpr vMessageID kToolSettingsChangedMessage = 0xFF001028;
constexpr vMessageID kViewPanMessage = 0xFF003024;
constexpr vMessageID kLayersChangedFlagMessage = 0xFF001001;
// Something that covered the canvas has gone, so the pointer over it is
// brought up to date: sent by every hide of a visible pane, before the
// pane's own hooks run, and by the popup manager once its popups have
// closed. One message for both, since the controller does the same for each.
constexpr vMessageID kPaneHidingMessage = 0xFF001037;
// The file and view commands of the keys and the menus.
constexpr vMessageID kExportImageMessage = 0xFF000006;
constexpr vMessageID kPrintMessage = 0xFF000009;
constexpr vMessageID kZoomOutMessage = 0xFF000025;
constexpr vMessageID kZoomInMessage = 0xFF000026;
constexpr vMessageID kLoadTracingImageMessage = 0xFF00002B;
// 1 shows the tracing image, 2 toggles it.
constexpr vMessageID kTracingVisibilityMessage = 0xFF00002D;
constexpr vMessageID kTracingScaleMessage = 0xFF000033;
constexpr vMessageID kTracingOffsetMessage = 0xFF000035;
constexpr vMessageID kPutImageMessage = 0xFF000039;
constexpr vMessageID kFlipHorizontalMessage = 0xFF00103B;
constexpr vMessageID kFlipVerticalMessage = 0xFF00103C;
constexpr vMessageID kTurnViewMessage = 0xFF00103D;
constexpr vMessageID kFitViewMessage = 0xFF00103E;

// To the view target (this root widget).
constexpr vMessageID kStrokeSampleViewMessage = 0xFF00000F;
constexpr vMessageID kStrokeBeginsViewMessage = 0xFF000010;
constexpr vMessageID kStrokeEndedViewMessage = 0xFF000011;
constexpr vMessageID kToggleAllPanesMessage = 0xFF000018;
constexpr vMessageID kHideAllPanesMessage = 0xFF000019;
constexpr vMessageID kShowAllPanesMessage = 0xFF00001A;
constexpr vMessageID kAskToSaveMessage = 0xFF00001C;
constexpr vMessageID kPromptSaveMessage = 0xFF00001D;
constexpr vMessageID kPromptDontSaveMessage = 0xFF00001E;
constexpr vMessageID kPromptCancelMessage = 0xFF00001F;
constexpr vMessageID kAboutMessage = 0xFF00001B;
constexpr vMessageID kOpenLocalDocumentMessage = 0xFF000020;
constexpr vMessageID kPlaySoundMessage = 0xFF000023;
constexpr vMessageID kOpenWebPageMessage = 0xFF001058;
constexpr vMessageID kOpenSecondDocumentMessage = 0xFF001059;
constexpr vMessageID kDocumentTitleMessage = 0xFF00105B;
// Set: show (non-zero) or close (0) the docked panes; query: 1 while some
// are held closed.
constexpr vMessageID kDockedPanesShownMessage = 0xFF00102D;

// To each docked pane after a resize: the parameter points to the
// backdrop's size before it (a CIntPoint).
constexpr vMessageID kBackdropResizedMessage = 0xFF00102E;

// Between a control and its owner (the control is the sender). Points and
// values travel by address, whole in the 64-bit parameter, valid during the
// call only.
// Checkbox clicked; the parameter is the proposed state (1 or 0).
constexpr vMessageID kCheckboxClickedMessage = 0xFF001016;
// Left press on a button (a CIntPoint*, widget coordinates); an answer of
// 2 ends the press there.
constexpr vMessageID kButtonPressedMessage = 0xFF001017;
// Released over the same button: a click (a CIntPoint*).
constexpr vMessageID kButtonClickedMessage = 0xFF001018;
constexpr vMessageID kButtonRightPressedMessage = 0xFF001019;
constexpr vMessageID kButtonRightClickedMessage = 0xFF00101A;
// The pointer came over a button, or (push buttons) left it.
constexpr vMessageID kButtonHoverMessage = 0xFF00101B;
constexpr vMessageID kButtonLeftMessage = 0xFF00101C;
// The user changed a control's value (an f32*).
constexpr vMessageID kControlValueChangedMessage = 0xFF00101D;
// Set (isSet 1) or read (isSet 0) a control's value (an f32*).
constexpr vMessageID kControlValueMessage = 0xFF00101E;
// A choice made in a selector's popup menu; the parameter is its id.
constexpr vMessageID kPopupChoiceMessage = 0xFF00101F;
// A typed value for the radial control (a vCString*); also the text
// prompt's answer to its owner.
constexpr vMessageID kControlTypedValueMessage = 0xFF001032;
// The numeric entry's answer to its owner (an f32*).
constexpr vMessageID kNumericEntryValueMessage = 0xFF001033;
// The grain picker's answer to its owner: the chosen grain's name (a
// vCString*).
constexpr vMessageID kGrainChosenMessage = 0xFF001035;

// What the user was doing when the save prompt came up; the prompt hands it
// back with its answer.
enum ePendingAction : i64 {
    kPendingQuit = 0,
    kPendingOpen = 1,
    kPendingNew = 2,
    kPendingOpenImage = 3,
};

// The interface sounds, sent with kPlaySoundMessage; sound n is resource
// 90000 + n.
enum vUISound : i64 {
    kSoundButton = 0,
    kSoundUnused = 1,
    kSoundPromptOpens = 2,
    kSoundPromptCloses = 3,
    kSoundCleanBrush = 4,
};
constexpr u32 kFirstUISoundID = 90000;
constexpr i32 kUISoundCount = 5;
