#pragma once

#include <gtk/gtk.h>

// Keys and buttons pressed in one of the program's dialogs and still held
// when the dialog closes. The press closed the dialog (Return, the second
// click of a double-click); what comes after it, the key's repeats once
// the main window has the focus again and the releases, belongs to that
// press, not to the window now under it: a repeated Return there would hide
// every pane, a release would end a gesture nobody began.
class vHeldElsewhere {
public:
    // Runs a modal dialog to its answer, then notes what is held.
    static int RunDialog(GtkDialog* dialog);
    // What the X server says is held now is to be dropped.
    static void NoteHeldNow();
    // True for an event that belongs to a press noted: a repeat of a key
    // or its release, a button's release (each forgotten at its release).
    // A key pressed anew once it was let go, wherever its release went (the
    // keyboard is read while a key noted is down), and a button pressed
    // again, are the window's own.
    static bool Drop(const GdkEvent* event);
};
