#include <gtest/gtest.h>

#include <gdk/gdkx.h>

#include <string>
#include <vector>

#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFTypeList.h"
#include "Vorlik/FileIO/vCFileDlg.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "support/FileTestSupport.h"

namespace {

GtkWidget* FindFileChooser()
{
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            found = GTK_WIDGET(item->data);
    }
    g_list_free(windows);
    return found;
}

struct Driver {
    bool started { false };
    std::string title;
};

// Once the dialog is on screen, types into it as a user would, through the
// X server: a name, the JPEG item of the type menu (one up from PNG), then
// Return in the name field.
gboolean DriveDialog(gpointer data)
{
    auto* driver = static_cast<Driver*>(data);
    GtkWidget* dialog = FindFileChooser();
    if (!dialog || !gtk_widget_get_window(dialog))
        return G_SOURCE_CONTINUE;
    driver->started = true;
    driver->title = gtk_window_get_title(GTK_WINDOW(dialog));
    std::string window = std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(dialog)));
    const char* argv[] = { "xdotool", "sleep", "0.5", "windowfocus", "--sync", window.c_str(), "key",
        "--clearmodifiers", "--delay", "40", "ctrl+a", "p", "i", "c", "t", "u", "r", "e", "period", "p", "n", "g",
        "sleep", "0.3", "key", "alt+t",
        "sleep", "0.3", "key", "Up", "sleep", "0.3", "key", "alt+n", "sleep", "0.3", "key", "Return", nullptr };
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
            &error)) {
        ADD_FAILURE() << "xdotool: " << (error ? error->message : "cannot start");
        if (error)
            g_error_free(error);
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    }
    return G_SOURCE_REMOVE;
}

}

TEST(GtkSaveDialog, DrivenFromTheKeyboardItAnswersTheTypedNameWithTheChosenType)
{
    // The chooser keeps its settings in GSettings; keep them off the disk.
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    TempFolder temp;
    vPlatformGtk platform;
    vPlatform::Install(&platform);
    vCFTypeList list;
    list.AddGroup(eFileTypeImageFlag);
    list.selected = 2;
    vCFRef path(Utf8String(temp / "untitled.png"));

    Driver driver;
    guint source = g_timeout_add(100, DriveDialog, &driver);
    guint guard = g_timeout_add_seconds(60, [](gpointer) -> gboolean { abort(); }, nullptr);
    eResult answer = SaveFileDialog(path, &list);
    g_source_remove(guard);
    if (!driver.started)
        g_source_remove(source);
    vPlatform::Install(nullptr);

    ASSERT_TRUE(driver.started);
    EXPECT_EQ(driver.title, "Save");
    ASSERT_EQ(answer, eSuccess);
    EXPECT_EQ(Utf8Of(path.GetPath()), temp / "picture.jpg");
    EXPECT_EQ(list.selected, 1);
    EXPECT_EQ(path.fileType, MakeOSType('J', 'P', 'E', 'G'));
    EXPECT_EQ(FindFileChooser(), nullptr);
}
