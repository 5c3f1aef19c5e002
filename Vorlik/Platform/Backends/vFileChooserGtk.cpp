#include "Vorlik/Platform/Backends/vFileChooserGtk.h"

#include <sys/stat.h>

#include "Vorlik/Platform/Backends/vHeldElsewhere.h"

namespace {

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// GTK shows a button activated from the keyboard pressed for a quarter of a
// second before it clicks it, and a chooser activates its accept button
// again once it has looked at the file chosen: on Return half a second
// goes by with the dialog still up, and what the painter types meanwhile
// goes to a dialog about to close. A chooser's accept button is of a kind
// of its own, clicked at once when activated; every other button of the
// process, the chooser's Cancel among them, keeps GTK's way.
void ClickAtOnce(GtkButton* button)
{
    gtk_button_clicked(button);
}

GType AcceptButtonType()
{
    static const GType type = g_type_register_static_simple(GTK_TYPE_BUTTON, "VelmoraAcceptButton",
        sizeof(GtkButtonClass), [](gpointer kind, gpointer) { GTK_BUTTON_CLASS(kind)->activate = ClickAtOnce; },
        sizeof(GtkButton), nullptr, GTypeFlags(0));
    return type;
}

// As gtk_dialog_add_button makes its buttons.
void AddAcceptButton(GtkDialog* dialog, const char* label)
{
    GtkWidget* button = GTK_WIDGET(g_object_new(AcceptButtonType(), "label", label, "use-underline", TRUE, nullptr));
    gtk_widget_set_can_default(button, TRUE);
    gtk_widget_show(button);
    gtk_dialog_add_action_widget(dialog, button, GTK_RESPONSE_ACCEPT);
}

const char* TitleOf(eFileDialogKind kind)
{
    switch (kind) {
    case eFileDialogKind::kSave:
        return "Save";
    case eFileDialogKind::kChooseFolder:
        return "Choose a Folder";
    case eFileDialogKind::kOpen:
        break;
    }
    return "Open";
}

}

vFileChooserGtk::vFileChooserGtk(const vFileDialogRequest& request, GtkWindow* parent)
    : m_request(request)
    , m_selected(request.selected)
{
    MakeDialog(parent);
}

vFileChooserGtk::~vFileChooserGtk()
{
    if (m_dialog)
        gtk_widget_destroy(m_dialog);
}

void vFileChooserGtk::MakeDialog(GtkWindow* parent)
{
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
    const char* accept = "_Open";
    if (m_request.kind == eFileDialogKind::kSave) {
        action = GTK_FILE_CHOOSER_ACTION_SAVE;
        accept = "_Save";
    } else if (m_request.kind == eFileDialogKind::kChooseFolder) {
        action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
        accept = "_Choose";
    }
    m_dialog = gtk_file_chooser_dialog_new(TitleOf(m_request.kind), parent, action, "_Cancel",
        GTK_RESPONSE_CANCEL, nullptr);
    if (!m_dialog)
        return;
    AddAcceptButton(GTK_DIALOG(m_dialog), accept);
    gtk_window_set_modal(GTK_WINDOW(m_dialog), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(m_dialog), GTK_RESPONSE_ACCEPT);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(m_dialog);
    // The program reads and writes through the kernel, not through GVfs.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (m_request.kind == eFileDialogKind::kSave) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        AddTypeMenu();
    }
    SetStartLocation();
    if (m_request.kind == eFileDialogKind::kSave) {
        gtk_file_chooser_set_current_name(chooser, m_request.defaultName.c_str());
        ApplyFilter(m_selected >= 0 && m_selected < int(m_request.typeNames.size()) ? m_selected : -1);
    } else if (m_request.kind == eFileDialogKind::kOpen) {
        ApplyFilter(-1);
    }
}

void vFileChooserGtk::SetStartLocation()
{
    const std::string& start = m_request.startPath;
    if (start.empty() || start[0] != '/')
        return;
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(m_dialog);
    if (IsFolder(start)) {
        gtk_file_chooser_set_current_folder(chooser, start.c_str());
        return;
    }
    if (m_request.kind == eFileDialogKind::kOpen && Exists(start)) {
        gtk_file_chooser_set_filename(chooser, start.c_str());
        return;
    }
    std::string folder = FolderOf(start);
    if (IsFolder(folder))
        gtk_file_chooser_set_current_folder(chooser, folder.c_str());
}

void vFileChooserGtk::AddTypeMenu()
{
    if (m_request.typeNames.empty())
        return;
    m_typeMenu = gtk_combo_box_text_new();
    for (const std::string& name : m_request.typeNames)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(m_typeMenu), name.c_str());
    if (m_request.allFilesItem)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(m_typeMenu), "All Files");
    if (m_selected >= 0 && m_selected < int(m_request.typeNames.size()))
        gtk_combo_box_set_active(GTK_COMBO_BOX(m_typeMenu), m_selected);
    g_signal_connect(m_typeMenu, "changed", G_CALLBACK(OnTypeChanged), this);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GtkWidget* label = gtk_label_new_with_mnemonic("File _type:");
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), m_typeMenu);
    gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), m_typeMenu, FALSE, FALSE, 0);
    gtk_widget_show_all(box);
    gtk_file_chooser_set_extra_widget(GTK_FILE_CHOOSER(m_dialog), box);
}

void vFileChooserGtk::ApplyFilter(int entry)
{
    m_filterEntry = entry;
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(m_dialog);
    if (!m_request.filter)
        return;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, entry >= 0 && entry < int(m_request.typeNames.size())
            ? m_request.typeNames[size_t(entry)].c_str()
            : "Readable Files");
    gtk_file_filter_add_custom(filter, GtkFileFilterFlags(GTK_FILE_FILTER_FILENAME | GTK_FILE_FILTER_MIME_TYPE),
        FilterItem, this, nullptr);
    // Setting a filter that the chooser does not list also adds it there.
    gtk_file_chooser_set_filter(chooser, filter);
}

gboolean vFileChooserGtk::FilterItem(const GtkFileFilterInfo* info, gpointer self)
{
    auto* chooser = static_cast<vFileChooserGtk*>(self);
    if (!info->filename)
        return FALSE;
    std::string path = info->filename;
    std::string contentType = info->mime_type ? info->mime_type : "";
    return chooser->m_request.filter(path, IsFolder(path), contentType, chooser->m_filterEntry);
}

void vFileChooserGtk::OnTypeChanged(GtkComboBox*, gpointer self)
{
    static_cast<vFileChooserGtk*>(self)->OnTypeChosen();
}

void vFileChooserGtk::OnTypeChosen()
{
    int chosen = gtk_combo_box_get_active(GTK_COMBO_BOX(m_typeMenu));
    if (chosen < 0)
        return;
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(m_dialog);
    if (chosen >= int(m_request.typeNames.size())) {
        // The all-files item: every file listed, name and type untouched.
        m_allFiles = true;
        m_filterEntry = -1;
        if (m_request.filter) {
            GtkFileFilter* all = gtk_file_filter_new();
            gtk_file_filter_set_name(all, "All Files");
            gtk_file_filter_add_pattern(all, "*");
            gtk_file_chooser_set_filter(chooser, all);
        }
        return;
    }
    if (m_request.rename) {
        gchar* name = gtk_file_chooser_get_current_name(chooser);
        std::string renamed;
        if (name && m_request.rename(name, m_selected, chosen, renamed))
            gtk_file_chooser_set_current_name(chooser, renamed.c_str());
        g_free(name);
    }
    m_selected = chosen;
    m_allFiles = false;
    ApplyFilter(chosen);
}

eResult vFileChooserGtk::Run(vFileDialogResult& result)
{
    if (!m_dialog)
        return eCreateFailed;
    // A "/" typed in the dialog opens its location bar and moves the focus
    // into the bar's entry at once, but GTK shows the bar only from its
    // next frame on, when its sliding in begins. A key that comes before
    // that frame (the release of that same "/", the next letter typed)
    // goes to an entry that does not exist on the screen yet, which GTK
    // reports as a critical fault and drops. Without animations the bar
    // is shown at once; the desktop's choice comes back afterwards.
    GtkSettings* settings = gtk_settings_get_default();
    if (settings)
        g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
    int response = vHeldElsewhere::RunDialog(GTK_DIALOG(m_dialog));
    if (settings)
        gtk_settings_reset_property(settings, "gtk-enable-animations");
    gchar* chosen = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(m_dialog))
                                                    : nullptr;
    TakeDown();
    if (!chosen)
        return eHandled;
    result.path = chosen;
    g_free(chosen);
    result.selected = m_allFiles ? m_request.AllFilesIndex() : m_selected;
    return eSuccess;
}

void vFileChooserGtk::Cancel()
{
    if (m_dialog)
        gtk_dialog_response(GTK_DIALOG(m_dialog), GTK_RESPONSE_CANCEL);
}

// The work the dialog asked for (a save, an open) begins as soon as the
// answer is back, and the main loop does not run again until it ends: a
// dialog only destroyed would stay on the screen meanwhile, its button
// pressed, and the keys typed after it would go to it and be lost. The
// server takes the dialog down before the answer goes back, so the window
// manager hands the focus back to the main window and the keys wait there.
void vFileChooserGtk::TakeDown()
{
    if (!m_dialog)
        return;
    // Hidden first: the destruction of a file chooser takes a while of its
    // own.
    gtk_widget_hide(m_dialog);
    if (GdkDisplay* display = gdk_display_get_default())
        gdk_display_sync(display);
    gtk_widget_destroy(m_dialog);
    m_dialog = nullptr;
}
