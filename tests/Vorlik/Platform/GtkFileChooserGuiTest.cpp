#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <string>

#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "support/MappedFileChooser.h"
#include "support/TempFolder.h"

// The file chooser as a real GTK dialog, seen from the X server: it is
// off the screen before its teardown begins (which takes a while of its
// own) and before its answer goes back to the work that asked for it; and
// a session's end closes it from outside, as cancelled.

namespace {

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Whether the server shows `window`, asked on a connection of its own: the
// program's connection may still hold requests it has not sent.
bool Viewable(Window window)
{
    Display* other = XOpenDisplay(gdk_display_get_name(gdk_display_get_default()));
    if (!other)
        return false;
    XErrorHandler old = XSetErrorHandler(IgnoreErrors);
    XWindowAttributes attributes {};
    const bool viewable = XGetWindowAttributes(other, window, &attributes) && attributes.map_state == IsViewable;
    XSync(other, False);
    XSetErrorHandler(old);
    XCloseDisplay(other);
    return viewable;
}

struct Watch {
    vPlatformGtk* platform { nullptr };
    // Closed as a session's end does it, else accepted as the Save button.
    bool fromOutside { false };
    Window window { 0 };
    bool viewableWhenUp { false };
    bool modalWhenUp { false };
    bool tornDown { false };
    bool viewableAtTeardown { true };
    guint closing { 0 };
};

void OnTeardown(GtkWidget*, gpointer data)
{
    auto* watch = static_cast<Watch*>(data);
    watch->tornDown = true;
    watch->viewableAtTeardown = Viewable(watch->window);
}

gboolean CloseWhenUp(gpointer data)
{
    auto* watch = static_cast<Watch*>(data);
    GtkWidget* dialog = MappedFileChooser();
    if (!dialog || !gtk_widget_get_window(dialog))
        return G_SOURCE_CONTINUE;
    if (!watch->window) {
        gdk_display_sync(gdk_display_get_default());
        watch->window = GDK_WINDOW_XID(gtk_widget_get_window(dialog));
        watch->viewableWhenUp = Viewable(watch->window);
        watch->modalWhenUp = vPlatform::IsInModalRun();
        g_signal_connect(dialog, "destroy", G_CALLBACK(OnTeardown), watch);
    }
    if (watch->fromOutside) {
        watch->closing = 0;
        watch->platform->CancelFileDialogs();
        return G_SOURCE_REMOVE;
    }
    // The Save button, once the chooser has read its folder; until the
    // chooser goes, again each time.
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), "harbour.vlmr");
    if (GtkWidget* save = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT))
        gtk_button_clicked(GTK_BUTTON(save));
    return G_SOURCE_CONTINUE;
}

// A chooser left up by a close that did nothing answers with another name,
// so the test fails instead of waiting.
gboolean AcceptLeftOver(gpointer)
{
    if (GtkWidget* dialog = MappedFileChooser()) {
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), "left-over.vlmr");
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    }
    return G_SOURCE_CONTINUE;
}

}

TEST(GtkFileChooser, IsOffTheScreenBeforeItsTeardownAndItsAnswerAndClosesFromOutside)
{
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    TempFolder temp;
    vPlatformGtk platform;
    vPlatform::Install(&platform);
    for (bool fromOutside : { false, true }) {
        SCOPED_TRACE(fromOutside ? "closed from outside" : "accepted");
        vFileDialogRequest request;
        request.kind = eFileDialogKind::kSave;
        request.startPath = temp.Path() + "/";
        request.defaultName = "sky.vlmr";
        Watch watch;
        watch.platform = &platform;
        watch.fromOutside = fromOutside;
        watch.closing = g_timeout_add(200, CloseWhenUp, &watch);
        guint leftOver = g_timeout_add_seconds(30, AcceptLeftOver, nullptr);
        vFileDialogResult result;
        eResult answer = platform.ShowFileDialog(request, result);
        const bool viewableAfter = watch.window && Viewable(watch.window);
        g_source_remove(leftOver);
        if (watch.closing)
            g_source_remove(watch.closing);

        ASSERT_NE(watch.window, 0u) << "the chooser never came up";
        EXPECT_TRUE(watch.viewableWhenUp) << "the server's view of the chooser cannot be read";
        EXPECT_TRUE(watch.modalWhenUp);
        EXPECT_FALSE(vPlatform::IsInModalRun());
        EXPECT_TRUE(watch.tornDown);
        EXPECT_FALSE(watch.viewableAtTeardown) << "the chooser stays on the screen while it is torn down";
        EXPECT_FALSE(viewableAfter) << "the chooser stays on the screen as its answer goes back";
        if (fromOutside) {
            EXPECT_EQ(answer, eHandled);
        } else {
            EXPECT_EQ(answer, eSuccess);
            EXPECT_EQ(result.path, temp.Path("harbour.vlmr"));
        }
    }
    vPlatform::Install(nullptr);
}

namespace {

struct Activation {
    // As the button's clicks come, then as they stood when its activation
    // returned.
    int clicks { 0 };
    int atOnce { -1 };
};

void CountClick(GtkButton*, gpointer count)
{
    ++*static_cast<int*>(count);
}

// Save, activated once the chooser is up; until the chooser goes (it
// answers once it has read its folder), again each time.
gboolean ActivateSaveWhenUp(gpointer data)
{
    auto* seen = static_cast<Activation*>(data);
    GtkWidget* dialog = MappedFileChooser();
    GtkWidget* accept = dialog ? gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT) : nullptr;
    if (!accept)
        return G_SOURCE_CONTINUE;
    if (seen->atOnce < 0)
        g_signal_connect(accept, "clicked", G_CALLBACK(CountClick), &seen->clicks);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), "at-once.vlmr");
    const int before = seen->clicks;
    gtk_widget_activate(accept);
    if (seen->atOnce < 0)
        seen->atOnce = seen->clicks - before;
    return G_SOURCE_CONTINUE;
}

// A button of a window of its own, activated once it is shown; the loop
// runs until GTK has clicked it.
Activation ActivatePlainButton()
{
    Activation seen;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* button = gtk_button_new_with_label("Plain");
    gtk_container_add(GTK_CONTAINER(window), button);
    g_signal_connect(button, "clicked", G_CALLBACK(CountClick), &seen.clicks);
    gtk_widget_show_all(window);
    gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!gtk_widget_get_mapped(button) && g_get_monotonic_time() < end)
        g_main_context_iteration(nullptr, TRUE);
    gtk_widget_activate(button);
    seen.atOnce = seen.clicks;
    while (seen.clicks == 0 && g_get_monotonic_time() < end)
        g_main_context_iteration(nullptr, TRUE);
    gtk_widget_destroy(window);
    return seen;
}

}

// The chooser's Save button is clicked the moment a key activates it; any
// other button, made after a chooser was, keeps GTK's way: clicked only
// once it was shown pressed.
TEST(GtkFileChooser, OnlyItsAcceptButtonIsClickedAtOnceWhenActivated)
{
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    TempFolder temp;
    vPlatformGtk platform;
    vPlatform::Install(&platform);
    vFileDialogRequest request;
    request.kind = eFileDialogKind::kSave;
    request.startPath = temp.Path() + "/";
    request.defaultName = "sky.vlmr";
    Activation save;
    guint activating = g_timeout_add(100, ActivateSaveWhenUp, &save);
    guint leftOver = g_timeout_add_seconds(30, AcceptLeftOver, nullptr);
    vFileDialogResult result;
    eResult answer = platform.ShowFileDialog(request, result);
    g_source_remove(leftOver);
    g_source_remove(activating);
    Activation plain = ActivatePlainButton();
    vPlatform::Install(nullptr);

    EXPECT_EQ(save.atOnce, 1);
    EXPECT_EQ(answer, eSuccess);
    EXPECT_EQ(result.path, temp.Path("at-once.vlmr"));
    EXPECT_EQ(plain.atOnce, 0) << "another button was clicked at once";
    EXPECT_EQ(plain.clicks, 1);
}
