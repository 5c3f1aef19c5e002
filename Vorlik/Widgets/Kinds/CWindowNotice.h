#pragma once

#include <memory>

#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Platform/vInputEvent.h"
#include "Vorlik/Platform/vWindowNotice.h"

class CImage;

// The alert drawn into the main window's own content when its dialog
// cannot be built: a framed pane in the middle of the window with the
// alert's two texts and a line saying how to go on, over whatever the
// window shows. The pane takes the window's input until a click, Return or
// Escape dismisses it, then puts back what it covered. Everything it draws
// with is made by Prepare, at start-up while there is room, and kept: the
// moment it is needed is the moment memory has run out.
class CWindowNotice final : public vWindowNotice, public vInputSink {
public:
    static constexpr i32 kWidth = 460;
    static constexpr i32 kMaxHeight = 260;
    static constexpr i32 kMargin = 20;
    static constexpr u32 kPaper = 0xFFF3F0E8;
    static constexpr u32 kFrame = 0xFF3C3A36;
    static constexpr u32 kInk = 0xFF1E1C1A;

    CWindowNotice();
    ~CWindowNotice() override;
    CWindowNotice(const CWindowNotice&) = delete;
    CWindowNotice& operator=(const CWindowNotice&) = delete;

    // The family the texts are set in, and the line under them that tells
    // how to dismiss the pane (none when empty).
    void SetFont(const vCString& family) { m_font = family; }
    void SetHint(const vCString& hint) { m_hint = hint; }
    // Makes the pane's images and lays out a text once, so the font's face
    // is open; false without the room for them (Show then fails).
    bool Prepare();
    bool IsPrepared() const { return m_pane != nullptr; }

    bool Show(vWindowHost& window, const char* mainText, const char* informativeText) override;

    // While the pane is up: where it stands in the window's content.
    bool IsUp() const { return m_up; }
    CIntRect GetPaneRect() const { return m_rect; }

    void OnInput(const vInputEvent& event) override;

private:
    i32 Compose(const vCString& mainText, const vCString& informativeText);
    i32 DrawText(const vCString& text, i32 top, i32 pixelSize, bool bold);
    void DrawFrame(i32 height);
    CIntRect PlaceIn(const vWindowHost& window, i32 height) const;
    void RunUntilDismissed(vWindowHost& window);
    void PassOnHeld(vWindowHost& window);
    void ShowPaneAgain();

    vCString m_font { "Helvetica" };
    vCString m_hint;
    std::unique_ptr<CImage> m_pane;
    std::unique_ptr<CImage> m_text;
    std::unique_ptr<CImage> m_under;
    CIntRect m_rect;
    i32 m_height { 0 };
    // The window the pane is up in.
    vWindowHost* m_window { nullptr };
    // What the window's owner must hear of once the pane is gone: the
    // content's last new size (the owner then draws it all again, and
    // nothing is put back) and the loss of the focus.
    bool m_resized { false };
    vInputEvent m_resize;
    bool m_focusLost { false };
    vInputEvent m_focusOut;
    bool m_up { false };
    bool m_dismissed { false };
    bool m_pressed { false };
};
