// Feeds arbitrary bytes to the BMP reader. Its alerts go to a host that
// drops them, as a fuzzing run has no display.

#include "ImageReaderHarness.h"
#include "Vorlik/Core/vCSystemHost.h"
#include "Vorlik/Imaging/Codecs/vCBmpIO.h"

namespace {

class SilentHost : public vCSystemHost {
public:
    void RunStandardAlert(const char*, const char*) override { }
};

SilentHost sHost;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetSystemHost(&sHost);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzing::ReadAll<vCBmpIO>(data, size);
}
