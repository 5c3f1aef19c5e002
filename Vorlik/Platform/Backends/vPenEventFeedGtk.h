#pragma once

#include <gtk/gtk.h>

#include <deque>
#include <memory>
#include <string>

// A test hook, off unless the environment variable VELMORA_PEN_EVENTS names
// a file: it lets a script that drives the real program from outside (where
// xdotool has no pen) paint with pressure and tilt. The script writes lines
// to "<file>.part" and renames that to <file>; a 10 ms timer reads the file,
// hands one GDK event per line to GTK's dispatch for the main window's
// content, from where they take the path a tablet's events take, and then
// removes the file. A line, its point in content pixels, pressure 0 to 1,
// tilts -1 to 1:
//   press|motion|release <x> <y> <pressure> <x tilt> <y tilt>
// Other lines are skipped. A press starts a stroke that pumps the main loop
// until its release: the timer goes on with the lines from inside that loop.
// The events name the seat's pointer as their device; while the feed lives,
// the device of an event it hands over is read as a pen whose axes are x,
// y, pressure, x tilt and y tilt, every other event's as GDK describes it.
class vPenEventFeedGtk {
public:
    // The feed for `content`, or null when the variable is not set.
    static std::unique_ptr<vPenEventFeedGtk> FromEnvironment(GtkWidget* content);

    vPenEventFeedGtk(std::string path, GtkWidget* content);
    ~vPenEventFeedGtk();
    vPenEventFeedGtk(const vPenEventFeedGtk&) = delete;
    vPenEventFeedGtk& operator=(const vPenEventFeedGtk&) = delete;

    // Sends the event of one line; false when the line is not one.
    bool SendLine(const std::string& line);

private:
    static gboolean OnTimer(gpointer self);
    void TakeFile();
    void SendWaiting();

    std::string m_path;
    GtkWidget* m_content { nullptr };
    GSource* m_timer { nullptr };
    std::deque<std::string> m_waiting;
    bool m_sending { false };
    bool m_pressed { false };
};
