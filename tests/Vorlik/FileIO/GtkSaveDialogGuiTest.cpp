/*
 * Drives the real GTK save and open dialogs on an X display and checks what the dialog calls hand
 * back. A dialog call blocks in its own main loop, so each test first sets a GLib timer that finds
 * the mapped chooser and works or inspects it from inside that loop. The save tests pass a Driver
 * with a list of steps through RunDriven; the open test uses a single inspection that ends in
 * Cancel. The outcome is read from the path reference, the type list or the reply record once the
 * call has returned.
 */
#include <gtest/gtest.h>

#include <gdk/gdkx.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFTypeList.h"
#include "Vorlik/FileIO/vCFileDlg.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "support/MappedFileChooser.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"

namespace {

// Works the dialog as a user would, through the X server, one step at a
// time: each step answers false until the dialog shows what the step before
// did, and then acts. A step that never takes effect cancels the dialog,
// saying where it stood.
struct Driver {
    using Step = std::function<bool(GtkWidget* dialog)>;
    // Run in order, each called again on every poll until it answers true, so a step must not act
    // before its check of the dialog has passed.
    std::vector<Step> steps;
    bool started { false };
    std::string title;
    std::string proposed;
    // 0 while the dialog still waits for the focus, then n for steps[n - 1]; it ends at
    // steps.size() + 1, when nothing is left but to wait for the dialog to close.
    size_t step { 0 };
    // Counted over the dialog's whole life, not afresh for each step.
    int polls { 0 };
    // True only when the timer has removed itself, which tells RunDriven not to remove it a second
    // time.
    bool finished { false };
    std::string failure;
};

// Blocks until xdotool has exited. It is called from a timer callback, so the dialog handles the
// keys only after that callback has returned; that is why their effect is checked by the next step
// on a later poll.
bool RunXdotool(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("xdotool"));
    // The pointers borrow the strings in args, which outlive the synchronous call. The list must
    // end in a null pointer.
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    gint status = 0;
    // Two things can fail: starting the program, which makes the call return false, and the
    // program itself, which leaves a status other than 0.
    return g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
               &status, nullptr)
        && status == 0;
}

std::string CurrentName(GtkWidget* dialog)
{
    gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog));
    std::string text = name ? name : "";
    g_free(name);
    return text;
}

// Answers the zero-based item chosen in the type menu, or -1 if the dialog has no extra container,
// no combo box in it, or no active item.
int ChosenType(GtkWidget* dialog)
{
    GtkWidget* extra = gtk_file_chooser_get_extra_widget(GTK_FILE_CHOOSER(dialog));
    if (!GTK_IS_CONTAINER(extra))
        return -1;
    GList* children = gtk_container_get_children(GTK_CONTAINER(extra));
    int active = -1;
    for (GList* item = children; item; item = item->next) {
        if (GTK_IS_COMBO_BOX(item->data))
            active = gtk_combo_box_get_active(GTK_COMBO_BOX(item->data));
    }
    // Only the list cells are ours to free; the widgets in them belong to the container.
    g_list_free(children);
    return active;
}

std::string CurrentFolder(GtkWidget* dialog)
{
    // The chooser hands over a newly allocated string, or null while it has no current folder;
    // null becomes an empty text here.
    gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
    std::string text = folder ? folder : "";
    g_free(folder);
    return text;
}

gboolean DriveDialog(gpointer data)
{
    auto* driver = static_cast<Driver*>(data);
    GtkWidget* dialog = MappedFileChooser();
    // Being mapped is not enough: the focus step below needs the widget's GDK window for its X
    // window id.
    if (!dialog || !gtk_widget_get_window(dialog))
        return G_SOURCE_CONTINUE;
    // Title and proposed name are taken once, before any key is sent, since the first steps
    // overwrite the name.
    if (!driver->started) {
        driver->started = true;
        driver->title = gtk_window_get_title(GTK_WINDOW(dialog));
        driver->proposed = CurrentName(dialog);
    }
    // At one poll every 100 ms this gives up after about 30 seconds. Polls go on counting after
    // the last step, so a dialog that stays open after its final Return ends here too, with a step
    // number one past the list.
    if (++driver->polls > 300) {
        driver->failure = "step " + std::to_string(driver->step) + " never took effect; name " + CurrentName(dialog)
            + ", type " + std::to_string(ChosenType(dialog)) + ", folder " + CurrentFolder(dialog);
        // Cancelling makes the blocked dialog call return, so the test can report the failure text
        // instead of hanging.
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        driver->finished = true;
        return G_SOURCE_REMOVE;
    }
    if (driver->step == 0) {
        // The keys go to the dialog only once it has the focus.
        RunXdotool({ "windowfocus", "--sync", std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(dialog))) });
        // What counts is GTK's own view of the focus, not xdotool's answer. Until it agrees, the
        // request is repeated on each poll.
        if (gtk_window_has_toplevel_focus(GTK_WINDOW(dialog)))
            driver->step = 1;
    } else if (driver->step <= driver->steps.size() && driver->steps[driver->step - 1](dialog)) {
        // The step has acted; its effect is judged by the next one, 100 ms later at the earliest.
        ++driver->step;
    }
    return G_SOURCE_CONTINUE;
}

// Runs a dialog call while the driver works the dialog; a dialog that never
// closes ends the test program.
eResult RunDriven(Driver& driver, const std::function<eResult()>& run)
{
    // The timer holds the address of the caller's driver and must be gone before that driver is.
    // It first fires inside the main loop that run() enters.
    guint source = g_timeout_add(100, DriveDialog, &driver);
    // Longer than the driver's own limit of about 30 seconds, so a stuck step is normally reported
    // as a failure before this aborts the whole program.
    guint guard = g_timeout_add_seconds(90, [](gpointer) -> gboolean { abort(); }, nullptr);
    eResult answer = run();
    g_source_remove(guard);
    // A source that returned G_SOURCE_REMOVE no longer exists, and removing it again would draw a
    // GLib warning. If the dialog closed as planned, the timer is still running and has to be
    // stopped here.
    if (!driver.finished)
        g_source_remove(source);
    return answer;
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
    // Zero-based item of the type menu: 2 is PNG, matching the proposed name, and 1 is JPEG.
    list.selected = 2;
    vCFRef path(Utf8String(temp.Path("untitled.png")));

    // A name, the JPEG item of the type menu (one up from PNG), then Return
    // in the name field.
    Driver driver;
    driver.steps = {
        [](GtkWidget*) {
            // Ctrl+A selects the proposed name so that typing replaces it. If xdotool fails, the
            // step answers false and the keys are sent again on the next poll.
            return RunXdotool(
                { "key", "--clearmodifiers", "ctrl+a", "p", "i", "c", "t", "u", "r", "e", "period", "p", "n", "g" });
        },
        [](GtkWidget* dialog) {
            // The whole name must have arrived before the focus leaves the field. Alt+T then goes
            // to the type menu, and Up moves it from item 2 to item 1.
            return CurrentName(dialog) == "picture.png" && RunXdotool({ "key", "--clearmodifiers", "alt+t", "Up" });
        },
        [](GtkWidget* dialog) {
            // Choosing JPEG also has to change the typed extension from ".png" to ".jpg". Both are
            // awaited before Alt+N goes back to the name field, where Return saves.
            return ChosenType(dialog) == 1 && CurrentName(dialog) == "picture.jpg"
                && RunXdotool({ "key", "--clearmodifiers", "alt+n", "Return" });
        },
    };
    eResult answer = RunDriven(driver, [&] { return SaveFileDialog(path, &list); });
    // The platform is a local object installed by address. It is taken out before the assertions
    // because a failing ASSERT returns from the test at once.
    vPlatform::Install(nullptr);

    ASSERT_TRUE(driver.started);
    EXPECT_EQ(driver.failure, "");
    EXPECT_EQ(driver.title, "Save");
    ASSERT_EQ(answer, eSuccess);
    EXPECT_EQ(Utf8Of(path.GetPath()), temp.Path("picture.jpg"));
    EXPECT_EQ(list.selected, 1);
    EXPECT_EQ(path.fileType, MakeOSType('J', 'P', 'E', 'G'));
    EXPECT_EQ(MappedFileChooser(), nullptr);
}

// A name typed with JPEG's longer extension while BMP is chosen in the type
// menu is saved under that name, as a JPEG.
TEST(GtkSaveDialog, ATypedJpegExtensionChoosesJpegOverTheMenusType)
{
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    TempFolder temp;
    vPlatformGtk platform;
    vPlatform::Install(&platform);
    vCFTypeList list;
    list.AddGroup(eFileTypeImageFlag);
    // Item 0 is BMP, as in the proposed name.
    list.selected = 0;
    vCFRef path(Utf8String(temp.Path("untitled.bmp")));

    Driver driver;
    driver.steps = {
        [](GtkWidget*) {
            return RunXdotool({ "key", "--clearmodifiers", "ctrl+a", "s", "k", "y", "period", "j", "p", "e", "g" });
        },
        [](GtkWidget* dialog) {
            // Typing an extension does not move the menu: it still stands at BMP when Return is
            // pressed. The change to JPEG shows only in the answer, where list.selected goes from
            // 0 to 1.
            return CurrentName(dialog) == "sky.jpeg" && ChosenType(dialog) == 0
                && RunXdotool({ "key", "--clearmodifiers", "Return" });
        },
    };
    eResult answer = RunDriven(driver, [&] { return SaveFileDialog(path, &list); });
    vPlatform::Install(nullptr);

    ASSERT_TRUE(driver.started);
    EXPECT_EQ(driver.failure, "");
    ASSERT_EQ(answer, eSuccess);
    EXPECT_EQ(Utf8Of(path.GetPath()), temp.Path("sky.jpeg"));
    EXPECT_EQ(list.selected, 1);
    EXPECT_EQ(path.fileType, MakeOSType('J', 'P', 'E', 'G'));
    EXPECT_EQ(path.GetFileType(), eFileTypeJPEG);
    EXPECT_EQ(MappedFileChooser(), nullptr);
}

namespace {

// Shared between the open test and its timer callback: probes is filled in by the test beforehand,
// the rest by the callback. shown gets one entry for each probe, in the same order.
struct OpenDialogSeen {
    bool seen { false };
    int waits { 0 };
    std::string folder;
    std::string title;
    std::vector<bool> shown;
    std::vector<std::string> probes;
};

// Reads the open dialog's start folder and asks its filter about each probe,
// then cancels it.
gboolean InspectOpenDialog(gpointer data)
{
    auto* seen = static_cast<OpenDialogSeen*>(data);
    GtkWidget* dialog = MappedFileChooser();
    if (!dialog)
        return G_SOURCE_CONTINUE;
    // The chooser moves to the start file's folder once it has loaded it.
    gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
    seen->folder = folder ? folder : "";
    g_free(folder);
    // Polls again up to 49 times, about five seconds, while the folder is still empty. The 50th
    // time it goes on regardless, so that the folder check in the test fails instead of the dialog
    // staying open.
    if (seen->folder.empty() && ++seen->waits < 50)
        return G_SOURCE_CONTINUE;
    seen->seen = true;
    seen->title = gtk_window_get_title(GTK_WINDOW(dialog));
    GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog));
    for (const std::string& probe : seen->probes) {
        GtkFileFilterInfo info {};
        // Tells the filter which fields of info are filled in. Both are given because a rule may
        // match on the file name or on the MIME type.
        info.contains = GtkFileFilterFlags(GTK_FILE_FILTER_FILENAME | GTK_FILE_FILTER_MIME_TYPE);
        info.filename = probe.c_str();
        // With no data passed, the type is guessed from the name alone.
        gchar* type = g_content_type_guess(probe.c_str(), nullptr, 0, nullptr);
        gchar* mime = g_content_type_get_mime_type(type);
        info.mime_type = mime;
        seen->shown.push_back(filter && gtk_file_filter_filter(filter, &info));
        // info.mime_type points into this string, so it is freed only after the filter has been
        // asked.
        g_free(mime);
        g_free(type);
    }
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
}

}

TEST(GtkOpenDialog, OpensWhereAskedAndFiltersByTheList)
{
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    TempFolder temp;
    // One byte of content will do, since the probes are judged by their names and not by what the
    // files hold.
    WriteFileBytes(temp.Path("sky.png"), { 1 });
    WriteFileBytes(temp.Path("notes.txt"), { 2 });
    WriteFileBytes(temp.Path("photo.jpeg"), { 3 });
    // A folder among the probes: it must pass the image filter as well, as the last entry of the
    // expected list says.
    ASSERT_EQ(mkdir(temp.Path("Holiday").c_str(), 0700), 0);
    vPlatformGtk platform;
    vPlatform::Install(&platform);
    vCFTypeList list;
    list.AddGroup(eFileTypeImageFlag);

    OpenDialogSeen seen;
    seen.probes = { temp.Path("sky.png"), temp.Path("notes.txt"), temp.Path("photo.jpeg"), temp.Path("Holiday") };
    // The same arrangement as in RunDriven: seen.seen plays the part of finished and decides
    // whether the timer is still there to be removed.
    guint source = g_timeout_add(100, InspectOpenDialog, &seen);
    guint guard = g_timeout_add_seconds(60, [](gpointer) -> gboolean { abort(); }, nullptr);
    vCFRef path(Utf8String(temp.Path("sky.png")));
    eResult answer = OpenFileDialog(path, &list);
    g_source_remove(guard);
    if (!seen.seen)
        g_source_remove(source);
    vPlatform::Install(nullptr);

    ASSERT_TRUE(seen.seen);
    // A cancelled dialog answers eHandled rather than eSuccess, and the path keeps the value it
    // had before the call.
    EXPECT_EQ(answer, eHandled);
    EXPECT_EQ(seen.title, "Open");
    EXPECT_EQ(seen.folder, temp.Path());
    // photo.jpeg is shown by its type, not its extension.
    EXPECT_EQ(seen.shown, (std::vector<bool> { true, false, true, true }));
    EXPECT_EQ(Utf8Of(path.GetPath()), temp.Path("sky.png"));
}

TEST(GtkSaveDialog, TheOldPutFileDialogFillsTheCallersReply)
{
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    TempFolder temp;
    vPlatformGtk platform;
    vPlatform::Install(&platform);
    vCFRef path(Utf8String(temp.Path("painting.vlmr")));

    // It opens where GTK chooses: the test takes it to its folder, then a
    // name is typed over the proposal and Return saves.
    const std::string folder = temp.Path();
    Driver driver;
    driver.steps = {
        [&](GtkWidget* dialog) {
            return gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder.c_str());
        },
        [&](GtkWidget* dialog) {
            // Waits until the chooser has really moved, then names the field with Alt+N, since the
            // focus may be elsewhere after the change of folder.
            return CurrentFolder(dialog) == folder
                && RunXdotool({ "key", "--clearmodifiers", "alt+n", "ctrl+a", "s", "k", "e", "t", "c", "h" });
        },
        [](GtkWidget* dialog) {
            return CurrentName(dialog) == "sketch" && RunXdotool({ "key", "--clearmodifiers", "Return" });
        },
    };
    NavReplyRecord reply;
    eResult answer = RunDriven(driver, [&] { return PutFileDialogOld(path, &reply); });
    vPlatform::Install(nullptr);

    ASSERT_TRUE(driver.started);
    EXPECT_EQ(driver.failure, "");
    EXPECT_EQ(driver.title, "Save");
    // The proposal is "untitled", although the reference passed in names painting.vlmr.
    EXPECT_EQ(driver.proposed, "untitled");
    EXPECT_EQ(answer, eSuccess);
    ASSERT_EQ(reply.validRecord, 1u);
    ASSERT_EQ(reply.count, 1);
    EXPECT_EQ(std::string(reply.selection[0]), temp.Path("sketch"));
    // The temporary folder is new and holds no "sketch", so nothing is being replaced.
    EXPECT_EQ(reply.replacing, 0u);
    // The reply's selection is read before this call, which ends the record's use.
    EXPECT_EQ(NavDisposeReply(&reply), eSuccess);
    EXPECT_EQ(MappedFileChooser(), nullptr);
}
