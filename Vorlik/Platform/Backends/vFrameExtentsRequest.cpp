#include "Vorlik/Platform/Backends/vFrameExtentsRequest.h"

#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#endif

namespace {

// How long the manager is given to say what frame a window will have: it
// answers at once, but a busy machine may keep it from running for a while.
constexpr gint64 kFrameAnswerMicroseconds = 1500000;

// Asks the manager to write on a window not yet shown the frame it will
// give it; false where that cannot be asked.
bool SendRequest(GdkWindow* window)
{
#ifdef GDK_WINDOWING_X11
    GdkScreen* screen = window ? gdk_window_get_screen(window) : nullptr;
    if (!screen || !GDK_IS_X11_WINDOW(window))
        return false;
    GdkDisplay* display = gdk_window_get_display(window);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = GDK_WINDOW_XID(window);
    event.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_REQUEST_FRAME_EXTENTS");
    event.xclient.format = 32;
    XSendEvent(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gdk_screen_get_root_window(screen)), False,
        SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(GDK_DISPLAY_XDISPLAY(display));
    return true;
#else
    (void)window;
    return false;
#endif
}

}

// The property holds left, right, top, bottom.
bool vFrameExtentsRequest::Read(GdkWindow* window, vFrameInsets& frame)
{
#ifdef GDK_WINDOWING_X11
    if (!window || !GDK_IS_X11_WINDOW(window))
        return false;
    GdkDisplay* display = gdk_window_get_display(window);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    gdk_x11_display_error_trap_push(display);
    int status = XGetWindowProperty(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(window),
        gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS"), 0, 4, False, XA_CARDINAL, &type,
        &format, &count, &after, &data);
    gdk_x11_display_error_trap_pop_ignored(display);
    bool found = status == Success && type == XA_CARDINAL && format == 32 && count == 4 && data;
    if (found) {
        // Format 32 comes as longs, whatever their width.
        const long* sides = reinterpret_cast<const long*>(data);
        frame = { i32(sides[0]), i32(sides[2]), i32(sides[1]), i32(sides[3]) };
    }
    if (data)
        XFree(data);
    return found;
#else
    (void)window;
    (void)frame;
    return false;
#endif
}

bool vFrameExtentsRequest::IsAnswered(GdkScreen* screen)
{
#ifdef GDK_WINDOWING_X11
    return screen && GDK_IS_X11_SCREEN(screen)
        && gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"));
#else
    (void)screen;
    return false;
#endif
}

// The answer is a property the manager writes on the window; no event
// tells of it before the window is shown, so it is looked for.
bool vFrameExtentsRequest::Ask(GdkWindow* window, vFrameInsets& frame)
{
    if (!SendRequest(window))
        return false;
    const gint64 end = g_get_monotonic_time() + kFrameAnswerMicroseconds;
    while (g_get_monotonic_time() < end) {
        if (Read(window, frame))
            return true;
        g_usleep(2000);
    }
    return false;
}
