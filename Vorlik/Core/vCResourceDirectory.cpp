/*
 * Lists where each record of a resource file starts and answers lookups by id or name from that
 * list. Build walks the file from record to record, keeping an entry for all but version records,
 * and the Find methods search the entries in file order. Build appends, so indexing again without
 * Clear lists the records twice.
 */
#include "Vorlik/Core/vCResourceDirectory.h"

#include "Vorlik/Core/vCResourceObject.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vResourceText.h"

vCResourceDirectory::~vCResourceDirectory()
{
    Clear();
}

void vCResourceDirectory::Clear()
{
    for (vCResourceDirEntry* entry : entries)
        delete entry;
    entries.RemoveAll();
}

eResult vCResourceDirectory::Build(vCStream* file)
{
    if (!IsOpenFileStream(file))
        return eBadParameter;
    eResult result = file->SeekToStart();
    if (result != eSuccess)
        return result;
    while (!file->IsEOF()) {
        vResourceRecordHeader header;
        result = ReadResourceRecordHeader(file, header);
        if (result != eSuccess)
            return result;
        if (header.type == kVersionResourceType) {
            u32 number = 0;
            if (file->ReadULong(number) == eSuccess)
                version = number;
        } else {
            vCResourceDirEntry* entry = new vCResourceDirEntry;
            if (!entry)
                return eOutOfMemory;
            entry->offset = i32(header.offset);
            result = ReadResourceRecordIdentity(file, header, entry->resourceID, entry->name);
            if (result != eSuccess) {
                delete entry;
                return result;
            }
            if (entries.Add(entry) != eSuccess)
                delete entry;
        }
        // Skips the payload: a record at 0 of size 20 ends at 8 + 20 = 28, where the next header
        // is read.
        result = file->Seek(header.end);
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

i32 vCResourceDirectory::FindByID(u32 id) const
{
    // Types are not compared, so records of different types sharing an id answer with the earliest
    // one. Offset 0 is a valid answer.
    for (const vCResourceDirEntry* entry : entries) {
        if (entry->resourceID == id)
            return entry->offset;
    }
    return -1;
}

i32 vCResourceDirectory::FindByName(const vCString& name) const
{
    for (const vCResourceDirEntry* entry : entries) {
        if (SameName(entry->name, name))
            return entry->offset;
    }
    return -1;
}
