/*
 * Carries a real drag from one GTK window to another, both in this process, and checks which paths
 * reach the target's sink. An X tool moves the pointer while the test pumps the main loop, and GTK
 * asks the source for its data on the way. Both windows must be mapped before the pointer starts,
 * as its coordinates are fixed.
 */
#include <gtest/gtest.h>

#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/Backends/vWindowGtk.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "support/GuiDriving.h"
#include "support/RecordingSink.h"

namespace {

// A window of its own that offers two files (and the same as plain text)
// when dragged from, as a file manager does.
struct DragSource {
    GtkWidget* window { nullptr };
    GtkWidget* box { nullptr };

    DragSource()
    {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        box = gtk_event_box_new();
        gtk_widget_set_size_request(box, 100, 100);
        gtk_container_add(GTK_CONTAINER(window), box);
        // The last number of an entry comes back as info in OnDataGet: 1 asks for the URIs, 2 for
        // the text.
        GtkTargetEntry targets[] = {
            { const_cast<gchar*>("text/uri-list"), 0, 1 },
            { const_cast<gchar*>("text/plain"), 0, 2 },
        };
        gtk_drag_source_set(box, GDK_BUTTON1_MASK, targets, 2, GDK_ACTION_COPY);
        g_signal_connect(box, "drag-data-get", G_CALLBACK(OnDataGet), nullptr);
        // With a box of 100 by 100, this puts the press at (60, 60) on the source.
        gtk_window_move(GTK_WINDOW(window), 20, 20);
        gtk_widget_show_all(window);
    }
    ~DragSource() { gtk_widget_destroy(window); }

    static void OnDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint info, guint, gpointer)
    {
        if (info == 1) {
            // The %20 has to arrive decoded, as the space in "first one.png".
            const gchar* uris[] = { "file:///tmp/first%20one.png", "file:///tmp/second.jpg", nullptr };
            gtk_selection_data_set_uris(data, const_cast<gchar**>(uris));
        } else {
            gtk_selection_data_set_text(data, "some words", -1);
        }
    }
};

}

TEST(GtkDrop, DraggedFilesArriveInOrder)
{
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    vInputRouter::Get().Reset();
    DragSource source;
    vWindowGtk window;
    RecordingSink sink;
    ASSERT_TRUE(window.Create(300, 200, false));
    window.SetSink(&sink);
    // Clear of the source, and around (510, 410), where the button is let go.
    window.SetContentRect(CIntRect(400, 300, 700, 500));
    window.SetVisible(true);
    ASSERT_TRUE(PumpUntil([&] {
        return gtk_widget_get_mapped(window.GetContentWidget()) && gtk_widget_get_mapped(source.box)
            && window.GetContentOrigin() == CIntPoint(400, 300);
    }));
    // The user presses on the source, drags over in steps and lets go.
    BackgroundTool user({ "xdotool", "mousemove", "60", "60", "mousedown", "1", "sleep", "0.2", "mousemove", "80", "80",
        "sleep", "0.2", "mousemove", "300", "250", "sleep", "0.2", "mousemove", "500", "400", "sleep", "0.2",
        "mousemove", "510", "410", "sleep", "0.3", "mouseup", "1" });
    ASSERT_TRUE(user.Started());
    // The loop has to run during the drag, since this process serves both ends of it.
    EXPECT_TRUE(PumpUntil([&] { return !sink.drops.empty(); }, 8000));
    user.Wait(3000);
    ASSERT_EQ(sink.drops.size(), 1u);
    EXPECT_EQ(sink.drops[0], (std::vector<std::string> { "/tmp/first one.png", "/tmp/second.jpg" }));
    window.Destroy();
    vInputRouter::Get().Reset();
}
