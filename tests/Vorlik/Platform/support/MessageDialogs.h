#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

// How many GTK message dialogs are visible; `last`, when given, receives the
// last one found.
int CountVisibleMessageDialogs(GtkMessageDialog** last = nullptr);

// What a message dialog showed.
struct ShownAlert {
    bool found { false };
    std::string title;
    std::string primary;
    std::string secondary;
};

// Calls `show`, which runs a modal alert. From inside its modal loop, once a
// message dialog is up, calls `whileUp` (when given), reads the dialog and
// presses its button. A dialog that never closes aborts the program after 20
// seconds rather than hang the run.
ShownAlert ShowAndDismissAlert(const std::function<void()>& show, const std::function<void()>& whileUp = {});
