#pragma once

#include "Vorlik/Core/CTimeTrack.h"
#include "Vorlik/Core/CTimer.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Widgets/Text/CTxImWidget.h"

// The one-line text field: a text-on-image widget whose image is the
// background, with a caret, a selection between the caret and an anchor,
// editing that replaces the selection, horizontal scrolling of text wider
// than the field, a numbers-only mode and a caret that blinks while the
// field has the keyboard focus.
class CTxEdWidget : public CTxImWidget {
public:
    class CTxEdWidgetDataHolder : public CTxImWidgetDataHolder {
    public:
        u32 textColour { 0xFF000000 };
    };

    // Messages the field sends and takes.
    static constexpr vMessageID kFocusLostMessage = 0xF0000001;
    static constexpr vMessageID kReturnMessage = 0xF0000003;
    static constexpr vMessageID kEscapeMessage = 0xF0000004;
    static constexpr vMessageID kCutMessage = 0xF000000A;
    static constexpr vMessageID kCopyMessage = 0xF000000B;
    static constexpr vMessageID kPasteMessage = 0xF000000C;

    // The movement keys.
    static constexpr vKeyCode kKeyLeft = -256;
    static constexpr vKeyCode kKeyRight = -255;
    static constexpr vKeyCode kKeyUp = -254;
    static constexpr vKeyCode kKeyDown = -253;
    static constexpr vKeyCode kKeyHome = -252;
    static constexpr vKeyCode kKeyEnd = -251;
    static constexpr vKeyCode kKeyPageUp = -250;
    static constexpr vKeyCode kKeyPageDown = -249;

    i32 caret { 0 };
    i32 anchor { 0 };
    // Entry i: the x of the boundary after i characters, from the text
    // block's left edge; length + 1 entries while there is text.
    vCArray<i32> caretX;
    CTimeTrack blinkTrack;
    u32 blinkPhase { 0 };
    i32 justification { 0 };
    u32 numbersOnly { 0 };
    u32 allowDecimals { 1 };
    u32 doubleClickTime { 200 };
    CTimer clickTimer;
    u32 clickCount { 0 };

    CTxEdWidget();
    ~CTxEdWidget() override;

    eWidgetType GetWidgetType() const override { return kTxEdWidgetType; }
    u32 HandleMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;
    eResult OnKeyDown(vHandled* handled, i32 key) override;
    eResult OnHeartbeat() override;
    eResult OnLButtonDown(vHandled* handled, CIntPoint* local) override;
    eResult DispatchMessage(vMessageID messageID, vCCmdTarget* sender, i64 param) override;
    void TakeFocus(u32 notify) override;
    eResult RenderOpaque(const CIntRect& clip, CImage* target, u32 opacity, CIntRect& covered) override;
    eResult RenderTree(const CIntRect& clip, CImage* target, u32 opacity) override;
    eResult ReadData(vCStream* stream) override;
    eResult SetText(const vCString& text, u32 resize, u32 redraw) override;
    eResult SetTextList(CTextList* list) override;
    i32 GetJustification() const override { return justification; }
    eResult SetJustification(i32 value, u32 layout, u32 redraw) override;
    eResult ParseChunk(u32 tag, vCStream* block, CWidgetDataHolder* holder);

    virtual void SetBlinkPeriod(i32 milliseconds) { blinkTrack.duration = f32(milliseconds); }
    virtual i32 GetBlinkPeriod() const { return i32(blinkTrack.duration); }
    virtual eResult SelectAll(u32 redraw);
    virtual eResult Deselect(u32 redraw);
    virtual eResult Cut();
    virtual eResult Copy();
    virtual eResult Paste();
    virtual eResult SetCaretPosition(u32 position, u32 extend, u32 redraw);
    virtual void SetNumberMode(u32 numbers, u32 decimals);
    virtual eResult BuildTypedText(u16 character, vCString& out, u32 commit);
    virtual eResult TypeChar(u16 character);
    virtual eResult DeleteChar(u32 backspace);
    virtual eResult UpdateCaretPositions();
    virtual eResult DrawCaret(const CIntRect& dirty, CImage* target, u32 opacity);
    virtual eResult InvalidateCaret(u32 restartBlink);
    virtual eResult ScrollToCaret(u32 position);
    virtual eResult MoveCaret(i32 key);

    vCString GetSelectedText(u32 allIfNone) const;
    eResult InsertText(const u16* text, u32 redraw);
    eResult DeleteSelection(u32 clearAll, u32 redraw);
    void ApplyJustification(i32 value);

    // The acceptance rule of the numbers-only mode.
    bool Accepts(const vCString& text) const;
    // The field is the focus widget of its root.
    bool HasFocus();
    // The character under a point's x in the text block's coordinates.
    i32 HitPosition(i32 x) const;
    // Word moves over the text; positions at or past the end read as no
    // space.
    i32 WordLeft(i32 position) const;
    i32 WordRight(i32 position) const;

    static CTxEdWidget* CreateFromRes(u32 id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    static CTxEdWidget* CreateFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);

protected:
    eResult FinishReading(CTxImWidgetDataHolder* holder, vCStream* stream) override;

private:
    bool HasSelection() const { return caret != anchor; }
    bool IsSpaceAt(i32 position) const;
    i32 TextLength() const;
    bool CaretBand(i32& top, i32& bottom) const;
    CIntRect CaretRect() const;
    CIntRect SelectionRect() const;
    void PlaceTextBlock(f32 x);
    eResult SelectWordAt(i32 position);
    eResult DragSelection();
    eResult Invert(const CIntRect& rect, CImage* target);
};
