#include "support/ChildProcess.h"

#include <ftw.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

struct RoleEntry {
    const char* name;
    ChildRoleFunc run;
};

std::vector<RoleEntry>& Roles()
{
    static std::vector<RoleEntry> roles;
    return roles;
}

int RemoveOne(const char* path, const struct stat*, int, struct FTW*)
{
    remove(path);
    return 0;
}

}

ChildRole::ChildRole(const char* name, ChildRoleFunc run)
{
    Roles().push_back({ name, run });
    const char* wanted = getenv("VELMORA_CHILD_ROLE");
    if (wanted && std::string(wanted) == name) {
        const char* argument = getenv("VELMORA_CHILD_ARGUMENT");
        int status = run(argument ? argument : "");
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
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    g_free(out);
    return outcome;
}

ScratchFolder::ScratchFolder()
{
    std::string pattern = std::string(g_get_tmp_dir()) + "/velmora-test-XXXXXX";
    if (mkdtemp(pattern.data()))
        m_path = pattern;
}

ScratchFolder::~ScratchFolder()
{
    if (!m_path.empty())
        nftw(m_path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

std::string ScratchFolder::MakeFolder(const std::string& relative) const
{
    std::string path = m_path + "/" + relative;
    g_mkdir_with_parents(path.c_str(), 0700);
    return path;
}

std::string ScratchFolder::Write(const std::string& relative, const std::string& contents) const
{
    std::string path = m_path + "/" + relative;
    gchar* folder = g_path_get_dirname(path.c_str());
    g_mkdir_with_parents(folder, 0700);
    g_free(folder);
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}
