#pragma once

#include <vector>

#include "Vorlik/Platform/vWindowHost.h"

class vPlatformHeadless;

// A window without a display: the content is a premultiplied pixel buffer,
// the screen is whatever the test sets (1280 × 1024 by default), and input is
// injected by the test, going through the same event rules and router as
// the real window's.
class vWindowHeadless final : public vWindowHost {
public:
    ~vWindowHeadless() override;

    bool Create(i32 width, i32 height, bool resizable) override;
    bool IsCreated() const override { return m_created; }
    void Destroy() override;
    void SetSink(vInputSink* sink) override { m_sink = sink; }
    vInputSink* GetSink() const override { return m_sink; }
    void SetVisible(bool visible) override { m_visible = visible && m_created; }
    bool IsVisible() const override { return m_visible; }
    bool SetTitle(const std::string& title) override;
    std::string GetTitle() const override { return m_title; }
    void Present(const u32* pixels, i64 rowPixels, i32 imageWidth, i32 imageHeight, const CIntRect& rect) override;
    void CopyWithin(const CIntRect& source, const CIntPoint& to) override;
    void PresentAt(const u32* pixels, i64 rowPixels, const CIntRect& rect) override;
    bool ReadShown(const CIntRect& rect, u32* pixels, i64 rowPixels) const override;
    CIntRect GetScreenRect() const override { return MonitorOfWindow().bounds; }
    CIntRect GetWorkArea() const override { return MonitorOfWindow().workArea; }
    CIntPoint GetContentOrigin() const override { return m_origin; }
    i32 GetContentWidth() const override { return m_width; }
    i32 GetContentHeight() const override { return m_height; }
    void SetContentRect(const CIntRect& rect) override;
    vFrameInsets GetFrameInsets() const override { return m_frame; }
    void WarpPointer(const CIntPoint& screen) override;
    void SetFullScreen(bool fullScreen) override { m_fullScreen = fullScreen && m_created; }
    bool IsFullScreen() const override { return m_fullScreen; }
    void SetIconified(bool iconified) override { m_iconified = iconified && m_created; }
    bool IsIconified() const override { return m_iconified; }
    bool IsPointerInside() const override;
    // Active from showing until the focus is lost.
    bool IsActive() const override { return m_visible && m_active; }

    // The test's screen, and the frame a window manager would put round
    // the content. The screen is one primary monitor, or the monitors given.
    struct Monitor {
        CIntRect bounds;
        CIntRect workArea;
        bool primary { false };
    };
    void SetScreen(const CIntRect& screen, const CIntRect& workArea);
    void SetMonitors(const std::vector<Monitor>& monitors);
    void SetFrameInsets(const vFrameInsets& frame) { m_frame = frame; }

    // What is shown: premultiplied ARGB, row-major, content-sized.
    const std::vector<u32>& GetPixels() const { return m_pixels; }
    void SetSplashStyle(const std::string& windowClass) override { splashClass = windowClass; }
    // A shown window draws what it is given at once.
    u32 GetDrawCount() const override { return m_visible ? u32(redrawn.size()) : 0; }
    std::string splashClass;
    u32 GetPixel(i32 x, i32 y) const { return m_pixels[size_t(y) * size_t(m_width) + size_t(x)]; }
    // The rectangles asked to be redrawn, in order; cleared by the test.
    std::vector<CIntRect> redrawn;
    std::vector<CIntPoint> warps;

    // Input, with positions in content coordinates (the screen position
    // follows from the content origin) and eInputModifier bits.
    void InjectButton(i32 hostButton, bool down, f64 x, f64 y, u32 modifiers = 0);
    void InjectMotion(f64 x, f64 y, u32 modifiers = 0);
    // A pen: pressure 0..1, tilt -1..1; kind kButtonDown, kButtonUp or
    // kMotion.
    void InjectPen(eInputKind kind, f64 x, f64 y, f64 pressure, f64 tiltX, f64 tiltY, bool eraser = false,
        u32 modifiers = 0);
    void InjectWheel(i32 notchesX, i32 notchesY, f64 x, f64 y, u32 modifiers = 0);
    // A GDK key value; `baseKeyval` 0 means the key value itself. In the
    // main window an item's key equivalent takes a press first: the key then
    // only counts as held, as in the real window.
    void InjectKey(u32 keyval, bool down, u32 modifiers = 0, u32 baseKeyval = 0);
    void InjectProximity(bool eraser);
    void InjectClose();
    // The user resized the window: the content takes the new size.
    void InjectResize(i32 width, i32 height);
    void InjectFocusOut();
    void InjectDrop(const std::string& uriList);

    // The platform that made this its main window: its menu bar takes key
    // presses while this is still the main window.
    void SetPlatform(vPlatformHeadless* platform) { m_platform = platform; }

private:
    void Post(const vInputEvent& event);
    // Chosen as the real window chooses: a shown window is on the monitor
    // that holds most of it with its frame.
    const Monitor& MonitorOfWindow() const;
    void ResizeContent(i32 width, i32 height);

    bool m_created { false };
    bool m_visible { false };
    bool m_fullScreen { false };
    bool m_iconified { false };
    bool m_active { true };
    std::string m_title;
    vInputSink* m_sink { nullptr };
    std::vector<Monitor> m_monitors { { CIntRect(0, 0, 1280, 1024), CIntRect(0, 0, 1280, 1024), true } };
    vFrameInsets m_frame;
    CIntPoint m_origin;
    i32 m_width { 0 };
    i32 m_height { 0 };
    std::vector<u32> m_pixels;
    CIntPoint m_pointer { -1, -1 };
    bool m_pointerKnown { false };
    vPlatformHeadless* m_platform { nullptr };
};
