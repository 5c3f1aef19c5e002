// Feeds arbitrary bytes to the PNG reader.

#include "ImageReaderHarness.h"
#include "Vorlik/Imaging/Codecs/vCPngIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzing::ReadAll<vCPngIO>(data, size);
}
