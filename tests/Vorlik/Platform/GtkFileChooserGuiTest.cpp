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
