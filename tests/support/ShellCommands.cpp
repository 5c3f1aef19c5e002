/*
 * Builds command lines for the shell and runs them through popen. The Python helpers quote the
 * script or code and each argument, and those that run something end in RunCommand, which collects
 * the output and turns the wait status into an exit code.
 */
#include "support/ShellCommands.h"

#include <sys/wait.h>

#include <cstdio>

const char* const kPython3 = "/usr/bin/python3";

std::string Quote(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word) {
        // Nothing can be escaped inside single quotes, so the quoted part is closed, an escaped
        // quote added and a new part opened: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string RunCommand(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return output;
    }
    char chunk[65536];
    size_t got;
    // Read to the end before pclose, or a command with much output could be ended by SIGPIPE.
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, got);
    int code = pclose(pipe);
    // A command the shell cannot find still counts as an exit, with status 127, not as -1.
    if (status)
        *status = code != -1 && WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    return output;
}

bool HaveTool(const std::string& name)
{
    std::string command = "command -v ";
    command += Quote(name);
    command += " >/dev/null 2>&1";
    int status = -1;
    RunCommand(command, &status);
    return status == 0;
}

namespace {

std::string WithArguments(std::string command, const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        command += ' ';
        command += Quote(argument);
    }
    return command;
}

}

std::string PythonCommand(const std::string& script, const std::vector<std::string>& arguments)
{
    return WithArguments(std::string(kPython3) + " " + Quote(script), arguments);
}

std::string RunPythonScript(const std::string& script, const std::vector<std::string>& arguments, int* status)
{
    return RunCommand(PythonCommand(script, arguments), status);
}

std::string RunPythonCode(const std::string& code, const std::vector<std::string>& arguments, int* status)
{
    return RunCommand(WithArguments(std::string(kPython3) + " -c " + Quote(code), arguments), status);
}

bool PythonSucceeds(const std::string& code, const std::vector<std::string>& arguments)
{
    int status = -1;
    RunPythonCode(code, arguments, &status);
    return status == 0;
}
