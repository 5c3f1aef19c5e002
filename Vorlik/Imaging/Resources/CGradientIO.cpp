/*
 * Moves a gradient's stops, grey mode and interpolation between memory and two stream layouts.
 * Read replaces the whole gradient from the tagged chunk that Write produces, while ReadData
 * merges the stops of a resource record into those already present, through SetPoint. Both
 * GetFromRes forms locate the record and hand its stream to ReadData. The layouts are not
 * interchangeable: a chunk stop stores location then colour, a record stop colour then location.
 */
#include <cmath>

#include "Vorlik/Core/ResourceFactories.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vTaggedField.h"
#include "Vorlik/Imaging/Resources/CGradient.h"

namespace {

constexpr u32 kChunkVersion = 1;
// Bytes one stop takes in the chunk: a 4-byte location and a 4-byte colour.
constexpr i64 kStopBytes = 8;

}

// Takes fields in exactly the order Write puts them. Each is applied as soon as it is read, so a
// failure part way leaves the earlier ones changed.
eResult CGradient::Read(vCStream* stream)
{
    eResult result = ReadChunkTag(stream, type);
    if (result != eSuccess)
        return result;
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
    // A negative count is taken as no stops, and the read still succeeds with an empty list.
    if (count < 0)
        count = 0;
    // The stops must be in the stream: a count beyond what is left would
    // only fail part way, after taking memory for all of it.
    i64 left = stream->GetLength() - stream->GetPosition();
    // The product is widened first because a count of 0x20000000 times 8 would overflow 32 bits.
    // With 20 bytes left, a count of 3 needs 24 and is refused before the old stops are touched.
    if (i64(count) * kStopBytes > left)
        return eFileIOError;
    if ((result = points.SetSize(count)) != eSuccess)
        return result;
    // Gives each stop a defined value (opaque black at 0), so a read that fails at stop 2 of 5
    // leaves no leftover contents in the rest.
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
    // The stops were written straight into the array, so the table still shows the old ones until
    // it is rebuilt.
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
    // The first failed write ends the loop and its code is returned, with the chunk left partly
    // written.
    for (i32 i = 0; i < points.count && result == eSuccess; ++i) {
        result = stream->WriteFloat(points[i].location);
        if (result == eSuccess)
            result = stream->WriteULong(points[i].colour);
    }
    return result;
}

// A count of 0 or less adds nothing and succeeds. Stops placed before a failure stay in the
// gradient.
eResult CGradient::ReadData(vCStream* stream)
{
    if (!stream)
        return eBadParameter;
    i32 count = 0;
    eResult result = stream->ReadLong(count);
    if (result != eSuccess) {
        ReportError(eResReadError, "Error reading number of gradient items.");
        return result;
    }
    for (i32 i = 0; i < count; ++i) {
        u32 colour = 0;
        if ((result = stream->ReadULong(colour)) != eSuccess) {
            ReportError(eResReadError, "Error reading gradient point colour.");
            return result;
        }
        f32 position = 0.0f;
        if ((result = stream->ReadFloat(position)) != eSuccess) {
            ReportError(eResReadError, "Error reading gradient position.");
            return result;
        }
        // A position that is not a finite number has no place on the table.
        if (!std::isfinite(position)) {
            ReportError(eResReadError, "Error reading gradient position.");
            return eResReadError;
        }
        // SetPoint needs stops to place among and refuses a location past the last one: with the
        // last stop at 0.8, a position of 0.9 ends the load here.
        if (SetPoint(colour, position) < 0) {
            ReportError(eResReadError, "Error adding gradient point.");
            return eResReadError;
        }
    }
    return eSuccess;
}

eResult CGradient::GetFromRes(vResourceID id, vCStream* stream, vCResourceDirectory* directory)
{
    Source source;
    eResult result = LocateByID(id, stream, directory, source);
    if (result != eSuccess)
        return result;
    return ReadData(source.stream);
}

eResult CGradient::GetFromRes(const vCString& wanted, vCStream* stream, vCResourceDirectory* directory)
{
    Source source;
    eResult result = LocateByName(wanted, stream, directory, source);
    if (result != eSuccess)
        return result;
    return ReadData(source.stream);
}

namespace {

template<typename Key>
CGradient* CreateGradient(const Key& key, vCStream* stream, vCResourceDirectory* directory)
{
    // The black and white end stops also give ReadData's SetPoint calls something to place
    // between.
    return LoadNewResource(new CGradient(0xFF000000, 0xFFFFFFFF), key, stream, directory);
}

}

CGradient* CGradient::CreateFromRes(vResourceID id, vCStream* stream, vCResourceDirectory* directory)
{
    return CreateGradient(id, stream, directory);
}

CGradient* CGradient::CreateFromRes(const vCString& name, vCStream* stream, vCResourceDirectory* directory)
{
    return CreateGradient(name, stream, directory);
}
