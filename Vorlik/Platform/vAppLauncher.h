#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

// The process's start as the desktop sees it: one instance per session
// (GApplication), started with the first file named on its command line,
// and handed the files a later launch names. Without a session bus every
// launch runs on its own.
class vAppLauncher {
public:
    struct Handlers {
        // The program starts: `firstFile` is the first file named at launch,
        // as the file system's bytes, whether it exists or not; empty when
        // none was named.
        void (*start)(void* context, const std::string& firstFile) { nullptr };
        // Files a later launch (or the desktop) asked this instance to open,
        // in order; non-local names are left out.
        void (*open)(void* context, const std::vector<std::string>& files) { nullptr };
        // The session asks the started instance to end (SIGTERM at a
        // logout, SIGINT, SIGHUP), from the main loop, as a window's close
        // button would. Without a handler the instance quits with 0.
        void (*quitRequest)(void* context) { nullptr };
        void* context { nullptr };
    };

    vAppLauncher(const char* applicationID, const Handlers& handlers);
    ~vAppLauncher();
    vAppLauncher(const vAppLauncher&) = delete;
    vAppLauncher& operator=(const vAppLauncher&) = delete;

    // Runs GLib's main loop until Quit and answers the exit status. A launch
    // that finds an instance running hands its files over and answers 0 at
    // once, without starting.
    int Run(int argc, char** argv);
    void Quit(int status = 0);

    bool IsUnique() const { return m_unique; }
    bool HasStarted() const { return m_started; }

    // Whether a session bus can be reached without starting one.
    static bool HaveSessionBus();

private:
    void Start(const std::string& firstFile);
    void WatchQuitSignals();
    void StopWatchingQuitSignals();
    static void OnActivate(GApplication* application, gpointer self);
    static void OnOpen(GApplication* application, GFile** files, gint count, const gchar* hint, gpointer self);
    static gboolean OnQuitSignal(gpointer self);

    GApplication* m_application { nullptr };
    Handlers m_handlers;
    bool m_unique { false };
    bool m_started { false };
    bool m_held { false };
    int m_status { 0 };
    // The GLib sources that turn the quit signals into quit requests.
    guint m_signalSources[3] {};
};
