#pragma once

#include <sys/stat.h>

#include <string>

#include "support/ScopedEnvironmentVariable.h"

// Points XDG_CACHE_HOME, under which the undo pages and other private
// temporary files go, at a private folder, and gives the variable back as
// it was: unset stays unset. Restore runs at most once, and by itself when
// the object goes.
class CacheFolderVariable {
public:
    // The folder is made private to its owner.
    void Set(const std::string& folder)
    {
        chmod(folder.c_str(), 0700);
        m_variable.Set(folder);
    }

    void Restore() { m_variable.Restore(); }

private:
    ScopedEnvironmentVariable m_variable { "XDG_CACHE_HOME" };
};
