#pragma once

#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCResourceObject.h"
#include "Vorlik/Widgets/WidgetTypes.h"

class CBackdrop;
class CTimeStep;
class CTxWidget;
class CWidget;

// The base of every control of the panes. A control is not a widget: it
// binds itself to one widget of a pane's tree (laid out by the resource
// file), registers callbacks on it and reports what the user does to its
// owner, normally the pane, through the owner's HandleMessage with itself
// as the sender. The owner sets and reads values through the control's
// HandleMessage.
//
// The owner creates and deletes its controls; a control never deletes its
// widget, which belongs to the tree. Animation state lives on the widget:
// user object 0 is the control's hover track, user word 7 what it last drew.
class CVL2Control : public vCResourceObject {
public:
    enum eControlKind : u32 {
        kCheckboxKind = 0,
        kButtonKind = 1,
        kFreeButtonKind = 3,
        kTextEditKind = 4,
        kRadialControlKind = 5,
        kToggleKind = 6,
        kRadialSelectorKind = 8,
    };
    // highlightMode: the hover follows the pointer, or is held.
    enum eHighlightMode : u32 {
        kFollowPointer = 0,
        kHeldHighlighted = 1,
        kHeldNormal = 2,
    };
    static constexpr u32 kNoID = 0xFFFFFFFFu;
    // The user word that keeps what the hover last drew.
    static constexpr u32 kDrawnWord = 7;

    u32 kind;
    u32 controlID { kNoID };
    vCCmdTarget* owner { nullptr };
    CWidget* widget { nullptr };
    u32 highlightMode { kFollowPointer };

    explicit CVL2Control(u32 controlKind);
    ~CVL2Control() override = default;

    // 22 for a null widget or owner (no Setup then); otherwise Setup's
    // answer. An id of -1 takes the widget's resource id.
    eResult Attach(CWidget* target, vCCmdTarget* newOwner, void* param, u32 id = kNoID);
    // Attaches a control just made and adds it to its owner's list; the
    // control is deleted when either fails (eCreateFailed for none).
    static eResult AttachInto(vCArray<CVL2Control*>& controls, CVL2Control* control, CWidget* target,
        vCCmdTarget* newOwner, void* param, u32 id = kNoID);
    // OnMessage's answer, 2 turned into 0.
    u32 HandleMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;

    // Each answers 0 here.
    virtual eResult Setup(void* param);
    virtual eResult UpdateLook(u32 redraw);
    virtual eResult ResetHighlight();
    virtual eResult Refresh(u32 redraw);
    virtual eResult SetHighlight(u32 on, u32 apply, u32 redraw);
    virtual eResult ClearHighlight();
    virtual eResult SetEnabled(u32 enable, u32 apply, u32 redraw);
    // 1 here.
    virtual u32 IsEnabled();
    virtual u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet);

    // The root widget over a widget's tree, when the tree has one.
    static CBackdrop* BackdropOf(CWidget* pressed);
    // Whether the pointer is over the widget, as the root last saw it.
    static bool IsRollover(CWidget* target);
    // Holds a press: the pressed widget takes all input until the button
    // (the right one as well when right is set) comes up, while the
    // application runs its heartbeats. True when it came up over the widget,
    // with the pointer's place there in `at` (widget coordinates). Panes
    // whose buttons are plain widgets hold their presses the same way.
    static bool HoldPress(CWidget* pressed, bool right, CIntPoint& at);

protected:
    // Enabling by the widget's active flag alone, for the controls whose
    // look follows it.
    eResult SetWidgetActive(u32 enable, u32 redraw);
    u32 IsWidgetActive();
    // The hover track, user object 0 of the widget; null without one.
    CTimeStep* HoverTrack() const;
    // Makes the hover track (start = target = value) and the widget's
    // heartbeat callback; false when the track cannot be made.
    bool MakeHoverTrack(f32 value, f32 interval, f32 step, eResult (*tick)(void*, CWidget*));
    // A message to the owner, with this control as its sender.
    u32 Tell(vMessageID messageID, i64 param);
    // The dials' and discs' look of being stamped into the pane: a soft
    // dark cutout, a pixel down and right.
    static void StampIntoPane(CWidget* disc);
    // Sets a label's text and sizes the control's widget to it, never
    // narrower than `narrowest`.
    void SetLabelAndWidth(CTxWidget* label, const vCString& text, i32 narrowest, u32 redraw);
};

// Sends a track from its stored value towards target, from now.
void RetargetTrack(CTimeStep* track, f32 target);
// Puts a track at value at once.
void JumpTrack(CTimeStep* track, f32 value);
// The track's value now: moving, or where it stopped.
f32 TrackValue(CTimeStep* track);
