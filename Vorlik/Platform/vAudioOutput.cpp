#include "Vorlik/Platform/vAudioOutput.h"

#include "Vorlik/Platform/Backends/vAudioOutputSdl.h"

// Both backends, the window one and the headless one, play through SDL's
// audio; the headless one simply finds no device and falls back to silence.
vAudioOutput& vAudioOutput::Get()
{
    static vAudioOutputSdl output;
    return output;
}
