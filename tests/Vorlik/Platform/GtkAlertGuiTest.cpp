/*
 * Runs the GTK backend on a live display and reads the outcome back from GTK or from the process
 * itself. An alert's texts are captured as it is dismissed, the cursor is read from the main
 * window's GdkWindow, and loaded libraries are counted once a window is up. Each test stops if the
 * toolkit does not start, since its widgets need a display.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <link.h>

#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "support/MessageDialogs.h"

TEST(GtkPlatform, AlertIsARealModalDialogThatCanBeDismissed)
{
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    vPlatformGtk platform;
    ShownAlert seen = ShowAndDismissAlert(
        [&] { platform.RunStandardAlert("Error.", "Bad parameter has been passed.\nThe brush is missing."); });
    EXPECT_TRUE(seen.found);
    EXPECT_EQ(seen.title, "Error.");
    EXPECT_EQ(seen.primary, "Error.");
    EXPECT_EQ(seen.secondary, "Bad parameter has been passed.\nThe brush is missing.");
    EXPECT_EQ(CountVisibleMessageDialogs(), 0);
}

TEST(GtkPlatform, HiddenCursorIsRemembered)
{
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    vPlatformGtk platform;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Showing a toplevel realizes it, so the cursor checks below have a GdkWindow to ask.
    gtk_widget_show(window);
    platform.SetMainWindow(GTK_WINDOW(window));
    platform.SetSystemCursorVisible(false);
    EXPECT_FALSE(platform.IsSystemCursorVisible());
    GdkCursor* cursor = gdk_window_get_cursor(gtk_widget_get_window(window));
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(gdk_cursor_get_cursor_type(cursor), GDK_BLANK_CURSOR);
    platform.SetSystemCursorVisible(true);
    // With a null cursor the window uses its parent's.
    EXPECT_EQ(gdk_window_get_cursor(gtk_widget_get_window(window)), nullptr);
    gtk_widget_destroy(window);
}

namespace {

int CountGlDrivers(dl_phdr_info* info, size_t, void* count)
{
    if (info->dlpi_name && strstr(info->dlpi_name, "libGLX_mesa"))
        ++*static_cast<int*>(count);
    // Zero keeps the walk going; another value would end it at this object.
    return 0;
}

}

// The windows are drawn from the program's own images: opening the display
// loads no GL driver, and leaves no trace in the environment that programs
// started later would inherit.
TEST(GtkPlatform, TheDisplayOpensWithoutTheGLDrivers)
{
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    EXPECT_EQ(g_getenv("GDK_GL"), nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(window);
    // Lets pending mapping and drawing run before the count, as a driver could be loaded there.
    while (gtk_events_pending())
        gtk_main_iteration();
    int drivers = 0;
    dl_iterate_phdr(CountGlDrivers, &drivers);
    EXPECT_EQ(drivers, 0);
    gtk_widget_destroy(window);
}
