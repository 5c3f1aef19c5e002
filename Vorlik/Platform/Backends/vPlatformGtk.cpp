#include "Vorlik/Platform/Backends/vPlatformGtk.h"

bool vPlatformGtk::InitToolkit()
{
    gdk_set_allowed_backends("x11,*");
    return gtk_init_check(nullptr, nullptr);
}

void vPlatformGtk::RunStandardAlert(const char* mainText, const char* informativeText)
{
    GtkWidget* dialog = gtk_message_dialog_new(m_mainWindow, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
        GTK_BUTTONS_OK, "%s", mainText ? mainText : "");
    if (informativeText)
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", informativeText);
    gtk_window_set_title(GTK_WINDOW(dialog), mainText ? mainText : "");
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

void vPlatformGtk::SetSystemCursorVisible(bool visible)
{
    m_cursorVisible = visible;
    ApplyCursor();
}

void vPlatformGtk::ApplyCursor()
{
    if (!m_mainWindow)
        return;
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(m_mainWindow));
    if (!window)
        return;
    GdkCursor* cursor = m_cursorVisible
        ? nullptr
        : gdk_cursor_new_for_display(gdk_window_get_display(window), GDK_BLANK_CURSOR);
    gdk_window_set_cursor(window, cursor);
    if (cursor)
        g_object_unref(cursor);
}

void vPlatformGtk::RunEventLoopOnce()
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}
