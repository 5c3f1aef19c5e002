// The plainest GTK 3 program the window benchmarks measure the real one
// against, in the same run: one 1024 × 768 window titled "Plain GTK Window"
// whose drawing area shows an image surface, white at first. With the left
// button held, each motion paints a small black square under the pointer
// into the surface and asks GTK to draw that part, as a plain program that
// draws on motion does; the frame clock draws it.
#include <gtk/gtk.h>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kDab = 6;

cairo_surface_t* gSurface = nullptr;

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer)
{
    cairo_set_source_surface(cr, gSurface, 0, 0);
    cairo_paint(cr);
    return TRUE;
}

gboolean OnMotion(GtkWidget* area, GdkEventMotion* event, gpointer)
{
    if (!(event->state & GDK_BUTTON1_MASK))
        return FALSE;
    int x = int(event->x) - kDab / 2;
    int y = int(event->y) - kDab / 2;
    cairo_t* cr = cairo_create(gSurface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, x, y, kDab, kDab);
    cairo_fill(cr);
    cairo_destroy(cr);
    gtk_widget_queue_draw_area(area, x, y, kDab, kDab);
    return TRUE;
}

}

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    gSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(gSurface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Plain GTK Window");
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, kWidth, kHeight);
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    g_signal_connect(area, "draw", G_CALLBACK(OnDraw), nullptr);
    g_signal_connect(area, "motion-notify-event", G_CALLBACK(OnMotion), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_container_add(GTK_CONTAINER(window), area);
    gtk_widget_show_all(window);
    gtk_main();
    cairo_surface_destroy(gSurface);
    return 0;
}
