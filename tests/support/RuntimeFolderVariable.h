#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>

// Points XDG_RUNTIME_DIR, where undo pages and other per-session files go,
// at a private folder, and gives the variable back as it was: unset stays
// unset. Restore runs at most once, and by itself when the object goes.
class RuntimeFolderVariable {
public:
    RuntimeFolderVariable() = default;
    RuntimeFolderVariable(const RuntimeFolderVariable&) = delete;
    RuntimeFolderVariable& operator=(const RuntimeFolderVariable&) = delete;
    ~RuntimeFolderVariable() { Restore(); }

    // The folder is made private to its owner, as a session's runtime
    // folder is.
    void Set(const std::string& folder)
    {
        chmod(folder.c_str(), 0700);
        if (!m_set) {
            const char* saved = getenv("XDG_RUNTIME_DIR");
            m_had = saved != nullptr;
            m_saved = saved ? saved : "";
        }
        m_set = true;
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }

    void Restore()
    {
        if (!m_set)
            return;
        m_set = false;
        if (m_had)
            setenv("XDG_RUNTIME_DIR", m_saved.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

private:
    bool m_set { false };
    bool m_had { false };
    std::string m_saved;
};
