/*
 * Asks a question through the platform's alert and plays the user from a timer while the dialog is
 * up. AskAndEnd starts the timer and then calls Ask, which returns only when the dialog has ended.
 * Meanwhile ReadAndEnd finds the dialog, notes what it shows in the Ending's Seen, and closes it
 * in the way the Ending describes. The tests then compare the notes and the answer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "support/MessageDialogs.h"

// The three-answer question as a real GTK dialog: its texts and buttons as
// the user sees them, and the answer each way of closing it gives.

namespace {

// The answers follow this order: Save is kFirst, Don't Save kSecond, Cancel kCancel. The order on
// screen is another one.
vQuestion SampleQuestion()
{
    return { "Save the changes to “Harbour”?", "Changes you do not save are lost.", "Save", "Don't Save",
        "Cancel" };
}

struct Seen {
    bool found { false };
    std::string primary;
    std::string secondary;
    std::vector<std::string> buttons;
    bool modal { false };
};

// How the user ends the question: a button by its label, the default
// (Return), or the window's close.
struct Ending {
    // Empty without useDefault means the window's close; when useDefault is set, this label is not
    // used to end the dialog.
    std::string button;
    bool useDefault { false };
    Seen seen;
};

// The dialog's buttons in their order on screen (the container order).
void CollectButtons(GtkWidget* widget, gpointer data)
{
    auto* buttons = static_cast<std::vector<GtkWidget*>*>(data);
    // The search stops at a button, so the widgets inside it are not visited; other containers are
    // searched to the bottom.
    if (GTK_IS_BUTTON(widget))
        buttons->push_back(widget);
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_foreach(GTK_CONTAINER(widget), CollectButtons, data);
}

std::vector<GtkWidget*> Buttons(GtkMessageDialog* dialog)
{
    std::vector<GtkWidget*> buttons;
    gtk_container_foreach(GTK_CONTAINER(dialog), CollectButtons, &buttons);
    return buttons;
}

std::string Label(GtkWidget* button)
{
    const gchar* label = gtk_button_get_label(GTK_BUTTON(button));
    // A button without a label gives null, which std::string cannot be built from.
    return label ? label : "";
}

gboolean ReadAndEnd(gpointer data)
{
    auto* ending = static_cast<Ending*>(data);
    GtkMessageDialog* dialog = nullptr;
    // The timer can fire before the dialog is on screen; it then stays installed and looks again
    // 20 ms later.
    if (CountVisibleMessageDialogs(&dialog) == 0)
        return G_SOURCE_CONTINUE;
    Seen& seen = ending->seen;
    seen.found = true;
    gchar* primary = nullptr;
    gchar* secondary = nullptr;
    // g_object_get hands out copies of the strings, which the caller has to free.
    g_object_get(dialog, "text", &primary, "secondary-text", &secondary, nullptr);
    seen.primary = primary ? primary : "";
    seen.secondary = secondary ? secondary : "";
    g_free(primary);
    g_free(secondary);
    seen.modal = gtk_window_get_modal(GTK_WINDOW(dialog));
    GtkWidget* chosen = nullptr;
    // No break at the match: the labels of the remaining buttons are wanted too.
    for (GtkWidget* button : Buttons(dialog)) {
        seen.buttons.push_back(Label(button));
        if (Label(button) == ending->button)
            chosen = button;
    }
    // Must be tested before the empty label, since the Return case has both: { "", true }.
    if (ending->useDefault) {
        gtk_window_activate_default(GTK_WINDOW(dialog));
    } else if (ending->button.empty()) {
        // What the window manager's close button sends.
        GdkEvent* event = gdk_event_new(GDK_DELETE);
        event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(dialog))));
        gtk_main_do_event(event);
        gdk_event_free(event);
    } else if (chosen) {
        gtk_button_clicked(GTK_BUTTON(chosen));
    } else {
        // No button has the wanted label. The dialog is still ended, or Ask would wait until the
        // watchdog aborts the program.
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_NONE);
    }
    return G_SOURCE_REMOVE;
}

eQuestionAnswer AskAndEnd(vPlatformGtk& platform, Ending& ending)
{
    // Both timers must be in place before Ask, which does not return while the dialog waits.
    guint source = g_timeout_add(20, ReadAndEnd, &ending);
    guint watchdog = g_timeout_add_seconds(20, [](gpointer) -> gboolean { abort(); }, nullptr);
    eQuestionAnswer answer = eQuestionAnswer::kFirst;
    bool shown = platform.GetQuestionAlert().Ask(SampleQuestion(), answer);
    g_source_remove(watchdog);
    // Once it has found the dialog the timer has removed itself, and removing it again would make
    // GLib complain. If it never did, it must go now, as it points to the caller's Ending.
    if (!ending.seen.found)
        g_source_remove(source);
    EXPECT_TRUE(shown);
    return answer;
}

}

TEST(GtkQuestion, ShowsTheTextsAndTheThreeButtonsInOrder)
{
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    vPlatformGtk platform;
    Ending ending { "Cancel", false, {} };
    EXPECT_EQ(AskAndEnd(platform, ending), eQuestionAnswer::kCancel);
    ASSERT_TRUE(ending.seen.found);
    EXPECT_EQ(ending.seen.primary, "Save the changes to “Harbour”?");
    EXPECT_EQ(ending.seen.secondary, "Changes you do not save are lost.");
    EXPECT_TRUE(ending.seen.modal);
    // The screen order, left to right, not the order of the answers in SampleQuestion.
    EXPECT_EQ(ending.seen.buttons, std::vector<std::string>({ "Don't Save", "Cancel", "Save" }));
    EXPECT_EQ(CountVisibleMessageDialogs(), 0);
}

TEST(GtkQuestion, EachWayOfClosingGivesItsAnswer)
{
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    vPlatformGtk platform;
    struct Case {
        Ending ending;
        eQuestionAnswer expected;
    };
    Case cases[] = {
        { { "Save", false, {} }, eQuestionAnswer::kFirst },
        { { "Don't Save", false, {} }, eQuestionAnswer::kSecond },
        { { "Cancel", false, {} }, eQuestionAnswer::kCancel },
        { { "", true, {} }, eQuestionAnswer::kFirst },
        { { "", false, {} }, eQuestionAnswer::kCancel },
    };
    // By reference, because ReadAndEnd writes what it saw into the case's own Ending.
    for (Case& c : cases) {
        SCOPED_TRACE(c.ending.useDefault ? "Return" : c.ending.button.empty() ? "close" : c.ending.button);
        EXPECT_EQ(AskAndEnd(platform, c.ending), c.expected);
        EXPECT_TRUE(c.ending.seen.found);
        // A dialog still visible here could be taken for the next case's.
        EXPECT_EQ(CountVisibleMessageDialogs(), 0);
    }
}
