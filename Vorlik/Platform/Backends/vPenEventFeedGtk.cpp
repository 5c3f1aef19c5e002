/*
 * Plays scripted pen strokes into GTK. A repeating timer reads the file into a queue of lines, and
 * a line that parses becomes one GdkEvent for gtk_main_do_event. Nested timer calls share that
 * queue: while a press is being handled, a main loop run from inside it sends the lines that
 * follow. A flag outside the class tells the layout reader, installed for the feed's lifetime,
 * that the device being read belongs to an event of the feed.
 */
#include "Vorlik/Platform/Backends/vPenEventFeedGtk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "Vorlik/Platform/Backends/vGdkInput.h"

namespace {

constexpr guint kPollMilliseconds = 10;
constexpr int kPenAxes = 5;

// Set from just before the feed hands an event to GTK until the window
// reads the event's device, which it does before anything else can run.
bool gPenEventComing = false;

GdkDevice* SeatPointer()
{
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

void FeedLayout(GdkDevice* device, vDeviceLayout& layout)
{
    // The first read uses up the mark, so a later read gets the layout GDK describes.
    if (!gPenEventComing) {
        ReadGdkDeviceLayout(device, layout);
        return;
    }
    gPenEventComing = false;
    // The order must match the values SendLine stores: x and y at 0 and 1, pressure at 2, the
    // tilts at 3 and 4.
    const GdkAxisUse axes[kPenAxes] = { GDK_AXIS_X, GDK_AXIS_Y, GDK_AXIS_PRESSURE, GDK_AXIS_XTILT, GDK_AXIS_YTILT };
    layout.kind = eDeviceKind::kPen;
    layout.axisCount = kPenAxes;
    for (int i = 0; i < kPenAxes; ++i)
        layout.axes[i] = axes[i];
}

bool EventType(const char* word, GdkEventType& type)
{
    if (strcmp(word, "press") == 0)
        type = GDK_BUTTON_PRESS;
    else if (strcmp(word, "release") == 0)
        type = GDK_BUTTON_RELEASE;
    else if (strcmp(word, "motion") == 0)
        type = GDK_MOTION_NOTIFY;
    else
        return false;
    return true;
}

}

std::unique_ptr<vPenEventFeedGtk> vPenEventFeedGtk::FromEnvironment(GtkWidget* content)
{
    const char* path = getenv("VELMORA_PEN_EVENTS");
    if (!path || !*path || !content)
        return nullptr;
    return std::make_unique<vPenEventFeedGtk>(path, content);
}

vPenEventFeedGtk::vPenEventFeedGtk(std::string path, GtkWidget* content)
    : m_path(std::move(path))
    , m_content(GTK_WIDGET(g_object_ref(content)))
    , m_timer(g_timeout_source_new(kPollMilliseconds))
{
    SetDeviceLayoutReader(FeedLayout);
    g_source_set_callback(m_timer, OnTimer, this, nullptr);
    // GLib holds a source back while its own callback runs. Without this, a press that runs a main
    // loop would wait forever for its release.
    g_source_set_can_recurse(m_timer, TRUE);
    g_source_attach(m_timer, nullptr);
}

vPenEventFeedGtk::~vPenEventFeedGtk()
{
    // The timer is detached first, since its callback holds a bare pointer to this object; the
    // unref then drops the constructor's reference.
    g_source_destroy(m_timer);
    g_source_unref(m_timer);
    SetDeviceLayoutReader(nullptr);
    g_object_unref(m_content);
}

gboolean vPenEventFeedGtk::OnTimer(gpointer self)
{
    auto* feed = static_cast<vPenEventFeedGtk*>(self);
    // Already sending means this call comes from a loop inside SendLine. The file still exists
    // then, and reading it again would queue its lines twice.
    if (feed->m_sending)
        feed->SendWaiting();
    else
        feed->TakeFile();
    return G_SOURCE_CONTINUE;
}

// The file goes once all its events have been handled, so the script knows
// that what it does next comes after them.
void vPenEventFeedGtk::TakeFile()
{
    if (access(m_path.c_str(), F_OK) != 0 || !gtk_widget_get_window(m_content))
        return;
    std::ifstream in(m_path);
    std::string line;
    while (std::getline(in, line))
        m_waiting.push_back(line);
    m_sending = true;
    SendWaiting();
    m_sending = false;
    unlink(m_path.c_str());
}

void vPenEventFeedGtk::SendWaiting()
{
    while (!m_waiting.empty()) {
        // The line leaves the queue before it is sent, because sending can re-enter this loop.
        std::string line = std::move(m_waiting.front());
        m_waiting.pop_front();
        SendLine(line);
    }
}

bool vPenEventFeedGtk::SendLine(const std::string& line)
{
    char word[16] = {};
    double x = 0.0;
    double y = 0.0;
    double axes[kPenAxes] = {};
    GdkEventType type = GDK_NOTHING;
    // All six fields must convert: "press 10 20 0.5 0 0" passes, "press 10 20" is skipped. The
    // width 15 leaves room for the terminator in word.
    if (sscanf(line.c_str(), "%15s %lf %lf %lf %lf %lf", word, &x, &y, &axes[2], &axes[3], &axes[4]) != 6
        || !EventType(word, type))
        return false;
    GdkWindow* window = gtk_widget_get_window(m_content);
    GdkDevice* pointer = SeatPointer();
    if (!window || !pointer)
        return false;
    axes[0] = x;
    axes[1] = y;
    gint originX = 0;
    gint originY = 0;
    gdk_window_get_origin(window, &originX, &originY);
    GdkEvent* event = gdk_event_new(type);
    gdouble* values = static_cast<gdouble*>(g_memdup2(axes, sizeof axes));
    // Motion and button events share the fields a pen sample fills.
    auto fill = [&](auto& e) {
        // gdk_event_free drops this window reference and frees the axes, so the event needs its
        // own of both.
        e.window = GDK_WINDOW(g_object_ref(window));
        e.x = x;
        e.y = y;
        e.x_root = originX + x;
        e.y_root = originY + y;
        e.axes = values;
        e.state = m_pressed ? GDK_BUTTON1_MASK : 0;
        e.time = GDK_CURRENT_TIME;
    };
    if (type == GDK_MOTION_NOTIFY) {
        fill(event->motion);
    } else {
        fill(event->button);
        event->button.button = 1;
        // Set after fill, because state holds the buttons down before the event: a press carries
        // 0, its release GDK_BUTTON1_MASK. It must precede the dispatch, where nested motions read
        // it.
        m_pressed = type == GDK_BUTTON_PRESS;
    }
    gdk_event_set_device(event, pointer);
    gdk_event_set_source_device(event, pointer);
    gPenEventComing = true;
    gtk_main_do_event(event);
    gPenEventComing = false;
    gdk_event_free(event);
    return true;
}
