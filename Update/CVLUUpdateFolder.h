#pragma once

#include <string>

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCString.h"

class vCFRef;

// The one folder the update client writes into: $XDG_CACHE_HOME/velmora/updates
// (~/.cache when XDG_CACHE_HOME is unset or not absolute), private to the
// user (0700). Files in it are only ever created, exclusively (0600), under
// names nobody has taken; nothing in it is made executable, moved into the
// program's folders or started.
class CVLUUpdateFolder {
public:
    CVLUUpdateFolder() = default;
    ~CVLUUpdateFolder();
    CVLUUpdateFolder(const CVLUUpdateFolder&) = delete;
    CVLUUpdateFolder& operator=(const CVLUUpdateFolder&) = delete;

    // The folder's path as the environment names it now; empty when there is
    // no home to put it in.
    static std::string Location();

    // Makes the folder and the folders above it where missing (0700) and
    // opens it; 24 when it cannot be made, or when what stands there is not
    // a folder of this user (a link is not followed). The folder is made
    // private if it was not.
    eResult Open();
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // The first name prefix + n + suffix, n = 1, 2, 3 ... in decimal, under
    // which nothing exists in the folder; empty when the folder cannot be
    // opened or no n up to kMaxTries is free.
    vCString FreeName(const char* prefix, const char* suffix);
    // The folder's path + "/" + name, as opened last.
    vCString FullPath(const vCString& name) const;
    // Writes `count` bytes into a new file under the first free name (or
    // under `exactName` first, when given) and stores its full path. 24
    // without the folder or a free name, 16 when writing fails (the file is
    // then removed).
    eResult WriteNewFile(const char* prefix, const char* suffix, const char* exactName, const void* bytes, i64 count,
        vCFRef& path);

    static constexpr u32 kMaxTries = 100000;

private:
    // Creates and fills one name; answers the errno of a failed creation
    // (EEXIST: taken), 0 when written, -1 when writing failed.
    int WriteAs(const std::string& name, const void* bytes, i64 count);

    int m_fd { -1 };
    std::string m_path;
};
