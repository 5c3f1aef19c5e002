/*
 * Gives the file tests temporary folders, text conversion, whole-file access and shell commands.
 * TempFolder cleans up through RunCommand, and RunPython also ends there, with Quote keeping each
 * argument a single shell word.
 */
#include "support/FileTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>

#include "Vorlik/Core/MemHooks.h"

// mkdtemp writes the final name over the X's, so it needs a writable, zero-terminated copy. If it
// fails, m_path stays empty.
TempFolder::TempFolder()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmora-fileio-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (mkdtemp(buffer.data()))
        m_path = buffer.data();
}

// Permissions are restored first because a test may have taken them away, which would stop rm.
TempFolder::~TempFolder()
{
    if (!m_path.empty())
        RunCommand("chmod -R u+rwx " + Quote(m_path) + " && rm -rf " + Quote(m_path));
}

vCString Utf8String(const std::string& text)
{
    vCString s;
    s.SetFromUtf8(text.c_str(), i64(text.size()));
    return s;
}

// The bytes are copied before the buffer goes back through MemHookFree.
std::string Utf8Of(const vCString& text)
{
    char* bytes = text.NewUtf8();
    std::string out = bytes ? bytes : "";
    MemHookFree(bytes);
    return out;
}

// A missing file and an empty one both give an empty vector.
std::vector<u8> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::vector<u8>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// lstat does not follow links, so a dangling link counts as present.
bool PathExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// A single quote closes the quoting, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string Quote(const std::string& argument)
{
    std::string out = "'";
    for (char c : argument) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Output is read to its end before pclose waits for the command. The status is -1 if the pipe
// cannot be opened or the command did not exit normally.
std::string RunCommand(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return output;
    }
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, got);
    int code = pclose(pipe);
    if (status)
        *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    return output;
}

std::string RunPython(const std::string& script, const std::vector<std::string>& arguments, int* status)
{
    std::string command = "python3 -c " + Quote(script);
    for (const std::string& a : arguments)
        command += " " + Quote(a);
    return RunCommand(command, status);
}
