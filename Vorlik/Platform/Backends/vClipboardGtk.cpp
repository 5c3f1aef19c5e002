/*
 * Passes UTF-8 text to and from the desktop through GTK. Both directions look the clipboard up
 * anew and answer false when no display is open.
 */
#include "Vorlik/Platform/Backends/vClipboardGtk.h"

#include <gtk/gtk.h>

#include "Vorlik/Platform/vInputRouter.h"

namespace {

GtkClipboard* Clipboard()
{
    GdkDisplay* display = gdk_display_get_default();
    return display ? gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD) : nullptr;
}

}

bool vClipboardGtk::SetText(const std::string& text)
{
    GtkClipboard* clipboard = Clipboard();
    // Given a length, the check also refuses text with a zero byte inside; a refusal leaves the
    // clipboard as it was.
    if (!clipboard || !g_utf8_validate(text.c_str(), gssize(text.size()), nullptr))
        return false;
    gtk_clipboard_set_text(clipboard, text.c_str(), gint(text.size()));
    // Leave the text with a clipboard manager, if one runs, for after exit.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return true;
}

bool vClipboardGtk::GetText(std::string& text)
{
    GtkClipboard* clipboard = Clipboard();
    if (!clipboard)
        return false;
    vPumpScope pump;
    gchar* found = gtk_clipboard_wait_for_text(clipboard);
    if (!found)
        return false;
    // GTK hands over a string the caller must free, hence the copy first.
    text = found;
    g_free(found);
    return true;
}
