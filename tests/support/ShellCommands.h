#pragma once

#include <string>
#include <vector>

// Independent tools and reference scripts, run through the shell.

// `word` in single quotes for /bin/sh, whatever it holds.
std::string Quote(const std::string& word);

// Runs `command` with /bin/sh and answers its standard output; standard
// error is left alone (redirect it in the command). `status`, when given,
// receives the command's exit status (0 to 255), or -1 when no shell could be
// started or the command was ended by a signal. Arguments must be quoted
// with Quote.
std::string RunCommand(const std::string& command, int* status = nullptr);

// True when `name` is a command on the PATH.
bool HaveTool(const std::string& name);

// Debian's own interpreter, which carries the distribution's modules (Pillow,
// NumPy, colorsys) whatever other python3 comes first on the PATH.
extern const char* const kPython3;

// The command line that runs the script file `script` with `arguments`
// (each quoted here), for callers that add redirections.
std::string PythonCommand(const std::string& script, const std::vector<std::string>& arguments = {});
// Runs the script file `script`; output and status as RunCommand.
std::string RunPythonScript(const std::string& script, const std::vector<std::string>& arguments = {},
    int* status = nullptr);
// Runs Python code given as text (python3 -c), with `arguments` in sys.argv[1:].
std::string RunPythonCode(const std::string& code, const std::vector<std::string>& arguments = {},
    int* status = nullptr);
// The same, true when it exited with status 0; its output is dropped.
bool PythonSucceeds(const std::string& code, const std::vector<std::string>& arguments = {});
