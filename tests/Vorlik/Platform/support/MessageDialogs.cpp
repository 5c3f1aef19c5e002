/*
 * Reads and closes a modal alert from inside its own main loop. ShowAndDismissAlert starts a timer
 * before the blocking call; the timer polls for a visible dialog, copies its texts and answers it,
 * which lets the call return.
 */
#include "support/MessageDialogs.h"

#include <cstdlib>

namespace {

struct PendingAlert {
    std::function<void()> whileUp;
    ShownAlert shown;
};

gboolean ReadAndDismiss(gpointer data)
{
    auto* pending = static_cast<PendingAlert*>(data);
    GtkMessageDialog* dialog = nullptr;
    if (CountVisibleMessageDialogs(&dialog) == 0)
        return G_SOURCE_CONTINUE;
    if (pending->whileUp) {
        pending->whileUp();
        // The callback may have opened or closed dialogs, so the pointer is looked up again.
        CountVisibleMessageDialogs(&dialog);
    }
    gchar* primary = nullptr;
    gchar* secondary = nullptr;
    g_object_get(dialog, "text", &primary, "secondary-text", &secondary, nullptr);
    ShownAlert& shown = pending->shown;
    shown.found = true;
    const gchar* title = gtk_window_get_title(GTK_WINDOW(dialog));
    shown.title = title ? title : "";
    shown.primary = primary ? primary : "";
    shown.secondary = secondary ? secondary : "";
    g_free(primary);
    g_free(secondary);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    return G_SOURCE_REMOVE;
}

}

int CountVisibleMessageDialogs(GtkMessageDialog** last)
{
    GList* windows = gtk_window_list_toplevels();
    int visible = 0;
    for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            ++visible;
            if (last)
                *last = GTK_MESSAGE_DIALOG(item->data);
        }
    }
    // The caller owns the list but not the windows in it.
    g_list_free(windows);
    return visible;
}

ShownAlert ShowAndDismissAlert(const std::function<void()>& show, const std::function<void()>& whileUp)
{
    PendingAlert pending { whileUp, {} };
    guint source = g_timeout_add(20, ReadAndDismiss, &pending);
    guint watchdog = g_timeout_add_seconds(20, [](gpointer) -> gboolean { abort(); }, nullptr);
    show();
    g_source_remove(watchdog);
    // Once a dialog was read, the timer removed itself by its return value. Otherwise it must go
    // here, since it points at `pending` on this stack frame.
    if (!pending.shown.found)
        g_source_remove(source);
    return pending.shown;
}
