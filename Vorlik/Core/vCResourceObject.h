#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCCmdTarget.h"
#include "Vorlik/Core/vCString.h"

class vCStream;
class vCResourceDirectory;

// The four-character type code and the numeric id of a resource record.
using vResourceType = u32;
using vResourceID = u32;

constexpr vResourceType kVersionResourceType = MakeOSType('v', 'e', 'r', 's');
constexpr vResourceType kTextListResourceType = MakeOSType('t', 'x', 'l', 't');
constexpr vResourceType kTextResourceType = MakeOSType('t', 'e', 'x', 't');

// The framing of one record, as read from its first eight bytes and checked
// against the file: its size covers at least the id and stays inside the
// file, so the next record, at `end`, always lies further on.
struct vResourceRecordHeader {
    i64 offset { 0 }; // of the type field
    vResourceType type { 0 };
    i64 end { 0 };    // where the next record starts
};

// Reads type and size at the stream's position. The stream's code when a
// read fails; 23 for a size below 4 or past the end of the file.
eResult ReadResourceRecordHeader(vCStream* stream, vResourceRecordHeader& header);
// Reads the name line that follows the id; 23 when it runs past the record.
eResult ReadResourceRecordName(vCStream* stream, const vResourceRecordHeader& header, vCString& name);
// Reads the id and the name line.
eResult ReadResourceRecordIdentity(vCStream* stream, const vResourceRecordHeader& header, u32& id, vCString& name);

// The base of everything that is loaded from a resource file: widget trees,
// images and image lists, text lists and texts, fonts, sounds, gradients. It
// carries the id, type and name of the record it came from, and the seeks
// that place a stream at a record's payload.
//
// Each class sets `type` in its constructor and declares its loaders,
// GetFromRes by id and by name, and the static factories CreateFromRes, all
// built on LocateByID / LocateByName.
class vCResourceObject : public vCCmdTarget {
public:
    vResourceID resourceID { 0 };
    vResourceType type { 0 };
    // 1 once the object belongs to a resource pool, which then owns it.
    u32 pooled { 0 };
    vCString name;
    // Where the record found by the last successful seek ends: its payload
    // may not be read past it.
    i64 recordEnd { 0 };

    vCResourceObject() = default;
    ~vCResourceObject() override = default;

    // Scan from the stream's position for a record of `type` with that id (or
    // name), on to the end of the file and round from its start once, and
    // leave the stream at the record's payload. A null stream means the
    // application's resource file. 17 when the stream is not an open file;
    // 22 when no record matches (an empty name matches none); 23 for a
    // damaged record; the stream's code when a read or seek fails. On
    // success resourceID and name are those of the record.
    eResult SeekResourceByID(vResourceType type, vResourceID id, vCStream* stream);
    eResult SeekResourceByName(vResourceType type, const vCString& name, vCStream* stream);

protected:
    // Where a loader reads its payload from.
    struct Source {
        vCStream* stream { nullptr };
        vCResourceDirectory* directory { nullptr };
    };

    // The first steps of every loader. A null stream, or the application's
    // resource file, means that file with the application's directory (when
    // it indexes anything); the directory argument then does not count, and
    // without an application object the answer is 6. With a directory, a
    // record it does not know answers 22 at once; otherwise the scan starts
    // at the directory's offset. Without one, the scan starts at the
    // beginning of the file. Then the seek of this object's type.
    eResult LocateByID(vResourceID id, vCStream* stream, vCResourceDirectory* directory, Source& source);
    eResult LocateByName(const vCString& name, vCStream* stream, vCResourceDirectory* directory, Source& source);

private:
    template<typename Match>
    eResult Scan(vResourceType type, vCStream* stream, Match match);
    eResult ChooseSource(vCStream* stream, vCResourceDirectory* directory, Source& source);
    eResult StartAt(Source& source, i32 offset);
};
