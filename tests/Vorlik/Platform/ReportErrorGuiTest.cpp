#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"

namespace {

struct SeenAlert {
    std::string title;
    std::string primary;
    std::string secondary;
    int dialogsUp { 0 };
    bool found { false };
};

int CountVisibleMessageDialogs(GtkMessageDialog** last)
{
    GList* windows = gtk_window_list_toplevels();
    int visible = 0;
    for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            ++visible;
            *last = GTK_MESSAGE_DIALOG(item->data);
        }
    }
    g_list_free(windows);
    return visible;
}

// Runs inside the alert's modal loop: raises a second error (which must not
// open a second dialog), reads what the dialog shows and dismisses it.
gboolean ReadAndDismiss(gpointer data)
{
    auto* seen = static_cast<SeenAlert*>(data);
    GtkMessageDialog* dialog = nullptr;
    if (CountVisibleMessageDialogs(&dialog) == 0)
        return G_SOURCE_CONTINUE;
    ReportError(1, "a second error while the first is up");
    seen->dialogsUp = CountVisibleMessageDialogs(&dialog);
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

TEST(ReportErrorGtk, ShowsARealDialogTitledError)
{
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    vPlatformGtk platform;
    vPlatform::Install(&platform);
    SeenAlert seen;
    guint source = g_timeout_add(20, ReadAndDismiss, &seen);
    guint watchdog = g_timeout_add_seconds(20, [](gpointer) -> gboolean { abort(); }, nullptr);
    // The detail is Mac OS Roman: 0x8E is e acute, 0xA5 a bullet; "%s" in
    // the detail must reach the dialog as text, not as a format.
    ReportError(17, "Caf\x8E \xA5 100%s.vlm");
    g_source_remove(watchdog);
    if (!seen.found)
        g_source_remove(source);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.dialogsUp, 1);
    EXPECT_EQ(seen.title, "Error.");
    EXPECT_EQ(seen.primary, "Error.");
    EXPECT_EQ(seen.secondary, "The file being accessed is invalid.\nCaf\xC3\xA9 \xE2\x80\xA2 100%s.vlm");
    GtkMessageDialog* dialog = nullptr;
    EXPECT_EQ(CountVisibleMessageDialogs(&dialog), 0);
}
