#pragma once

// The shared frame of the fuzz targets whose readers accept only open file
// streams: a host that answers no alert, an application stand-in with no
// cursor or window to act on, and the input written to a file of this
// process, opened for reading.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCSystemHost.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"

namespace fuzzing {

// Readers report failures in an alert; the fuzzer answers none.
class SilentHost final : public vCSystemHost {
public:
    void RunStandardAlert(const char*, const char*) override { }
};

// The application's cursor and enabling calls, all without effect; each
// target adds the pools and files its readers ask for.
class QuietApp : public vCAppServices {
public:
    u32 GetSystemCursorVisible() const override { return 1; }
    u32 GetHeartbeatEnabled() const override { return 1; }
    void HideAllCursors() override { }
    void HideSystemCursor() override { }
    void UseSystemCursor() override { }
    void HideWidgetCursor() override { }
    void ShowWidgetCursor() override { }
    u32 IsWidgetCursorShown() override { return 0; }
    void Enable() override { }
    void Disable() override { }
};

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
