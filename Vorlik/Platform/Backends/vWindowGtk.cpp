#include "Vorlik/Platform/Backends/vWindowGtk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Platform/Backends/vFrameExtentsRequest.h"
#include "Vorlik/Platform/Backends/vGdkInput.h"
#include "Vorlik/Platform/Backends/vHeldElsewhere.h"
#include "Vorlik/Platform/vDropList.h"
#include "Vorlik/Platform/vInputMaking.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Platform/vPresentPixels.h"
#include "Vorlik/Platform/vSplashWindows.h"

namespace {

vWindowGtk::PresentObserver gPresentObserver = nullptr;
void* gPresentContext = nullptr;

// The pointer on the screen as the windows' own events last gave it: the
// heartbeat reads it many times a second, and asking the X server each time
// costs a round trip even while nothing moves.
// Every window made and not yet destroyed.
std::vector<vWindowGtk*> gWindows;

bool gPointerSeen = false;
f64 gPointerScreenX = 0.0;
f64 gPointerScreenY = 0.0;

constexpr GdkEventMask kContentEvents = GdkEventMask(GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK
    | GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK | GDK_PROXIMITY_IN_MASK | GDK_PROXIMITY_OUT_MASK
    | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);

u32* SurfaceRow(cairo_surface_t* surface, i32 y)
{
    return reinterpret_cast<u32*>(cairo_image_surface_get_data(surface) + i64(y) * cairo_image_surface_get_stride(surface));
}

// GDK merges the motions that queue up into the last one; a fast stroke
// needs every one of them to keep its path.
void KeepEveryMotion(GtkWidget* widget, gpointer)
{
    if (GdkWindow* window = gtk_widget_get_window(widget))
        gdk_window_set_event_compression(window, FALSE);
}

}

vWindowGtk::~vWindowGtk()
{
    Destroy();
}

bool vWindowGtk::Create(i32 width, i32 height, bool resizable)
{
    if (m_window || width < 1 || height < 1 || !gdk_display_get_default())
        return false;
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(m_window);
    m_area = gtk_drawing_area_new();
    gtk_widget_add_events(m_area, kContentEvents);
    gtk_widget_set_can_focus(m_area, TRUE);
    // The bar goes into the window before the key handlers below are
    // connected: it listens for the key that opens it (F10) on the window,
    // and must hear it before the handler that passes keys to the program.
    m_menuBar = gtk_menu_bar_new();
    gtk_widget_set_no_show_all(m_menuBar, TRUE);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(box), m_menuBar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), m_area, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(m_window), box);
    gtk_window_set_resizable(GTK_WINDOW(m_window), resizable);
    gtk_window_set_default_size(GTK_WINDOW(m_window), width, height);
    if (!m_splashClass.empty()) {
        gtk_window_set_decorated(GTK_WINDOW(m_window), FALSE);
        gtk_window_set_type_hint(GTK_WINDOW(m_window), GDK_WINDOW_TYPE_HINT_SPLASHSCREEN);
        // The window class must be set before the window is realised; GTK 3
        // keeps the call, marked old, for exactly this.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_window_set_wmclass(GTK_WINDOW(m_window), m_splashClass.c_str(), m_splashClass.c_str());
        G_GNUC_END_IGNORE_DEPRECATIONS
        // The user must see why the window under it does not answer yet.
        gtk_window_set_keep_above(GTK_WINDOW(m_window), TRUE);
        vSplashWindows::Add(this);
    }
    if (!resizable)
        gtk_widget_set_size_request(m_area, width, height);
    ResizeSurface(width, height);
    gWindows.push_back(this);

    g_signal_connect(m_area, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect_after(m_window, "realize", G_CALLBACK(KeepEveryMotion), this);
    g_signal_connect_after(m_area, "realize", G_CALLBACK(KeepEveryMotion), this);
    for (const char* signal : { "button-press-event", "button-release-event", "motion-notify-event", "scroll-event",
             "proximity-in-event", "proximity-out-event" })
        g_signal_connect(m_area, signal, G_CALLBACK(OnInputEvent), this);
    for (const char* signal : { "enter-notify-event", "leave-notify-event" })
        g_signal_connect(m_area, signal, G_CALLBACK(OnCrossing), this);
    for (const char* signal : { "key-press-event", "key-release-event", "focus-out-event" })
        g_signal_connect(m_window, signal, G_CALLBACK(OnInputEvent), this);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(m_window, "window-state-event", G_CALLBACK(OnWindowState), this);
    g_signal_connect(m_area, "size-allocate", G_CALLBACK(OnSizeAllocate), this);
    for (const char* signal : { "configure-event", "map-event", "unmap-event" })
        g_signal_connect(m_window, signal, G_CALLBACK(OnConfigure), this);

    GtkTargetEntry uriList = { const_cast<gchar*>("text/uri-list"), 0, 0 };
    gtk_drag_dest_set(m_area, GTK_DEST_DEFAULT_ALL, &uriList, 1, GDK_ACTION_COPY);
    g_signal_connect(m_area, "drag-data-received", G_CALLBACK(OnDragDataReceived), this);
    return true;
}

void vWindowGtk::Destroy()
{
    vInputRouter::Get().ForgetSink(m_sink);
    std::erase(gWindows, this);
    vSplashWindows::Remove(this);
    if (m_window) {
        g_signal_handlers_disconnect_by_data(m_window, this);
        g_signal_handlers_disconnect_by_data(m_area, this);
        // A menu of the bar still open (a quit asked while the user browses
        // it) is closed while the bar is in the window: closed during the
        // window's destruction, it would hand the box it is left in to GTK
        // as its window.
        if (m_menuBar)
            gtk_menu_shell_deactivate(GTK_MENU_SHELL(m_menuBar));
        gtk_widget_destroy(m_window);
        g_object_unref(m_window);
    }
    m_window = nullptr;
    m_area = nullptr;
    m_menuBar = nullptr;
    m_frameAhead = {};
    if (m_surface)
        cairo_surface_destroy(m_surface);
    m_surface = nullptr;
    m_width = m_height = 0;
    m_pointerKnown = false;
    m_originKnown = false;
    m_drawnSinceMap = false;
    if (m_drawSource)
        g_source_remove(m_drawSource);
    m_drawSource = 0;
    if (m_waiting)
        cairo_region_destroy(m_waiting);
    m_waiting = nullptr;
}

namespace {

// The window's pixels, a large block, in memory backed by huge pages
// (AllocLargeBlock): the first frame writes all of it. Cleared, as cairo's
// own surfaces start; cairo's own surface when that memory cannot be had.
cairo_surface_t* NewWindowSurface(i32 width, i32 height)
{
    static const cairo_user_data_key_t kPixelsKey {};
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    const size_t bytes = stride > 0 && height > 0 ? size_t(stride) * size_t(height) : 0;
    void* pixels = bytes >= kHugePageBytes ? AllocLargeBlock(bytes) : nullptr;
    if (!pixels)
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    memset(pixels, 0, bytes);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS
        || cairo_surface_set_user_data(surface, &kPixelsKey, pixels, free) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        free(pixels);
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    return surface;
}

}

void vWindowGtk::ResizeSurface(i32 width, i32 height)
{
    cairo_surface_t* surface = NewWindowSurface(width, height);
    // What was shown stays shown where the new size keeps it.
    if (m_surface) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_surface(cr, m_surface, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(m_surface);
    }
    m_surface = surface;
    m_width = width;
    m_height = height;
}

void vWindowGtk::SetVisible(bool visible)
{
    if (!m_window)
        return;
    if (visible) {
        gtk_widget_show_all(m_window);
        gtk_window_present(GTK_WINDOW(m_window));
    } else {
        gtk_widget_hide(m_window);
    }
}

bool vWindowGtk::IsVisible() const
{
    return m_window && gtk_widget_get_visible(m_window);
}

bool vWindowGtk::SetTitle(const std::string& title)
{
    if (!m_window || !g_utf8_validate(title.c_str(), gssize(title.size()), nullptr))
        return false;
    gtk_window_set_title(GTK_WINDOW(m_window), title.c_str());
    return true;
}

std::string vWindowGtk::GetTitle() const
{
    const char* title = m_window ? gtk_window_get_title(GTK_WINDOW(m_window)) : nullptr;
    return title ? title : "";
}

void vWindowGtk::Present(const u32* pixels, i64 rowPixels, i32 imageWidth, i32 imageHeight, const CIntRect& rect)
{
    if (!m_surface || !pixels)
        return;
    CIntRect area = rect & CIntRect(0, 0, std::min(imageWidth, m_width), std::min(imageHeight, m_height));
    if (area.IsEmpty())
        return;
    cairo_surface_flush(m_surface);
    for (i32 y = area.top; y < area.bottom; ++y)
        PremultiplyRow(pixels + i64(y) * rowPixels + area.left, SurfaceRow(m_surface, y) + area.left, area.Width());
    cairo_surface_mark_dirty_rectangle(m_surface, area.left, area.top, area.Width(), area.Height());
    if (gPresentObserver)
        gPresentObserver(gPresentContext, *this, area);
    QueueDraw(area);
}

void vWindowGtk::PresentAt(const u32* pixels, i64 rowPixels, const CIntRect& rect)
{
    if (!m_surface || !pixels)
        return;
    const CIntRect area = rect & CIntRect(0, 0, m_width, m_height);
    if (area.IsEmpty())
        return;
    cairo_surface_flush(m_surface);
    for (i32 y = area.top; y < area.bottom; ++y)
        PremultiplyRow(pixels + i64(y - rect.top) * rowPixels + (area.left - rect.left),
            SurfaceRow(m_surface, y) + area.left, area.Width());
    cairo_surface_mark_dirty_rectangle(m_surface, area.left, area.top, area.Width(), area.Height());
    QueueDraw(area);
}

bool vWindowGtk::ReadShown(const CIntRect& rect, u32* pixels, i64 rowPixels) const
{
    if (!m_surface || !pixels || rect.IsEmpty() || (rect & CIntRect(0, 0, m_width, m_height)) != rect)
        return false;
    cairo_surface_flush(m_surface);
    for (i32 y = rect.top; y < rect.bottom; ++y)
        UnpremultiplyRow(SurfaceRow(m_surface, y) + rect.left, pixels + i64(y - rect.top) * rowPixels, rect.Width());
    return true;
}

// GTK draws what is queued at its frame clock's next frame, paced to the
// screen's refresh, and holds the window's input back from the start of
// that frame until it is drawn: a pen's motion waited up to a whole refresh
// to be seen, and its dab as long again to be shown. What is presented is
// therefore drawn into the window by the program itself as soon as the
// loop is idle for a moment, after the input already there, outside GTK's
// frames; GTK's own frames (an expose, the menu bar) draw from the same
// surface.
void vWindowGtk::QueueDraw(const CIntRect& changed)
{
    if (!m_area)
        return;
    // Kept inside the content: drawn from the surface, what lies outside it
    // would wipe the menu bar above.
    const CIntRect rect
        = ScreenReachOfChange(changed, gtk_widget_get_scale_factor(m_area)) & CIntRect(0, 0, m_width, m_height);
    if (rect.IsEmpty())
        return;
    // Until GTK has drawn the window since it was mapped, a frame of its
    // own will draw all of it anyway.
    if (!m_drawnSinceMap) {
        gtk_widget_queue_draw_area(m_area, rect.left, rect.top, rect.Width(), rect.Height());
        return;
    }
    cairo_rectangle_int_t r { rect.left, rect.top, rect.Width(), rect.Height() };
    if (!m_waiting)
        m_waiting = cairo_region_create();
    cairo_region_union_rectangle(m_waiting, &r);
    if (!m_drawSource)
        m_drawSource = g_idle_add_full(kDrawPriority, OnDrawSoon, this, nullptr);
}

gboolean vWindowGtk::OnDrawSoon(gpointer self)
{
    auto* window = static_cast<vWindowGtk*>(self);
    window->m_drawSource = 0;
    window->DrawWaiting();
    return G_SOURCE_REMOVE;
}

void vWindowGtk::DrawAllWaiting()
{
    for (vWindowGtk* window : gWindows) {
        if (window->m_drawSource)
            g_source_remove(window->m_drawSource);
        window->m_drawSource = 0;
        window->DrawWaiting();
    }
}

void vWindowGtk::DrawWaiting()
{
    if (!m_waiting || cairo_region_is_empty(m_waiting))
        return;
    cairo_region_t* region = m_waiting;
    m_waiting = nullptr;
    GdkWindow* top = gtk_widget_get_window(m_window);
    // An unmapped window is drawn whole from the surface when it is mapped.
    if (top && gtk_widget_get_mapped(m_area)) {
        // Into the top-level window, where the content area lies below the
        // menu bar.
        GtkAllocation frame;
        gtk_widget_get_allocation(m_window, &frame);
        gint x = 0;
        gint y = 0;
        gtk_widget_translate_coordinates(m_area, m_window, 0, 0, &x, &y);
        x += frame.x;
        y += frame.y;
        cairo_region_translate(region, x, y);
        GdkDrawingContext* context = gdk_window_begin_draw_frame(top, region);
        cairo_t* cr = gdk_drawing_context_get_cairo_context(context);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, m_surface, x, y);
        gdk_cairo_region(cr, region);
        cairo_fill(cr);
        gdk_window_end_draw_frame(top, context);
        gdk_display_flush(gdk_window_get_display(top));
        ++m_drawCount;
    }
    cairo_region_destroy(region);
}

void vWindowGtk::SetPresentObserver(PresentObserver observer, void* context)
{
    gPresentObserver = observer;
    gPresentContext = context;
}

void vWindowGtk::CopyWithin(const CIntRect& source, const CIntPoint& to)
{
    if (!m_surface)
        return;
    CIntRect bounds(0, 0, m_width, m_height);
    CIntPoint shift = to - CIntPoint(source.left, source.top);
    // Only pixels that come from inside and land inside move.
    CIntRect from = source & bounds & (bounds - shift);
    if (from.IsEmpty())
        return;
    cairo_surface_flush(m_surface);
    size_t bytes = size_t(from.Width()) * 4;
    auto copyRow = [&](i32 y) {
        std::memmove(SurfaceRow(m_surface, y + shift.y) + from.left + shift.x, SurfaceRow(m_surface, y) + from.left, bytes);
    };
    if (shift.y > 0) {
        for (i32 y = from.bottom - 1; y >= from.top; --y)
            copyRow(y);
    } else {
        for (i32 y = from.top; y < from.bottom; ++y)
            copyRow(y);
    }
    CIntRect target = from + shift;
    cairo_surface_mark_dirty_rectangle(m_surface, target.left, target.top, target.Width(), target.Height());
    QueueDraw(target);
}

// The first placing of a window must count the frame the manager puts round
// it, or the window it shows can reach beyond the screen. Nothing has been
// framed yet: the manager is asked what it will add, or, when it does not
// answer, another of our windows already framed tells.
void vWindowGtk::AskFrameExtents()
{
    if (!m_window || !m_splashClass.empty() || gtk_widget_get_mapped(m_window))
        return;
    // Only a manager that answers is worth making the window for ahead.
    if (vFrameExtentsRequest::IsAnswered(gtk_widget_get_screen(m_window)) && AskManagerForFrame())
        return;
    for (vWindowGtk* other : gWindows) {
        GdkWindow* framed = other != this && other->m_window && other->m_splashClass.empty()
            ? gtk_widget_get_window(other->m_window)
            : nullptr;
        if (framed && gdk_window_is_viewable(framed) && vFrameExtentsRequest::Read(framed, m_frameAhead))
            return;
    }
}

bool vWindowGtk::IsPointerInside() const
{
    if (!m_area || !m_pointerKnown || !gtk_widget_get_mapped(m_area))
        return false;
    f64 x = std::floor(m_pointerX);
    f64 y = std::floor(m_pointerY);
    return x >= 0 && y >= 0 && x < m_width && y < m_height;
}

bool vWindowGtk::GetLastPointerOnScreen(CIntPoint& screen)
{
    if (!gPointerSeen)
        return false;
    screen = CIntPoint(i32(std::lround(gPointerScreenX)), i32(std::lround(gPointerScreenY)));
    return true;
}

void vWindowGtk::NotePointerOnScreen(const CIntPoint& screen)
{
    gPointerSeen = true;
    gPointerScreenX = screen.x;
    gPointerScreenY = screen.y;
}

// Every pointer and crossing event says where the pointer is on the screen
// (grabbed events too, outside the window); only events in the area's own
// window say where it is in the area.
void vWindowGtk::KeepPointer(const GdkEvent* event)
{
    switch (event->type) {
    case GDK_MOTION_NOTIFY:
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_ENTER_NOTIFY:
    case GDK_LEAVE_NOTIFY:
        break;
    default:
        return;
    }
    gdouble rootX = 0;
    gdouble rootY = 0;
    if (gdk_event_get_root_coords(event, &rootX, &rootY)) {
        gPointerSeen = true;
        gPointerScreenX = rootX;
        gPointerScreenY = rootY;
    }
    gdouble x = 0;
    gdouble y = 0;
    if (!m_area || event->any.window != gtk_widget_get_window(m_area) || !gdk_event_get_coords(event, &x, &y))
        return;
    m_pointerKnown = true;
    m_pointerX = x;
    m_pointerY = y;
    if (gPointerSeen && !event->any.send_event) {
        m_origin = CIntPoint(i32(std::lround(gPointerScreenX - x)), i32(std::lround(gPointerScreenY - y)));
        m_originKnown = true;
    }
}

gboolean vWindowGtk::OnCrossing(GtkWidget*, GdkEvent* event, gpointer self)
{
    static_cast<vWindowGtk*>(self)->KeepPointer(event);
    return FALSE;
}

void vWindowGtk::Post(const vInputEvent& event)
{
    vInputRouter::Get().Post(m_sink, event);
}

gboolean vWindowGtk::OnDraw(GtkWidget*, cairo_t* cr, gpointer self)
{
    auto* window = static_cast<vWindowGtk*>(self);
    if (!window->m_surface)
        return FALSE;
    ++window->m_drawCount;
    window->m_drawnSinceMap = true;
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, window->m_surface, 0, 0);
    cairo_paint(cr);
    return TRUE;
}

gboolean vWindowGtk::OnInputEvent(GtkWidget*, GdkEvent* event, gpointer self)
{
    auto* window = static_cast<vWindowGtk*>(self);
    window->KeepPointer(event);
    if (vHeldElsewhere::Drop(event))
        return TRUE;
    vInputEvent translated;
    if (!TranslateGdkEvent(event, translated))
        return FALSE;
    // A menu's accelerator acts through the menu; the key only counts as held.
    // It is counted first: the command may close this window, which must
    // not be touched once it has acted.
    if (event->type == GDK_KEY_PRESS) {
        vInputEvent held = translated;
        held.keyCode = 0;
        window->Post(held);
        if (gtk_window_activate_key(GTK_WINDOW(window->m_window), &event->key))
            return TRUE;
    }
    window->Post(translated);
    // Focus changes go on to GTK, which keeps its own focus state.
    return event->type != GDK_FOCUS_CHANGE;
}

gboolean vWindowGtk::OnDelete(GtkWidget*, GdkEvent*, gpointer self)
{
    // The program decides whether to close; GTK must not destroy the window.
    static_cast<vWindowGtk*>(self)->Post(MakeSimpleEvent(eInputKind::kClose));
    return TRUE;
}

void vWindowGtk::OnSizeAllocate(GtkWidget*, GdkRectangle* allocation, gpointer self)
{
    auto* window = static_cast<vWindowGtk*>(self);
    window->m_originKnown = false;
    if (allocation->width == window->m_width && allocation->height == window->m_height)
        return;
    window->ResizeSurface(allocation->width, allocation->height);
    window->Post(MakeResizeEvent(allocation->width, allocation->height));
}

gboolean vWindowGtk::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self)
{
    auto* window = static_cast<vWindowGtk*>(self);
    if (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN)
        window->m_fullScreen = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
    if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED)
        window->m_iconified = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
    return FALSE;
}

void vWindowGtk::OnDragDataReceived(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint,
    gpointer self)
{
    auto* window = static_cast<vWindowGtk*>(self);
    const guchar* bytes = gtk_selection_data_get_data(data);
    gint length = gtk_selection_data_get_length(data);
    std::string text;
    if (bytes && length > 0)
        text.assign(reinterpret_cast<const char*>(bytes), size_t(length));
    if (window->m_sink)
        window->m_sink->OnDropFiles(PathsOfUriList(text));
}
