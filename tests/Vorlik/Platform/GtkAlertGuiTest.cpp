#include <gtest/gtest.h>

#include <string>

#include "Vorlik/Platform/Backends/vPlatformGtk.h"

namespace {

struct SeenDialog {
    std::string title;
    std::string primary;
    std::string secondary;
    bool found { false };
};

GtkMessageDialog* FindMessageDialog()
{
    GList* windows = gtk_window_list_toplevels();
    GtkMessageDialog* dialog = nullptr;
    for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            dialog = GTK_MESSAGE_DIALOG(item->data);
    }
    g_list_free(windows);
    return dialog;
}

// Runs inside the alert's modal loop: reads what the dialog shows and presses
// its button.
gboolean DismissAlert(gpointer data)
{
    auto* seen = static_cast<SeenDialog*>(data);
    GtkMessageDialog* dialog = FindMessageDialog();
    if (!dialog)
        return G_SOURCE_CONTINUE;
    gchar* primary = nullptr;
    gchar* secondary = nullptr;
    g_object_get(dialog, "text", &primary, "secondary-text", &secondary, nullptr);
    seen->found = true;
    seen->title = gtk_window_get_title(GTK_WINDOW(dialog));
    seen->primary = primary ? primary : "";
    seen->secondary = secondary ? secondary : "";
    g_free(primary);
    g_free(secondary);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    return G_SOURCE_REMOVE;
}

}

TEST(GtkPlatform, AlertIsARealModalDialogThatCanBeDismissed)
{
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    vPlatformGtk platform;
    SeenDialog seen;
    guint source = g_timeout_add(20, DismissAlert, &seen);
    guint guard = g_timeout_add_seconds(20, [](gpointer) -> gboolean { abort(); }, nullptr);
    platform.RunStandardAlert("Error.", "Bad parameter has been passed.\nThe brush is missing.");
    g_source_remove(guard);
    if (!seen.found)
        g_source_remove(source);
    EXPECT_TRUE(seen.found);
    EXPECT_EQ(seen.title, "Error.");
    EXPECT_EQ(seen.primary, "Error.");
    EXPECT_EQ(seen.secondary, "Bad parameter has been passed.\nThe brush is missing.");
    EXPECT_EQ(FindMessageDialog(), nullptr);
}

TEST(GtkPlatform, HiddenCursorIsRemembered)
{
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    vPlatformGtk platform;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(window);
    platform.SetMainWindow(GTK_WINDOW(window));
    platform.SetSystemCursorVisible(false);
    EXPECT_FALSE(platform.IsSystemCursorVisible());
    GdkCursor* cursor = gdk_window_get_cursor(gtk_widget_get_window(window));
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(gdk_cursor_get_cursor_type(cursor), GDK_BLANK_CURSOR);
    platform.SetSystemCursorVisible(true);
    EXPECT_EQ(gdk_window_get_cursor(gtk_widget_get_window(window)), nullptr);
    gtk_widget_destroy(window);
}
