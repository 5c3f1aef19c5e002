#pragma once

#include <sys/stat.h>

#include <string>

#include "support/ScopedEnvironmentVariable.h"

// Points XDG_RUNTIME_DIR, where undo pages and other per-session files go,
// at a private folder, and gives the variable back as it was: unset stays
// unset. Restore runs at most once, and by itself when the object goes.
class RuntimeFolderVariable {
public:
    // The folder is made private to its owner, as a session's runtime
    // folder is.
    void Set(const std::string& folder)
    {
        chmod(folder.c_str(), 0700);
        m_variable.Set(folder);
    }

    void Restore() { m_variable.Restore(); }

private:
    ScopedEnvironmentVariable m_variable { "XDG_RUNTIME_DIR" };
};
