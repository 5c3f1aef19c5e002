#include "support/Oracles.h"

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
