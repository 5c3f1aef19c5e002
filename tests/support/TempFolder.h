#pragma once

#include <string>

// A fresh private folder under the system's temporary folder ($TMPDIR, else
// /tmp), removed with everything in it when the object goes, even what a test
// left unreadable or unwritable. Paths are plain strings, ready to be joined
// into shell commands (through Quote) or handed to std::filesystem.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's path, without a trailing "/".
    const std::string& Path() const { return m_path; }
    // The path of `relative` inside the folder; nothing is made.
    std::string Path(const std::string& relative) const { return m_path + "/" + relative; }
    // Makes `relative` and the folders above it; answers its path.
    std::string MakeFolder(const std::string& relative) const;
    // Writes `contents` to `relative`, making the folders above it; answers
    // its path.
    std::string Write(const std::string& relative, const std::string& contents) const;

private:
    std::string m_path;
};
