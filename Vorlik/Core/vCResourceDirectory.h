#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "Vorlik/Core/vCString.h"

class vCStream;

// Where one record of a resource file starts: its id, the file offset of
// its type field, and its name. The type is not kept: the directory only
// says where to start looking, and the seek checks the type.
class vCResourceDirEntry : public vCBaseObject {
public:
    u32 resourceID { 0 };
    i32 offset { 0 };
    vCString name;
};

// The in-memory index of one resource file, built once when the file is
// opened, so that a record is reached with one seek instead of a scan.
//
// A resource file is a sequence of records from offset 0 to its end: type
// (four-character code), size (bytes after the size field: id, name line and
// payload), id, name line, payload; all numbers little-endian. A 'vers'
// record holds the file's version in place of the id, and has no name.
class vCResourceDirectory {
public:
    VORLIK_HOOKED_ALLOCATION

    vCArray<vCResourceDirEntry*> entries;
    // The file's version; 1 until a version record is read, the last one
    // read counting. Version 2 is the layout in which text lists carry ids.
    u32 version { 1 };

    vCResourceDirectory() = default;
    ~vCResourceDirectory();
    vCResourceDirectory(const vCResourceDirectory&) = delete;
    vCResourceDirectory& operator=(const vCResourceDirectory&) = delete;

    // Indexes every record of an open file stream from its start, appending
    // to what the directory holds. 6 for a stream that is not an open file;
    // the stream's code when a read fails; 23 for a record whose size is
    // below 4 or runs past the end of the file, or whose name runs past the
    // record; 5 when an entry cannot be made. Entries made before a failure
    // stay; an entry that cannot be appended is dropped and the build goes on.
    eResult Build(vCStream* file);

    // The offset of the first entry with that id (or name), or -1. An empty
    // name is never found.
    i32 FindByID(u32 id) const;
    i32 FindByName(const vCString& name) const;

    void Clear();
};
