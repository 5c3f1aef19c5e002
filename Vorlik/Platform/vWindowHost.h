#pragma once

#include <string>

#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Platform/vInputEvent.h"

// How far a window's outer frame reaches beyond its content area on each
// side: the window manager's title bar and borders, and a menu bar of the
// window's own above the content.
struct vFrameInsets {
    i32 left { 0 };
    i32 top { 0 };
    i32 right { 0 };
    i32 bottom { 0 };

    bool operator==(const vFrameInsets&) const = default;
};

// One window of the host: a content area of a given size showing the
// program's 32-bit image, and its place on the screen. The window object
// above the platform owns one and receives its input through a sink.
// Every rectangle and point is in screen pixels unless it says content.
class vWindowHost {
public:
    virtual ~vWindowHost() = default;

    // Makes the window, hidden, with a content area of width × height.
    virtual bool Create(i32 width, i32 height, bool resizable) = 0;
    virtual bool IsCreated() const = 0;
    // Takes the window away; input stops. The object may be made again.
    virtual void Destroy() = 0;

    virtual void SetSink(vInputSink* sink) = 0;
    virtual vInputSink* GetSink() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;

    // UTF-8.
    virtual bool SetTitle(const std::string& title) = 0;
    virtual std::string GetTitle() const = 0;

    // Shows the part `rect` (content coordinates) of an image of straight
    // 0xAARRGGBB pixels whose row r starts at pixels + r × rowPixels; the
    // image's origin is the content's. Parts outside the image or the
    // content are left alone.
    virtual void Present(const u32* pixels, i64 rowPixels, i32 imageWidth, i32 imageHeight,
        const CIntRect& rect) = 0;
    // Shows an image of `rect`'s size (row r at pixels + r × rowPixels)
    // with its origin at rect's top-left corner; the part outside the
    // content is left out.
    virtual void PresentAt(const u32* pixels, i64 rowPixels, const CIntRect& rect) = 0;
    // Moves what is shown in `source` (content coordinates) so its top-left
    // goes to `to`, as a scroll does; parts outside the content are clipped.
    virtual void CopyWithin(const CIntRect& source, const CIntPoint& to) = 0;
    // Copies what the content shows in `rect` (content coordinates, wholly
    // inside the content) as straight 0xAARRGGBB pixels, row r at
    // pixels + r × rowPixels: what a message drawn over the content keeps
    // to put back. False where it shows nothing yet.
    virtual bool ReadShown(const CIntRect& rect, u32* pixels, i64 rowPixels) const = 0;

    // The bounds of the monitor the window is on (before it is shown, the
    // one it opens on: see vScreenMonitors) and the part of it windows may
    // use.
    virtual CIntRect GetScreenRect() const = 0;
    virtual CIntRect GetWorkArea() const = 0;
    // The content area on the screen.
    virtual CIntPoint GetContentOrigin() const = 0;
    virtual i32 GetContentWidth() const = 0;
    virtual i32 GetContentHeight() const = 0;
    // Places the content area at `rect`.
    virtual void SetContentRect(const CIntRect& rect) = 0;
    // The frame round the content, as far as it is known (a window the
    // manager has not framed yet has only its own parts).
    virtual vFrameInsets GetFrameInsets() const { return {}; }
    // Asks the window manager, before the window is shown, what frame it
    // will put round it, so the first placing counts the whole window.
    virtual void AskFrameExtents() { }

    virtual void WarpPointer(const CIntPoint& screen) = 0;
    virtual void SetFullScreen(bool fullScreen) = 0;
    virtual bool IsFullScreen() const = 0;
    virtual void SetIconified(bool iconified) = 0;
    virtual bool IsIconified() const = 0;
    // True while the pointer is over the content area.
    virtual bool IsPointerInside() const = 0;
    // True while the window has the keyboard focus (the program is in front).
    virtual bool IsActive() const = 0;

    // Makes the next Create a splash screen: no frame, the window manager's
    // splash-screen type and the given window class.
    virtual void SetSplashStyle(const std::string& windowClass) { (void)windowClass; }
    // How many times the content has been drawn on the screen since the
    // window was made.
    virtual u32 GetDrawCount() const { return 0; }
};
