#pragma once

#include "Interface/Panes/Base/CVL2Pane.h"
#include "Vorlik/Core/vCArray.h"

class CImage;
class COSMenuManager;
class CTextList;
class CTxEdWidget;
class CTxWidget;
class CVL2Control;
class CIntPoint;

// The docked bar along the top of the main window: quit, window-size and
// minimise buttons, the view zoom (out, in, and a percentage the user can
// click and type over), undo and redo, and a handle that slides the bar
// sideways or opens and closes it. It also builds and owns the system menu
// bar: every command chosen there is carried out here, and the Edit, View
// and Tools menus take their ticks and enabled states from the painting
// just before they open.
class CVL2MenuBar : public CVL2Pane {
public:
    static constexpr u32 kResourceID = 8000;
    static constexpr u32 kHandleID = 8010;
    static constexpr u32 kLeftEndImageID = 8001;
    static constexpr u32 kRightEndImageID = 8002;
    static constexpr u32 kHandlePieceImageID = 8003;
    static constexpr u32 kDividerID = 8024;
    static constexpr u32 kBarTextListID = 8020;
    static constexpr u32 kMenuRootListID = 8021;
    // Widgets of the tree.
    static constexpr u32 kQuitHolderID = 8047;
    static constexpr u32 kWindowZoomHolderID = 8048;
    static constexpr u32 kMinimiseHolderID = 8049;
    static constexpr u32 kQuitButtonID = 8051;
    static constexpr u32 kWindowZoomButtonID = 8052;
    static constexpr u32 kMinimiseButtonID = 8053;
    static constexpr u32 kZoomGroupID = 8060;
    static constexpr u32 kZoomOutID = 8062;
    static constexpr u32 kZoomInID = 8063;
    static constexpr u32 kZoomTextButtonID = 8070;
    static constexpr u32 kZoomFieldID = 8072;
    static constexpr u32 kUndoGroupID = 8080;
    static constexpr u32 kUndoHolderID = 8081;
    static constexpr u32 kRedoHolderID = 8082;
    static constexpr u32 kUndoButtonID = 8083;
    static constexpr u32 kRedoButtonID = 8084;
    // Menus (their text lists) and the entries the command table knows.
    static constexpr u32 kFileMenu = 8040;
    static constexpr u32 kEditMenu = 8041;
    static constexpr u32 kViewMenu = 8042;
    static constexpr u32 kToolsMenu = 8043;
    static constexpr u32 kHelpMenu = 8045;
    static constexpr u32 kOptionsMenu = 8091;
    static constexpr u32 kLayerMenu = 9035;
    static constexpr u32 kBlendMenu = 9037;
    static constexpr u32 kBlendMoreMenu = 9038;
    static constexpr u32 kPageSetupText = 3000000109u;
    static constexpr u32 kMenusFailedText = 3000000047u;
    static constexpr u32 kTracingFailedText = 3000000079u;
    static constexpr u32 kPaperFailedText = 3000000080u;
    // The language variant whose field text sits 8 lower.
    static constexpr u32 kShiftedTextVariant = 3000000056u;
    // Layout.
    static constexpr i32 kBarWidth = 250;
    static constexpr i32 kEndMargin = 12;
    static constexpr i32 kDisabledOpacity = 48;
    static constexpr f32 kZoomButtonHover = 64.0f;
    // The zoom entry's bounds, as factors.
    static constexpr f32 kLeastZoom = 0.05f;
    static constexpr f32 kMostZoom = 8.0f;
    // ShowZoom's factor that means "ask the painting".
    static constexpr f32 kAskZoom = 99999.0f;

    // The messages the bar hears and sends.
    static constexpr vMessageID kNewPaintingMessage = 0xFF000002;
    static constexpr vMessageID kProjectInfoMessage = 0xFF000005;
    static constexpr vMessageID kUndoMessage = 0xFF000007;
    static constexpr vMessageID kRedoMessage = 0xFF000008;
    static constexpr vMessageID kPrintMessage = 0xFF000009;
    static constexpr vMessageID kOpenHelpMessage = 0xFF000020;
    static constexpr vMessageID kZoomOutMessage = 0xFF000025;
    static constexpr vMessageID kZoomInMessage = 0xFF000026;
    static constexpr vMessageID kTracingShownMessage = 0xFF00002D;
    static constexpr vMessageID kTracingLoadedMessage = 0xFF00002F;
    static constexpr vMessageID kRemoveTracingMessage = 0xFF000030;
    static constexpr vMessageID kSelectToolMessage = 0xFF000036;
    static constexpr vMessageID kCurrentToolMessage = 0xFF000038;
    static constexpr vMessageID kLayerCountMessage = 0xFF001002;
    static constexpr vMessageID kActiveLayerMessage = 0xFF001003;
    static constexpr vMessageID kClearLayerMessage = 0xFF00100F;
    static constexpr vMessageID kLayerBlendMessage = 0xFF001015;
    static constexpr vMessageID kButtonClickedMessage = 0xFF001018;
    static constexpr vMessageID kMenuCommandMessage = 0xFF001021;
    static constexpr vMessageID kMenuOpeningMessage = 0xFF001022;
    static constexpr vMessageID kBackdropResizedMessage = 0xFF00102E;
    static constexpr vMessageID kOutlineOnlyMessage = 0xFF001030;
    static constexpr vMessageID kCrossHairMessage = 0xFF001031;
    static constexpr vMessageID kZoomMessage = 0xFF001038;
    static constexpr vMessageID kRotationMessage = 0xFF001039;
    static constexpr vMessageID kResetToolMessage = 0xFF001042;
    static constexpr vMessageID kCanUndoMessage = 0xFF00104E;
    static constexpr vMessageID kCanRedoMessage = 0xFF00104F;
    static constexpr vMessageID kUndoStateMessage = 0xFF001050;
    static constexpr vMessageID kOpenWebMessage = 0xFF001058;
    static constexpr vMessageID kOpenTipsMessage = 0xFF001059;
    static constexpr vMessageID kUpdateAtStartMessage = 0xFF00105C;
    static constexpr vMessageID kViewPositionMessage = 0xFF003024;

    CImage* leftEndImage { nullptr };
    CImage* rightEndImage { nullptr };
    CImage* handlePieceImage { nullptr };
    // Every button Setup attached, in order; owned.
    vCArray<CVL2Control*> buttons;
    CTxWidget* zoomText { nullptr };
    CTxEdWidget* zoomField { nullptr };
    CTextList* barTextList { nullptr };
    COSMenuManager* systemMenus { nullptr };

    CVL2MenuBar();
    ~CVL2MenuBar() override;

    eResult Setup() override;
    u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;

    eResult BuildSystemMenus();
    eResult AddButtons();
    eResult AddDivider(i32 x);
    eResult DrawBar();
    void OnBackdropResized(const CIntPoint& previousSize, u32 redraw);
    eResult ShowZoom(u32 redraw, f32 factor);
    void BeginZoomEntry();
    void EndZoomEntry(u32 commit);
    void UpdateUndoRedo(u32 redraw);
    u32 OnButtonClicked(CVL2Control* control);
    u32 DoMenuCommand(u32 menuID, u32 commandID);
    void UpdateSystemMenuState(u32 menuID);
    // 1 between BeginZoomEntry and EndZoomEntry.
    u32 IsEnteringZoom() const { return enteringZoom; }

    void DragHandleBy(i32 dx) override;
    // The canvas picker stands below the bar; tucked away, it follows the
    // bar's coming and going.
    eResult OnOpenChanging(u32 isOpen, u32 animate) override;
    static eResult OnHandlePress(void* context, CWidget* widget, vHandled* handled, CIntPoint* local);
    static eResult OnZoomFieldKey(void* context, CWidget* widget, vHandled* handled, i32 key);
    static eResult OnZoomFieldMessage(void* context, CWidget* widget, vMessageID messageID, vCCmdTarget* sender,
        i64 param);

private:
    eResult TakeImages();
    void TrimMenuLists();
    void ReportMenusFailed();
    // A button attached to the widget and kept; null (the control deleted)
    // when it cannot be.
    CVL2Control* AddButton(CWidget* widget);
    eResult AddWindowButtons(i32& innermostLeft);
    eResult AddZoomControls(CWidget*& zoomGroup);
    eResult AddUndoControls(CWidget* zoomGroup, i32 innermostLeft);
    void SlideBy(i32 dx);
    u32 QueryFlag(vMessageID messageID, u32 view);
    // The menu commands, by menu.
    u32 DoFileCommand(u32 commandID);
    u32 DoEditCommand(u32 commandID);
    u32 DoViewCommand(u32 commandID);
    u32 DoHelpCommand(u32 commandID);
    u32 DoOptionsCommand(u32 commandID);
    u32 DoLayerCommand(u32 commandID);
    u32 SetBlendMode(u32 commandID);
    u32 CentrePainting();
    u32 ShowTracingControls();
    u32 ShowPaperControls();
    void UpdateEditMenu();
    void UpdateViewMenu();
    void UpdateToolsMenu();

    u32 enteringZoom { 0 };
};
