/*
 * Probes the machine for outside tools and images afresh on each call. An empty answer means
 * present from the two Missing functions, but absent from CorporaPath.
 */
#include "support/Oracles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "support/ShellCommands.h"

bool OraclesRequired()
{
    const char* value = std::getenv("VELMORA_REQUIRE_ORACLES");
    return value && *value && std::string(value) != "0";
}

std::string MissingTool(const std::string& name)
{
    return HaveTool(name) ? std::string() : "the command " + name;
}

std::string MissingPython(const std::vector<std::string>& modules)
{
    if (access(kPython3, X_OK) != 0)
        return std::string(kPython3);
    for (const std::string& module : modules) {
        if (!PythonSucceeds("import " + module))
            return "the Python module " + module;
    }
    return std::string();
}

std::string CorporaPath(const std::string& relative)
{
    const std::string root = VELMORA_CORPORA_DIR;
    struct stat info;
    // Only the root folder is checked: a path inside it is returned whether or not it exists.
    if (stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return "";
    return relative.empty() ? root : root + "/" + relative;
}
