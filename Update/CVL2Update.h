#pragma once

#include "Interface/Panes/Base/CVL2Pane.h"
#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCString.h"

class CTxWidget;
class CVL2Checkbox;
class CWidgetEffectBase;

// The modal pane that shows the update check to the user: while the check
// runs it says so; afterwards it shows whether this version is current, the
// latest version, a link to the download page and the server's news, or
// why the check failed. Showing it without results starts a check (through
// the document controller), hiding it cancels a running one; the outcome
// comes back as the root widget passes on update_messages::kResults and
// kFailed.
//
// Addresses (the link's and the news items') come from the server, so they
// are opened only as outside addresses: http and https.
class CVL2Update : public CVL2Pane {
public:
    // The widgets of tree 107000.
    static constexpr u32 kPaneID = 107000;
    static constexpr u32 kContentID = 107001;
    static constexpr u32 kTitleID = 107010;
    static constexpr u32 kMessageID = 107012;
    static constexpr u32 kCloseID = 107020;
    static constexpr u32 kCloseCaptionID = 107021;
    static constexpr u32 kNoticeID = 107030;
    static constexpr u32 kNoticeTextID = 107031;
    static constexpr u32 kLinkID = 107040;
    // The content box's top-layer effects.
    static constexpr u32 kTintSlot = 1;
    static constexpr u32 kGlowSlot = 2;
    // Layout: the message and the news items are this wide at least; the
    // pane is 482 wide without results, the text width + 102 with them, and
    // as tall as its content + 153.
    static constexpr i32 kTextWidth = 380;
    static constexpr i32 kWidthWithoutResults = 482;
    static constexpr i32 kWidthBeyondText = 102;
    static constexpr i32 kHeightBeyondContent = 153;
    static constexpr i32 kNewsTop = 92;
    static constexpr i32 kNewsGap = 10;
    static constexpr u32 kNewerTint = 0xFFD3E842;
    static constexpr u32 kFailedTint = 0xFFE85942;
    static constexpr u32 kTintOpacity = 120;
    static constexpr u32 kNewsLinkColour = 0xFF394100;
    // The close button's glow: up to 80 under the pointer, 2.6 ms a unit
    // rising and 3.6 falling.
    static constexpr f32 kGlowLit = 80.0f;
    static constexpr f32 kGlowRiseInterval = 2.6f;
    static constexpr f32 kGlowFallInterval = 3.6f;
    // How long an outcome waits before it replaces what the pane shows.
    static constexpr u32 kOutcomeDelayMs = 999;

    // The pane was shown for a result (its show parameter was not 0).
    u32 hasResults { 0 };
    // What the link opens.
    vCString address;
    // Set while the pane hides: the failure its cancel brings is ignored.
    u32 hiding { 0 };
    // The news items of the last refresh (they belong to the tree).
    vCArray<CWidget*> items;
    // A checkbox bound to the controller's flag 0xFF00105C, when a tree
    // gives the pane one; owned.
    CVL2Checkbox* checkbox { nullptr };
    // The tree's message, found when the pane is built: the news items are
    // made from its record and carry its id too.
    CTxWidget* message { nullptr };

    CVL2Update();
    ~CVL2Update() override;

    eResult Setup() override;
    u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;
    eResult OnShowing(u32 animate, u32 redraw, i64 param) override;
    eResult OnHiding(u32 animate, u32 redraw, i64 param) override;
    eResult OnClose(i64 param) override;
    eResult OnShown() override;

    // Shows the results (a vCArray<vCString> as the update client announces
    // it: "version, up-to-date word", the address, the news), or with fewer
    // than two entries the checking texts, or the failure texts; lays the
    // pane out and centres it in the window when its size changes. 24
    // without the content box or the frame picture.
    eResult Refresh(const vCArray<vCString>* results, u32 redraw, u32 failed);
    // The close button's glow off at once.
    void ResetGlow();

    static eResult OnKey(void* context, CWidget* widget, vHandled* handled, i32 key);
    static eResult OnButtonClick(void* context, CWidget* widget, vHandled* handled, CIntPoint* local);
    static eResult OnNewsClick(void* context, CWidget* widget, vHandled* handled, CIntPoint* local);
    static eResult OnCloseGlowTick(void* context, CWidget* widget);

private:
    struct CLayout {
        i32 width { kWidthWithoutResults };
        i32 contentBottom { 0 };
        u32 notice { 0 };
    };

    // Runs the interface for a second: an outcome that arrives at once does
    // not flash past the checking texts.
    static void WaitAMoment();
    // Holds a press until the button comes up; true when it came up over the
    // widget.
    static bool TrackPress(CWidget* pressed);

    CWidgetEffectBase* Effect(u32 slot) const;
    void ClearItems();
    void ShowWithoutResults(u32 failed, CLayout& layout);
    // True when the update service names a server to ask.
    static bool HasServer();
    void ShowResults(const vCArray<vCString>& results, CLayout& layout);
    void ShowTitleForVersion(const vCString& firstEntry, const vCString& version, const vCString& status);
    void ShowNews(const vCArray<vCString>& results, i32 textWidth, CLayout& layout);
    CTxWidget* AddNewsItem(const vCString& entry, i32 textWidth, i32 top, u32& notice);
    eResult PlacePane(const CLayout& layout);
    void SetTint(u32 colour, u32 opacity);
    void MaskEffects();
    u32 OnOutcome(vMessageID messageID, i64 param);
    u32 OnCheckboxClicked(i64 param);
    void SetText(u32 widgetID, const vCString& text);
    CTxWidget* Text(u32 widgetID) const;
};
