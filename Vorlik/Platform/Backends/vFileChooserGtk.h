#pragma once

#include <gtk/gtk.h>

#include "Vorlik/Platform/vFileDialogRequest.h"

// One run of a GtkFileChooserDialog for an open, save or choose-folder
// request: the request's start location, its filter over the file view, and
// for saving a type menu as the chooser's extra widget whose choice rewrites
// the typed name through the request. Overwrite confirmation is on; the
// accept button is clicked at once when a key activates it.
class vFileChooserGtk {
public:
    vFileChooserGtk(const vFileDialogRequest& request, GtkWindow* parent);
    ~vFileChooserGtk();
    vFileChooserGtk(const vFileChooserGtk&) = delete;
    vFileChooserGtk& operator=(const vFileChooserGtk&) = delete;

    // 0 with the result, 2 when cancelled or closed, 24 when the dialog
    // cannot be made.
    eResult Run(vFileDialogResult& result);
    // Answers the dialog that runs as its Cancel button would.
    void Cancel();
    // The dialog, until it runs; null when it could not be made.
    GtkWidget* GetDialog() const { return m_dialog; }

private:
    void MakeDialog(GtkWindow* parent);
    void SetStartLocation();
    void AddTypeMenu();
    void ApplyFilter(int entry);
    void OnTypeChosen();
    void TakeDown();

    static gboolean FilterItem(const GtkFileFilterInfo* info, gpointer self);
    static void OnTypeChanged(GtkComboBox* combo, gpointer self);

    const vFileDialogRequest& m_request;
    GtkWidget* m_dialog { nullptr };
    GtkWidget* m_typeMenu { nullptr };
    int m_selected { 0 };
    // The all-files item is the menu's current choice.
    bool m_allFiles { false };
    // The entry the file view is filtered by; -1 for the whole request.
    int m_filterEntry { -1 };
};
