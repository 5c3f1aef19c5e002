#include <gtest/gtest.h>

#include <gdk/gdkx.h>

#include <string>
#include <vector>

#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "support/ChildProcess.h"

namespace {

const std::vector<std::string> kTypeNames { "BMP Image (*.bmp)", "JPEG Image (*.jpg)", "PNG Image (*.png)",
    "Photoshop PSD (*.psd)" };
const std::vector<std::string> kExtensions { ".bmp", ".jpg", ".png", ".psd" };

// The name rule of the type menu: the old entry's extension, when the name
// ends with it exactly, gives way to the new entry's.
bool RenameForType(const std::string& name, int from, int to, std::string& renamed)
{
    std::string old = from >= 0 && from < 4 ? kExtensions[size_t(from)] : "";
    renamed = name;
    if (old.size() < renamed.size() && renamed.compare(renamed.size() - old.size(), old.size(), old) == 0)
        renamed.resize(renamed.size() - old.size());
    renamed += kExtensions[size_t(to)];
    return true;
}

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

TEST(GtkFileDialog, SaveDialogDrivenFromTheKeyboardAnswersTheTypedNameWithTheChosenType)
{
    // The chooser keeps its settings in GSettings; keep them off the disk.
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    ScratchFolder scratch;
    vPlatformGtk platform;
    vFileDialogRequest request;
    request.kind = eFileDialogKind::kSave;
    request.startPath = scratch.Path() + "/";
    request.defaultName = "untitled.png";
    request.typeNames = kTypeNames;
    request.selected = 2;
    request.allFilesItem = true;
    request.rename = RenameForType;

    Driver driver;
    guint source = g_timeout_add(100, DriveDialog, &driver);
    guint guard = g_timeout_add_seconds(60, [](gpointer) -> gboolean { abort(); }, nullptr);
    vFileDialogResult result;
    eResult answer = platform.ShowFileDialog(request, result);
    g_source_remove(guard);
    if (!driver.started)
        g_source_remove(source);

    ASSERT_TRUE(driver.started);
    EXPECT_EQ(driver.title, "Save");
    ASSERT_EQ(answer, eSuccess);
    EXPECT_EQ(result.path, scratch.Path() + "/picture.jpg");
    EXPECT_EQ(result.selected, 1);
    EXPECT_EQ(FindFileChooser(), nullptr);
}
