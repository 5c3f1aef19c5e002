// Feeds arbitrary bytes to the BMP reader; its alerts go to the standard error stream, as there is no display.

#include "ImageReaderHarness.h"
#include "Vorlik/Imaging/vCBmpIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzing::ReadAll<vCBmpIO>(data, size);
}
