#pragma once

#include <gtk/gtk.h>

#include "Vorlik/Platform/vScreenMonitors.h"
#include "Vorlik/Platform/vWindowHost.h"

// A GtkWindow whose content is one drawing area showing a persistent cairo
// image surface: presenting converts the program's straight pixels into it
// and asks GTK to redraw that part; a scroll copy moves pixels inside it.
// Above the area is a menu bar, hidden until the menus are put into it; the
// content size is always the area's, the bar adding to the window's.
class vWindowGtk final : public vWindowHost {
public:
    vWindowGtk() = default;
    ~vWindowGtk() override;
    vWindowGtk(const vWindowGtk&) = delete;
    vWindowGtk& operator=(const vWindowGtk&) = delete;

    bool Create(i32 width, i32 height, bool resizable) override;
    bool IsCreated() const override { return m_window != nullptr; }
    void Destroy() override;
    void SetSink(vInputSink* sink) override { m_sink = sink; }
    vInputSink* GetSink() const override { return m_sink; }
    void SetVisible(bool visible) override;
    bool IsVisible() const override;
    bool SetTitle(const std::string& title) override;
    std::string GetTitle() const override;
    void Present(const u32* pixels, i64 rowPixels, i32 imageWidth, i32 imageHeight, const CIntRect& rect) override;
    void CopyWithin(const CIntRect& source, const CIntPoint& to) override;
    void PresentAt(const u32* pixels, i64 rowPixels, const CIntRect& rect) override;
    bool ReadShown(const CIntRect& rect, u32* pixels, i64 rowPixels) const override;
    CIntRect GetScreenRect() const override;
    CIntRect GetWorkArea() const override;
    CIntPoint GetContentOrigin() const override;
    i32 GetContentWidth() const override { return m_width; }
    i32 GetContentHeight() const override { return m_height; }
    void SetContentRect(const CIntRect& rect) override;
    vFrameInsets GetFrameInsets() const override;
    void AskFrameExtents() override;
    void WarpPointer(const CIntPoint& screen) override;
    void SetFullScreen(bool fullScreen) override;
    bool IsFullScreen() const override { return m_fullScreen; }
    void SetIconified(bool iconified) override;
    bool IsIconified() const override { return m_iconified; }
    bool IsPointerInside() const override;
    bool IsActive() const override { return m_window && gtk_window_is_active(GTK_WINDOW(m_window)); }

    GtkWindow* GetGtkWindow() const { return m_window ? GTK_WINDOW(m_window) : nullptr; }
    GtkWidget* GetContentWidget() const { return m_area; }
    GtkWidget* GetMenuBar() const { return m_menuBar; }
    // Shows the menu bar, the window growing by its height so the content
    // keeps its size.
    void ShowMenuBar();
    void SetSplashStyle(const std::string& windowClass) override { m_splashClass = windowClass; }
    u32 GetDrawCount() const override { return m_drawCount; }
    // The surface shown, premultiplied ARGB; null before Create.
    cairo_surface_t* GetSurface() const { return m_surface; }

    // The index among `monitors` (the display's, in its order) of the
    // monitor the window is on, or opens on when it is not shown yet, with
    // the pointer where this backend last saw it.
    i32 MonitorAmong(const vScreenMonitors& monitors) const;

    // Where the pointer was on the screen at the last pointer or crossing
    // event of any window of this backend, or where the program last put it;
    // false before the first.
    static bool GetLastPointerOnScreen(CIntPoint& screen);
    // The pointer as the server has it now, which then counts as seen.
    static void NotePointerOnScreen(const CIntPoint& screen);

    // Told of each rectangle a present puts into any window's surface, just
    // before GTK is asked to draw it: for timing input to screen. None by
    // default, when a present pays one test for it.
    using PresentObserver = void (*)(void* context, const vWindowGtk& window, const CIntRect& rect);
    static void SetPresentObserver(PresentObserver observer, void* context);
    // Draws at once what every window was given to show and has not drawn
    // yet, rather than when the loop next finds a moment.
    static void DrawAllWaiting();

private:
    void ResizeSurface(i32 width, i32 height);
    void QueueDraw(const CIntRect& changed);
    static gboolean OnDrawSoon(gpointer self);
    void DrawWaiting();
    void AskForWantedSize(const GdkEventConfigure& answer);
    GdkMonitor* Monitor() const;
    bool ManagerDoesFullScreen() const;
    void Post(const vInputEvent& event);
    i32 MenuBarHeight() const;
    bool IsShown() const;
    bool AskManagerForFrame();

    static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
    static gboolean OnInputEvent(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean OnCrossing(GtkWidget* widget, GdkEvent* event, gpointer self);
    void KeepPointer(const GdkEvent* event);
    static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
    static void OnSizeAllocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self);
    static gboolean OnConfigure(GtkWidget* widget, GdkEvent* event, gpointer self);
    static void RaiseSplashWindows();
    static gboolean OnWindowState(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
    static void OnDragDataReceived(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
        GtkSelectionData* data, guint info, guint time, gpointer self);

    GtkWidget* m_window { nullptr };
    GtkWidget* m_area { nullptr };
    GtkWidget* m_menuBar { nullptr };
    cairo_surface_t* m_surface { nullptr };
    vInputSink* m_sink { nullptr };
    i32 m_width { 0 };
    i32 m_height { 0 };
    bool m_fullScreen { false };
    bool m_iconified { false };
    // Where the content was before full screen, when the window covers the
    // screen by itself.
    CIntRect m_windowedRect;
    std::string m_splashClass;
    u32 m_drawCount { 0 };
    // What presents put into the surface that is not drawn yet, and the
    // idle source that draws it: after input, with GTK's own drawing.
    static constexpr int kDrawPriority = G_PRIORITY_HIGH_IDLE + 20;
    cairo_region_t* m_waiting { nullptr };
    guint m_drawSource { 0 };
    bool m_drawnSinceMap { false };
    // The pointer's last place in the content area, kept from the area's
    // own pointer and crossing events: asking the X server would cost a
    // round trip at every heartbeat, and a stroke's loop beats many times
    // between two pen samples.
    bool m_pointerKnown { false };
    f64 m_pointerX { 0.0 };
    f64 m_pointerY { 0.0 };
    // The content area's place on the screen, as the server last told it
    // or as a pointer event in the area shows it (its screen point less its
    // area point); forgotten when the window moves or changes size.
    mutable bool m_originKnown { false };
    mutable CIntPoint m_origin;
    // The window's size (content and bar) last asked for, and how many more
    // times it is asked for while the manager answers with another.
    static constexpr int kResizeTries = 3;
    CIntPoint m_wanted;
    int m_resizeTries { 0 };
    // The manager's frame the window will have, as the manager said before
    // the window was shown or as another window of ours has it.
    vFrameInsets m_frameAhead;
};
