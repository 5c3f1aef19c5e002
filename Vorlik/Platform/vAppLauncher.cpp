#include "Vorlik/Platform/vAppLauncher.h"

#include <glib-unix.h>

#include <csignal>
#include <cstdlib>

namespace {

// What a session sends a program it wants ended: a logout, a terminal's
// Ctrl+C, a terminal closing.
constexpr int kQuitSignals[] = { SIGTERM, SIGINT, SIGHUP };

}

vAppLauncher::vAppLauncher(const char* applicationID, const Handlers& handlers)
    : m_handlers(handlers)
{
    m_unique = HaveSessionBus();
    int flags = G_APPLICATION_HANDLES_OPEN;
    if (!m_unique)
        flags |= G_APPLICATION_NON_UNIQUE;
    m_application = g_application_new(applicationID, GApplicationFlags(flags));
    g_signal_connect(m_application, "activate", G_CALLBACK(OnActivate), this);
    g_signal_connect(m_application, "open", G_CALLBACK(OnOpen), this);
}

vAppLauncher::~vAppLauncher()
{
    StopWatchingQuitSignals();
    if (m_held)
        g_application_release(m_application);
    g_object_unref(m_application);
}

bool vAppLauncher::HaveSessionBus()
{
    // GDBus would otherwise start a bus of its own through X11 autolaunch,
    // which no other launch could find again.
    const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) {
        const char* runtime = g_get_user_runtime_dir();
        gchar* socket = g_build_filename(runtime ? runtime : "", "bus", nullptr);
        bool exists = g_file_test(socket, G_FILE_TEST_EXISTS);
        g_free(socket);
        if (!exists)
            return false;
    }
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return false;
    g_object_unref(bus);
    return true;
}

int vAppLauncher::Run(int argc, char** argv)
{
    int status = g_application_run(m_application, argc, argv);
    return m_started ? m_status : status;
}

void vAppLauncher::Quit(int status)
{
    m_status = status;
    StopWatchingQuitSignals();
    if (m_held) {
        m_held = false;
        g_application_release(m_application);
    }
    g_application_quit(m_application);
}

void vAppLauncher::Start(const std::string& firstFile)
{
    if (m_started)
        return;
    m_started = true;
    // The instance lives until Quit, not until its windows close.
    g_application_hold(m_application);
    m_held = true;
    WatchQuitSignals();
    if (m_handlers.start)
        m_handlers.start(m_handlers.context, firstFile);
}

// The signals are taken from the main loop, where the program may ask
// about unsaved work and clean up as for any other quit.
void vAppLauncher::WatchQuitSignals()
{
    for (size_t i = 0; i < std::size(kQuitSignals); ++i) {
        if (!m_signalSources[i])
            m_signalSources[i] = g_unix_signal_add(kQuitSignals[i], OnQuitSignal, this);
    }
}

void vAppLauncher::StopWatchingQuitSignals()
{
    for (guint& source : m_signalSources) {
        if (source)
            g_source_remove(source);
        source = 0;
    }
}

gboolean vAppLauncher::OnQuitSignal(gpointer self)
{
    auto* launcher = static_cast<vAppLauncher*>(self);
    if (launcher->m_handlers.quitRequest)
        launcher->m_handlers.quitRequest(launcher->m_handlers.context);
    else
        launcher->Quit(0);
    // Each later signal asks again, as a second click on the close button.
    return G_SOURCE_CONTINUE;
}

void vAppLauncher::OnActivate(GApplication*, gpointer self)
{
    static_cast<vAppLauncher*>(self)->Start("");
}

void vAppLauncher::OnOpen(GApplication*, GFile** files, gint count, const gchar*, gpointer self)
{
    auto* launcher = static_cast<vAppLauncher*>(self);
    std::vector<std::string> paths;
    for (gint i = 0; i < count; ++i) {
        gchar* path = g_file_get_path(files[i]);
        if (path)
            paths.emplace_back(path);
        g_free(path);
    }
    if (launcher->m_started) {
        if (launcher->m_handlers.open)
            launcher->m_handlers.open(launcher->m_handlers.context, paths);
        return;
    }
    // At launch only the first file counts; one that is not there is the
    // program's to report.
    launcher->Start(paths.empty() ? std::string() : paths[0]);
}
