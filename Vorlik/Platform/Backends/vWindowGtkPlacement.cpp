// Where a window stands: its monitor, the manager's frame round it, its
// place and size asked of the manager, full screen and iconified.
#include "Vorlik/Platform/Backends/vWindowGtk.h"

#include <algorithm>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "Vorlik/Platform/Backends/vFrameExtentsRequest.h"
#include "Vorlik/Platform/vScreenMonitors.h"
#include "Vorlik/Platform/vSplashWindows.h"

namespace {

CIntRect RectOf(const GdkRectangle& r)
{
    return CIntRect(r.x, r.y, r.x + r.width, r.y + r.height);
}

vScreenMonitors MonitorsOf(GdkDisplay* display)
{
    vScreenMonitors monitors;
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle r {};
        if (monitor)
            gdk_monitor_get_geometry(monitor, &r);
        if (monitor && monitor == primary)
            monitors.primary = i;
        monitors.bounds.push_back(RectOf(r));
    }
    return monitors;
}

}

// Only a shown window stands where the manager put it: one made but not
// shown yet (realised to ask the manager about its frame) stands at the
// screen's origin, which may be on another monitor than the one it is to
// open on.
i32 vWindowGtk::MonitorAmong(const vScreenMonitors& monitors) const
{
    CIntRect shown;
    GdkWindow* window = IsShown() ? gtk_widget_get_window(m_window) : nullptr;
    if (window) {
        GdkRectangle frame;
        gdk_window_get_frame_extents(window, &frame);
        shown = RectOf(frame);
    }
    CIntPoint pointer;
    bool pointerKnown = GetLastPointerOnScreen(pointer);
    return monitors.ForWindow(window ? &shown : nullptr, pointerKnown ? &pointer : nullptr);
}

GdkMonitor* vWindowGtk::Monitor() const
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return nullptr;
    i32 index = MonitorAmong(MonitorsOf(display));
    return index >= 0 ? gdk_display_get_monitor(display, index) : nullptr;
}

CIntRect vWindowGtk::GetScreenRect() const
{
    GdkMonitor* monitor = Monitor();
    if (!monitor)
        return {};
    GdkRectangle r;
    gdk_monitor_get_geometry(monitor, &r);
    return RectOf(r);
}

CIntRect vWindowGtk::GetWorkArea() const
{
    GdkMonitor* monitor = Monitor();
    if (!monitor)
        return {};
    GdkRectangle r;
    gdk_monitor_get_workarea(monitor, &r);
    return RectOf(r);
}

// The heartbeat places the pointer in the root through this at every beat:
// the server is asked only after the window moved or changed size.
CIntPoint vWindowGtk::GetContentOrigin() const
{
    if (m_originKnown)
        return m_origin;
    GdkWindow* window = m_area ? gtk_widget_get_window(m_area) : nullptr;
    if (!window)
        return {};
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(window, &x, &y);
    m_origin = CIntPoint(x, y);
    m_originKnown = gdk_window_is_viewable(window);
    return m_origin;
}

gboolean vWindowGtk::OnConfigure(GtkWidget*, GdkEvent* event, gpointer self)
{
    auto* window = static_cast<vWindowGtk*>(self);
    window->m_originKnown = false;
    if (event->type == GDK_UNMAP)
        window->m_drawnSinceMap = false;
    if (event->type == GDK_MAP && window->m_splashClass.empty())
        RaiseSplashWindows();
    if (event->type == GDK_CONFIGURE)
        window->AskForWantedSize(event->configure);
    return FALSE;
}

// Every other window that comes up goes under the splashes, with a window
// manager (kept above) or without (raised). Every splash is one of these.
void vWindowGtk::RaiseSplashWindows()
{
    for (vWindowHost* host : vSplashWindows::List()) {
        auto* splash = static_cast<vWindowGtk*>(host);
        if (GdkWindow* shown = splash->m_window ? gtk_widget_get_window(splash->m_window) : nullptr)
            gdk_window_raise(shown);
    }
}

i32 vWindowGtk::MenuBarHeight() const
{
    if (!m_menuBar || !gtk_widget_get_visible(m_menuBar))
        return 0;
    gint height = 0;
    gtk_widget_get_preferred_height(m_menuBar, nullptr, &height);
    return height;
}

void vWindowGtk::ShowMenuBar()
{
    if (!m_menuBar || gtk_widget_get_visible(m_menuBar))
        return;
    gtk_widget_show(m_menuBar);
    i32 bar = MenuBarHeight();
    gtk_window_resize(GTK_WINDOW(m_window), m_width, m_height + bar);
    if (!IsShown())
        gtk_window_set_default_size(GTK_WINDOW(m_window), m_width, m_height + bar);
}

// The window is made (not shown) for the manager to write its frame on.
bool vWindowGtk::AskManagerForFrame()
{
    gtk_widget_realize(m_window);
    GdkWindow* window = gtk_widget_get_window(m_window);
    // The manager frames a window the user cannot resize without the
    // handles it gives others; GTK says so only when it shows the window.
    if (window && !gtk_window_get_resizable(GTK_WINDOW(m_window))) {
        GdkGeometry fixed {};
        fixed.min_width = fixed.max_width = m_width;
        fixed.min_height = fixed.max_height = m_height + MenuBarHeight();
        gdk_window_set_geometry_hints(window, &fixed, GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    }
    return vFrameExtentsRequest::Ask(window, m_frameAhead);
}

bool vWindowGtk::IsShown() const
{
    return m_window && gtk_widget_get_mapped(m_window);
}

// The manager's decoration is what its frame adds round the window (from
// its frame extents); before the window is shown, what the manager said it
// will add, with the bar.
vFrameInsets vWindowGtk::GetFrameInsets() const
{
    vFrameInsets insets;
    insets.top = MenuBarHeight();
    GdkWindow* window = m_window ? gtk_widget_get_window(m_window) : nullptr;
    if (!window || !gdk_window_is_viewable(window)) {
        insets.left = m_frameAhead.left;
        insets.top += m_frameAhead.top;
        insets.right = m_frameAhead.right;
        insets.bottom = m_frameAhead.bottom;
        return insets;
    }
    GdkRectangle frame;
    gdk_window_get_frame_extents(window, &frame);
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(window, &x, &y);
    insets.left = std::max(x - frame.x, 0);
    insets.top += std::max(y - frame.y, 0);
    insets.right = std::max(frame.x + frame.width - x - gdk_window_get_width(window), 0);
    insets.bottom = std::max(frame.y + frame.height - y - gdk_window_get_height(window), 0);
    return insets;
}

// The rectangle is the content's: the bar sits above it, the manager's
// frame round both, and a move places the frame's corner.
void vWindowGtk::SetContentRect(const CIntRect& rect)
{
    if (!m_window || rect.Width() < 1 || rect.Height() < 1)
        return;
    i32 bar = MenuBarHeight();
    vFrameInsets frame = GetFrameInsets();
    gtk_window_move(GTK_WINDOW(m_window), rect.left - frame.left, rect.top - frame.top);
    // A window the user cannot resize takes its size from its content, and
    // GTK tells the manager its default size as the least it may have: left
    // at an older, larger size, it would keep the window from shrinking.
    if (!gtk_window_get_resizable(GTK_WINDOW(m_window))) {
        gtk_widget_set_size_request(m_area, rect.Width(), rect.Height());
        gtk_window_set_default_size(GTK_WINDOW(m_window), rect.Width(), rect.Height() + bar);
    }
    gtk_window_resize(GTK_WINDOW(m_window), rect.Width(), rect.Height() + bar);
    // A window asked ahead for its frame is made but not shown yet.
    if (!IsShown()) {
        gtk_window_set_default_size(GTK_WINDOW(m_window), rect.Width(), rect.Height() + bar);
        ResizeSurface(rect.Width(), rect.Height());
        return;
    }
    m_wanted = CIntPoint(rect.Width(), rect.Height() + bar);
    m_resizeTries = kResizeTries;
}

// A window the user cannot resize tells the manager its only size: the
// request for a new size may reach the manager while the old size is still
// the only one allowed, and is then answered with the old size. Asked
// again, once the new size is the allowed one, it is granted.
void vWindowGtk::AskForWantedSize(const GdkEventConfigure& answer)
{
    if (m_resizeTries == 0)
        return;
    if (answer.width == m_wanted.x && answer.height == m_wanted.y) {
        m_resizeTries = 0;
        return;
    }
    --m_resizeTries;
    gtk_window_resize(GTK_WINDOW(m_window), m_wanted.x, m_wanted.y);
}

void vWindowGtk::WarpPointer(const CIntPoint& screen)
{
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer)
        return;
    gdk_device_warp(pointer, gdk_display_get_default_screen(display), screen.x, screen.y);
    NotePointerOnScreen(screen);
}

bool vWindowGtk::ManagerDoesFullScreen() const
{
#ifdef GDK_WINDOWING_X11
    GdkScreen* screen = gtk_widget_get_screen(m_window);
    if (GDK_IS_X11_SCREEN(screen))
        return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_STATE_FULLSCREEN"));
#endif
    return true;
}

void vWindowGtk::SetFullScreen(bool fullScreen)
{
    if (!m_window || fullScreen == m_fullScreen)
        return;
    m_fullScreen = fullScreen;
    if (ManagerDoesFullScreen()) {
        if (fullScreen)
            gtk_window_fullscreen(GTK_WINDOW(m_window));
        else
            gtk_window_unfullscreen(GTK_WINDOW(m_window));
        return;
    }
    // Without a window manager that knows full screen, the window covers
    // its monitor itself and goes back to its place afterwards.
    if (fullScreen) {
        CIntPoint origin = GetContentOrigin();
        m_windowedRect = CIntRect(origin.x, origin.y, origin.x + m_width, origin.y + m_height);
        SetContentRect(GetScreenRect());
    } else if (!m_windowedRect.IsEmpty()) {
        SetContentRect(m_windowedRect);
    }
}

void vWindowGtk::SetIconified(bool iconified)
{
    if (!m_window)
        return;
    m_iconified = iconified;
    if (iconified)
        gtk_window_iconify(GTK_WINDOW(m_window));
    else
        gtk_window_deiconify(GTK_WINDOW(m_window));
}
