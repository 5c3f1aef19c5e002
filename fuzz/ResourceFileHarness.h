#pragma once

// The shared frame of the fuzz targets whose readers accept only open file
// streams: the input written to a file of this process, opened for reading.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "AppStandIns.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"

namespace fuzzing {

inline std::string& InputPathStore()
{
    static std::string path;
    return path;
}

// The file every input of this process is written to: TMPDIR (or /tmp),
// then `stem`, the process id and `extension`. It is removed at exit.
inline const std::string& InputPath(const char* stem, const char* extension)
{
    std::string& path = InputPathStore();
    if (path.empty()) {
        const char* folder = getenv("TMPDIR");
        path = std::string(folder && *folder ? folder : "/tmp") + stem + std::to_string(getpid()) + extension;
        atexit([] { unlink(InputPathStore().c_str()); });
    }
    return path;
}

inline bool WriteInput(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = size == 0 || fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && ok;
}

// Writes the bytes to `path` and runs `body` on the file opened for
// reading; the run stops where either fails, since then no input is read.
template<typename Body>
void WithInputFile(const std::string& path, const uint8_t* data, size_t size, Body body)
{
    if (!WriteInput(path, data, size))
        abort();
    vCString name;
    name.SetFromUtf8(path.c_str());
    vCFRef ref(name);
    vCFile file;
    if (file.Open(&ref, 1) != eSuccess)
        abort();
    body(file);
}

} // namespace fuzzing
