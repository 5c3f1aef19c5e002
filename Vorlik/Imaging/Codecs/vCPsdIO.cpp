/*
 * Forwards the typed PSD entry points to the shared Read and Write, and defines the channel orders
 * the writer walks.
 */
#include "Vorlik/Imaging/Codecs/vCPsdIO.h"

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"

const u32 PsdLayerChannelShifts[4] = { 24, 16, 8, 0 };
// Alpha comes last, so a merged image of three channels uses just the first three entries.
const u32 PsdMergedChannelShifts[4] = { 16, 8, 0, 24 };

vCPsdIO::vCPsdIO() = default;

vCPsdIO::~vCPsdIO() = default;

eResult vCPsdIO::ReadImage(vCStream* stream, CImage* image)
{
    return Read(stream, image);
}

eResult vCPsdIO::ReadImage8(vCStream* stream, CImage8* image)
{
    return Read(stream, image);
}

eResult vCPsdIO::WriteImage(vCStream* stream, CImage* image)
{
    return Write(stream, image);
}

eResult vCPsdIO::WriteImage8(vCStream* stream, CImage8* image)
{
    return Write(stream, image);
}
