// Feeds arbitrary bytes to the PSD reader.

#include "ImageReaderHarness.h"
#include "Vorlik/Imaging/Codecs/vCPsdIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzing::ReadAll<vCPsdIO>(data, size);
}
