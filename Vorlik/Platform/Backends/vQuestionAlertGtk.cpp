/*
 * Asks a three-way question in a modal GTK dialog and translates the response into an answer. Ask
 * returns false, leaving answer untouched, when there is no room or no dialog; closing the dialog
 * in any other way than by the first two buttons counts as cancel.
 */
#include "Vorlik/Platform/Backends/vQuestionAlertGtk.h"

#include "Vorlik/Platform/Backends/vDialogRoom.h"
#include "Vorlik/Platform/Backends/vHeldElsewhere.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/vSplashWindows.h"

namespace {

eQuestionAnswer AnswerFor(gint response)
{
    switch (response) {
    case GTK_RESPONSE_YES:
        return eQuestionAnswer::kFirst;
    case GTK_RESPONSE_NO:
        return eQuestionAnswer::kSecond;
    default:
        // Cancel, Escape and the window's close button.
        return eQuestionAnswer::kCancel;
    }
}

}

bool vQuestionAlertGtk::Ask(const vQuestion& question, eQuestionAnswer& answer)
{
    vDialogRoom::Lend room(vDialogRoom::kAlertBytes);
    if (!room.HasRoom())
        return false;
    // The message goes through "%s" so that a percent sign in it is shown and not read as a
    // format.
    GtkWidget* dialog = gtk_message_dialog_new(m_platform.GetMainWindow(), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
        GTK_BUTTONS_NONE, "%s", question.message.c_str());
    if (!dialog)
        return false;
    vSplashWindows::TakeDown();
    if (!question.detail.empty())
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", question.detail.c_str());
    // AnswerFor depends on these response codes, not on the order of the buttons.
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), question.secondButton.c_str(), GTK_RESPONSE_NO,
        question.cancelButton.c_str(), GTK_RESPONSE_CANCEL, question.firstButton.c_str(), GTK_RESPONSE_YES,
        nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
    gtk_window_set_title(GTK_WINDOW(dialog), question.message.c_str());
    answer = AnswerFor(vHeldElsewhere::RunDialog(GTK_DIALOG(dialog)));
    gtk_widget_destroy(dialog);
    return true;
}
