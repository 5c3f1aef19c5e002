#include "Vorlik/Platform/Backends/vPlatformGtk.h"

#include <cstdio>
#include <cstdlib>

#include "Vorlik/Platform/Backends/vDialogRoom.h"
#include "Vorlik/Platform/Backends/vFileChooserGtk.h"
#include "Vorlik/Platform/Backends/vHeldElsewhere.h"
#include "Vorlik/Platform/Backends/vPrintHostGtk.h"
#include "Vorlik/Platform/Backends/vWindowGtk.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Platform/vSplashWindows.h"

namespace {

// What the first chooser and alert of a run take that later ones find
// made: threads with their stacks and heaps, the icon theme, fonts. Less
// than this free and they are left to the first dialog.
constexpr size_t kPreparingBytes = size_t(1) << 30;

// The reserve's size: VELMORA_DIALOG_RESERVE_MB, if set, gives it in
// megabytes (the tests' way to leave a chooser too little room).
size_t DialogReserveBytes()
{
    const char* given = g_getenv("VELMORA_DIALOG_RESERVE_MB");
    if (!given || !*given)
        return vDialogRoom::kReserveBytes;
    return size_t(strtoul(given, nullptr, 10)) << 20;
}

GtkWidget* NewAlertDialog(GtkWindow* parent, const char* mainText, const char* informativeText)
{
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_OK, "%s",
        mainText ? mainText : "");
    if (informativeText)
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", informativeText);
    gtk_window_set_title(GTK_WINDOW(dialog), mainText ? mainText : "");
    return dialog;
}

// GTK keeps a chooser's bookmarks in its folder of the user's
// configuration folder and warns at every chooser where what stands there
// is no folder: such an account hears it from the first chooser asked
// for, not at every start.
bool BookmarksFolderUsable()
{
    gchar* path = g_build_filename(g_get_user_config_dir(), "gtk-3.0", nullptr);
    bool usable = true;
    while (usable && path[0] == '/' && path[1] != '\0') {
        usable = !g_file_test(path, G_FILE_TEST_EXISTS) || g_file_test(path, G_FILE_TEST_IS_DIR);
        gchar* parent = g_path_get_dirname(path);
        g_free(path);
        path = parent;
    }
    g_free(path);
    return usable;
}

// Builds what showing a dialog would, short of showing it: its window on
// the server (never mapped), its texts laid out in their fonts.
void LayOutUnshown(GtkWidget* dialog)
{
    gtk_widget_realize(dialog);
    GtkRequisition size;
    gtk_widget_get_preferred_size(dialog, nullptr, &size);
    GtkAllocation area { 0, 0, size.width, size.height };
    gtk_widget_size_allocate(dialog, &area);
}

}

bool vPlatformGtk::InitToolkit()
{
    // GDK keeps a new copy of the list on every call, for the whole process.
    static const bool backendsChosen = [] {
        gdk_set_allowed_backends("x11,*");
        return true;
    }();
    if (!backendsChosen)
        return false;
    // Every window is drawn from the program's own images, never through
    // OpenGL, yet opening the display would load and probe the GL drivers
    // first: a large part of the start-up. GDK reads this once, as the
    // display opens; a choice of the user's own stands, and programs
    // started from here later do not inherit ours.
    // A relative XDG base folder names no folder, and the program's own
    // files ignore it; GLib would take it as it is, and the file chooser
    // would make its folder under whatever folder the program runs in.
    for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
        const char* value = g_getenv(name);
        if (value && value[0] != '/')
            g_unsetenv(name);
    }
    const bool glChosen = g_getenv("GDK_GL") != nullptr;
    if (!glChosen)
        g_setenv("GDK_GL", "disable", TRUE);
    const bool ready = gtk_init_check(nullptr, nullptr);
    if (!glChosen)
        g_unsetenv("GDK_GL");
    return ready;
}

// The alert also goes to the standard error stream, where a session's log
// or a terminal keeps it after the window is gone.
void vPlatformGtk::RunStandardAlert(const char* mainText, const char* informativeText)
{
    const char* program = g_get_prgname();
    fprintf(stderr, "%s: alert: %s%s%s\n", program ? program : "velmora", mainText ? mainText : "",
        informativeText ? "\n" : "", informativeText ? informativeText : "");
    // Without the room it needs the dialog would end the program: the
    // painter reads the alert in the main window instead, drawn into what
    // the window already holds.
    vDialogRoom::Lend room(vDialogRoom::kAlertBytes);
    if (!room.HasRoom() || m_alertNoRoom) {
        vSplashWindows::TakeDown();
        ShowAlertInWindow(m_mainHost, mainText, informativeText);
        return;
    }
    vSplashWindows::TakeDown();
    GtkWidget* dialog = NewAlertDialog(m_mainWindow, mainText, informativeText);
    vHeldElsewhere::RunDialog(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

// GLib looks for the settings schemas once a process, and a chooser needs
// them: where they could not be read for lack of room none would be found
// for the rest of the run, and GLib would end the program at every
// chooser. The chooser and the alert built here, never shown, leave made
// what every later one would otherwise make the first time (its settings,
// the icon theme, the fonts of its texts and the threads that sort them).
void vPlatformGtk::PrepareDialogs()
{
    g_settings_schema_source_get_default();
    if (gdk_display_get_default() && vDialogRoom::IsFree(kPreparingBytes)) {
        vFileDialogRequest request;
        request.kind = eFileDialogKind::kSave;
        request.defaultName = "untitled";
        request.typeNames = { "Image" };
        request.allFilesItem = true;
        if (BookmarksFolderUsable()) {
            vFileChooserGtk chooser(request, m_mainWindow);
            if (chooser.GetDialog())
                LayOutUnshown(chooser.GetDialog());
        }
        GtkWidget* alert = NewAlertDialog(m_mainWindow, "Alert", "Prepared");
        LayOutUnshown(alert);
        gtk_widget_destroy(alert);
    }
    vDialogRoom::Take(DialogReserveBytes());
}

void vPlatformGtk::SetSystemCursorVisible(bool visible)
{
    m_cursorVisible = visible;
    ApplyCursor();
}

void vPlatformGtk::ApplyCursor()
{
    if (!m_mainWindow)
        return;
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(m_mainWindow));
    if (!window)
        return;
    GdkCursor* cursor = m_cursorVisible
        ? nullptr
        : gdk_cursor_new_for_display(gdk_window_get_display(window), GDK_BLANK_CURSOR);
    gdk_window_set_cursor(window, cursor);
    if (cursor)
        g_object_unref(cursor);
}

void vPlatformGtk::DispatchPending()
{
    const u32 buttons = vInputRouter::Get().ButtonChanges();
    for (int i = 0; MayDispatchMore(i, buttons) && gtk_events_pending(); ++i)
        gtk_main_iteration_do(FALSE);
}

void vPlatformGtk::DrawPresented()
{
    vWindowGtk::DrawAllWaiting();
}

std::unique_ptr<vPrintHost> vPlatformGtk::NewPrintHost()
{
    return std::make_unique<vPrintHostGtk>(*this);
}

std::unique_ptr<vWindowHost> vPlatformGtk::NewWindowHost()
{
    return std::make_unique<vWindowGtk>();
}

// From the windows' own events; the server is asked only before the first
// of them, when nothing has said where the pointer is.
CIntPoint vPlatformGtk::GetPointerOnScreen() const
{
    CIntPoint seen;
    if (vWindowGtk::GetLastPointerOnScreen(seen))
        return seen;
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer)
        return vPlatform::GetPointerOnScreen();
    gint x = 0;
    gint y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    vWindowGtk::NotePointerOnScreen(CIntPoint(x, y));
    return { x, y };
}

bool vPlatformGtk::HasPenDevice() const
{
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    if (!seat)
        return false;
    GList* pens = gdk_seat_get_slaves(seat, GDK_SEAT_CAPABILITY_TABLET_STYLUS);
    bool found = pens != nullptr;
    g_list_free(pens);
    return found;
}

void vPlatformGtk::SetMainWindowHost(vWindowHost* window)
{
    // Every window of this backend is a vWindowGtk.
    auto* gtkWindow = static_cast<vWindowGtk*>(window);
    m_mainHost = window;
    m_mainWindow = gtkWindow ? gtkWindow->GetGtkWindow() : nullptr;
    m_penFeed.reset();
    m_penFeed = vPenEventFeedGtk::FromEnvironment(gtkWindow ? gtkWindow->GetContentWidget() : nullptr);
    m_menus.AttachTo(gtkWindow);
    ApplyCursor();
}

eResult vPlatformGtk::ShowFileDialog(const vFileDialogRequest& request, vFileDialogResult& result)
{
    if (!gdk_display_get_default())
        return eCreateFailed;
    vDialogRoom::Lend room(vDialogRoom::kChooserBytes);
    if (!room.HasRoom())
        return eOutOfMemory;
    vSplashWindows::TakeDown();
    vFileChooserGtk chooser(request, m_mainWindow);
    m_choosers.push_back(&chooser);
    eResult answer = chooser.Run(result);
    m_choosers.pop_back();
    return answer;
}

void vPlatformGtk::CancelFileDialogs()
{
    for (vFileChooserGtk* chooser : m_choosers)
        chooser->Cancel();
}

eResult vPlatformGtk::AskReplace(const std::string& path)
{
    if (!gdk_display_get_default())
        return eCreateFailed;
    vDialogRoom::Lend room(vDialogRoom::kAlertBytes);
    if (!room.HasRoom())
        return eOutOfMemory;
    vSplashWindows::TakeDown();
    gchar* name = g_path_get_basename(path.c_str());
    gchar* folder = g_path_get_dirname(path.c_str());
    gchar* folderName = g_path_get_basename(folder);
    GtkWidget* dialog = gtk_message_dialog_new(m_mainWindow, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
        GTK_BUTTONS_NONE, "A file named \u201c%s\u201d already exists. Do you want to replace it?", name);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
        "The file already exists in \u201c%s\u201d. Replacing it will overwrite its contents.", folderName);
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL, "_Replace", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    int response = vHeldElsewhere::RunDialog(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    g_free(folderName);
    g_free(folder);
    g_free(name);
    return response == GTK_RESPONSE_ACCEPT ? eSuccess : eHandled;
}
