/*
 * Reads and writes a gradient as a tagged chunk: type, version, grey mode, interpolation, stop
 * count, then a location and a colour for each stop. Read and Write must keep the same order of
 * fields, since the values carry no labels of their own. Once past the version check Read changes
 * the gradient as it goes, so a later failure does not bring back the old one.
 */
#include <cmath>

#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/CGradient.h"

namespace {

constexpr u32 kChunkVersion = 1;
// One stop in the stream: a 32-bit location and a 32-bit colour.
constexpr i64 kStopBytes = 8;

}

eResult CGradient::Read(vCStream* stream)
{
    if (!stream)
        return eBadParameter;
    u32 tag = 0;
    eResult result = stream->ReadULong(tag);
    if (result != eSuccess)
        return result;
    if (tag != type)
        return eBadParameter;
    u32 version = 0;
    if ((result = stream->ReadULong(version)) != eSuccess)
        return result;
    if (version != kChunkVersion)
        return eBadParameter;

    u32 grey = 0;
    if ((result = stream->ReadBool(grey)) != eSuccess)
        return result;
    SetGreyMode(grey);
    i32 mode = 0;
    if ((result = stream->ReadLong(mode)) != eSuccess)
        return result;
    SetInterpolation(mode);
    i32 count = 0;
    if ((result = stream->ReadLong(count)) != eSuccess)
        return result;
    // A negative count is read as a gradient without stops.
    if (count < 0)
        count = 0;
    // The stops must be in the stream: a count beyond what is left would
    // only fail part way, after taking memory for all of it.
    i64 left = stream->GetLength() - stream->GetPosition();
    // With 80 bytes left, 10 stops pass and 11 are refused, as 88 is more than 80. The product is
    // taken in 64 bits so that a huge count cannot wrap.
    if (i64(count) * kStopBytes > left)
        return eFileIOError;
    if ((result = points.SetSize(count)) != eSuccess)
        return result;
    // Gives the stops a known value first, in case reading ends part way through the next loop.
    for (i32 i = 0; i < count; ++i)
        points[i] = CGradientPoint();
    for (i32 i = 0; i < count; ++i) {
        f32 location = 0.0f;
        u32 colour = 0;
        if ((result = stream->ReadFloat(location)) != eSuccess)
            return result;
        if ((result = stream->ReadULong(colour)) != eSuccess)
            return result;
        // A location must map to a table entry.
        if (!std::isfinite(location))
            return eInvalidFile;
        points[i] = { colour, ClampGradientLocation(location) };
    }
    dirty = 1;
    return eSuccess;
}

eResult CGradient::Write(vCStream* stream)
{
    if (!stream)
        return eBadParameter;
    eResult result = stream->WriteULong(type);
    if (result == eSuccess)
        result = stream->WriteULong(kChunkVersion);
    if (result == eSuccess)
        result = stream->WriteBool(greyMode);
    if (result == eSuccess)
        result = stream->WriteLong(interpolation);
    if (result == eSuccess)
        result = stream->WriteLong(points.count);
    // The first failed write ends the loop, and its result is the one returned.
    for (i32 i = 0; i < points.count && result == eSuccess; ++i) {
        result = stream->WriteFloat(points[i].location);
        if (result == eSuccess)
            result = stream->WriteULong(points[i].colour);
    }
    return result;
}
