// Feeds arbitrary bytes to the JPEG reader.

#include "ImageReaderHarness.h"
#include "Vorlik/Imaging/Codecs/vCJpgIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzing::ReadAll<vCJpgIO>(data, size);
}
