#pragma once

#include <string>

#include "support/ScopedEnvironmentVariable.h"

// Sends the process's SDL sound output to `file` through SDL's disk driver,
// written as fast as the callback runs, for devices opened while the object
// lives; the variables are given back as they were when it goes.
class SdlDiskAudio {
public:
    explicit SdlDiskAudio(const std::string& file)
        : m_file("SDL_DISKAUDIOFILE", file)
    {
    }

private:
    ScopedEnvironmentVariable m_driver { "SDL_AUDIODRIVER", "disk" };
    ScopedEnvironmentVariable m_file;
    ScopedEnvironmentVariable m_delay { "SDL_DISKAUDIODELAY", "0" };
};
