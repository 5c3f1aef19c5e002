#include "support/PythonOracle.h"

#include <unistd.h>

namespace {

std::string PythonInterpreter()
{
    // Debian's own interpreter carries the distribution's modules (NumPy
    // among them) whatever else is first on the PATH.
    if (access("/usr/bin/python3", X_OK) == 0)
        return "/usr/bin/python3";
    return "python3";
}

}

FILE* OpenPythonOracle(const std::string& script, const std::string& arguments)
{
    std::string path = std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Imaging/support/" + script;
    if (access(path.c_str(), R_OK) != 0)
        return nullptr;
    std::string command = PythonInterpreter() + " '" + path + "' " + arguments;
    return popen(command.c_str(), "r");
}

int ClosePythonOracle(FILE* stream)
{
    return pclose(stream);
}

bool ReadOracleFloats(FILE* stream, float* values, size_t count)
{
    return fread(values, sizeof(float), count, stream) == count;
}

bool ReadOracleDoubles(FILE* stream, double* values, size_t count)
{
    return fread(values, sizeof(double), count, stream) == count;
}
