#pragma once

#include "Interface/CDVXSound.h"
#include "Interface/PanePreferences.h"
#include "Interface/Panes/Base/PaneTable.h"
#include "Tools/Overlay/CVL2CursorManager.h"
#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFTypeList.h"
#include "Vorlik/Widgets/CBackdrop.h"

class CCleanBrush;
class CColPick;
class CImage;
class CNewFile;
class CNumericEntry;
class COSMenuManager;
class CProjectInfo;
class CSavePrompt;
class CStringPrompt;
class CVL2About;
class CVL2Busy;
class CVL2CanvasPicker;
class CVL2FloatingColour;
class CVL2GrainPicker;
class CVL2MenuBar;
class CVL2Pane;
class CVL2PopupManager;
class CVL2Progress;
class CVL2SwatchPane;
class CVL2ToolControls;
class CVL2ToolPicker;
class vCFPath;
class vCProgress;
class vCStream;

// The main window's root widget and the application's view target. It
// finds the canvas display and the hint in its tree, keeps the canvas view
// centred through resizes, hides the docked panes the pen passes under
// during a stroke and all panes at once on request, owns the panes, the
// cursor overlay and the interface sounds, passes the messages it does not
// keep to the panes that listen, turns the shortcut keys into commands,
// carries the file commands and runs the save-changes question between a
// command and the document controller.
class CDVXBackdrop : public CBackdrop {
public:
    // Ids of the widgets of the "Velmora" tree that the code looks up.
    static constexpr u32 kCanvasWidgetID = 5;
    static constexpr u32 kHintWidgetID = 3;
    // The software cursors, loaded when present.
    static constexpr u32 kFirstCursorID = 30;
    static constexpr u32 kLastCursorID = 41;
    // The canvas picker's root and the child whose surroundings count as
    // the pane during a stroke.
    static constexpr u32 kCanvasPickerID = 7000;
    static constexpr u32 kCanvasPickerStripID = 7001;
    static constexpr i32 kCanvasPickerMargin = 10;
    // The hint's fade: its value starts here and falls one per millisecond;
    // it shows at full strength until 255 is left.
    static constexpr f32 kHintFadeStart = 2255.0f;
    static constexpr i32 kSmallestSide = 30;
    static constexpr u32 kStartTool = 4900;

    CWidget* canvasWidget { nullptr };
    // The open state the docked-pane toggle flips.
    u32 dockedOpen { 0 };
    CVL2CursorManager cursorManager;
    // The update pane, made the first time the user checks for updates and
    // kept; it hears the root's messages as kListenerUpdate.
    CVL2Pane* update { nullptr };
    // The painting project type the open and save dialogs offer.
    CFileTypeEntry projectFileType;
    // The file an open command remembers while the save question is up.
    vCFRef pendingOpenPath;
    // Per entry of dockedRoots, the canvas area (canvas-widget coordinates)
    // the pane covers; rebuilt at each stroke begin.
    vCArray<CIntRect> paneCanvasAreas;
    // Docked roots hidden during the current stroke.
    vCArray<CWidget*> strokeHiddenRoots;
    // The docked panes' roots, in creation order (borrowed).
    vCArray<CWidget*> dockedRoots;
    // 1 while all panes are hidden.
    u32 panesHidden { 0 };
    // Shown while the panes are hidden; its user object 0 is its fade.
    CWidget* hintWidget { nullptr };
    // The panes other code reaches through the root (owned through panes).
    CCleanBrush* cleanBrush { nullptr };
    CVL2SwatchPane* swatches { nullptr };
    CNewFile* newPainting { nullptr };
    CVL2Busy* busy { nullptr };
    CVL2Progress* progress { nullptr };
    CColPick* colourPicker { nullptr };
    // Made on first use.
    CVL2About* about { nullptr };
    CVL2ToolPicker* toolPicker { nullptr };
    // The thumbnail, view tools and layer menu at the top of the window.
    CVL2CanvasPicker* canvasPicker { nullptr };
    // The in-window menu bar, which owns the system menus.
    CVL2MenuBar* menuBar { nullptr };
    // The paper and tracing controls, which the menu bar's commands show;
    // null while the program has no such pane.
    CVL2Pane* paperControls { nullptr };
    CVL2Pane* tracingControls { nullptr };
    // Opens the popup menus of every pane; made after the panes, owned.
    CVL2PopupManager* popupManager { nullptr };
    // Made on first use by ShowFloatingColour and kept for later openings.
    CVL2FloatingColour* floatingColour { nullptr };
    // Every pane the root made, in creation order; it deletes them.
    vCArray<CVL2Pane*> panes;
    // Docked panes closed by SetDockedPanesShown(0), to be shown again.
    vCArray<CVL2Pane*> closedDockedPanes;
    // The docked panes, in creation order (in step with dockedRoots).
    vCArray<CVL2Pane*> dockedPanes;
    // Panes the hide-all state hid, to be shown again when it ends.
    vCArray<CVL2Pane*> hiddenPanes;
    // The panes (and the popup manager) that hear the messages the root
    // passes on, by their place in the order (ePaneListener).
    vCCmdTarget* listeners[kListenerCount] {};
    // The prompts: the save-changes question, the text prompt the value
    // controls open, the number prompt.
    CSavePrompt* savePrompt { nullptr };
    CStringPrompt* stringPrompt { nullptr };
    CNumericEntry* numericEntry { nullptr };
    // The paper grain picker, shown by the panes that edit a paper.
    CVL2GrainPicker* grainPicker { nullptr };
    // The current tool's settings, docked at the right edge.
    CVL2ToolControls* toolControls { nullptr };
    // The modified flag as read when the save question was raised.
    u32 savedModified { 0 };
    CDVXSound sounds;
    u32 soundsOn { 1 };
    u32 transitionsOn { 1 };
    u32 startTool { kStartTool };
    u32 keyHoldActive { 0 };
    // The keyboard variant the keys follow: the application's, as chosen
    // at start-up from the string table.
    u32 keyboardVariant;
    i32 modalPaneCount { 0 };
    // The menu bar's manager: made and owned by the in-window menu bar pane,
    // which sets it here. Menu events reach it through the application;
    // modal panes disable its menus while they are up.
    COSMenuManager* systemMenus { nullptr };
    // The panes the preferences keep, what the file said of them, and the
    // colour mode they keep while there is no colour picker.
    CPreferencePanes preferencePanes { ProductPreferencePanes() };
    CPaneRecall paneRecall[kPreferencePaneCount];
    u32 colourMode { 1 };

    CDVXBackdrop();
    ~CDVXBackdrop() override;

    // Loads the root from the application's resource file by record name
    // ("Velmora" for the main window).
    eResult LoadByName(const vCString& recordName);
    // Either load starts the font library first: the tree holds text.
    eResult GetFromRes(u32 id, vCStream* stream, vCResourceDirectory* directory) override;
    eResult GetFromRes(const vCString& recordName, vCStream* stream, vCResourceDirectory* directory) override;

    u32 HandleMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;
    eResult OnKeyDown(vHandled* handled, i32 key) override;
    eResult OnHeartbeat() override;
    eResult RouteHeartbeat() override;
    // Keeps the canvas point in the middle of the canvas area where it was;
    // never below 30 × 30.
    eResult SetSize(i32 width, i32 height, u32 redraw) override;
    eResult OnWindowReady() override;
    // A subtree that leaves the tree leaves the root's lists too.
    void ForgetSubtree(CWidget* subtree) override;

    // Makes the row's pane and builds it (Create); answers 24 when it cannot
    // be made and Create's code when that fails, the pane then deleted with
    // whatever of its tree it had put in place. The root owns the pane.
    eResult AddPane(const CPaneRow& row);
    // The same for a pane made elsewhere (the row's make is not used).
    eResult AddPane(CVL2Pane* pane, const CPaneRow& row);
    // Opens the floating colour palette over the anchor (over the middle of
    // the window without one) with the colour, for the owner, and runs its
    // opening gesture while the press that asked for it is held. Made on
    // first use: when it cannot be made the user is told and 0 answered;
    // a failing build answers its code.
    eResult ShowFloatingColour(CWidget* anchor, u32* colour, vCCmdTarget* owner);
    // A pane shown while all are hidden goes back into hiding with them.
    void RememberHiddenPane(CVL2Pane* pane);
    // 0 closes the visible docked panes (animated), non-zero shows again the
    // ones it closed.
    eResult SetDockedPanesShown(u32 shown, u32 redraw);
    // The count of modal panes up, raised and lowered as they show and hide.
    void RaiseModalCount();
    void LowerModalCount();

    // Stroke-time hiding of the docked panes the pen passes under.
    void OnStrokeBegin();
    void OnStrokeSample(const CIntPoint& point);
    void HideDockedPaneAt(i32 index);
    void ShowStrokeHiddenPanes();

    // The hide-all state; the hint shows while it lasts and fades out.
    void HideAllPanes(u32 redraw);
    void ShowAllPanes(u32 redraw);
    void ToggleAllPanes(u32 redraw);
    static eResult OnHintHeartbeat(void* context, CWidget* widget);

    // Maximised: back to 1024 × 768, or 90 % of the present size, centred on
    // the screen; otherwise maximised.
    eResult ToggleWindowSize();
    // Fits the window maximised, or at 1024 × 768 centred.
    void FitMainWindow(u32 maximised);

    // The preferences file, <preferences folder>/Quillmoor/<product
    // name>/Velmora.prs. Saving replaces it whole (a failure leaves the old
    // file, and is shown, naming the file and the system's reason, and
    // answered); loading answers 2 without a file, and otherwise applies
    // what it can read up to the file's end or a cut, and says so when a
    // tag cannot be read.
    eResult SavePreferences();
    eResult LoadPreferences();
    // The fields themselves, from the stream's position: all of them, or
    // the first failing write's code; and what can be read of them, with
    // the code of a tag read that failed (0 for none: a cut is no damage).
    eResult WritePreferences(vCStream* stream);
    eResult ReadPreferences(vCStream* stream);
    // What the file said of the panes, given to those that exist.
    void ApplyPanePreferences();

    // File commands. A null path asks with the open or save dialog (or uses
    // the painting's own file for a plain save); noPrompt 0 lets the save
    // question come first when the painting has changes.
    eResult OpenPainting(const vCFPath* path, u32 noPrompt);
    // The same for a path text; the empty text asks.
    eResult OpenPainting(const vCString& path, u32 noPrompt);
    // A new painting from the new-painting pane; an image file as a new
    // painting of its size (at least 50 × 50), named after the file.
    eResult NewPainting(u32 noPrompt);
    eResult OpenImageAsPainting(u32 noPrompt);
    // The painting as an image file of the type the user picks.
    eResult ExportImage();
    // An image file as the tracing image, at its natural size, shown.
    eResult LoadTracingImage();
    // The about pane, made the first time and kept.
    eResult ShowAbout();
    // The guide and the shortcut sheet beside the application, and the
    // product's web page, each with the desktop's application for it.
    eResult OpenLocalDocument();
    eResult OpenSecondLocalDocument();
    eResult OpenWebPage();
    eResult SavePainting(u32 saveAs, const vCFPath* path);
    eResult UpdateWindowTitle();
    // The update pane, made through the update library's maker unless it
    // exists: 0, also when it cannot be made (the user is told why); 24
    // when its tree cannot be built.
    eResult CreateUpdatePane();
    // Shows the update pane, made first when needed; showing it starts the
    // check.
    eResult CheckForUpdates();

    // Tells the cursor overlay which widget the pointer is over: over the
    // canvas view it shows the tool's outline or pointer, elsewhere it
    // takes the outline off and brings the system pointer back.
    void RefreshPointer();

private:
    eResult CreatePanes();
    eResult CreatePopupManager();
    void DropPane(CVL2Pane* pane, const CPaneRow& row);
    void SendToDockedPanes(vMessageID messageID, i64 param);
    eResult FindCanvasWidget();
    void LoadCursors();
    eResult SetUpHint();
    void FillProjectFileType();
    CIntRect PaneCanvasArea(CWidget* root) const;

    // The save question and its three answers.
    u32 AskToSave(i64 action);
    u32 AskWithQuestionAlert(i64 action);
    u32 AnswerSaveQuestion(vMessageID answer, i64 action);
    u32 ResumeAfterSave(i64 action);
    u32 ResumeWithoutSaving(i64 action);
    void QuitAfterTheAnswer();
    u32 SendToController(vMessageID messageID, i64 param);
    u32 QueryController(vMessageID messageID, i64 param);
    // Gives a message the root widget passes on to the listeners.
    void Broadcast(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet);

    eResult SendOpen(const vCFRef& file);
    eResult ChooseSaveTarget(u32 saveAs, const vCFPath* path, CProjectInfo* current, vCFRef& target,
        vCString& name, bool& nothingToDo);
    eResult SelectTool(u32 toolID);
    // Keys.
    eResult RunShortcut(vHandled* handled, i32 key);
    bool RunCommandKey(i32 key, eResult& result);
    bool RunToolKey(i32 key, eResult& result);
    bool RunViewKey(i32 key, eResult& result);
    eResult UndoKey();
    void PrintPainting();
    eResult PlusKey();
    eResult MinusKey();
    eResult EqualsKey();
    void ToggleDockedPanes();
    // direction +1 or -1; shift makes the step coarse.
    void StepToolSize(f32 direction);
    eResult StepPressureResponse(f32 direction);
    void HoldViewFlip(vMessageID flipMessage, i32 heldKey);
    CWidget* ColourPickerRoot() const;
    eResult OpenBesideApplication(u32 pathText);
    eResult LoadImageAsPainting(vCFRef& file);
    eResult MakePaintingFromImage(CImage& image, const vCFRef& file, vCProgress& progress);
};
