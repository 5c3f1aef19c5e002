#include <gtest/gtest.h>

#include <unistd.h>

#include "Vorlik/Platform/Backends/vPenEventFeedGtk.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/Backends/vWindowGtk.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "support/GuiDriving.h"
#include "support/RecordingSink.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"

namespace {

// The pen feed of the real program's test hook on a real window: a file
// of lines in, pen events out of the window's input path.
class PenFeed : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
        vInputRouter::Get().Reset();
        ASSERT_TRUE(window.Create(300, 200, false));
        window.SetSink(&sink);
        window.SetContentRect(CIntRect(300, 200, 600, 400));
        window.SetVisible(true);
        ASSERT_TRUE(PumpUntil([&] {
            return gtk_widget_get_mapped(window.GetContentWidget()) && window.GetContentOrigin() == CIntPoint(300, 200);
        }));
    }
    void TearDown() override
    {
        window.Destroy();
        vInputRouter::Get().Reset();
    }

    // Writes the lines as a script does (beside, then renamed) and pumps
    // until the feed has taken the file and its events have come.
    void Feed(const std::string& lines, size_t events)
    {
        const std::string part = folder.Write("pen.part", lines);
        ASSERT_EQ(rename(part.c_str(), path.c_str()), 0);
        ASSERT_TRUE(PumpUntil([&] { return access(path.c_str(), F_OK) != 0 && sink.events.size() >= events; }))
            << sink.events.size() << " events";
    }

    TempFolder folder;
    std::string path { folder.Path("pen") };
    vWindowGtk window;
    RecordingSink sink;
};

// A foreign event with the two axes of the virtual server's pointer: its
// source the XTEST device, as xdotool's events come, or the seat's pointer
// itself, as events GDK makes do.
void SendFromServer(GtkWidget* area, double x, double y, bool fromSeat = false)
{
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GList* slaves = gdk_seat_get_slaves(seat, GDK_SEAT_CAPABILITY_POINTER);
    ASSERT_NE(slaves, nullptr) << "the server has no pointer device";
    GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
    event->motion.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(area)));
    event->motion.x = x;
    event->motion.y = y;
    const double axes[2] = { x, y };
    event->motion.axes = static_cast<gdouble*>(g_memdup2(axes, sizeof axes));
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    gdk_event_set_source_device(event, fromSeat ? gdk_seat_get_pointer(seat) : GDK_DEVICE(slaves->data));
    g_list_free(slaves);
    gtk_main_do_event(event);
    gdk_event_free(event);
}

}

TEST_F(PenFeed, LinesBecomePenEventsWithPressureAndTilt)
{
    vPenEventFeedGtk feed(path, window.GetContentWidget());
    Feed("press 10 20 0.1 0 0\n"
         "motion 30.5 21 0.55 0.25 -0.5\n"
         "hover 1 2 3 4 5\n"
         "motion 40\n"
         "release 50 22 1 0 0\n",
        3);
    ASSERT_EQ(sink.events.size(), 3u);
    const vInputEvent& press = sink.events[0];
    EXPECT_EQ(press.kind, eInputKind::kButtonDown);
    EXPECT_EQ(press.button, kButtonLeft);
    EXPECT_TRUE(press.pointer.hasPen);
    EXPECT_DOUBLE_EQ(press.pointer.pressure, 0.1);
    EXPECT_DOUBLE_EQ(press.pointer.localX, 10.0);
    EXPECT_DOUBLE_EQ(press.pointer.screenY, 220.0);
    const vInputEvent& motion = sink.events[1];
    EXPECT_EQ(motion.kind, eInputKind::kMotion);
    EXPECT_TRUE(motion.pointer.hasPen);
    EXPECT_DOUBLE_EQ(motion.pointer.localX, 30.5);
    EXPECT_DOUBLE_EQ(motion.pointer.pressure, 0.55);
    EXPECT_DOUBLE_EQ(motion.pointer.tiltX, 0.25 * 32767.0);
    EXPECT_DOUBLE_EQ(motion.pointer.tiltY, -0.5 * 32767.0);
    const vInputEvent& release = sink.events[2];
    EXPECT_EQ(release.kind, eInputKind::kButtonUp);
    EXPECT_DOUBLE_EQ(release.pointer.pressure, 1.0);
    EXPECT_EQ(vInputRouter::Get().State().GetButtonState(), 0u);

    // The server's own pointer stays a mouse while the feed lives.
    SendFromServer(window.GetContentWidget(), 12, 13);
    SendFromServer(window.GetContentWidget(), 14, 15, true);
    ASSERT_EQ(sink.events.size(), 5u);
    EXPECT_FALSE(sink.events[3].pointer.hasPen);
    EXPECT_FALSE(sink.events[4].pointer.hasPen);
}

// A stroke pumps the main loop from its press until its release: the rest
// of the lines must come while it does.
class StrokeSink : public RecordingSink {
public:
    void OnInput(const vInputEvent& event) override
    {
        RecordingSink::OnInput(event);
        if (event.kind != eInputKind::kButtonDown)
            return;
        released = PumpUntil([&] { return !OfKind(eInputKind::kButtonUp).empty(); }, 5000);
    }
    bool released { false };
};

TEST_F(PenFeed, LinesAfterAPressComeWhileTheStrokePumps)
{
    StrokeSink stroke;
    window.SetSink(&stroke);
    vPenEventFeedGtk feed(path, window.GetContentWidget());
    const std::string part = folder.Write("pen.part", "press 1 1 0.2 0 0\nmotion 2 2 0.4 0 0\nrelease 3 3 0.6 0 0\n");
    ASSERT_EQ(rename(part.c_str(), path.c_str()), 0);
    ASSERT_TRUE(PumpUntil([&] { return access(path.c_str(), F_OK) != 0; }, 8000));
    EXPECT_TRUE(stroke.released);
    ASSERT_EQ(stroke.events.size(), 3u);
    EXPECT_DOUBLE_EQ(stroke.events[1].pointer.pressure, 0.4);
    window.SetSink(&sink);
}

TEST_F(PenFeed, OnlyTheVariableMakesAFeed)
{
    ScopedEnvironmentVariable variable("VELMORA_PEN_EVENTS", nullptr);
    EXPECT_EQ(vPenEventFeedGtk::FromEnvironment(window.GetContentWidget()), nullptr);
    variable.Set(path);
    auto feed = vPenEventFeedGtk::FromEnvironment(window.GetContentWidget());
    ASSERT_NE(feed, nullptr);
    Feed("motion 5 6 0.75 0 0\n", 1);
    EXPECT_TRUE(sink.events[0].pointer.hasPen);
    EXPECT_DOUBLE_EQ(sink.events[0].pointer.pressure, 0.75);
    // Gone with the feed: the pointer is read as GDK describes it again.
    feed.reset();
    SendFromServer(window.GetContentWidget(), 7, 8);
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_FALSE(sink.events[1].pointer.hasPen);
}
