/*
 * Runs a reference script through a shell pipe and reads raw binary floats or doubles from it in
 * the machine's own layout, then turns the closed pipe into an exit status.
 */
#include "support/PythonOracle.h"

#include <sys/wait.h>
#include <unistd.h>

#include "support/ShellCommands.h"

FILE* OpenPythonOracle(const std::string& script, const std::string& arguments)
{
    std::string path = std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Imaging/support/" + script;
    if (access(path.c_str(), R_OK) != 0 || access(kPython3, X_OK) != 0)
        return nullptr;
    return popen((PythonCommand(path) + " " + arguments).c_str(), "r");
}

int ClosePythonOracle(FILE* stream)
{
    int code = pclose(stream);
    // On Linux exit status 2 comes from pclose as 0x200; an end by signal gives -1.
    return code != -1 && WIFEXITED(code) ? WEXITSTATUS(code) : -1;
}

bool ReadOracleFloats(FILE* stream, float* values, size_t count)
{
    return fread(values, sizeof(float), count, stream) == count;
}

bool ReadOracleDoubles(FILE* stream, double* values, size_t count)
{
    return fread(values, sizeof(double), count, stream) == count;
}
