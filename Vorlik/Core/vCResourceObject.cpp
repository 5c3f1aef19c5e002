/*
 * Finds records in a resource file by id or name and leaves the stream at the payload of the
 * match. The Locate methods pick a stream and directory, move to a starting offset and hand over
 * to a Seek method, whose lambda does the comparing inside the shared Scan loop. The stream's
 * position is the state they all work on: header, id and name must be read in that order, since
 * each read starts where the one before stopped.
 */
#include "Vorlik/Core/vCResourceObject.h"

#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCResourceDirectory.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vResourceText.h"

eResult ReadResourceRecordHeader(vCStream* stream, vResourceRecordHeader& header)
{
    i64 offset = 0;
    eResult result = stream->GetPosition64(offset);
    if (result != eSuccess)
        return result;
    i32 type = 0;
    i32 size = 0;
    result = stream->ReadLong(type);
    if (result == eSuccess)
        result = stream->ReadLong(size);
    if (result != eSuccess)
        return result;
    i64 bodyStart = offset + 8;
    // A size below 4 (the id) or past the end would make the next record
    // start at or before this one, or outside the file.
    if (size < 4 || i64(size) > stream->GetLength() - bodyStart)
        return eResReadError;
    // Filled in only after the checks, so a failed call leaves the caller's header as it was. A
    // record at 100 of size 20 has its body at 108 and its end at 128; in a file of 120 bytes only
    // 12 remain and it is refused.
    header.offset = offset;
    header.type = vResourceType(type);
    header.end = bodyStart + size;
    return eSuccess;
}

eResult ReadResourceRecordName(vCStream* stream, const vResourceRecordHeader& header, vCString& name)
{
    eResult result = ReadResourceLine(stream, name);
    if (result != eSuccess)
        return result;
    i64 position = 0;
    result = stream->GetPosition64(position);
    if (result != eSuccess)
        return result;
    // A name may end exactly at the record's end, which leaves an empty payload. The check comes
    // after the read, so the name is already filled in when 23 is answered.
    return position > header.end ? eResReadError : eSuccess;
}

eResult ReadResourceRecordIdentity(vCStream* stream, const vResourceRecordHeader& header, u32& id, vCString& name)
{
    eResult result = stream->ReadULong(id);
    if (result != eSuccess)
        return result;
    return ReadResourceRecordName(stream, header, name);
}

// Each step moves on by a whole record, whose size is at least 4, or wraps
// to the start once, so the scan ends after at most one pass.
template<typename Match>
eResult vCResourceObject::Scan(vResourceType wanted, vCStream* stream, Match match)
{
    if (!stream) {
        vCAppServices* app = GetAppServices();
        stream = app ? app->GetResourceFile() : nullptr;
    }
    if (!IsOpenFileStream(stream))
        return eInvalidFile;
    // The starting position must be the start of a record (or the end of the file), because the
    // bytes there are read as a header.
    i64 start = 0;
    eResult result = stream->GetPosition64(start);
    if (result != eSuccess)
        return result;
    i64 length = stream->GetLength();
    bool wrapped = false;
    for (;;) {
        i64 position = 0;
        result = stream->GetPosition64(position);
        if (result != eSuccess)
            return result;
        // With records at 0, 28 and 60 and a start at 28, the scan visits 28 and 60, wraps, visits
        // 0 and stops on reaching 28 again. A start at 0 stops right after the wrap.
        if (wrapped && position >= start)
            return eResNotFound;
        if (position >= length) {
            if (wrapped)
                return eResNotFound;
            result = stream->Seek(0);
            if (result != eSuccess)
                return result;
            wrapped = true;
            continue;
        }
        vResourceRecordHeader header;
        result = ReadResourceRecordHeader(stream, header);
        if (result != eSuccess)
            return result;
        // A version record holds a number where others hold their id, so it must not be matched;
        // asking for that type ends in 22.
        if (header.type == wanted && header.type != kVersionResourceType) {
            u32 id = 0;
            result = stream->ReadULong(id);
            if (result != eSuccess)
                return result;
            bool found = false;
            // The stream stands just past the id here. The matcher sets found only once it has
            // also read the name, which puts the stream at the payload; any code but success ends
            // the scan.
            result = match(stream, header, id, found);
            if (result != eSuccess)
                return result;
            if (found) {
                // Set only on a match, so a failed seek keeps the end of the record found before.
                recordEnd = header.end;
                return eSuccess;
            }
        }
        // Seeks from the header rather than the current position, since the matcher may have read
        // the name, or nothing at all.
        result = stream->Seek(header.end);
        if (result != eSuccess)
            return result;
    }
}

eResult vCResourceObject::SeekResourceByID(vResourceType wanted, vResourceID id, vCStream* stream)
{
    return Scan(wanted, stream, [this, id](vCStream* s, const vResourceRecordHeader& header, u32 recordID, bool& found) {
        if (recordID != id)
            return eSuccess;
        vCString recordName;
        eResult result = ReadResourceRecordName(s, header, recordName);
        // The id is taken as soon as it matched, even when the name then
        // fails to read.
        resourceID = id;
        if (result != eSuccess)
            return result;
        if (CopyString(name, recordName) != eSuccess)
            return eOutOfMemory;
        found = true;
        return eSuccess;
    });
}

eResult vCResourceObject::SeekResourceByName(vResourceType wanted, const vCString& wantedName, vCStream* stream)
{
    // Answered without a scan, because an empty name would compare equal to that of a record
    // without one. The stream is still checked, so 17 keeps precedence over 22.
    if (wantedName.length == 0)
        return IsOpenFileStream(stream ? stream : (GetAppServices() ? GetAppServices()->GetResourceFile() : nullptr))
            ? eResNotFound
            : eInvalidFile;
    return Scan(wanted, stream,
        [this, &wantedName](vCStream* s, const vResourceRecordHeader& header, u32 recordID, bool& found) {
            vCString recordName;
            eResult result = ReadResourceRecordName(s, header, recordName);
            if (result != eSuccess)
                return result;
            if (recordName == wantedName) {
                // The name is copied before the id is taken, so when memory runs out resourceID
                // keeps its old value.
                if (CopyString(name, wantedName) != eSuccess)
                    return eOutOfMemory;
                resourceID = recordID;
                found = true;
            }
            return eSuccess;
        });
}

eResult vCResourceObject::ChooseSource(vCStream* stream, vCResourceDirectory* directory, Source& source)
{
    vCAppServices* app = GetAppServices();
    vCStream* appFile = app ? app->GetResourceFile() : nullptr;
    if (!stream || (appFile && stream == appFile)) {
        if (!app)
            return eBadParameter;
        source.stream = appFile;
        source.directory = app->GetResourceDirectory();
        // An empty directory counts as none; otherwise every lookup would answer 22 without
        // looking at the file.
        if (source.directory && source.directory->entries.count == 0)
            source.directory = nullptr;
    } else {
        source.stream = stream;
        source.directory = directory;
    }
    if (!IsOpenFileStream(source.stream))
        return eInvalidFile;
    return eSuccess;
}

eResult vCResourceObject::StartAt(Source& source, i32 offset)
{
    i64 position = 0;
    eResult result = source.stream->GetPosition64(position);
    if (result != eSuccess)
        return result;
    // Earlier loads leave the stream anywhere, so it is moved unless it already stands at the
    // offset.
    return position == offset ? eSuccess : source.stream->Seek(offset);
}

eResult vCResourceObject::LocateByID(vResourceID id, vCStream* stream, vCResourceDirectory* directory, Source& source)
{
    eResult result = ChooseSource(stream, directory, source);
    if (result != eSuccess)
        return result;
    i32 offset = 0;
    if (source.directory) {
        offset = source.directory->FindByID(id);
        if (offset < 0)
            return eResNotFound;
    }
    result = StartAt(source, offset);
    if (result != eSuccess)
        return result;
    // The directory ignores types, so its offset may belong to another type's record with the same
    // id; the scan then goes on from there to the record of this object's type.
    return SeekResourceByID(type, id, source.stream);
}

eResult vCResourceObject::LocateByName(const vCString& wanted, vCStream* stream, vCResourceDirectory* directory,
    Source& source)
{
    eResult result = ChooseSource(stream, directory, source);
    if (result != eSuccess)
        return result;
    i32 offset = 0;
    if (source.directory) {
        offset = source.directory->FindByName(wanted);
        if (offset < 0)
            return eResNotFound;
    }
    result = StartAt(source, offset);
    if (result != eSuccess)
        return result;
    return SeekResourceByName(type, wanted, source.stream);
}
