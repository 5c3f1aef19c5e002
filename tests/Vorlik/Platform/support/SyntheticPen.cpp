/*
 * Feeds made-up pen and pointer events to a widget through GTK's normal dispatch. UsePenLayout
 * makes the default pointer read as a device with five axes, so the values given to
 * SendPointerEvent are understood as pen data; UseGdkLayout ends that.
 */
#include "support/SyntheticPen.h"

namespace {

// PenLayout has no context parameter, so the kind reaches it through this variable.
eDeviceKind gKind = eDeviceKind::kPen;

void PenLayout(GdkDevice*, vDeviceLayout& layout)
{
    layout.kind = gKind;
    // The `axes` given to SendPointerEvent follow this order: index 2, for example, is the
    // pressure.
    const GdkAxisUse axes[] = { GDK_AXIS_X, GDK_AXIS_Y, GDK_AXIS_PRESSURE, GDK_AXIS_XTILT, GDK_AXIS_YTILT };
    layout.axisCount = 5;
    for (int i = 0; i < 5; ++i)
        layout.axes[i] = axes[i];
}

}

void UsePenLayout(eDeviceKind kind)
{
    gKind = kind;
    SetDeviceLayoutReader(PenLayout);
}

void UseGdkLayout()
{
    SetDeviceLayoutReader(nullptr);
}

GdkDevice* PointerDevice()
{
    return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
}

void SendPointerEvent(GtkWidget* widget, GdkEventType type, double x, double y, const std::vector<double>& axes,
    guint button)
{
    GdkWindow* window = gtk_widget_get_window(widget);
    gint originX = 0;
    gint originY = 0;
    gdk_window_get_origin(window, &originX, &originY);
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free releases the axes with g_free, so the event needs its own GLib copy.
    gdouble* values = axes.empty() ? nullptr : static_cast<gdouble*>(g_memdup2(axes.data(), axes.size() * sizeof(double)));
    if (type == GDK_MOTION_NOTIFY) {
        // Freeing the event drops a reference to its window, so it takes one here.
        event->motion.window = GDK_WINDOW(g_object_ref(window));
        event->motion.x = x;
        event->motion.y = y;
        // With the window's origin at 100, an x of 10 gives 110 on the root.
        event->motion.x_root = originX + x;
        event->motion.y_root = originY + y;
        event->motion.axes = values;
        event->motion.time = GDK_CURRENT_TIME;
    } else {
        event->button.window = GDK_WINDOW(g_object_ref(window));
        event->button.x = x;
        event->button.y = y;
        event->button.x_root = originX + x;
        event->button.y_root = originY + y;
        event->button.axes = values;
        event->button.button = button;
        event->button.time = GDK_CURRENT_TIME;
    }
    gdk_event_set_device(event, PointerDevice());
    gdk_event_set_source_device(event, PointerDevice());
    // Dispatches at once, without the event queue.
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void SendProximityEvent(GtkWidget* widget, bool in)
{
    GdkEvent* event = gdk_event_new(in ? GDK_PROXIMITY_IN : GDK_PROXIMITY_OUT);
    event->proximity.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->proximity.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, PointerDevice());
    gdk_event_set_source_device(event, PointerDevice());
    gtk_main_do_event(event);
    gdk_event_free(event);
}
