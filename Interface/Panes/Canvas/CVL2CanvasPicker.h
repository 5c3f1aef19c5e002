#pragma once

#include "Interface/Panes/Base/CVL2Pane.h"
#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/vCArray.h"

class CProjectInfo;
class CVL2Control;
class CVL2PopupMenu;
class CWidget;

// The docked pane at the top of the window, between the tool picker and the
// colour picker, under the in-window menu bar: a live thumbnail of the
// active layer as wide as the painting's proportions allow, the move, zoom
// and rotate tools' buttons (the current one held lit), a tracing button
// whose label says whether a tracing image is loaded, and a menu button
// opening the layer, paper, tracing and blend commands. It reaches the
// painting only through messages to the application and learns of changes
// from the messages the main root widget passes on.
class CVL2CanvasPicker : public CVL2Pane {
public:
    static constexpr u32 kResourceID = 7000;
    static constexpr u32 kFrameID = 7001;
    static constexpr u32 kHandleID = 7010;
    static constexpr u32 kStripID = 7020;
    static constexpr u32 kTabID = 7030;
    static constexpr u32 kThumbnailID = 7031;
    static constexpr u32 kMoveButtonID = 7055;
    static constexpr u32 kZoomButtonID = 7056;
    static constexpr u32 kRotateButtonID = 7071;
    static constexpr u32 kTracingButtonID = 7092;
    static constexpr u32 kTracingLabelID = 7093;
    static constexpr u32 kMenuButtonID = 7095;
    static constexpr u32 kFrameImageID = 7002;
    static constexpr u32 kHandleImageID = 7011;
    static constexpr u32 kStripImageID = 7021;
    static constexpr u32 kMenuListID = 7097;
    static constexpr u32 kBlendMenuID = 9037;
    static constexpr u32 kBlendMoreMenuID = 9038;
    // The view tools the buttons select.
    static constexpr u32 kMoveTool = 4910;
    static constexpr u32 kRotateTool = 4911;
    static constexpr u32 kZoomTool = 4912;
    // The menu's commands.
    static constexpr u32 kLoadTracingEntry = 3000000151u;
    static constexpr u32 kRemoveTracingEntry = 3000000152u;
    static constexpr u32 kShowTracingEntry = 3000000153u;
    static constexpr u32 kTracingColourEntry = 3000000154u;
    // Layer entries no command acts on yet: greyed with a single layer
    // (208, 211) and on the bottom layer (210, 212).
    static constexpr u32 kSeveralLayersEntry = 3000000208u;
    static constexpr u32 kLayerAboveEntry = 3000000210u;
    static constexpr u32 kSeveralLayersOtherEntry = 3000000211u;
    static constexpr u32 kLayerAboveOtherEntry = 3000000212u;
    static constexpr u32 kPaperEntry = 3000000214u;
    static constexpr u32 kClearLayerEntry = 3000000216u;
    static constexpr u32 kTracingControlsEntry = 3000000259u;
    static constexpr u32 kApplyTracingEntry = 3000000261u;
    // Texts: the layout's failure, and those of the tracing and paper panes.
    static constexpr u32 kLayoutFailedText = 3000000075u;
    static constexpr u32 kTracingFailedText = 3000000079u;
    static constexpr u32 kPaperFailedText = 3000000080u;
    // Layout: the thumbnail is this high and between the two widths; the
    // frame is wider and higher by the margins, the root by its own.
    static constexpr i32 kThumbnailHeight = 60;
    static constexpr i32 kNarrowestThumbnail = 60;
    static constexpr i32 kWidestThumbnail = 400;
    static constexpr i32 kFrameExtraWidth = 86;
    static constexpr i32 kFrameExtraHeight = 35;
    static constexpr i32 kRootExtraWidth = 20;
    static constexpr i32 kRootExtraHeight = 140;
    static constexpr i32 kStripInset = 78;
    static constexpr i32 kTabRestY = 36;
    static constexpr i32 kTabRaisedY = 43;
    static constexpr i32 kThumbnailY = 25;
    static constexpr f32 kTabInterval = 2.5f;
    static constexpr f32 kTracingHover = 64.0f;
    // A handle drag may push the pane this far over each neighbour.
    static constexpr i32 kDragOverlap = 15;
    // The root's place while the pane is tucked away under a shown menu bar.
    static constexpr f32 kTuckedY = -87.0f;

    // The messages the pane hears and sends.
    static constexpr vMessageID kNewPaintingMessage = 0xFF000002;
    static constexpr vMessageID kProjectInfoMessage = 0xFF000005;
    static constexpr vMessageID kStrokeEndedMessage = 0xFF000011;
    static constexpr vMessageID kTracingLoadedAsMessage = 0xFF00002B;
    static constexpr vMessageID kTracingPlacedMessage = 0xFF00002C;
    static constexpr vMessageID kTracingShownMessage = 0xFF00002D;
    static constexpr vMessageID kTracingColourMessage = 0xFF00002E;
    static constexpr vMessageID kTracingLoadedMessage = 0xFF00002F;
    static constexpr vMessageID kRemoveTracingMessage = 0xFF000030;
    static constexpr vMessageID kSelectToolMessage = 0xFF000036;
    static constexpr vMessageID kApplyTracingMessage = 0xFF00003A;
    static constexpr vMessageID kLayersChangedMessage = 0xFF001001;
    static constexpr vMessageID kLayerCountMessage = 0xFF001002;
    static constexpr vMessageID kActiveLayerMessage = 0xFF001003;
    static constexpr vMessageID kActiveLayerChangedMessage = 0xFF001005;
    static constexpr vMessageID kClearLayerMessage = 0xFF00100F;
    static constexpr vMessageID kLayerBlendMessage = 0xFF001015;
    static constexpr vMessageID kThumbnailSizeMessage = 0xFF001023;
    static constexpr vMessageID kLayerPreviewMessage = 0xFF001024;
    static constexpr vMessageID kPickerSizeMessage = 0xFF001029;
    static constexpr vMessageID kUndoTouchedLayerMessage = 0xFF001051;

    // The painting size the pane was last laid out for, and the thumbnail's.
    CIntPoint paintingSize { -1, -1 };
    CIntPoint thumbnailSize { -1, -1 };
    // The buttons Setup attached; owned.
    vCArray<CVL2Control*> buttons;
    // Widget 7031, into which the document draws the thumbnail.
    CWidget* preview { nullptr };

    CVL2CanvasPicker();
    ~CVL2CanvasPicker() override;

    eResult Setup() override;
    u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;

    // The thumbnail width for a painting: as wide as the proportions give
    // at 60 high, within 60..400. A height of 0 gives no width (0).
    static i32 ThumbnailWidth(i32 width, i32 height);

    eResult LayOut(const CProjectInfo* project);
    // The root's x for a layout at the given root width (see LayOut).
    i32 LaidOutX(i32 parentWidth, i32 centre) const;
    // The root's y while the pane is tucked away (see the definition).
    f32 TuckedY() const;
    // Tucked, the pane follows the menu bar's coming and going; the bar
    // calls it as it opens or closes.
    void FollowMenuBar(u32 animate);
    eResult OnOpenChanging(u32 isOpen, u32 animate) override;
    void RefreshPreview(u32 redraw);
    void ShowTracingLabel(u32 loaded, u32 redraw);
    void HighlightViewTool(u32 tool, u32 redraw);
    void OnBackdropResized(const CIntPoint& previousSize, u32 redraw);
    u32 OnButtonClicked(CVL2Control* control);
    u32 OnPopupChoice(CVL2PopupMenu* menu, u32 command);
    // The menu's greyed entries and ticked ones, from the painting's state.
    void MenuStates(vCArray<u32>& disabled, vCArray<u32>& ticked);
    // The x a handle drag may take the root to, from `wanted`.
    i32 DragLimit(i32 wanted, i32 dx) const;
    void DragHandleBy(i32 dx) override;

    static eResult OnHandlePress(void* context, CWidget* widget, vHandled* handled, CIntPoint* local);
    static eResult OnFrameHeartbeat(void* context, CWidget* widget);
    static eResult OnFramePress(void* context, CWidget* widget, vHandled* handled, CIntPoint* local);

private:
    void AddButton(u32 id);
    const CProjectInfo* NewPaintingOf(i64 param);
    eResult DrawFrames();
    void SendPreview(i32 layer, u32 whole);
    void DrawDirty();
    void OpenMenu();
    u32 ShowTracingControls();
    u32 ShowPaperControls();
    u32 ToggleTracingColour();
    u32 SetBlendMode(u32 command);
    i32 QueryActiveLayer();
    u32 QueryFlag(vMessageID messageID);
    // The neighbours' root widths: the tool picker's and the colour
    // picker's (0 without them).
    i32 LeftNeighbourWidth() const;
    i32 RightNeighbourWidth() const;
};
