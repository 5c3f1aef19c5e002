#pragma once

#include "Interface/Panes/Base/CVL2Pane.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

class CImage;
class CImWidget;
class CIntPoint;

// The brush at the window's lower edge that cleans the current tool's dirty
// paint with one click (the tool takes a clean load of the current colour),
// pictured tinted with the colour it was last cleaned with. It rises into
// view only while it is of use: the tool holds dirty paint and does not
// reload by itself on a colour change; it slides by its own heartbeat, not
// the docked panes' slide, and goes down while the docked panes are tucked
// away.
class CCleanBrush : public CVL2Pane {
public:
    static constexpr u32 kResourceID = 900;
    static constexpr u32 kBrushWidgetID = 910;
    static constexpr u32 kBaseImageID = 911;
    static constexpr u32 kTintImageID = 912;
    // The root's user object holding its vertical track.
    static constexpr u32 kTrackObject = 7;
    // Heights above the window's lower edge: shown, and out of sight; the
    // track moves one pixel a millisecond.
    static constexpr f32 kShownY = 5.0f;
    static constexpr f32 kHiddenY = -100.0f;
    static constexpr f32 kStartHiddenY = -90.0f;
    static constexpr i32 kStartShownY = 10;
    static constexpr f32 kTrackInterval = 1.0f;
    static constexpr CPixel kFirstTint = 0xFF87FFFEu;
    // After the first tint each new one moves this far (of 256) from the
    // last towards the new colour.
    static constexpr u32 kTintBlend = 0x50;
    // Messages.
    static constexpr vMessageID kReloadOnColourMessage = 0xFF000012;
    static constexpr vMessageID kCleanToolMessage = 0xFF000013;
    static constexpr vMessageID kGetColourMessage = 0xFF000014;
    static constexpr vMessageID kCleanableMessage = 0xFF001043;
    static constexpr vMessageID kPropertyValueMessage = 0xFF001041;
    static constexpr vMessageID kResetPropertiesMessage = 0xFF001042;
    static constexpr vMessageID kSelectToolMessage = 0xFF000036;
    static constexpr u32 kReloadOnColourProperty = 3000000178u;

    u32 noAutoClean { 0 };
    u32 cleanable { 0 };
    u32 tucked { 0 };
    CImWidget* brushWidget { nullptr };
    CImage* tintImage { nullptr };
    CImage* baseImage { nullptr };
    CPixel lastTint { 0 };

    CCleanBrush();
    ~CCleanBrush() override;

    eResult Setup() override;
    u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;
    eResult OnOpenChanging(u32 isOpen, u32 animate) override;

    // Colours the brush; after the first tint, colour becomes the blend of
    // the last tint towards it, as drawn.
    eResult Tint(CPixel& colour, u32 redraw);

    static eResult OnPress(void* context, CWidget* widget, vHandled* handled, CIntPoint* local);
    static eResult OnHeartbeat(void* context, CWidget* widget);

private:
    // The tool's state, asked of the controller.
    void AskToolState();
    u32 QueryFlag(vMessageID messageID, u32& flag);
    // The root's height above the window's lower edge.
    i32 CurrentY() const;
};
