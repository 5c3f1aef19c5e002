/*
 * Runs command-line tools against live GTK windows while keeping the test's main loop turning.
 * RunTool blocks until its command ends, so it suits tools that need no answer from the test;
 * BackgroundTool leaves the command running and learns of its exit through the main loop. Its
 * Wait, like PumpFor, rests on PumpUntil.
 */
#include "support/GuiDriving.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace {

std::vector<char*> Argv(const std::vector<std::string>& argv)
{
    std::vector<char*> list;
    for (const std::string& arg : argv)
        list.push_back(const_cast<char*>(arg.c_str()));
    // The spawn calls need a null at the end. The pointers borrow the strings of `argv`, which
    // must outlive the list.
    list.push_back(nullptr);
    return list;
}

}

bool RunTool(const std::vector<std::string>& argv, std::string* output)
{
    std::vector<char*> list = Argv(argv);
    gchar* out = nullptr;
    gint status = -1;
    bool ran = g_spawn_sync(nullptr, list.data(), nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
        nullptr, nullptr, &out, nullptr, &status, nullptr);
    if (output)
        *output = out ? out : "";
    g_free(out);
    return ran && g_spawn_check_wait_status(status, nullptr);
}

BackgroundTool::BackgroundTool(const std::vector<std::string>& argv, const std::string& input)
{
    std::vector<char*> list = Argv(argv);
    int in = -1;
    GPid pid = 0;
    if (!g_spawn_async_with_pipes(nullptr, list.data(), nullptr,
            GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr,
            &pid, &in, &m_out, nullptr, nullptr))
        return;
    // After a failed spawn the pid stays 0, which Started reports and the destructor tests.
    m_pid = pid;
    if (!input.empty() && write(in, input.data(), input.size()) != ssize_t(input.size()))
        m_output = "(input not written)";
    // Closing the pipe gives the tool its end of input.
    close(in);
    // Without this, the read in Wait would block on an empty pipe and stall the main loop.
    g_unix_set_fd_nonblocking(m_out, TRUE, nullptr);
    g_child_watch_add(m_pid, OnExit, this);
}

BackgroundTool::~BackgroundTool()
{
    if (m_pid && !m_finished) {
        // A finished tool has been reaped and its pid may belong to another process, so it gets no
        // signal.
        kill(m_pid, SIGTERM);
        Wait(2000);
    }
    if (m_out >= 0)
        close(m_out);
}

void BackgroundTool::OnExit(GPid pid, gint status, gpointer self)
{
    auto* tool = static_cast<BackgroundTool*>(self);
    tool->m_finished = true;
    tool->m_status = g_spawn_check_wait_status(status, nullptr) ? 0 : 1;
    g_spawn_close_pid(pid);
}

bool BackgroundTool::Wait(int ms)
{
    auto drain = [this] {
        char buffer[4096];
        ssize_t got;
        while (m_out >= 0 && (got = read(m_out, buffer, sizeof buffer)) > 0)
            m_output.append(buffer, size_t(got));
    };
    bool done = PumpUntil(
        [&] {
            // Reading on every check keeps a tool with much output from blocking on a full pipe.
            drain();
            return m_finished;
        },
        ms);
    drain();
    return done;
}

bool PumpUntil(const std::function<bool()>& done, int ms)
{
    gint64 until = g_get_monotonic_time() + gint64(ms) * 1000;
    // The condition is tested before the clock, so one that already holds succeeds even with `ms`
    // 0.
    while (!done()) {
        if (g_get_monotonic_time() > until)
            return false;
        // The loop runs for a slice between two checks, not one iteration: a
        // check that takes longer than a heartbeat (a command such as
        // xwininfo, on a busy machine) would find the heartbeat due at every
        // single iteration, and GTK's layout and drawing, of lower priority,
        // would never run.
        gint64 slice = g_get_monotonic_time() + 20000;
        bool dispatched = false;
        while (g_main_context_iteration(nullptr, FALSE)) {
            dispatched = true;
            if (g_get_monotonic_time() > slice)
                break;
        }
        if (!dispatched)
            g_usleep(1000);
    }
    return true;
}

void PumpFor(int ms)
{
    PumpUntil([] { return false; }, ms);
}

std::string XidOf(GtkWidget* widget)
{
    GdkWindow* window = gtk_widget_get_window(widget);
    return window ? std::to_string(gulong(GDK_WINDOW_XID(window))) : "";
}

int XwininfoField(const std::string& report, const std::string& field)
{
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        size_t at = line.find(field + ":");
        // For "Width", the line "  Width: 640" is read from just after the colon, and atoi skips
        // the space to give 640.
        if (at != std::string::npos)
            return std::atoi(line.c_str() + at + field.size() + 1);
    }
    return -1;
}
