#pragma once

#include <memory>

#include "Vorlik/Platform/vInputEvent.h"
#include "Vorlik/Platform/vWindowHost.h"
#include "Vorlik/Platform/vWindowPlacement.h"
#include "Vorlik/Widgets/CWindowBase.h"

// The toolkit's window over a host window (a GtkWindow with a drawing area,
// or the headless one in tests): it places the content area from the
// screen, shows the root's offscreen image and turns the host's neutral
// input into the window's input operations.
class CMacWindow : public CWindowBase, public vInputSink {
public:
    CMacWindow();
    ~CMacWindow() override;

    u32 MakeWindow(i32 width, i32 height, const vCString& title, u32 attributes) override;
    // Makes the window placed by the flags of eWindowPlacement, with its
    // input handled; non-zero on success.
    virtual u32 MakeWindowWithHandler(u32 flags, const CFloatPoint& size, const CFloatPoint& position,
        const vCString& title, u32 attributes);

    eResult SetContentSize(i32 w, i32 h, u32 redraw) override;
    eResult SetContentSizeRelative(f32 fw, f32 fh, u32 redraw) override;
    eResult SetVisible(u32 visible) override;
    void Dispose() override;
    eResult SetTitle(const vCString& title) override;
    vCString GetTitle() override;
    eResult MoveTo(i32 x, i32 y, u32 redraw) override;
    eResult MoveToRelative(f32 fx, f32 fy, u32 redraw) override;
    CIntPoint GetPosition() override;
    CIntRect GetBounds() override;
    void Centre(u32 redraw) override;
    eResult SetRect(i32 x, i32 y, i32 w, i32 h, u32 redraw) override;
    eResult SetWindowRect(u32 mode, CFloatPoint& size, const CFloatPoint& position, u32 flag) override;
    vPlacement FitToScreen(u32 flags, CFloatPoint& size, const CFloatPoint& position);
    void SetSystemUIMode(u32 flag, u32 modeArg) override;
    u32 IsMouseInside() override;

    void ShowRect(const CImage& image, const CIntRect& rect) override;
    void CopyWithin(const CIntRect& source, const CIntPoint& to) override;
    CIntPoint GetContentOrigin() const override;

    // The input of the host window.
    void OnInput(const vInputEvent& event) override;
    void OnDropFiles(const std::vector<std::string>& paths) override;

    // The screen the window is placed on.
    vPlacementScreen GetScreen() const;
    vWindowHost* GetHost() const { return m_host.get(); }
    // The host window, made (not yet shown or sized) when there is none, so
    // its screen can be asked before placing; null without a platform.
    vWindowHost* PrepareHost();

protected:
    bool MakeHost(i32 width, i32 height, bool resizable);

private:
    bool EnsureRoot();
    void OnPointer(const vInputEvent& event);
    void OnHostResized(i32 w, i32 h);
    void ApplyContentSizing(const vContentSizing& sizing);

    std::unique_ptr<vWindowHost> m_host;
};

// The window the application makes for itself.
class CAppWindow : public CMacWindow {
public:
    CAppWindow() = default;
    ~CAppWindow() override = default;
};
