#pragma once

#include <string>
#include <vector>

#include "Vorlik/Core/vCString.h"

// A private folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's path, without a trailing "/".
    const std::string& Path() const { return m_path; }
    // The path of a name inside the folder.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A UTF-8 text as a 16-bit string.
vCString Utf8String(const std::string& text);
// A string's UTF-8 form.
std::string Utf8Of(const vCString& text);

std::vector<u8> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::vector<u8>& bytes);
bool PathExists(const std::string& path);

// Runs a command through the shell and answers its standard output; `status`
// receives its exit status. Arguments must be quoted with Quote.
std::string RunCommand(const std::string& command, int* status = nullptr);
std::string Quote(const std::string& argument);
// Runs a Python 3 script given as text with the arguments that follow.
std::string RunPython(const std::string& script, const std::vector<std::string>& arguments, int* status = nullptr);
