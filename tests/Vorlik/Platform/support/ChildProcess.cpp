/*
 * Runs the test program again as a child that plays one named role. RunChild passes the role and
 * argument through the environment; in the new process the matching static ChildRole constructor
 * runs its function and exits, and the parent collects the output and status.
 */
#include "support/ChildProcess.h"

#include <glib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

struct RoleEntry {
    const char* name;
    ChildRoleFunc run;
};

std::vector<RoleEntry>& Roles()
{
    // Built on first use, because static constructors in different source files run in no fixed
    // order.
    static std::vector<RoleEntry> roles;
    return roles;
}

}

ChildRole::ChildRole(const char* name, ChildRoleFunc run)
{
    Roles().push_back({ name, run });
    const char* wanted = getenv("VELMORA_CHILD_ROLE");
    if (wanted && std::string(wanted) == name) {
        const char* argument = getenv("VELMORA_CHILD_ARGUMENT");
        int status = run(argument ? argument : "");
        // _exit does not flush stdio, so output still buffered for the pipe would be lost.
        fflush(stdout);
        _exit(status);
    }
}

ChildOutcome RunChild(const char* role, const std::string& argument,
    const std::map<std::string, std::string>& environment)
{
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "VELMORA_CHILD_ROLE", role, TRUE);
    env = g_environ_setenv(env, "VELMORA_CHILD_ARGUMENT", argument.c_str(), TRUE);
    for (const auto& [name, value] : environment) {
        if (value.empty())
            env = g_environ_unsetenv(env, name.c_str());
        else
            env = g_environ_setenv(env, name.c_str(), value.c_str(), TRUE);
    }
    char self[] = "/proc/self/exe";
    char* argv[] = { self, nullptr };
    ChildOutcome outcome;
    gchar* out = nullptr;
    gint status = 0;
    outcome.started = g_spawn_sync(nullptr, argv, env, G_SPAWN_DEFAULT, nullptr, nullptr, &out, nullptr, &status, nullptr);
    g_strfreev(env);
    if (outcome.started) {
        outcome.output = out ? out : "";
        // A child killed by a signal has no exit status and gives -1.
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    g_free(out);
    return outcome;
}
