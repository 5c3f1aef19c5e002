#pragma once

#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/vCCmdTarget.h"
#include "Vorlik/Widgets/WidgetTypes.h"

class CDVXBackdrop;
class CIntPoint;
class CTimeStep;
class CTransitionWidget;
class CWidget;

// The class of a pane's root widget: 'wdgt' or 'imwg'.
using vPaneKind = eWidgetType;

// The base of every pane. A pane is not a widget: it is a message target
// that builds a widget tree from the resource file under the main window's
// root and answers for it. It shows and hides the tree, at once or through a
// transition widget playing an effect over a picture of it; a pane with a
// handle slides between a closed and an open position when the handle is
// clicked; a modal pane takes all input while it is up and counts among the
// root's modal panes.
//
// A concrete pane sets the fields in its constructor, builds its controls in
// Setup and answers in the hooks. The root belongs to the widget tree, not
// to the pane; the slide tracks are the root's user objects 0 (x) and 1 (y).
class CVL2Pane : public vCCmdTarget {
public:
    static constexpr u32 kNoID = 0xFFFFFFFFu;
    // A slide moves one unit of position per 1.5 ms.
    static constexpr f32 kSlideInterval = 1.5f;
    static constexpr f32 kSlideStep = 1.0f;
    // How far the transition widget reaches round the root's drawn area.
    static constexpr i32 kTransitionMargin = 30;
    // The pressed handle's shift, and the slack round the handle within
    // which a release still counts as a click.
    static constexpr i32 kHandlePressShift = 3;
    static constexpr i32 kHandleSlack = 4;
    // showEffect values.
    static constexpr u32 kShowDissolve = 0;
    static constexpr u32 kShowSpinSwap = 1;

    u32 resourceID { kNoID };
    u32 handleWidgetID { kNoID };
    vPaneKind kind { kWidgetType };
    CWidget* root { nullptr };
    CWidget* handle { nullptr };
    vCCmdTarget* owner { nullptr };
    u32 open { 0 };
    CFloatPoint closedPos { -1.0f, -1.0f };
    CFloatPoint openPos { -1.0f, -1.0f };
    u32 modal { 0 };
    f32 showSeconds { 0.4f };
    f32 hideSeconds { 0.25f };
    u32 showEffect { kShowDissolve };

    CVL2Pane() = default;
    ~CVL2Pane() override = default;

    // OnMessage's answer; 2 becomes 0, except to a control's press (0xFF001017
    // and 0xFF001019), where it ends the press: a pane that tracks the press
    // itself answers 2 so the control does not track it a second time.
    u32 HandleMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;

    // Hooks: each answers 0 here. 2 from OnShowing, OnHiding or
    // OnOpenChanging stops the operation silently; from OnClose 3 means the
    // close is complete and OnHidden is skipped.
    virtual eResult Setup();
    virtual u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet);
    virtual eResult PressHandle();
    virtual eResult ReleaseHandle();
    // A handle that can be dragged moves the pane by delta along the axis
    // TrackHandlePress was given; the plain handle has no drag.
    virtual void DragHandleBy(i32 delta);
    virtual eResult OnOpenChanging(u32 isOpen, u32 animate);
    virtual eResult OnOpenChanged(u32 isOpen);
    virtual eResult OnSlideFinished();
    // 0 keeps the pane hidden when the panes come back after hiding all.
    virtual u32 HasContent();
    virtual eResult Show(u32 animate, u32 redraw, i64 param, vCCmdTarget* newOwner = nullptr);
    virtual eResult Hide(u32 animate, u32 redraw, i64 param);
    virtual eResult OnShowing(u32 animate, u32 redraw, i64 param);
    virtual eResult OnHiding(u32 animate, u32 redraw, i64 param);
    virtual eResult OnClose(i64 param);
    virtual eResult OnHidden();
    virtual eResult OnShown();

    // Builds the tree under parent (the main window's root when null) and
    // registers the callbacks, then answers Setup. 22 without a resource,
    // tree or handle; 24 when a track cannot be made.
    eResult Create(vCCmdTarget* newOwner, CWidget* parent = nullptr);
    // Docks open or closed; animated, the root slides there on the following
    // heartbeats from where it stands.
    eResult SetOpen(u32 isOpen, u32 animate);
    u32 IsVisible() const;
    // The slide track of an axis (0 x, 1 y), or null.
    CTimeStep* GetTrack(u32 axis) const;

    // The widget callbacks; the context is the pane.
    static eResult OnHandleClick(void* context, CWidget* widget, vHandled* handled, CIntPoint* local);
    static eResult OnRootEvent(void* context, CWidget* widget);
    static eResult OnSlideTick(void* context, CWidget* widget);
    static eResult OnTransitionTick(void* context, CWidget* widget);
    static eResult OnTransitionKey(void* context, CWidget* widget, vHandled* handled, i32 key);

    // The main window's root, which every pane lives on; null without a
    // main window.
    static CDVXBackdrop* Backdrop();

protected:
    // The press of a handle that can be dragged, until the button comes up:
    // one that stays within kHandleSlack pixels along the axis (0 x, 1 y)
    // and comes up over the handle opens or closes the pane; beyond that
    // each move along the axis goes to DragHandleBy. Answers SetOpen's or
    // ReleaseHandle's result.
    eResult TrackHandlePress(CWidget* handle, u32 axis);

private:
    // Whether the pointer, as the press ends, lies over the handle grown by
    // kHandleSlack.
    static bool IsReleasedOverHandle(CWidget* handle);
    eResult MakeTracks();
    void SetRootPosition(const CFloatPoint& at);
    CFloatPoint RestPosition() const { return open ? openPos : closedPos; }
    eResult PlaceOffRest(f32 shift);
    void KeepInsideParent();
    eResult ShowAtOnce(CDVXBackdrop* backdrop, u32 redraw);
    eResult ShowAnimated(CDVXBackdrop* backdrop, u32 redraw);
    eResult HideAtOnce(u32 redraw, i64 param);
    eResult HideAnimated(CDVXBackdrop* backdrop, u32 redraw, i64 param);
    // A transition widget in front of everything, over the root's drawn
    // area and a margin, with a picture of the root taken and the effect
    // set; null when any step fails (nothing is left behind).
    CTransitionWidget* StartTransition(CDVXBackdrop* backdrop, u32 showing);
    void PopModalDownToRoot(CDVXBackdrop* backdrop);
    void FinishTransition(CTransitionWidget* transition, u32 showing);
};
