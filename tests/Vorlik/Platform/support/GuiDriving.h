#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

// Driving real windows from a test: X tools run as a user would, and the
// main loop pumped while they act.

// Runs a command (no shell) to its end; its standard output goes to
// `output` when given. True when it exited with status 0.
bool RunTool(const std::vector<std::string>& argv, std::string* output = nullptr);

// A command running beside the test, for tools that need the test's main
// loop to answer them (a clipboard request) or that act later.
class BackgroundTool {
public:
    explicit BackgroundTool(const std::vector<std::string>& argv, const std::string& input = "");
    ~BackgroundTool();
    BackgroundTool(const BackgroundTool&) = delete;
    BackgroundTool& operator=(const BackgroundTool&) = delete;

    bool Started() const { return m_pid != 0; }
    bool Finished() const { return m_finished; }
    int Status() const { return m_status; }
    // Pumps the main loop until the tool ends or `ms` pass; its output then.
    bool Wait(int ms);
    const std::string& Output() const { return m_output; }

private:
    static void OnExit(GPid pid, gint status, gpointer self);

    GPid m_pid { 0 };
    int m_out { -1 };
    bool m_finished { false };
    int m_status { -1 };
    std::string m_output;
};

// Pumps GTK's main loop until `done` answers true or `ms` pass.
bool PumpUntil(const std::function<bool()>& done, int ms = 3000);
void PumpFor(int ms);

// The X window id of a widget's GDK window, as the X tools name it.
std::string XidOf(GtkWidget* widget);

// A field of xwininfo's report ("Absolute upper-left X", "Width"); -1 when
// missing.
int XwininfoField(const std::string& report, const std::string& field);
